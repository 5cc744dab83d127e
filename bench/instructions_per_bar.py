"""Instructions a bar under callgrind, of this build and of other builds run
side by side on the same input; each other build's figure is printed as a
ratio against the first build named (the baseline, measured in the same run).

    python bench/instructions_per_bar.py [--build LABEL=SITE ...] [--all] [--bars N] [word ...]

A build is a folder that holds its kovalt_core and _lib (put first on
PYTHONPATH), or `-` for the one installed here; without --build: this one
alone. Each build runs once under `valgrind --tool=callgrind` in a child
process of its own; the child marks the start and the end of each measured
call with os.getpid(), on which callgrind dumps its counts, so the set-up
(making the bars and the input lists) is left out. Counts are exact and the
same from run to run, so a ratio of 1.03 is a real 3%.

The cases, over a random walk of N bars (200,000 by default) that never
repeats a price:

- `NAME.collect`: the whole call over a list of N prices (length 14, the
  default length for the other arguments), per bar; it includes reading the
  list, stepping the context and making the result list.
- `NAME.next`: a Python loop of `ctx.next(); indicator.next(x, 14)` per bar,
  less the same loop with `math.copysign(x, 14.0)` in place of the step: the
  call's own cost.
- `sma.collect, ticks`: sma's collect over prices rounded to a tick, so that
  a price often repeats and windows of one value come and go.
- `signal_list`: bench/backtest_signals.py's backtest (a signal every 10
  bars, alternately fully long and fully short), per bar; `signal_list,
  signals read`: the same N signals given to a backtest of ten bars, per
  signal (reading and checking the list, with next to no run).
- with --all: the collect of every class of `_lib` (sources the close prices,
  conditions alternating, every other argument left to its default; stdev
  gets the length 14, which it has no default for).

Words keep only the cases whose names hold one of them. Without valgrind on
PATH it says so and counts nothing.
"""

import argparse
import glob
import math
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

BENCH = os.path.dirname(os.path.abspath(__file__))

MAIN_CLASSES = {"sma": "Incr_fn_sma_efc602", "dev": "Incr_fn_dev_d9637b", "stdev": "Incr_fn_stdev_ccbd7f",
                "bb": "Incr_fn_bollinger_bands_6f6ef3", "cci": "Incr_fn_cci_315455"}
# The arguments after the source for the main classes: a length of 14.
MAIN_ARGUMENTS = {"sma": (14,), "dev": (14,), "stdev": (14,), "bb": (14,), "cci": (14,)}
SIGNALS_READ = "signal_list, signals read"


# ---------------------------------------------------------------------------
# The child: runs every case under callgrind and marks each measured call.

def random_walk(count, tick=None):
    rng = random.Random(7)
    price, closes = 100.0, []
    for _ in range(count):
        price *= math.exp(rng.gauss(0.0, 0.001))
        closes.append(round(price / tick) * tick if tick else price)
    return closes


def bars_over(closes):
    from kovalt_core import Ohlcv, OhlcvBar

    rows, previous = [], closes[0]
    for close in closes:
        high, low = max(previous, close) * 1.0005, min(previous, close) * 0.9995
        rows.append(OhlcvBar(None, None, previous, high, low, close, 100.0 + (close * 1000.0) % 50.0))
        previous = close
    return Ohlcv.from_bars(rows)


def measured(function):
    """Runs function() between two marks: callgrind dumps its counts on each."""
    os.getpid()
    result = function()
    os.getpid()
    return result


def collect_arguments(cls, closes):
    arguments = []
    for name in re.findall(r"_\d+_(\w+)=", cls.next.__text_signature__):
        if name in ("src", "source1", "source2"):
            arguments.append(closes)
        elif name == "condition":
            arguments.append([index % 3 == 0 for index in range(len(closes))])
        elif name == "factor":
            arguments.append(3.0)
        else:
            arguments.append(None)
    return arguments


