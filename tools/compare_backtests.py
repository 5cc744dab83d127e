"""Random backtests run on this build and on another one, each in a process of
its own (both builds have the same module names), compared to the bit.

    python tools/compare_backtests.py OTHER_SITE [--runs N] [--seed S] [--rules NAME,...]

OTHER_SITE is a directory that holds another build of kovalt_core (put first
on PYTHONPATH for its process); this build is the one the running Python
imports. The runs draw prices that jump, bars without an open or a close,
instruments, capitals, signals of every kind with leverage enough to take the
equity below 0, both fill modes, and both drivers (signal_list, and a loop of
next, signals, extra bar hooks and on_bar_close).

The rules of the engine that changed between the two builds give other
results where they apply; --rules names them (the default, none, says that
no rule changed since the previous build; repeat-guard is the change of the
build before it, and `all` names every one, for a build from before the
first):
- order-bars: a fill that came later than the next bar (the bar itself when
  filling on close), or earlier, names the bar its order was placed on in
  order_bar_index, where it used to name the bar before the fill. Those runs
  differ in order_bar_index alone, and their Pine Script trade lines do not
  differ: the export dates orders by their fill bar as before;
- pine-export: the strategy line of a run that fills on close ends with
  process_orders_on_close=true, and the script of a run without trades is
  another one;
- no-equity: an equity fraction that met an equity at or below 0 closes a
  position of the other direction, where it used to make no order;
- repeat-guard: a Size order clears the repeat guard of equity fractions, so
  that the next fraction orders even when it is the last one again (a Long, a
  Size, a Long). Its runs are the runs with an equity fraction after a Size
  order that the guard used to refuse and that now orders. The runs that
  differ must be exactly those whose reference results differ with the old
  guard, and each of them such a run.
Every run is classed by the reference engine of the tests
(tests/reference_engine.py, which agrees with the engine to the bit) before
the comparison. A run that no named rule touches gives the same trades,
equity, sums, metrics and Pine Script on both builds (but for the time of the
call). Exits with status 1 when any of this fails.
"""

import argparse
import json
import math
import os
import pathlib
import random
import struct
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests"))  # the tests' backtests and reference engine

# ---------------------------------------------------------------------------
# The runs


def random_signal(rng, min_qty, wild):
    kind = rng.choice(["size", "size", "pct", "pct", "long", "short", "close_all", "hold"])
    if kind == "size":
        units = [min_qty, 1.0, 0.1, 7 * min_qty] + ([1000.0] if wild else [])
        return ["size", rng.randint(-40, 40) * rng.choice(units)]
    if kind == "pct":
        fractions = [0.0, -0.0, 0.5, 1.0, -1.0] + ([2.0, -2.0, 3.0, -3.0] if wild else [])
        return ["pct", rng.choice([rng.uniform(-3.0, 3.0) if wild else rng.uniform(-1.0, 1.0)] + fractions)]
    return [kind]


def random_run(rng):
    # A wild run jumps and trades with leverage, so its equity often falls
    # to 0 and below; the others mostly keep theirs.
    wild = rng.random() < 0.4
    count = rng.randint(1, 60)
    price = rng.choice([100.0, 1.0, 0.05, 25000.0])
    missing = rng.choice([0.0, 0.0, 0.05, 0.3])
    bars = []
    for _ in range(count):
        open_ = price
        move = rng.uniform(-0.05, 0.05)
        if wild and rng.random() < 0.3:
            move = rng.choice([rng.uniform(-0.5, 0.5), 1.0, -0.5])
        price *= 1.0 + move
        close = price
        if rng.random() < missing:
            open_ = rng.choice([math.nan, math.nan, math.inf])
        if rng.random() < missing:
            close = rng.choice([math.nan, math.nan, -math.inf])
        bars.append([open_, close])
    min_qty = rng.choice([1.0, 0.1, 0.001, 3.0, 100.0])
    by_list = rng.random() < 0.5
    length = rng.randint(max(0, count - 3), count + 3)
    if by_list:
        plan = [random_signal(rng, min_qty, wild) if rng.random() < 0.7 else None for _ in range(length)]
    else:
        plan = []
        for _ in range(length):
            actions = []
            for _ in range(rng.randint(0, 3)):
                actions.append(rng.choice(["open", "close"]) if rng.random() < 0.15
                               else random_signal(rng, min_qty, wild))
            plan.append(actions)
    return {
        "bars": bars,
        "min_tick": rng.choice([0.01, 0.25, 0.0, 1e-4]),
        "min_qty": min_qty,
        "initial_capital": rng.choice([1000.0, 50.0, 1e5]),
        "process_orders_on_close": rng.random() < 0.5,
        "by_list": by_list,
        "plan": plan,
    }


