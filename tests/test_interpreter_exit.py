"""A daemon thread that is inside a library call running Python code (an
argument's conversion, a sequence's items, a mapping's keys, pandas) when the
interpreter exits is ended by a forced unwind of its stack. The unwind must pass
through the library's frames without ending the process, and without touching
Python objects on its way."""

import subprocess
import sys
import textwrap

import pytest

RUNS = 4

HEADER = """
import threading, time, datetime as dt
from kovalt_core import Ctx, Ohlcv, OhlcvBar, Signal
import _lib
T0 = dt.datetime(2024, 1, 1, tzinfo=dt.timezone.utc)
BARS = [OhlcvBar(T0 + dt.timedelta(days=i), None, 1, 1, 1, 1, 1) for i in range(50)]

class Slow:
    def __float__(self):
        time.sleep(0.05)
        return 1.0

class SlowBars:
    # A sequence whose items take a while, read through the iterator protocol.
    def __len__(self):
        return 3
    def __getitem__(self, index):
        if index >= 3:
            raise IndexError(index)
        time.sleep(0.05)
        return BARS[index]

class SlowMapping(dict):
    def keys(self):
        time.sleep(0.05)
        return list(super().keys())

def start(work):
    def loop():
        while True:
            work()
    threading.Thread(target=loop, daemon=True).start()
    time.sleep(0.2)
"""

CALLS = {
    "float conversion": "start(lambda: _lib.Incr_fn_sma_efc602(Ctx(Ohlcv.from_bars(BARS[:1]))).next(Slow(), 3))",
    "sequence items": "start(lambda: Ohlcv.from_bars(SlowBars()))",
    "mapping keys": "start(lambda: Signal.from_dict(SlowMapping(kind={'kind': 'Hold', 'value': ()})))",
    "to_pandas": "series = Ohlcv.from_bars(BARS)\nseries.to_pandas()\nstart(series.to_pandas)",
}


@pytest.mark.parametrize("call", CALLS.values(), ids=CALLS.keys())
def test_exit_while_a_daemon_thread_is_inside_a_call(call):
    code = HEADER + textwrap.dedent(call)
    for _ in range(RUNS):
        done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=120)
        assert (done.returncode, done.stderr) == (0, "")
