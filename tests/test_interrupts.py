"""Long calls (collect, a backtest run, resampling, sort, the columns and bars
of a series, appending, converting millions of signals, ...) run the
interpreter's signal handlers every few thousand steps, so Ctrl-C stops them,
and a stopped call leaves its objects as documented: the bars a collect or a
run stepped stay stepped (a later call goes on from there and ends where one
call would have), any other stopped call changes nothing.

The handlers here are driven by an interval timer that fires every
millisecond: each acts only once it can tell the call is under way. Where a
test must act at a given check (the first of a pass over a list, the first
once a run has stepped), its handler runs at every check instead
(handler_runs.at_every_check). A handler runs Python code in the middle of a
call: it finds every list it can reach whole, and what it does to the cyclic
garbage collector stays done."""

import collections
import collections.abc
import contextlib
import datetime as dt
import gc
import json
import os
import pathlib
import signal
import subprocess
import sys
import time
import weakref

import numpy
import pandas
import pytest

import _lib
from backtest_rows import backtest_results, daily_stock_backtest
from frame_objects import frame_handing_out
from handler_runs import at_every_check, under_way
import kovalt_core
from kovalt_core import Ctx, CtxSkip, Ohlcv, Signal, Timeframe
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
def every(interval, handler):
    """Runs `handler` every `interval` seconds, one run at a time. A handler
    can run inside another: from a call the outer run makes, where the
    interpreter runs the handlers of signals that came meanwhile. A handler
    that checks a flag and then sets it would then act twice; here a run
    that finds one under way returns at once. (The pop that claims the turn
    cannot be split; a check and a store can.)"""
    idle = [None]

    def run(*_):
        try:
            idle.pop()
        except IndexError:
            return
        try:
            handler()
        finally:
            idle.append(None)

    previous = signal.signal(signal.SIGALRM, run)
    signal.setitimer(signal.ITIMER_REAL, interval, interval)
    try:
        yield
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, previous)


def every_millisecond(handler):
    return every(0.001, handler)


def stopping_once_under_way(ctx):
    """A handler that raises KeyboardInterrupt the first time it runs after
    `ctx` moved (a collect or a run moves it as it goes), and the list of the
    bar it stopped on."""
    stopped_on = []

    def handler():
        if ctx.is_initialized and not stopped_on:
            stopped_on.append(ctx.bar_index)
            raise KeyboardInterrupt

    return handler, stopped_on


def test_an_interrupted_collect_goes_on_where_it_stopped():
    series = minute_series(2_000_000)
    source = numpy.asarray(series.close)
    expected = Sma(Ctx(series)).collect(source, 20)
    ctx = Ctx(series)
    sma = Sma(ctx)
    handler, _ = stopping_once_under_way(ctx)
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
    handler, _ = stopping_once_under_way(ctx)
    with every_millisecond(handler), pytest.raises(KeyboardInterrupt):
        stopped.signal_list(signals)
    stepped = ctx.bar_index + 1
    assert 1 < stepped < count
    assert stopped.position_size == len(stopped.open_trades)  # every trade one unit
    stopped.signal_list(signals[stepped:])
    assert same_bits(stopped.equity_list, whole.equity_list)
    assert same_bits([t.size for t in stopped.open_trades], [t.size for t in whole.open_trades])


def test_an_interrupted_run_that_checks_every_position_keeps_its_bars_as_an_unchecked_run_does():
    # A size within 2^128 of the largest position makes the run check every
    # position on a copy of the backtest. That copy used to be dropped on
    # Ctrl-C, the context put back where the run began, so a resume from the
    # bars stepped gave every signal to the wrong bar.
    count = 20_000
    prices = [(100.0 + i % 7, 100.5 + i % 5) for i in range(count)]
    signals = [Signal.Size(1.0) if i % 2 == 0 else None for i in range(count - 1)] + [Signal.Size(1e300)]
    stopped = daily_stock_backtest(prices)
    handler, _ = stopping_once_under_way(stopped.ctx)
    with every_millisecond(handler), pytest.raises(KeyboardInterrupt):
        stopped.signal_list(signals)
    stepped = len(stopped.equity_list)
    assert 1 < stepped < count and stopped.ctx.bar_index == stepped - 1
    unchecked = daily_stock_backtest(prices)
    unchecked.signal_list(signals[:stepped])  # no large size among them
    assert same_bits(backtest_results(stopped), backtest_results(unchecked))