# ---------------------------------------------------------------------------
# A worker: runs every run on the kovalt_core it imports


def float_bits(value):
    return struct.pack("<d", value).hex()


def exact(value):
    """Floats as their bits, so that equal texts mean equal bits."""
    if isinstance(value, float):
        return float_bits(value)
    if isinstance(value, dict):
        return {key: exact(item) for key, item in value.items()}
    if isinstance(value, (list, tuple)):
        return [exact(item) for item in value]
    return value


def drive(run, signal_of, run_signals, step_and_open, on_bar_open, apply_signal, on_bar_close):
    """Runs the plan through signal_list, or bar by bar with extra hooks."""
    if run["by_list"]:
        run_signals([None if spec is None else signal_of(spec) for spec in run["plan"]])
        return
    for actions in run["plan"]:
        if not step_and_open():
            return
        for action in actions:
            if action == "open":
                on_bar_open()
            elif action == "close":
                on_bar_close()
            else:
                apply_signal(signal_of(action))
        on_bar_close()


def run_on_build(run):
    from backtest_rows import backtest_results, daily_stock_backtest
    from kovalt_core import Signal

    def signal_of(spec):
        kind = spec[0]
        if kind == "size":
            return Signal.Size(spec[1])
        if kind == "pct":
            return Signal.EquityPct(spec[1])
        return {"long": Signal.Long, "short": Signal.Short, "close_all": Signal.CloseAll, "hold": Signal.Hold}[kind]()

    backtest = daily_stock_backtest(run["bars"], run["min_tick"], run["min_qty"],
                                    initial_capital=run["initial_capital"],
                                    process_orders_on_close=run["process_orders_on_close"])
    try:
        drive(run, signal_of, backtest.signal_list, lambda: next(backtest, None) is not None, backtest.on_bar_open,
              backtest.signal, backtest.on_bar_close)
        error = None
    except ValueError as refused:
        error = str(refused)
    pine = backtest.to_pine().split("\n")
    return exact({
        **backtest_results(backtest),
        "error": error,
        "pine_strategy_line": pine[1],
        "pine_rest": pine[3:],  # line 2 is the time of the call
    })


def worker():
    import kovalt_core

    runs = json.load(sys.stdin)
    json.dump({"module": kovalt_core.__file__, "results": [run_on_build(run) for run in runs]}, sys.stdout)


def results_of(runs, site):
    env = dict(os.environ)
    if site is not None:
        env["PYTHONPATH"] = os.pathsep.join([str(site)] + ([env["PYTHONPATH"]] if env.get("PYTHONPATH") else []))
    done = subprocess.run([sys.executable, __file__, "--worker"], input=json.dumps(runs), env=env,
                          capture_output=True, text=True, check=True)
    return json.loads(done.stdout)


# ---------------------------------------------------------------------------
# Classing the runs


class ReferenceSignal:
    def __init__(self, spec):
        kind = spec[0]
        value = {"long": 1.0, "short": -1.0}.get(kind, spec[1] if len(spec) > 1 else None)
        self.size = value if kind == "size" else None
        self.equity_pct = value if kind in ("pct", "long", "short") else None
        self.is_close_all = kind == "close_all"


