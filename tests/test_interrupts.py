"""Long calls (collect, a backtest run, resampling, sort) run the interpreter's
signal handlers every few thousand bars, so Ctrl-C stops them, and a stopped
call leaves its objects as documented: the bars a collect or a run stepped stay
stepped (a later call goes on from there and ends where one call would have),
an interrupted sort or resample changes nothing.

The handlers here are driven by an interval timer that fires every
millisecond: each acts only once it can tell the call is under way."""

import contextlib
import datetime as dt
import json
import os
import signal
import subprocess
import sys
import time

import numpy
import pandas
import pytest

import _lib
from backtest_rows import daily_stock_backtest
from frame_objects import frame_handing_out
from kovalt_core import Ctx, Ohlcv, Signal, Timeframe
from numeric_checks import same_bits

Sma = _lib.Incr_fn_sma_efc602
T0 = dt.datetime(2024, 1, 1, tzinfo=dt.timezone.utc)

pytestmark = pytest.mark.skipif(not hasattr(signal, "setitimer"), reason="needs an interval timer")


def minute_series(count, seed=7):
    rng = numpy.random.default_rng(seed)
    closes = 100 + numpy.cumsum(rng.normal(0, 0.1, count))
    times = pandas.date_range("2024-01-01", periods=count, freq="min", tz="UTC")
    return Ohlcv.from_pandas(pandas.DataFrame({"open_time": times, "open": closes, "high": closes + 1,
                                               "low": closes - 1, "close": closes, "volume": 1.0}))


@contextlib.contextmanager
def every_millisecond(handler):
    previous = signal.signal(signal.SIGALRM, lambda *_: handler())
    signal.setitimer(signal.ITIMER_REAL, 0.001, 0.001)
    try:
        yield
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, previous)


def test_an_interrupted_collect_goes_on_where_it_stopped():
    series = minute_series(2_000_000)
    source = numpy.asarray(series.close)
    expected = Sma(Ctx(series)).collect(source, 20)
    ctx = Ctx(series)
    sma = Sma(ctx)

    def handler():
        if ctx.is_initialized and not raised:  # moved by the collect, block by block
            raised.append(ctx.bar_index)
            raise KeyboardInterrupt

    raised = []
    with every_millisecond(handler), pytest.raises(KeyboardInterrupt):
        sma.collect(source, 20)
    stopped_at = ctx.bar_index
    assert 0 < stopped_at < len(series) - 1
    rest = sma.collect(source, 20)
    assert len(rest) == len(series) - 1 - stopped_at
    assert same_bits(rest, expected[stopped_at + 1:])


def test_an_interrupted_backtest_run_goes_on_where_it_stopped():
    # Opening a trade on every bar makes each later bar value them all.
    count = 20_000
    prices = [(100.0 + i % 7, 100.5 + i % 5) for i in range(count)]
    signals = [Signal.Size(1.0) if i % 2 == 0 else None for i in range(count)]
    whole = daily_stock_backtest(prices)
    whole.signal_list(signals)

    stopped = daily_stock_backtest(prices)
    ctx = stopped.ctx

    def handler():
        if ctx.is_initialized and not raised:
            raised.append(ctx.bar_index)
            raise KeyboardInterrupt

    raised = []
    with every_millisecond(handler), pytest.raises(KeyboardInterrupt):
        stopped.signal_list(signals)
    stepped = ctx.bar_index + 1
    assert 1 < stepped < count
    assert stopped.position_size == len(stopped.open_trades)  # every trade one unit
    stopped.signal_list(signals[stepped:])
    assert same_bits(stopped.equity_list, whole.equity_list)
    assert same_bits([t.size for t in stopped.open_trades], [t.size for t in whole.open_trades])


@pytest.mark.parametrize(
    "handle_of, message",
    [
        (lambda series: series, "Already borrowed"),  # the object itself is borrowed by the call
        (lambda series: Ctx(series).ohlcv, "bar series is already borrowed by a call that has not finished"),
    ],
    ids=["same object", "another handle"],
)
def test_a_handler_that_changes_a_series_being_resampled_is_refused(handle_of, message):
    # The resample holds the series' read lock while it polls: a change the
    # handler tries would wait for ever on its own thread, so it is refused.
    series = minute_series(3_000_000)
    handle = handle_of(series)
    extra = series[0]

    def handler():
        if not refused:
            try:
                handle.push(extra)  # appends before the resample begins; refused once it has
            except RuntimeError:
                refused.append(True)
                raise

    refused = []
    with every_millisecond(handler), pytest.raises(RuntimeError) as raised:
        series.resample(Timeframe.Hours(1), True)
    assert str(raised.value) == message


OTHER_THREAD_CHILD = """
import signal, threading, time, numpy, pandas
from kovalt_core import Ctx, Ohlcv, Timeframe
count = 3_000_000
closes = numpy.linspace(100.0, 200.0, count)
times = pandas.date_range("2024-01-01", periods=count, freq="min", tz="UTC")
series = Ohlcv.from_pandas(pandas.DataFrame({"open_time": times, "open": closes, "close": closes}))
handle, bar = Ctx(series).ohlcv, series[0]
refusals, sleeping = [], []
def push():
    while not refusals:
        try:
            handle.push(bar)
        except RuntimeError as error:
            refusals.append(str(error))
def handler(*_):
    if not refusals and not sleeping:  # the timer fires again during the sleep
        sleeping.append(True)
        time.sleep(0.01)  # hands the interpreter lock to the other thread
        sleeping.clear()
signal.signal(signal.SIGALRM, handler)
signal.setitimer(signal.ITIMER_REAL, 0.001, 0.001)
threading.Thread(target=push, daemon=True).start()
for _ in range(100):
    if refusals:
        break
    series.resample(Timeframe.Hours(1), True)
signal.setitimer(signal.ITIMER_REAL, 0)
print(refusals[0] if refusals else "no refusal")
"""


