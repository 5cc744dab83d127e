"""Ten calls in a row in a fresh process, as a user meets them: the bars are
loaded first (OhlcvBar objects made from a random walk, then
Ohlcv.from_bars), then the same call runs ten times over 200,000 bars, each
time with a new indicator (or backtest) on a new Ctx. For every call, the
minor page faults it took (getrusage) and its CPU time a bar (process_time):
a call whose memory the allocator hands back to the system at its end pays
for faulting it in again on the next, which a benchmark that warms up on
other data, or times one call, does not see.

    python bench/repeated_calls.py [--build LABEL=SITE ...] [--rounds N] [word ...]

The cases:

- `NAME.collect(prices)`: sma, rsi and ema (length 14) over the list of
  closes the loader made beside the bars; the result is dropped at once.
- `sma.collect(series.close)`: over the list the series hands out, read
  once before the calls; `..., read each call`: read anew for every call,
  as `collect(series.close, 14)` in a loop does.
- `sma.collect(prices), result kept`: each result kept until the next call
  has made its own, as `values = sma.collect(...)` in a loop does.
- `signal_list`: a backtest over the bars given 200,000 signals, one every
  10 bars (alternately fully long and fully short), the rest None.

Each case runs in a child process of its own, fresh, for every build and
round, alternately (a, b, c, a, b, c, ...), so that a drift of the machine's
speed falls on every build alike. Figures: the faults a call and the CPU
time a bar over calls 6 to 10 (mean faults, the most faults of one call, the
median time), each the median over the rounds; and the first call's faults.
With --build (LABEL=SITE, SITE a folder that holds the build's kovalt_core
and _lib, or `-` for the one installed here; repeatable), the builds run side
by side and the first is the baseline of the others' ratios.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys

BARS = 200_000
CALLS = 10
WARM_FROM = 5  # calls 6 to 10 (from index 5) are the warm ones
EVERY = 10

CLASSES = {"sma": "Incr_fn_sma_efc602", "rsi": "Incr_fn_rsi_19e63a", "ema": "Incr_fn_ema_2a53d4"}
CASES = [f"{short}.collect(prices)" for short in CLASSES] + [
    "sma.collect(series.close)", "sma.collect(series.close), read each call", "sma.collect(prices), result kept",
    "signal_list"]


# ---------------------------------------------------------------------------
# The child: loads the bars, then runs one case CALLS times.

def load_bars(count):
    """Bars of a random walk, made as a loader makes them: a list of prices
    and one of OhlcvBar objects, then the series."""
    import datetime as dt
    import random

    from kovalt_core import Ohlcv, OhlcvBar, Timeframe

    rng = random.Random(7)
    start = dt.datetime(2024, 1, 1, tzinfo=dt.timezone.utc)
    minute = dt.timedelta(minutes=1)
    price, prices, bars = 100.0, [], []
    for index in range(count):
        previous = price
        price *= 1.0 + rng.gauss(0.0, 0.001)
        prices.append(price)
        opened = start + index * minute
        bars.append(OhlcvBar(opened, opened + minute, previous, max(previous, price) * 1.0005,
                             min(previous, price) * 0.9995, price, rng.uniform(1.0, 1000.0)))
    series = Ohlcv.from_bars(bars)
    series.timeframe = Timeframe.Minutes(1)
    return series, prices, bars


def run_case(case):
    import resource
    import time

    import _lib
    from kovalt_core import Backtest, Ctx, Signal, Sym, SymKind

    series, prices, bars = load_bars(BARS)
    if case == "signal_list":
        sym = Sym()
        sym.kind, sym.min_tick, sym.min_qty = SymKind.Stock(), 0.0001, 1.0
        signals = [None] * BARS
        for position in range(0, BARS, EVERY):
            signals[position] = Signal.Long() if (position // EVERY) % 2 == 0 else Signal.Short()

        def call():
            backtest = Backtest(Ctx(series, sym), initial_capital=10_000.0)
            backtest.signal_list(signals)
            return backtest
    else:
        short, source = case.split(".collect(")[0], case.split("(")[1].split(")")[0]
        cls = getattr(_lib, CLASSES[short])
        values = prices if source == "prices" else series.close

        def call():
            return cls(Ctx(series)).collect(series.close if case.endswith("read each call") else values, 14)
    keep = case.endswith("result kept")
    kept, calls = None, []
    for _ in range(CALLS):
        before, started = resource.getrusage(resource.RUSAGE_SELF).ru_minflt, time.process_time()
        if keep:
            kept = call()
        else:
            call()
        seconds = time.process_time() - started
        calls.append([resource.getrusage(resource.RUSAGE_SELF).ru_minflt - before, seconds / BARS])
    del kept, bars
    return calls


# ---------------------------------------------------------------------------
# The parent.

def run_child(site, case):
    environment = dict(os.environ)
    if site != "-":
        environment["PYTHONPATH"] = os.pathsep.join(filter(None, [site, environment.get("PYTHONPATH")]))
    output = subprocess.run([sys.executable, os.path.abspath(__file__), "--child", case], env=environment,
                            check=True, stdout=subprocess.PIPE, text=True).stdout
    return json.loads(output.strip().splitlines()[-1])


def summary(calls):
    warm = calls[WARM_FROM:]
    return {"first": calls[0][0], "faults": statistics.mean(f for f, _ in warm), "most": max(f for f, _ in warm),
            "time": statistics.median(t for _, t in warm)}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", action="append", default=[], metavar="LABEL=SITE",
                        help="a build to run side by side (SITE a folder, or - for this one); repeatable")
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--child", help=argparse.SUPPRESS)
    parser.add_argument("words", nargs="*", help="keep only the cases whose names hold one of them")
    options = parser.parse_args()
    if options.child:
        print(json.dumps(run_case(options.child)))
        return
    builds = [entry.split("=", 1) for entry in options.build] or [["this build", "-"]]
    cases = [case for case in CASES if not options.words or any(word in case for word in options.words)]
    rounds = {(label, case): [] for label, _ in builds for case in cases}
    for _ in range(options.rounds):
        for case in cases:
            for label, site in builds:
                rounds[label, case].append(summary(run_child(site, case)))
    figures = {key: {name: statistics.median(r[name] for r in runs) for name in runs[0]}
               for key, runs in rounds.items()}
    labels = [label for label, _ in builds]
    print(f"{BARS:,} bars, {CALLS} calls a process, calls {WARM_FROM + 1} to {CALLS}: faults a call (mean, most),"
          f" CPU ns a bar; first call's faults; medians of {options.rounds} rounds; ratios against {labels[0]}")
    width = max(len(case) for case in cases)
    print(f"{'':{width}}  " + "  ".join(f"{label:>36}" for label in labels))
    for case in cases:
        base = figures[labels[0], case]
        cells = []
        for label in labels:
            f = figures[label, case]
            ratio = f" ({f['time'] / base['time']:5.3f})" if label != labels[0] else " " * 8
            cells.append(f"{f['faults']:6.0f} {f['most']:6.0f} {f['time'] * 1e9:6.1f} ns{ratio} {f['first']:5.0f}")
        print(f"{case:{width}}  " + "  ".join(f"{cell:>36}" for cell in cells))


if __name__ == "__main__":
    main()