def reference_run(run, engine_class):
    """The run through the reference engine (a subclass of it)."""
    reference = engine_class([tuple(bar) for bar in run["bars"]], run["min_tick"], run["min_qty"],
                             run["initial_capital"], run["process_orders_on_close"])

    def step_and_open():
        if not reference.step():
            return False
        reference.on_bar_open()
        return True

    drive(run, ReferenceSignal, reference.run_signals, step_and_open, reference.on_bar_open, reference.apply_signal,
          reference.on_bar_close)
    return reference


def reference_results(reference):
    """What a run shows, as far as the reference engine tells it: every other result follows from these."""
    return exact({"trades": [trade.to_dict() for trade in reference.trades()], "equity": reference.equity_list,
                  "net_equity": reference.net_equity_list, "position": reference.position_size})


def touches(run):
    """Which rules the run meets: a fill not on the bar after its order's, a fraction that met an equity at or
    below 0, and a fraction that a guard cleared by a Size let through where the old guard refused it; and
    whether the reference's results with the old guard differ."""
    from reference_engine import ReferenceBacktest

    met, let_through = [], []

    class Classing(ReferenceBacktest):
        old_guard = 0.0  # the guard as it was before a Size cleared it

        def close_without_equity(self, fraction):
            met.append(fraction)
            super().close_without_equity(fraction)

        def apply_signal(self, signal):
            cleared, queued = self.last_equity_pct is None, len(self.queue)
            super().apply_signal(signal)
            if (signal.equity_pct is not None and cleared and abs(signal.equity_pct - self.old_guard) < 0.00001
                    and len(self.queue) > queued):
                let_through.append(signal.equity_pct)
            if self.last_equity_pct is not None:
                self.old_guard = self.last_equity_pct

    class OldGuard(ReferenceBacktest):
        """Only a CloseAll resets the guard, to 0.0."""

        def apply_signal(self, signal):
            guard = self.last_equity_pct
            super().apply_signal(signal)
            if signal.size is not None:
                self.last_equity_pct = guard

    reference = reference_run(run, Classing)
    lag = 0 if run["process_orders_on_close"] else 1
    trades = reference.trades()
    events = [t.entry for t in trades] + [t.exit for t in trades if t.exit is not None]
    off_bar = any(event["fill_bar_index"] != event["order_bar_index"] + lag for event in events)
    guard_differs = reference_results(reference) != reference_results(reference_run(run, OldGuard))
    return {"order-bars": off_bar, "no-equity": bool(met), "repeat-guard": bool(let_through),
            "guard differs": guard_differs}


def engine_results(result, keep_order_bars=True):
    """The results but the Pine Script text, which is compared on its own."""
    trades = json.loads(json.dumps({"trades": result["trades"], "open_trades": result["open_trades"]}))
    for trade in trades["trades"] + trades["open_trades"]:
        for event in (trade["entry"], trade["exit"]):
            if event is not None and not keep_order_bars:
                event["order_bar_index"] = None
    return {**result, **trades, "pine_strategy_line": None, "pine_rest": None}


RULES = ["order-bars", "pine-export", "no-equity", "repeat-guard"]


