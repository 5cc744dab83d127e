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
- `signal_list, one bar a call`: a backtest fed those signals one bar a call
  (`signal_list([signal])`), as a live strategy feeds it, over the first
  20,000 bars; `next(bt) and signal, one bar a call`, the same through the
  bar-by-bar driver, is its baseline.
- `sma beside dropped 4M-bar collects`: a collect over a series of
  4,000,000 bars (loaded from a frame, as long data is) that is dropped at
  once, then a 20-bar SMA over 10,000 other bars whose indicator is kept:
  the small indicators that live on must not hold the long one's room.

Each case runs in a child process of its own, fresh, for every build and
round, alternately (a, b, c, a, b, c, ...), so that a drift of the machine's
speed falls on every build alike. Figures: the faults a call and the CPU
time a bar over calls 6 to 10 (mean faults, the most faults of one call, the
median time), each the median over the rounds; the first call's faults; and
the resident memory the ten calls added, counted from the end of the first
call (what repeated calls keep adding) and from before it (what the first
call leaves too: the buffers kept for the next call among it).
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

ONE_BAR_CALLS = 20_000
LONG_BARS, SHORT_BARS = 4_000_000, 10_000

CLASSES = {"sma": "Incr_fn_sma_efc602", "rsi": "Incr_fn_rsi_19e63a", "ema": "Incr_fn_ema_2a53d4"}
CASES = [f"{short}.collect(prices)" for short in CLASSES] + [
    "sma.collect(series.close)", "sma.collect(series.close), read each call", "sma.collect(prices), result kept",
    "signal_list", "signal_list, one bar a call", "next(bt) and signal, one bar a call",
    "sma beside dropped 4M-bar collects"]
# The bars a call of each case steps, for its time a bar.
CASE_BARS = {"signal_list, one bar a call": ONE_BAR_CALLS, "next(bt) and signal, one bar a call": ONE_BAR_CALLS,
             "sma beside dropped 4M-bar collects": LONG_BARS + SHORT_BARS}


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


def load_frame_bars(count, seed):
    """A series of `count` bars of a random walk, loaded from a frame."""
    import numpy
    import pandas

    from kovalt_core import Ohlcv, Timeframe

    closes = 100.0 + numpy.cumsum(numpy.random.default_rng(seed).normal(0.0, 0.1, count))
    times = pandas.date_range("2024-01-01", periods=count, freq="min", tz="UTC")
    frame = pandas.DataFrame({"open_time": times, "open": closes, "high": closes + 1.0, "low": closes - 1.0,
                              "close": closes, "volume": 1.0})
    return Ohlcv.from_pandas(frame, timeframe=Timeframe.Minutes(1))


def resident_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def run_case(case):
    import gc
    import resource
    import time

    import _lib
    from kovalt_core import Backtest, Ctx, Signal, Sym, SymKind

    if case == "sma beside dropped 4M-bar collects":
        long_series, short_series = load_frame_bars(LONG_BARS, 1), load_frame_bars(SHORT_BARS, 2)
        series = prices = bars = None
    else:
        series, prices, bars = load_bars(BARS)
    sym = Sym()
    sym.kind, sym.min_tick, sym.min_qty = SymKind.Stock(), 0.0001, 1.0
    signals = [None] * BARS
    for position in range(0, BARS, EVERY):
        signals[position] = Signal.Long() if (position // EVERY) % 2 == 0 else Signal.Short()
    living = []
    if case == "signal_list":
        def call():
            backtest = Backtest(Ctx(series, sym), initial_capital=10_000.0)
            backtest.signal_list(signals)
            return backtest
    elif case == "signal_list, one bar a call":
        def call():
            backtest = Backtest(Ctx(series, sym), initial_capital=10_000.0)
            for signal in signals[:ONE_BAR_CALLS]:
                backtest.signal_list([signal])
            return backtest
    elif case == "next(bt) and signal, one bar a call":
        def call():
            backtest = Backtest(Ctx(series, sym), initial_capital=10_000.0)
            for signal in signals[:ONE_BAR_CALLS]:
                next(backtest)
                if signal is not None:
                    backtest.signal(signal)
            return backtest
    elif case == "sma beside dropped 4M-bar collects":
        sma = _lib.Incr_fn_sma_efc602

        def call():
            sma(Ctx(long_series)).collect(long_series.close, 20)
            small = sma(Ctx(short_series))
            small.collect(short_series.close, 20)
            living.append(small)
    else:
        short, source = case.split(".collect(")[0], case.split("(")[1].split(")")[0]
        cls = getattr(_lib, CLASSES[short])
        values = prices if source == "prices" else series.close

        def call():
            return cls(Ctx(series)).collect(series.close if case.endswith("read each call") else values, 14)
    keep = case.endswith("result kept")
    kept, calls, resident = None, [], []
    gc.collect()
    resident.append(resident_bytes())
    for _ in range(CALLS):
        before, started = resource.getrusage(resource.RUSAGE_SELF).ru_minflt, time.process_time()
        if keep:
            kept = call()
        else:
            call()
        seconds = time.process_time() - started
        calls.append([resource.getrusage(resource.RUSAGE_SELF).ru_minflt - before,
                      seconds / CASE_BARS.get(case, BARS)])
        resident.append(resident_bytes())
    del kept, bars, living
    return {"calls": calls, "resident": resident}


# ---------------------------------------------------------------------------
# The parent.

def run_child(site, case):
    environment = dict(os.environ)
    if site != "-":
        environment["PYTHONPATH"] = os.pathsep.join(filter(None, [site, environment.get("PYTHONPATH")]))
    output = subprocess.run([sys.executable, os.path.abspath(__file__), "--child", case], env=environment,
                            check=True, stdout=subprocess.PIPE, text=True).stdout
    return json.loads(output.strip().splitlines()[-1])


def summary(run):
    calls, resident = run["calls"], run["resident"]
    warm = calls[WARM_FROM:]
    return {"first": calls[0][0], "faults": statistics.mean(f for f, _ in warm), "most": max(f for f, _ in warm),
            "time": statistics.median(t for _, t in warm), "grown": (resident[-1] - resident[1]) / 2**20,
            "grown_all": (resident[-1] - resident[0]) / 2**20}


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
          f" CPU ns a bar; first call's faults; resident MiB the calls added after the first, and with it;"
          f" medians of {options.rounds} rounds; ratios against {labels[0]}")
    width = max(len(case) for case in cases)
    cell_width = 52
    print(f"{'':{width}}  " + "  ".join(f"{label:>{cell_width}}" for label in labels))
    for case in cases:
        base = figures[labels[0], case]
        cells = []
        for label in labels:
            f = figures[label, case]
            ratio = f" ({f['time'] / base['time']:5.3f})" if label != labels[0] else " " * 8
            cells.append(f"{f['faults']:6.0f} {f['most']:6.0f} {f['time'] * 1e9:7.1f} ns{ratio} {f['first']:5.0f}"
                         f" {f['grown']:6.1f} {f['grown_all']:6.1f}")
        print(f"{case:{width}}  " + "  ".join(f"{cell:>{cell_width}}" for cell in cells))


if __name__ == "__main__":
    main()
