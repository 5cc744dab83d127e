"""How long Ctrl-C takes to stop a long call: each call runs in a child
process, which is sent SIGINT a while after it starts. Two delays are printed
against the time the whole call takes (measured in the same run): until the
call runs the SIGINT handler (which raises KeyboardInterrupt), and until the
child is back in its own code, which adds the freeing of what the call had
made so far (millions of Python objects take a while to free, as they do
after a pure-Python loop stopped at the same point). Each call is signalled at
a tenth of its time, midway and at four fifths; the worst of the three is
printed.

Goal: every call runs the handler within 0.2 s.

    python bench/interrupt_delay.py [word ...]   only the calls whose names hold a word
"""

import json
import os
import signal
import subprocess
import sys
import time

SETUP = """
import signal
# A child of a shell's background job inherits SIGINT ignored, and Python then
# installs no KeyboardInterrupt handler: install one, as an interactive run
# has, that notes when it runs.
import datetime as dt, json, sys, time
handled = []

def on_sigint(*_):
    handled.append(time.time())
    raise KeyboardInterrupt

signal.signal(signal.SIGINT, on_sigint)
import numpy, pandas
import _lib
import kovalt_core
from kovalt_core import Backtest, Ctx, CtxSkip, Ohlcv, Signal, Sym, SymKind, Timeframe

def minute_series(count, closed=False):
    rng = numpy.random.default_rng(7)
    closes = 100 + numpy.cumsum(rng.normal(0, 0.1, count))
    times = pandas.date_range("2024-01-01", periods=count, freq="min", tz="UTC")
    columns = {"open_time": times, "open": closes, "high": closes + 1, "low": closes - 1, "close": closes,
               "volume": 1.0}
    if closed:
        columns["close_time"] = times + pandas.Timedelta(minutes=1)
    return Ohlcv.from_pandas(pandas.DataFrame(columns))

def daily_backtest(count):
    series = minute_series(count)
    series.timeframe = Timeframe.Days(1)
    sym = Sym()
    sym.kind, sym.min_tick, sym.min_qty = SymKind.Stock(), 0.01, 1.0
    return Backtest(Ctx(series, sym))
"""