def run_child(bars, names):
    import _lib
    from kovalt_core import Ctx

    closes = random_walk(bars)
    series = bars_over(closes)
    for name in names:
        if name.startswith("signal_list"):
            sys.path.insert(0, BENCH)
            import backtest_signals

            frame = backtest_signals.price_frame(bars)
            # Over ten bars the run is over at once: what is left is reading the signals.
            signal_bars = backtest_signals.kovalt_bars(frame.iloc[:10] if name == SIGNALS_READ else frame)
            signals = backtest_signals.signal_elements(bars)
            backtest = backtest_signals.Backtest(Ctx(signal_bars, backtest_signals.instrument()),
                                                 initial_capital=backtest_signals.CASH)
            measured(lambda: backtest.signal_list(signals))
        elif name == "sma.collect, ticks":
            ticks = random_walk(bars, tick=0.01)
            tick_series = bars_over(ticks)
            indicator = _lib.Incr_fn_sma_efc602(Ctx(tick_series))
            measured(lambda: indicator.collect(ticks, 14))
        elif name.endswith(".collect"):
            short = name[:-len(".collect")]
            cls = getattr(_lib, MAIN_CLASSES.get(short, "Incr_fn_" + short))
            arguments = [closes, *MAIN_ARGUMENTS[short]] if short in MAIN_ARGUMENTS else collect_arguments(cls, closes)
            if short == "stdev_ccbd7f":
                arguments[1] = 14
            indicator = cls(Ctx(series))
            measured(lambda: indicator.collect(*arguments))
        elif name.endswith(".next"):
            cls = getattr(_lib, MAIN_CLASSES[name[:-len(".next")]])
            for own_step in (True, False):
                ctx = Ctx(series)
                step = cls(ctx).next if own_step else math.copysign

                def loop(step=step, ctx=ctx):
                    advance = ctx.next
                    for x in closes:
                        advance()
                        step(x, 14)

                measured(loop)
        else:
            raise SystemExit(f"instructions_per_bar: no case {name!r}")


# ---------------------------------------------------------------------------
# The parent.

def marks_per_case(name):
    return 2 if name.endswith(".next") else 1


def counts_of(out_file):
    """The instruction counts of the measured calls, in order: each part
    that a mark at the end of a call dumped."""
    parts = []
    for path in glob.glob(out_file + ".*"):
        with open(path) as file:
            text = file.read()
        if "Trigger: --dump-before=os_getpid" not in text:
            continue
        number = int(re.search(r"^part: (\d+)", text, re.MULTILINE).group(1))
        parts.append((number, int(re.search(r"^summary: (\d+)", text, re.MULTILINE).group(1))))
    parts.sort()
    # Parts 1, 3, 5, ...: the set-up before each call; 2, 4, 6, ...: the calls.
    return [count for number, count in parts if number % 2 == 0]


def run_build(site, bars, names):
    environment = dict(os.environ, PYTHONHASHSEED="0")
    if site != "-":
        environment["PYTHONPATH"] = os.pathsep.join(filter(None, [site, environment.get("PYTHONPATH")]))
    with tempfile.TemporaryDirectory() as folder:
        out_file = os.path.join(folder, "callgrind.out")
        command = ["valgrind", "--tool=callgrind", "--dump-before=os_getpid", f"--callgrind-out-file={out_file}",
                   sys.executable, os.path.abspath(__file__), "--child", str(bars), *names]
        subprocess.run(command, env=environment, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        counts = counts_of(out_file)
    expected = sum(marks_per_case(name) for name in names)
    if len(counts) != expected:
        raise SystemExit(f"instructions_per_bar: {len(counts)} measured calls, {expected} expected")
    per_bar, position = {}, 0
    for name in names:
        if name.endswith(".next"):
            per_bar[name] = (counts[position] - counts[position + 1]) / bars
        else:
            per_bar[name] = counts[position] / bars
        position += marks_per_case(name)
    return per_bar


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", action="append", default=[], help="LABEL=SITE, SITE a folder or - (this one)")
    parser.add_argument("--all", action="store_true", help="the collect of every class as well")
    parser.add_argument("--bars", type=int, default=200_000)
    parser.add_argument("--child", type=int, help=argparse.SUPPRESS)
    parser.add_argument("words", nargs="*")
    options = parser.parse_args()
    if options.child:
        return run_child(options.child, options.words)
    if shutil.which("valgrind") is None:
        print("valgrind is not installed (apt-get install valgrind): no instruction counts")
        return 0

    names = [f"{short}.{call}" for short in MAIN_CLASSES for call in ("collect", "next")]
    names += ["sma.collect, ticks", "signal_list", SIGNALS_READ]
    if options.all:
        import _lib

        names += [name[len("Incr_fn_"):] + ".collect" for name in sorted(dir(_lib)) if name.startswith("Incr_fn_")]
    if options.words:
        names = [name for name in names if any(word in name for word in options.words)]
    builds = [entry.split("=", 1) for entry in options.build] or [["this build", "-"]]
    results = {label: run_build(site, options.bars, names) for label, site in builds}
    labels = [label for label, _ in builds]
    width = max(len(name) for name in names)
    print(f"instructions a bar over {options.bars:,} bars; ratios against {labels[0]}")
    print(f"{'':{width}}  " + "  ".join(f"{label:>22}" for label in labels))
    for name in names:
        base = results[labels[0]][name]
        cells = [f"{results[label][name]:10.1f}" + (f" ({results[label][name] / base:5.3f})" if index else " " * 8)
                 for index, label in enumerate(labels)]
        print(f"{name:{width}}  " + "  ".join(f"{cell:>22}" for cell in cells))


if __name__ == "__main__":
    sys.exit(main())