def test_a_run_after_an_interrupted_checked_run_is_refused_before_any_bar():
    # The checked run goes on a copy that checks every position, and Ctrl-C
    # keeps the copy: it must stop checking as it is kept. A backtest still
    # checking runs the next list itself, checked on the way: a position too
    # large for the quantity step is refused only on its bar, after the bars
    # before it were stepped, where a checked run refuses it with nothing
    # stepped. A trade opened on every bar makes the run's first check come
    # after some 90 bars; the Ctrl-C is the first check once a bar is stepped.
    backtest = daily_stock_backtest([(100.0, 100.5)] * 100)
    ctx = backtest.ctx

    def stop_once_stepped(run):
        if ctx.is_initialized:
            raise KeyboardInterrupt

    with at_every_check(backtest, stop_once_stepped), pytest.raises(KeyboardInterrupt):
        backtest.signal_list([Signal.Size(1.0)] * 99 + [Signal.Size(1e300)])
    stepped = len(backtest.equity_list)
    assert 0 < stepped < 99 and ctx.bar_index == stepped - 1
    with pytest.raises(ValueError) as raised:
        backtest.signal_list([Signal.Size(1e308)] * 2)
    assert str(raised.value) == ("order size 1e308 on a position of 1e308 gives a position that does not fit "
                                 "the quantity step 1.0")
    assert len(backtest.equity_list) == stepped and ctx.bar_index == stepped - 1


def test_a_run_is_checked_as_often_as_the_trades_it_values():
    # A trade opened on every bar: bar k values k trades, so the bars between
    # two checks grow fewer as the run goes on; counted one step a bar, the
    # first check would come only at bar 4096. The timer fires ten times a
    # millisecond, so a check finds it fired long before then.
    count = 6_000
    backtest = daily_stock_backtest([(100.0, 100.5)] * count)
    handler, stopped_at = stopping_once_under_way(backtest.ctx)
    with every(0.0001, handler), pytest.raises(KeyboardInterrupt):
        backtest.signal_list([Signal.Size(1.0)] * count)
    assert 0 < stopped_at[0] < 2_000
    assert len(backtest.open_trades) >= stopped_at[0] - 1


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
    # of rows; after the handlers ran, it looks at the arrays anew. The frame's
    # high column is looked up after its open column was handed out, and is the
    # last Python code the call runs before it makes bars: the handler resizes
    # the column the first time it runs after that lookup, from one of the
    # call's checks. (A handler that resized it earlier, before the call or
    # while it read the columns, would have it read short from the start, and
    # no error.)
    held = numpy.arange(3_000_000.0)
    columns_read, resized = [False], []

    def mark_the_columns_read():
        columns_read[0] = True  # a store, no call: the handler cannot run between it and the bars

    def handler():
        if columns_read[0] and not resized:
            resized.append(True)
            held.resize(0, refcheck=False)

    frame = frame_handing_out(held, on_high=mark_the_columns_read)
    with every_millisecond(handler), pytest.raises(RuntimeError) as raised:
        Ohlcv.from_pandas(frame)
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


# ---- Every long call stops at Ctrl-C and leaves its objects whole -----------
#
# The handler raises KeyboardInterrupt the third time it runs: a call that
# checks for Ctrl-C as it goes runs it every millisecond, so each call here
# (tens of milliseconds at least) is stopped inside; a call that does not
# would run it at most once before and once after, and return.

BIG = 2_000_000


@pytest.fixture(scope="module")
def big_series():
    return minute_series(BIG)


def stopped_by_ctrl_c(call):
    """Whether `call()` was stopped by the KeyboardInterrupt of the handler's
    third run; once it is over the handler does nothing."""
    runs, armed = [], [True]

    def handler():
        if armed:
            runs.append(True)
            if len(runs) == 3:
                raise KeyboardInterrupt

    with every_millisecond(handler):
        try:
            call()
        except KeyboardInterrupt:
            return True
        finally:
            armed.clear()
    return False


