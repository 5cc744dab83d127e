"""How long Ctrl-C takes to stop a long call: each call runs in a child
process, which is sent SIGINT a while after it starts; the delay is the time
from the signal to the child's KeyboardInterrupt, printed against the time the
whole call takes (measured in the same run).

Goal: every delay within 0.2 s.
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
# installs no KeyboardInterrupt handler: restore it, as an interactive run has.
signal.signal(signal.SIGINT, signal.default_int_handler)
import datetime as dt, json, sys, time
import numpy, pandas
import _lib
from kovalt_core import Backtest, Ctx, Ohlcv, Signal, Sym, SymKind, Timeframe

def minute_series(count):
    rng = numpy.random.default_rng(7)
    closes = 100 + numpy.cumsum(rng.normal(0, 0.1, count))
    times = pandas.date_range("2024-01-01", periods=count, freq="min", tz="UTC")
    return Ohlcv.from_pandas(pandas.DataFrame({"open_time": times, "open": closes, "high": closes + 1,
                                               "low": closes - 1, "close": closes, "volume": 1.0}))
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
        "series = minute_series(40_000); series.timeframe = Timeframe.Days(1); sym = Sym(); "
        "sym.kind = SymKind.Stock(); sym.min_tick = 0.01; sym.min_qty = 1.0; backtest = Backtest(Ctx(series, sym)); signals = [Signal.Size(1.0)] * 40_000",
        "backtest.signal_list(signals)"),
    "sort, 10,000,000 bars": (
        "series = minute_series(10_000_000); series.reverse(); series.push(series[0])",
        "series.sort(True)"),
    "from_pandas, 10,000,000 rows read in place": (
        "frame = minute_series(10_000_000).to_pandas()",
        "Ohlcv.from_pandas(frame)"),
    "resample to hours, 10,000,000 bars": (
        "series = minute_series(10_000_000)",
        "series.resample(Timeframe.Hours(1), True)"),
}

CHILD = """
{setup}
print("ready", flush=True)
started = time.time()
try:
    {call}
    print(json.dumps({{"outcome": "finished", "seconds": time.time() - started}}))
except KeyboardInterrupt:
    print(json.dumps({{"outcome": "interrupted", "at": time.time()}}))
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
    print(f"{'call':52} {'whole call':>11} {'Ctrl-C delay':>13}")
    for name, (setup, call) in CALLS.items():
        whole, _ = run(setup, call, None)
        delays = []
        for _ in range(3):
            report, sent = run(setup, call, min(0.3, whole["seconds"] / 3))
            if report["outcome"] != "interrupted":
                raise SystemExit(f"{name}: finished instead of stopping")
            delays.append(report["at"] - sent)
        delay = sorted(delays)[1]
        print(f"{name:52} {whole['seconds']:10.3f}s {delay * 1000:11.1f}ms  ({delay / whole['seconds']:.3f} of the call)")


if __name__ == "__main__":
    main()