def rule_names(text):
    if text == "none":
        return set()
    names = RULES if text == "all" else text.split(",")
    unknown = [name for name in names if name not in RULES]
    if unknown:
        raise argparse.ArgumentTypeError(f"no rule {', '.join(unknown)}: the rules are {', '.join(RULES)} (or all)")
    return set(names)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("other_site", nargs="?")
    parser.add_argument("--runs", type=int, default=2000)
    parser.add_argument("--seed", type=int, default=0)
    parser.add_argument("--rules", type=rule_names, default="none",
                        help=f"the rules that changed between the builds, of {', '.join(RULES)}, or all, or none")
    parser.add_argument("--worker", action="store_true", help=argparse.SUPPRESS)
    arguments = parser.parse_args()
    if arguments.worker:
        worker()
        return 0
    if arguments.other_site is None:
        parser.error("the other build's site directory is required")
    rules = arguments.rules

    rng = random.Random(arguments.seed)
    runs = [random_run(rng) for _ in range(arguments.runs)]
    ours, theirs = results_of(runs, None), results_of(runs, arguments.other_site)
    print(f"this build: {ours['module']}\nthe other:  {theirs['module']}\nrules: {', '.join(sorted(rules)) or 'none'}")
    if ours["module"] == theirs["module"]:
        print("both processes imported the same build")
        return 1
    ours, theirs = ours["results"], theirs["results"]
    counts = dict.fromkeys(["runs", "untouched", "late or early fills only", "equity at or below 0",
                            "equity fraction after a Size",
                            "differ: untouched", "differ: late or early fills only, beyond order_bar_index",
                            "differ: order_bar_index", "differ: equity at or below 0",
                            "differ: equity fraction after a Size",
                            "differ: equity fraction after a Size, not as the old guard's reference",
                            "differ: Pine trade lines", "differ: Pine strategy line beyond the named rules",
                            "Pine scripts without trades", "refused runs"], 0)
    failures = []
    differing_guard_runs = []
    for number, (run, new, old) in enumerate(zip(runs, ours, theirs)):
        counts["runs"] += 1
        counts["refused runs"] += new["error"] is not None
        touched = {rule: met for rule, met in touches(run).items() if rule in rules or rule == "guard differs"}
        same = engine_results(new) == engine_results(old)
        # A run that a rule changing the trades touches may differ anywhere, the Pine trade lines too.
        free = touched.get("no-equity") or touched.get("repeat-guard")
        if "repeat-guard" in rules and not touched.get("no-equity"):
            # Its runs differ exactly where the reference with the old guard does, and only in its runs;
            # order_bar_index aside where another named rule changes it.
            keep_order_bars = not touched.get("order-bars")
            differs = engine_results(new, keep_order_bars) != engine_results(old, keep_order_bars)
            if differs:
                differing_guard_runs.append(number)
            if differs != touched["guard differs"] or (differs and not touched["repeat-guard"]):
                counts["differ: equity fraction after a Size, not as the old guard's reference"] += 1
                failures.append(number)
        if touched.get("no-equity"):
            counts["equity at or below 0"] += 1
            counts["differ: equity at or below 0"] += not same
        elif touched.get("repeat-guard"):
            counts["equity fraction after a Size"] += 1
            counts["differ: equity fraction after a Size"] += not same
        elif touched.get("order-bars"):
            counts["late or early fills only"] += 1
            counts["differ: order_bar_index"] += not same
            if engine_results(new, keep_order_bars=False) != engine_results(old, keep_order_bars=False):
                counts["differ: late or early fills only, beyond order_bar_index"] += 1
                failures.append(number)
        else:
            counts["untouched"] += 1
            if not same:
                counts["differ: untouched"] += 1
                failures.append(number)
        if not free:
            if not new["trades"]:
                counts["Pine scripts without trades"] += 1
            if new["pine_rest"] != old["pine_rest"] and not ("pine-export" in rules and not new["trades"]):
                counts["differ: Pine trade lines"] += 1
                failures.append(number)
            expected_line = old["pine_strategy_line"]
            if "pine-export" in rules and run["process_orders_on_close"]:
                expected_line = expected_line[:-1] + ", process_orders_on_close=true)"
            if new["pine_strategy_line"] != expected_line:
                counts["differ: Pine strategy line beyond the named rules"] += 1
                failures.append(number)
    for name, count in counts.items():
        print(f"{name:72} {count}")
    if differing_guard_runs:
        print("runs that differ by an equity fraction after a Size:", differing_guard_runs[:20],
              "..." if len(differing_guard_runs) > 20 else "")
    if failures:
        print("runs that differ where they should not:", sorted(set(failures))[:20])
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