def same_series(series, closes):
    return len(series) == len(closes) and series.close == closes


READS = {
    "open_time": lambda series: series.open_time,
    "close_time": lambda series: series.close_time,
    "close": lambda series: series.close,
    "bars": lambda series: series.bars,
    "iteration": lambda series: list(series),
    "head": lambda series: series.head(BIG),
    "tail": lambda series: series.tail(BIG),
    "slice with a step": lambda series: series.slice(slice(0, BIG, 2)),
    "to_pandas": lambda series: series.to_pandas(),
    "resample aligned": lambda series: series.resample(Timeframe.Minutes(2), True),
    "resample unaligned": lambda series: series.resample(Timeframe.Minutes(2), False),
    "resample by count": lambda series: series.resample(Timeframe.Ticks(2), False),
    "Ctx.skip to an open time no bar has": lambda series: Ctx(series).skip(
        CtxSkip.open_time_eq(T0 - dt.timedelta(days=1))),
}


@pytest.mark.parametrize("read", READS.values(), ids=READS.keys())
def test_ctrl_c_stops_a_long_read_of_a_series(big_series, read):
    length, last = len(big_series), big_series[-1].close
    assert stopped_by_ctrl_c(lambda: read(big_series))
    assert len(big_series) == length and big_series[-1].close == last
    big_series.push(big_series[-1])  # no lock left behind
    assert big_series.pop() is not None and len(big_series) == length


def test_ctrl_c_stops_from_pandas(big_series):
    frame = big_series.to_pandas()
    assert stopped_by_ctrl_c(lambda: Ohlcv.from_pandas(frame))


@pytest.fixture(scope="module")
def closed_series():
    # Bars that pass every check, so the sanity check reads them all.
    series = minute_series(BIG)
    frame = series.to_pandas()
    frame["close_time"] = frame["open_time"] + pandas.Timedelta(minutes=1)
    return Ohlcv.from_pandas(frame)


def test_ctrl_c_stops_a_collect_whose_steps_read_long_windows():
    # Each warm step reads the 4,000 bars of its window: the call is tens of
    # milliseconds in fewer bars than a block, which the clock cuts short. The
    # handler counts its runs once the collect has stepped a block: one check
    # per block of 4,096 bars would run it once in the call and once after.
    series = minute_series(8_000)
    source = numpy.asarray(series.close)
    ctx = Ctx(series)
    dev = _lib.Incr_fn_dev_d9637b(ctx)
    runs = []

    def handler():
        if ctx.is_initialized:
            runs.append(ctx.bar_index)
            if len(runs) == 3:
                raise KeyboardInterrupt

    with every_millisecond(handler), pytest.raises(KeyboardInterrupt):
        dev.collect(source, 4_000)
    assert 0 < ctx.bar_index < len(series) - 1


def test_ctrl_c_stops_the_sanity_check_of_sound_bars(closed_series):
    assert closed_series.head(10).sanity_check() == (True, None)
    assert stopped_by_ctrl_c(closed_series.sanity_check)


def unsorted(series):
    series.push(series[0])
    return series


def emptied_with_room(count):
    series = Ohlcv()
    series.extend(minute_series(count))
    series.clear()
    return series


CHANGES = {
    # (the series changed, the call)
    "extend into new room": (lambda: minute_series(1_000), lambda series, other: series.extend(other)),
    "extend in the room the series has": (lambda: emptied_with_room(BIG),
                                          lambda series, other: series.extend(other)),
    "extend by a handle on itself": (lambda: minute_series(BIG), lambda series, other: series.extend(series.ref())),
    "push_many": (lambda: minute_series(1_000), lambda series, other: series.push_many(other.bars)),
    "reverse": (lambda: minute_series(BIG), lambda series, other: series.reverse()),
    "sort": (lambda: unsorted(minute_series(BIG)), lambda series, other: series.sort(False)),
}