# name: (set-up, the call)
CALLS = {
    "sma.collect, 10,000,000 bars": (
        "series = minute_series(10_000_000); source = numpy.asarray(series.close)",
        "_lib.Incr_fn_sma_efc602(Ctx(series)).collect(source, 20)"),
    "dev.collect(length 20,000), 100,000 bars": (
        "series = minute_series(100_000); source = numpy.asarray(series.close)",
        "_lib.Incr_fn_dev_d9637b(Ctx(series)).collect(source, 20_000)"),
    "collect of a list of 10,000,000 ints": (
        "series = minute_series(10); source = list(range(10_000_000))",
        "_lib.Incr_fn_sma_efc602(Ctx(series)).collect(source, 20)"),
    "signal_list, a trade opened on each of 40,000 bars": (
        "backtest = daily_backtest(40_000); signals = [Signal.Size(1.0)] * 40_000",
        "backtest.signal_list(signals)"),
    "signal_list of 10,000,000 signals": (
        "backtest = daily_backtest(10); signals = [Signal.Hold()] * 10_000_000",
        "backtest.signal_list(signals)"),
    "signal_dict of 10,000,000 signals, keys out of order": (
        "backtest = daily_backtest(10); signals = dict.fromkeys(range(9_999_999, -1, -1), Signal.Hold())",
        "backtest.signal_dict(signals)"),
    "sort, 10,000,000 bars": (
        "series = minute_series(10_000_000); series.reverse(); series.push(series[0])",
        "series.sort(True)"),
    "reverse, 10,000,000 bars": (
        "series = minute_series(10_000_000)",
        "series.reverse()"),
    "sanity_check, 10,000,000 sound bars": (
        "series = minute_series(10_000_000, closed=True)",
        "series.sanity_check()"),
    "open_time, 10,000,000 bars": (
        "series = minute_series(10_000_000)",
        "series.open_time"),
    "close_time (all None), 10,000,000 bars": (
        "series = minute_series(10_000_000)",
        "series.close_time"),
    "close, 10,000,000 bars": (
        "series = minute_series(10_000_000)",
        "series.close"),
    "bars, 10,000,000 bars": (
        "series = minute_series(10_000_000)",
        "series.bars"),
    "list(series), 10,000,000 bars": (
        "series = minute_series(10_000_000)",
        "list(series)"),
    "head, 10,000,000 bars": (
        "series = minute_series(10_000_000)",
        "series.head(10_000_000)"),
    "extend by 10,000,000 bars, new room": (
        "series = minute_series(10_000_000); target = minute_series(1_000_000)",
        "target.extend(series)"),
    "extend by 10,000,000 bars, in room": (
        "series = minute_series(10_000_000); target = Ohlcv(); target.extend(series); target.clear()",
        "target.extend(series)"),
    "push_many of 10,000,000 bars": (
        "bars = minute_series(10_000_000).bars; target = Ohlcv()",
        "target.push_many(bars)"),
    "from_pandas, 10,000,000 rows read in place": (
        "frame = minute_series(10_000_000).to_pandas()",
        "Ohlcv.from_pandas(frame)"),
    "to_pandas, 10,000,000 bars": (
        "series = minute_series(10_000_000)",
        "series.to_pandas()"),
    "resample to hours, 10,000,000 bars": (
        "series = minute_series(10_000_000)",
        "series.resample(Timeframe.Hours(1), True)"),
    "Ctx.skip to the last open time, 10,000,000 bars": (
        "series = minute_series(10_000_000); ctx = Ctx(series); last = series[-1].open_time",
        "ctx.skip(CtxSkip.open_time_eq(last))"),
    "sharpe_ratio_from_returns, 10,000,000 floats": (
        "returns = numpy.random.default_rng(7).normal(0, 0.01, 10_000_000).tolist()",
        "kovalt_core.sharpe_ratio_from_returns(returns, 0.0)"),
    "expectancy, 10,000,000 trades' pnl": (
        "pnl = numpy.random.default_rng(7).normal(0, 1.0, 10_000_000).tolist()",
        "kovalt_core.expectancy(pnl)"),
}

CHILD = """
{setup}
print("ready", flush=True)
started = time.time()
try:
    result = {call}  # kept: freeing it after the call is not the call's work
    print(json.dumps({{"outcome": "finished", "seconds": time.time() - started, "at": time.time()}}))
except KeyboardInterrupt:
    print(json.dumps({{"outcome": "interrupted", "at": time.time(), "handled": handled[0]}}))
"""


def run(setup, call, interrupt_after):
    child = subprocess.Popen([sys.executable, "-c", SETUP + CHILD.format(setup=setup, call=call)],
                             stdout=subprocess.PIPE, text=True)
    assert child.stdout.readline().strip() == "ready"
    sent = None
    if interrupt_after is not None:
        time.sleep(interrupt_after)
        sent = time.time()
        os.kill(child.pid, signal.SIGINT)
    report = json.loads(child.stdout.readline())
    child.wait()
    return report, sent


def main():
    chosen = [name for name in CALLS if not sys.argv[1:] or any(word in name for word in sys.argv[1:])]
    print(f"{'call':56} {'whole call':>11} {'handler run':>12} {'back in code':>13}")
    for name in chosen:
        setup, call = CALLS[name]
        whole, _ = run(setup, call, None)
        # Signalled early, midway and late in the call: the worst delay counts.
        handler_delays, back_delays = [], []
        for fraction in (0.1, 0.45, 0.8):
            report, sent = run(setup, call, fraction * whole["seconds"])
            # A call that ended before the signal came was not stopped: what
            # remained of it after the signal is its delay (the handler then
            # runs as soon as the call returns).
            back = max(report["at"] - sent, 0.0)
            back_delays.append(back)
            handler_delays.append(max(report["handled"] - sent, 0.0) if "handled" in report else back)
        handler, back = max(handler_delays), max(back_delays)
        print(f"{name:56} {whole['seconds']:10.3f}s {handler * 1000:10.1f}ms {back * 1000:11.1f}ms", flush=True)


if __name__ == "__main__":
    main()