def test_another_thread_is_refused_a_series_a_sleeping_handler_holds():
    # The handler sleeps inside the resample, which holds the series' read
    # lock; the other thread runs meanwhile and asks to change the series.
    # Waiting would hold the interpreter lock the sleeper needs back: for ever.
    run = subprocess.run([sys.executable, "-c", OTHER_THREAD_CHILD], capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr[-2000:]
    assert run.stdout.strip() == "bar series is already borrowed by a call that has not finished"


def test_an_interrupted_sort_leaves_the_series_as_it_was():
    series = minute_series(1_000_000)
    series.reverse()
    series.push(series[0])  # no longer strictly the other way round: a full sort
    before = series.open_time
    calls = []

    def handler():
        calls.append(True)
        if len(calls) == 10:  # well inside a sort that takes a tenth of a second
            raise KeyboardInterrupt

    with every_millisecond(handler), pytest.raises(KeyboardInterrupt):
        series.sort(True)
    assert series.open_time == before


def test_a_handler_that_changes_a_series_being_sorted_leaves_it_unsorted_with_the_change():
    # While the bars are copied the read lock is held and the change is
    # refused; while the copy is sorted the lock is free, the change is made,
    # and the sorted copy is dropped.
    series = minute_series(1_000_000)
    series.reverse()
    series.push(series[0])
    extra = series[5]
    other_handle = Ctx(series).ohlcv  # the object itself is borrowed by the call
    pushed = []

    def handler():
        if len(pushed) < 3:
            other_handle.push(extra)
            pushed.append(True)

    before = series.open_time
    with every_millisecond(handler), pytest.raises(RuntimeError) as raised:
        series.sort(True)
    assert str(raised.value) in ("bar series changed while it was being sorted",
                                 "bar series is already borrowed by a call that has not finished")
    assert series.open_time[:len(before)] == before and len(series) == len(before) + len(pushed)


def test_a_column_resized_by_a_handler_while_from_pandas_makes_bars_stops_it():
    # from_pandas reads the arrays in place and checks for Ctrl-C between runs
    # of rows; after the handlers ran, it looks at the arrays anew.
    held = numpy.arange(3_000_000.0)

    def handler():
        if not resized:
            resized.append(True)
            held.resize(0, refcheck=False)

    resized = []
    with every_millisecond(handler), pytest.raises(RuntimeError) as raised:
        Ohlcv.from_pandas(frame_handing_out(held))
    assert str(raised.value) == "a column changed its length while its bars were made"


# ---- Ctrl-C itself ---------------------------------------------------------

CHILD = """
import signal
# A child of a shell's background job inherits SIGINT ignored, and Python then
# installs no KeyboardInterrupt handler: restore it, as an interactive run has.
signal.signal(signal.SIGINT, signal.default_int_handler)
import json, numpy, pandas, _lib
from kovalt_core import Backtest, Ctx, Ohlcv, Signal, Sym, SymKind, Timeframe
count = {count}
closes = 100 + numpy.cumsum(numpy.random.default_rng(7).normal(0, 0.1, count))
# Daily bars for up to 100,000 days: at nanoseconds (pandas 2's default unit) they would pass the year 2262.
times = pandas.date_range("2024-01-01", periods=count, freq="D", tz="UTC", unit="s")
series = Ohlcv.from_pandas(pandas.DataFrame({{"open_time": times, "open": closes, "high": closes + 1,
                                             "low": closes - 1, "close": closes, "volume": 1.0}}))
series.timeframe = Timeframe.Days(1)
sym = Sym()
sym.kind, sym.min_tick, sym.min_qty = SymKind.Stock(), 0.01, 1.0
ctx = Ctx(series, sym)
{setup}
print("ready", flush=True)
try:
    {call}
    outcome = "finished"
except KeyboardInterrupt:
    outcome = "interrupted"
print(json.dumps({{"outcome": outcome, "bar_index": ctx.bar_index, "check": {check}}}))
"""

SIGINT_CALLS = {
    # A deviation over 20,000 bars costs each bar 20,000 steps: seconds in all.
    "collect": (100_000, "dev = _lib.Incr_fn_dev_d9637b(ctx)",
                "dev.collect(numpy.asarray(series.close), 20_000)", "True"),
    # A trade opened on every bar, and every bar values them all.
    "signal_list": (40_000, "backtest = Backtest(ctx)", "backtest.signal_list([Signal.Size(1.0)] * count)",
                    "backtest.position_size == len(backtest.open_trades) > 0"),
}


@pytest.mark.parametrize("count, setup, call, check", SIGINT_CALLS.values(), ids=SIGINT_CALLS.keys())
def test_ctrl_c_stops_a_long_call_between_two_bars(count, setup, call, check):
    code = CHILD.format(count=count, setup=setup, call=call, check=check)
    child = subprocess.Popen([sys.executable, "-c", code], stdout=subprocess.PIPE, text=True)
    assert child.stdout.readline().strip() == "ready"
    time.sleep(0.3)
    os.kill(child.pid, signal.SIGINT)
    report = json.loads(child.stdout.readline())
    assert child.wait(timeout=60) == 0
    assert report["outcome"] == "interrupted"
    assert 0 < report["bar_index"] < count - 1 and report["check"] is True