@pytest.mark.parametrize("make, change", CHANGES.values(), ids=CHANGES.keys())
def test_ctrl_c_stops_a_long_change_of_a_series_and_changes_nothing(big_series, make, change):
    series = make()
    closes = series.close
    assert stopped_by_ctrl_c(lambda: change(series, big_series))
    assert same_series(series, closes)
    series.push(big_series[0])  # usable: no lock left behind, nothing poisoned
    assert series[-1].close == big_series[0].close


def test_an_extend_stopped_in_room_leaves_the_room_to_the_next_one(big_series):
    series = emptied_with_room(BIG)
    series.push(big_series[-1])
    assert stopped_by_ctrl_c(lambda: series.extend(big_series))
    assert len(series) == 1
    series.extend(big_series.head(3))
    assert series.close == [big_series[-1].close] + big_series.head(3).close


SIGNAL_CALLS = {
    "signal_list": lambda backtest, count: backtest.signal_list([Signal.Hold()] * count),
    "signal_list of a tuple": lambda backtest, count: backtest.signal_list((Signal.Long(), None) * (count // 2)),
    "signal_list of another sequence": lambda backtest, count: backtest.signal_list(
        collections.UserList([Signal.Hold()] * count)),
    "signal_dict, keys in order": lambda backtest, count: backtest.signal_dict(dict.fromkeys(range(count),
                                                                                             Signal.Hold())),
    "signal_dict, keys out of order": lambda backtest, count: backtest.signal_dict(
        dict.fromkeys(range(count - 1, -1, -1), Signal.Hold())),
}


@pytest.mark.parametrize("call", SIGNAL_CALLS.values(), ids=SIGNAL_CALLS.keys())
def test_ctrl_c_stops_reading_millions_of_signals_before_any_bar(call):
    prices = [(100.0, 101.0), (101.0, 102.0), (102.0, 103.0)]
    backtest = daily_stock_backtest(prices)
    assert stopped_by_ctrl_c(lambda: call(backtest, 3_000_000))
    assert not backtest.ctx.is_initialized and backtest.equity_list == []
    whole = daily_stock_backtest(prices)
    call(whole, 3)
    call(backtest, 3)
    assert same_bits(backtest.equity_list, whole.equity_list)


def test_ctrl_c_stops_the_pass_over_a_list_that_finds_where_its_signals_are():
    # signal_list reads a list in two passes: the places of its signals, then
    # the signals at those places. A list of None is all first pass, which
    # checks for Ctrl-C after every 4,096 elements: the smallest list that
    # has a check, here the first and only one of the call.
    backtest = daily_stock_backtest([(100.0, 101.0), (101.0, 102.0), (102.0, 103.0)])

    def ctrl_c(run):
        raise KeyboardInterrupt

    with at_every_check(backtest, ctrl_c), pytest.raises(KeyboardInterrupt):
        backtest.signal_list([None] * 4096)
    assert not backtest.ctx.is_initialized and backtest.equity_list == []


def test_ctrl_c_stops_a_backtest_skip_between_two_bars(big_series):
    sym = kovalt_core.Sym()
    sym.kind, sym.min_tick, sym.min_qty = kovalt_core.SymKind.Stock(), 0.01, 1.0
    whole, stopped = (kovalt_core.Backtest(Ctx(big_series, sym), annualization_factor=252.0) for _ in range(2))
    for backtest in (whole, stopped):
        backtest.signal(Signal.Size(1.0))
    whole.skip(CtxSkip.end())
    assert stopped_by_ctrl_c(lambda: stopped.skip(CtxSkip.end()))
    assert 0 < stopped.ctx.bar_index < len(big_series) - 1
    assert len(stopped.equity_list) == stopped.ctx.bar_index + 1  # the bars run so far stay run
    stopped.skip(CtxSkip.end())
    assert same_bits(stopped.equity_list, whole.equity_list)


@pytest.fixture(scope="module")
def traded_backtest():
    # A reversal on every bar: a trade closed and one opened on each.
    count = 200_000
    closes = 100 + numpy.cumsum(numpy.random.default_rng(7).normal(0, 0.1, count))
    times = pandas.date_range("2000-01-01", periods=count, freq="D", tz="UTC", unit="s")
    series = Ohlcv.from_pandas(pandas.DataFrame({"open_time": times, "open": closes, "high": closes + 1,
                                                 "low": closes - 1, "close": closes, "volume": 1.0}))
    series.timeframe = Timeframe.Days(1)
    sym = kovalt_core.Sym()
    sym.kind, sym.min_tick, sym.min_qty = kovalt_core.SymKind.Stock(), 0.01, 1.0
    backtest = kovalt_core.Backtest(Ctx(series, sym))
    backtest.signal_list([Signal.Long() if i % 2 == 0 else Signal.Short() for i in range(count)])
    return backtest


BACKTEST_READS = {
    "to_pine": lambda backtest: backtest.to_pine(),
    "trades": lambda backtest: backtest.trades,
    "closed_trades": lambda backtest: backtest.closed_trades,
}


@pytest.mark.parametrize("read", BACKTEST_READS.values(), ids=BACKTEST_READS.keys())
def test_ctrl_c_stops_a_long_read_of_a_backtest(traded_backtest, read):
    trades = len(traded_backtest.closed_trades)
    assert stopped_by_ctrl_c(lambda: read(traded_backtest))
    assert len(traded_backtest.closed_trades) == trades
    traded_backtest.signal(Signal.Hold())  # usable: no borrow left behind


def take_out_the_first_key_and_put_in_another(signals):
    signals.pop(next(iter(signals)))
    signals[len(signals) + 1] = Signal.Hold()


DICT_CHANGES = {
    # (the change, the error)
    "a key put in": (lambda signals: signals.__setitem__(-1, Signal.Hold()),
                     "dictionary changed size during iteration"),
    "a key taken out": (lambda signals: signals.popitem(), "dictionary changed size during iteration"),
    # The same size, but more pairs than it held: the first one (read already) and the new one.
    "a key taken out and another put in": (take_out_the_first_key_and_put_in_another,
                                           "dictionary keys changed during iteration"),
}


@pytest.mark.parametrize("change, message", DICT_CHANGES.values(), ids=DICT_CHANGES.keys())
def test_signal_dict_refuses_a_dict_a_handler_resized(change, message):
    # The dict is read in place. The handler changes it the first time it
    # runs once the call is under way: the read of three million pairs takes
    # hundreds of timer periods, so that run comes from one of its Ctrl-C
    # checks. (A handler run before the call began would change the dict the
    # call then reads whole; one after the read, nothing the read sees.)
    backtest = daily_stock_backtest([(100.0, 101.0)] * 3)
    signals = dict.fromkeys(range(3_000_000), Signal.Hold())
    changed = []

    def handler():
        if not changed and under_way(backtest):
            changed.append(True)
            change(signals)

    with every_millisecond(handler), pytest.raises(RuntimeError) as raised:
        backtest.signal_dict(signals)
    assert str(raised.value) == message
    assert changed and not backtest.ctx.is_initialized


LIST_FUNCTIONS = {
    "sharpe_ratio_from_returns": lambda values: kovalt_core.sharpe_ratio_from_returns(values, 0.0),
    "sortino_ratio_from_returns": lambda values: kovalt_core.sortino_ratio_from_returns(values, 0.0),
    "max_drawdown_from_equity": kovalt_core.max_drawdown_from_equity,
    "expectancy": kovalt_core.expectancy,
}


@pytest.mark.parametrize("form", ["list", "array"])
@pytest.mark.parametrize("function", LIST_FUNCTIONS.values(), ids=LIST_FUNCTIONS.keys())
def test_ctrl_c_stops_a_metric_of_millions_of_values(function, form):
    values = numpy.random.default_rng(3).normal(0.0, 1.0, 4_000_000)
    given = values.tolist() if form == "list" else values
    assert stopped_by_ctrl_c(lambda: function(given))
    assert function(given[:100]) == function(values[:100].tolist())


def test_a_metric_refuses_an_array_a_handler_resized():
    values = numpy.random.default_rng(3).normal(0.0, 1.0, 4_000_000)

    def handler():
        if len(values) > 7:
            values.resize(7, refcheck=False)

    with every_millisecond(handler), pytest.raises(RuntimeError) as raised:
        kovalt_core.max_drawdown_from_equity(values)
    assert str(raised.value) == "a source array changed its type or shape during the call"


# ---- A list a handler changes mid-call is read as it stands -----------------
#
# The calls walk a list in place and run the signal handlers now and then
# (Ctrl-C checks, a checked growth of their own room); a handler may cut or
# lengthen the list. The call then reads it as it stands: never past its end,
# which would be a crash, an IndexError or a SystemError. Each case runs in a
# child process, where a crash ends only the child. A profile hook marks the
# moment the call begins (with nothing after the mark before the call, no
# handler runs in between), and the handler changes the list the first time
# it runs after that mark: at one of the call's own handler points.

LIST_CHANGED_CHILD = """
import json, signal, sys
sys.path.insert(0, {tests!r})
import numpy
import kovalt_core
from kovalt_core import Signal
from backtest_rows import daily_stock_backtest
called, started, changed = [None], [False], []

def mark_the_start(frame, event, argument):
    if event == "c_call" and argument == called[0]:
        started[0] = True  # a store, no call: the handler cannot run between it and the call

idle = [None]

def handler(*_):
    try:
        idle.pop()  # one run at a time: one nested in this one (from the profile hook, say) returns at once
    except IndexError:
        return
    try:
        if started[0] and not changed:
            changed.append(True)
            {change}
    finally:
        idle.append(None)

signal.signal(signal.SIGALRM, handler)
signal.setitimer(signal.ITIMER_REAL, 0.001, 0.001)
outcomes = []
for attempt in range({attempts}):
    {setup}
    called[0], started[0], changed[:] = call, False, []
    sys.setprofile(mark_the_start)
    try:
        try:
            result = call(items)
        finally:
            sys.setprofile(None)
        outcome = {check}
    except Exception as error:
        outcome = type(error).__name__ + ": " + str(error)
    outcomes.append([outcome, list(changed)])
signal.setitimer(signal.ITIMER_REAL, 0)
print(json.dumps(outcomes))
"""

VALUES = "numpy.random.default_rng(3).normal(0.0, 1.0, 4_000_000).tolist()"
LIST_CHANGES = {
    # (the setup making `items` and `call`, the change, what a read as it stands gives, attempts)
    # The first pass over the list notes the places of the signals, in room
    # that grows with checks of its own: about every other cut lands in one of
    # those, which the pass must follow with a fresh look at the length as it
    # does after its own checks. The second pass then stops at the new end.
    "signal_list, cut": ("backtest = daily_stock_backtest([(100.0, 101.0)] * 3); "
                         "items = [Signal.Hold()] * 3_000_000; call = backtest.signal_list",
                         "del items[10:]", "len(backtest.equity_list) == 3", 30),
    "signal_list, lengthened": ("backtest = daily_stock_backtest([(100.0, 101.0)] * 3); "
                                "items = [Signal.Hold()] * 3_000_000; call = backtest.signal_list",
                                "items.extend([Signal.Long()] * 100_000)", "len(backtest.equity_list) == 3", 3),
    "a metric, cut": ("items = " + VALUES + "; call = kovalt_core.expectancy",
                      "del items[10:]", "isinstance(result, float)", 3),
    # Read on to the new end: the whole list as it ends up.
    "a metric, lengthened": ("items = " + VALUES + "; call = kovalt_core.expectancy",
                             "items.extend(items[:100_000])", "result == call(items)", 3),
}


@pytest.mark.parametrize("setup, change, check, attempts", LIST_CHANGES.values(), ids=LIST_CHANGES.keys())
def test_a_list_a_handler_changes_mid_call_is_read_as_it_stands(setup, change, check, attempts):
    code = LIST_CHANGED_CHILD.format(tests=str(pathlib.Path(__file__).parent), setup=setup, change=change,
                                     check=check, attempts=attempts)
    run = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=300)
    assert run.returncode == 0, run.stderr[-2000:]
    assert json.loads(run.stdout) == [[True, [True]]] * attempts


# signal_list reads a list of 8,192 signals in two passes: their places, with
# a check after each 4,096 elements (two), then the signals at those places,
# with a check after each 4,096 of them. The third check is the first of the
# second pass, half way through it: the handler cuts the list there, below
# places still to read, and replaces a signal among them. The first pass
# measured the list whole, so the run still steps 8,192 bars.
CUT_WHILE_THE_SIGNALS_ARE_READ_CHILD = """
import json, sys
sys.path.insert(0, {tests!r})
from kovalt_core import Signal
from backtest_rows import daily_stock_backtest
from handler_runs import at_every_check
count = 8192
backtest = daily_stock_backtest([(100.0, 101.0)] * count)
items = [Signal.Hold()] * count
items[7000] = Signal.Size(1.0)

def act(run):
    if run == 3:
        del items[6000:]
        items[5000] = Signal.Size(2.0)

with at_every_check(backtest, act):
    backtest.signal_list(items)
print(json.dumps([len(backtest.equity_list), backtest.position_size]))
"""


def test_a_list_cut_while_its_signals_are_read_is_read_as_it_stands():
    code = CUT_WHILE_THE_SIGNALS_ARE_READ_CHILD.format(tests=str(pathlib.Path(__file__).parent))
    run = subprocess.run([sys.executable, "-X", "faulthandler", "-c", code], capture_output=True, text=True,
                         timeout=120)
    died = f"killed by {signal.Signals(-run.returncode).name}" if run.returncode < 0 else f"exit {run.returncode}"
    assert run.returncode == 0, f"the child running signal_list ended with {died}:\n{run.stderr[-2000:]}"
    assert json.loads(run.stdout) == [8192, 2.0]  # the signal put in read, none past the cut


class KeptKeys(collections.abc.Mapping):
    """A mapping whose keys() hands out the list it keeps, as is."""

    def __init__(self, items):
        self.items = dict(items)
        self.kept = list(self.items)

    def keys(self):
        return self.kept

    def __getitem__(self, key):
        return self.items[key]

    def __iter__(self):
        return iter(self.items)

    def __len__(self):
        return len(self.items)


class FloatThatRuns:
    def __init__(self, action):
        self.action = action

    def __float__(self):
        self.action()
        return 2.0


def test_a_signal_mapping_whose_keys_a_value_cut_is_read_as_it_stands():
    # Converting the size runs Python code, which here cuts the list of keys
    # the reader walks: the keys after the cut are gone, not an IndexError.
    mapping = KeptKeys({"kind": {"kind": "Size", "value": None}, "id": "a", "comment": "b"})
    mapping.items["kind"]["value"] = FloatThatRuns(lambda: mapping.kept.__delitem__(slice(1, None)))
    assert Signal.from_dict(mapping).to_dict() == {"kind": {"kind": "Size", "value": 2.0}, "id": None,
                                                   "comment": None}


# ---- Python code run during a call finds every list it can reach whole ------
#
# The signal handler of a child process walks every object the cyclic garbage
# collector tracks and reads every slot of every long list and tuple, as any
# Python code may; a list still being filled is out of its reach, or the child
# dies. (Short ones are left alone: the interpreter itself and other extensions
# fill some while Python code may run.)

WALKER_CHILD = """
import gc, signal, sys
import numpy, pandas, _lib
from kovalt_core import Ctx, Ohlcv
count = 1_000_000
closes = 100 + numpy.cumsum(numpy.random.default_rng(7).normal(0, 0.1, count))
times = pandas.date_range("2024-01-01", periods=count, freq="min", tz="UTC")
series = Ohlcv.from_pandas(pandas.DataFrame({{"open_time": times, "open": closes, "high": closes + 1,
                                             "low": closes - 1, "close": closes, "volume": 1.0}}))
source = numpy.asarray(series.close)
walks, walking = [0], []

def walk(*_):
    if walking:  # the walk itself takes several milliseconds
        return
    walking.append(True)
    for found in gc.get_objects(generation=0) + gc.get_objects(generation=1):  # where new objects are
        if type(found) in (list, tuple) and len(found) > 4096:
            for item in found:
                pass
    walks[0] += 1
    walking.clear()

signal.signal(signal.SIGALRM, walk)
signal.setitimer(signal.ITIMER_REAL, 0.001, 0.001)
{call}
signal.setitimer(signal.ITIMER_REAL, 0)
print(walks[0])
"""

FILLED_LISTS = {
    "collect": "_lib.Incr_fn_sma_efc602(Ctx(series)).collect(source, 20)",
    "collect of tuples": "_lib.Incr_fn_bollinger_bands_6f6ef3(Ctx(series)).collect(source, 20, 2.0)",
    "a column": "series.close",
    "a column of times": "series.open_time",
    "bars": "series.bars",
}


@pytest.mark.parametrize("call", FILLED_LISTS.values(), ids=FILLED_LISTS.keys())
def test_a_handler_that_reads_every_list_meets_no_empty_slot(call):
    run = subprocess.run([sys.executable, "-c", WALKER_CHILD.format(call=call)], capture_output=True, text=True,
                         timeout=300)
    assert run.returncode == 0, run.stderr[-2000:]
    assert int(run.stdout) > 0  # the handler ran


# Such a list is kept from the collector only until it is full: every list a
# call hands back is tracked, so a reference cycle through it is freed.


def the_list_of_an_iterator(iterator):
    (found,) = gc.get_referents(iterator)
    return found


def a_collect_result(name):
    def collect(series, backtest):
        result = getattr(_lib, name)(Ctx(series)).collect()
        return result["alerts"] if isinstance(result, dict) else result  # a script's result holds a list

    return collect


RESULT_LISTS = {
    **{column: lambda series, backtest, column=column: getattr(series, column)
       for column in ("open_time", "close_time", "open", "high", "low", "close", "volume", "bars")},
    "iteration of a series": lambda series, backtest: the_list_of_an_iterator(iter(series)),
    **{name: lambda series, backtest, name=name: getattr(backtest, name)
       for name in ("equity_list", "net_equity_list", "pnl_list", "returns_list", "open_trades", "closed_trades",
                    "trades", "open_trades_ids")},
    **{f"collect of {name}": a_collect_result(name) for name in _lib.__all__[1:]},
}


@pytest.fixture(scope="module")
def small_backtest():
    # Reversals with ids: closed trades, an open one, an id among the open.
    backtest = daily_stock_backtest([(100.0 + i % 3, 100.5 + i % 5) for i in range(30)])
    for i in range(30):
        signal = Signal.Long() if i % 2 == 0 else Signal.Short()
        signal.id = f"t{i}"
        backtest.signal(signal)
        next(backtest)
    assert backtest.closed_trades and backtest.open_trades_ids
    return backtest


class Box:
    pass


@pytest.mark.parametrize("make", RESULT_LISTS.values(), ids=RESULT_LISTS.keys())
def test_a_list_a_call_hands_back_is_tracked_and_freed_in_a_cycle(small_backtest, make):
    result = make(minute_series(50), small_backtest)
    assert type(result) is list and gc.is_tracked(result)
    box = Box()
    box.cycle = result
    result.append(box)
    freed = weakref.ref(box)
    del result, box
    gc.collect()
    assert freed() is None


# ---- The cyclic garbage collector stays as Python code left it --------------


@pytest.mark.parametrize("enabled_before", [True, False], ids=["disabled by a handler", "enabled by a handler"])
def test_a_handler_that_switches_the_collector_during_collect_leaves_it_switched(enabled_before):
    series = minute_series(1_000_000)
    source = numpy.asarray(series.close)
    ctx = Ctx(series)
    sma = Sma(ctx)

    def handler():
        if ctx.is_initialized and not switched:
            switched.append(True)
            (gc.disable if enabled_before else gc.enable)()

    switched = []
    was_enabled = gc.isenabled()
    try:
        (gc.enable if enabled_before else gc.disable)()
        with every_millisecond(handler):
            sma.collect(source, 20)
        assert switched and gc.isenabled() is not enabled_before
    finally:
        (gc.enable if was_enabled else gc.disable)()
