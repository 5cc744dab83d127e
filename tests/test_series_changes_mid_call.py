"""A bar series changed by Python code in the middle of a long call that reads
it (a signal handler run by a Ctrl-C check) never gives a result made of two
states of the series.

A collect reads the series in blocks with the lock free between them, and
refuses a change of any kind made meanwhile, one that keeps the length (a
reverse, a sort, a bar replaced, a new timeframe) as one that does not. The
calls that read it under one lock across their Ctrl-C checks (a backtest run
or skip, the Pine export, the columns, to_pandas, a resample, ...) refuse the
handler the change itself.

The handlers here are driven by an interval timer that fires every
millisecond, and each acts once: the first time it runs once the call is
under way, which it tells from the context having moved or from an object
the call holds being refused to it.

The context itself, moved by a handler (a reset, a step, a skip), is refused
as well: by a collect with the same error, by a backtest run or skip with one
of its own."""

import datetime as dt
import signal

import numpy
import pandas
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

import _lib
from backtest_rows import START, backtest_results, daily_stock_backtest
import kovalt_core
from kovalt_core import Ctx, CtxSkip, Ohlcv, Signal, Timeframe
from numeric_checks import assert_same_values, bits, same_bits
from test_backtest_invariants import PRICE, SIGNAL
from test_interrupts import every_millisecond, minute_series

pytestmark = pytest.mark.skipif(not hasattr(signal, "setitimer"), reason="needs an interval timer")

COLLECT_REFUSAL = "the context or its bar series changed while collect ran"
LOCK_REFUSAL = "bar series is already borrowed by a call that has not finished"

Sma = _lib.Incr_fn_sma_efc602
Tr = _lib.Incr_fn_tr_e0754a
Atr = _lib.Incr_fn_atr_e95e1c
Dev = _lib.Incr_fn_dev_d9637b

BARS = 400_000


@pytest.fixture(scope="module")
def unsorted_bars():
    """400,000 minute bars in open-time order but for the last, a copy of the
    first: sorting either way moves every bar. Each bar closes as the next
    opens, so the sanity check reads up to the last."""
    frame = minute_series(BARS).to_pandas()
    frame["close_time"] = frame["open_time"] + pandas.Timedelta(minutes=1)
    series = Ohlcv.from_pandas(frame)
    series.push(series[0])
    return series


def fresh_copy(series):
    """A new series of its own with the same bars and timeframe."""
    copy = Ohlcv()
    copy.extend(series)
    copy.timeframe = series.timeframe
    return copy


def same_series(series, other):
    # The closes of a random walk: any change of their order shows.
    same_timeframe = str(series.timeframe) == str(other.timeframe)
    return same_timeframe and len(series) == len(other) and series.close == other.close


# Changes that keep the length, made through another handle on the series
# (the call may hold the Python object the test holds).
CHANGES = {
    "reverse": lambda series: series.reverse(),
    "sort ascending": lambda series: series.sort(True),
    "sort descending": lambda series: series.sort(False),
    "push then pop": lambda series: (series.push(series[0]), series.pop()),
    "a bar replaced": lambda series: (series.pop(), series.push(series[1])),
    "the first bar moved to the end": lambda series: series.push(series.shift()),
    "timeframe set": lambda series: setattr(series, "timeframe", Timeframe.Hours(1)),
}


def acting_once(under_way, act):
    """A handler that runs `act()` the first time it runs while `under_way()`
    holds, and the list of what `under_way()` gave then."""
    acted = []

    def handler():
        if acted:
            return
        if (seen := under_way()) is not None:
            acted.append(seen)
            act()

    return handler, acted


def once_moved(ctx):
    """The context's position once a call has moved it from a fresh start."""
    return lambda: ctx.bar_index if ctx.is_initialized else None


def refused(probe):
    """True when `probe()` is refused (RuntimeError): the call under way holds
    what it asks for; None when it is not (no call is under way)."""
    try:
        probe()
    except RuntimeError:
        return True
    return None


# ---- collect -----------------------------------------------------------------

COLLECTS = {
    "sma (closes only)": lambda ctx, series: Sma(ctx).collect(numpy.asarray(series.close), 20),
    "tr (the bars)": lambda ctx, series: Tr(ctx).collect(),
    "atr (the bars)": lambda ctx, series: Atr(ctx).collect(14),
}


@pytest.mark.parametrize("change", CHANGES.values(), ids=CHANGES.keys())
@pytest.mark.parametrize("collect", COLLECTS.values(), ids=COLLECTS.keys())
def test_a_collect_refuses_a_series_a_handler_changed_in_place(unsorted_bars, collect, change):
    series = fresh_copy(unsorted_bars)
    ctx = Ctx(series)
    handle = Ctx(series).ohlcv
    handler, acted = acting_once(once_moved(ctx), lambda: change(handle))
    with every_millisecond(handler), pytest.raises(RuntimeError) as raised:
        collect(ctx, series)
    assert str(raised.value) == COLLECT_REFUSAL
    # The blocks stepped before the change stay stepped; none after it.
    assert acted and ctx.bar_index == acted[0] < len(series) - 1


def test_a_collect_goes_on_past_a_handler_that_only_reads_the_series(unsorted_bars):
    series = fresh_copy(unsorted_bars)
    expected = Tr(Ctx(series)).collect()
    ctx = Ctx(series)
    handle = Ctx(series).ohlcv
    reads = []

    def handler():
        if ctx.is_initialized:
            reads.append((len(handle), handle[0].close, handle.head(3).close, str(handle.timeframe)))

    with every_millisecond(handler):
        collected = Tr(ctx).collect()
    assert reads
    assert same_bits(collected, expected)


def test_a_collect_reads_the_series_as_changed_between_two_calls():
    # Between two calls the series is the caller's to change: the next collect
    # goes on from the context's bar over the bars as they are then.
    series = minute_series(40)
    later_bars = minute_series(20, seed=11).bars
    ctx = Ctx(series)
    tr = Tr(ctx)
    first = tr.collect()
    series.reverse()
    series.push_many(later_bars)
    rest = tr.collect()

    stepped_series = minute_series(40)
    stepped_ctx = Ctx(stepped_series)
    stepped_tr = Tr(stepped_ctx)
    stepped = []
    while stepped_ctx.next() is not None:
        stepped.append(stepped_tr.next())
    stepped_series.reverse()
    stepped_series.push_many(later_bars)
    while stepped_ctx.next() is not None:
        stepped.append(stepped_tr.next())
    assert_same_values(first + rest, stepped)


def test_a_collect_cut_short_by_the_clock_steps_each_bar_once():
    # Each warm step of a mean deviation over 4,000 values reads its whole
    # window: a block of 4,096 such steps runs past the 2 ms a block may
    # take, and the clock cuts it short. The bar it was cut on is stepped in
    # that block, and the next block begins after it.
    series = minute_series(12_000)
    source = series.close
    ctx = Ctx(series)
    collected = Dev(ctx).collect(source, 4_000)
    assert (ctx.bar_index, ctx.is_initialized) == (len(series) - 1, True)

    stepped_ctx = Ctx(series)
    dev = Dev(stepped_ctx)
    stepped = []
    while (index := stepped_ctx.next()) is not None:
        stepped.append(dev.next(source[index], 4_000))
    assert_same_values(collected, stepped)


# ---- A backtest run and skip -----------------------------------------------

SYM = kovalt_core.Sym()
SYM.kind, SYM.min_tick, SYM.min_qty = kovalt_core.SymKind.Stock(), 0.01, 1.0

RUNS = {
    "Backtest.skip": lambda backtest, count: backtest.skip(CtxSkip.end()),
    "signal_list": lambda backtest, count: backtest.signal_list([Signal.Hold()] * count),
    "signal_dict": lambda backtest, count: backtest.signal_dict({1: Signal.Hold()}),
    # A size within 2^128 of the largest position runs the list on a copy of
    # the backtest that checks every position (placed on the last bar, it never fills).
    "signal_list, every position checked": lambda backtest, count: backtest.signal_list(
        [Signal.Hold()] * (count - 1) + [Signal.Size(1e300)]),
}


def holding_one_unit(series, ctx=None):
    """A backtest over `series` (on `ctx`, a context over it, when given)."""
    backtest = kovalt_core.Backtest(ctx or Ctx(series, SYM), annualization_factor=252.0)
    backtest.signal(Signal.Size(1.0))  # every later bar values the trade at its close
    return backtest


@pytest.fixture(scope="module")
def whole_runs(unsorted_bars):
    """The equity of each run over the bars untouched, by the run's name."""
    equity = {}
    for name, run in RUNS.items():
        backtest = holding_one_unit(fresh_copy(unsorted_bars))
        run(backtest, len(unsorted_bars))
        equity[name] = backtest.equity_list
    return equity


@pytest.mark.parametrize("change", CHANGES.values(), ids=CHANGES.keys())
@pytest.mark.parametrize("run_name", RUNS.keys())
def test_a_backtest_run_refuses_a_handler_any_change_of_its_series(unsorted_bars, whole_runs, run_name, change):
    run = RUNS[run_name]
    series = fresh_copy(unsorted_bars)
    backtest = holding_one_unit(series)
    ctx = backtest.ctx
    handle = Ctx(series).ohlcv
    handler, acted = acting_once(once_moved(ctx), lambda: change(handle))
    with every_millisecond(handler), pytest.raises(RuntimeError) as raised:
        run(backtest, len(series))
    assert str(raised.value) == LOCK_REFUSAL
    assert same_series(series, unsorted_bars)
    # The bars run before the refusal stay run, on the bars as they were.
    stepped = ctx.bar_index + 1
    assert acted and 0 < stepped < len(series) and len(backtest.equity_list) == stepped
    assert same_bits(backtest.equity_list, whole_runs[run_name][:stepped])


CONTEXT_MOVES = {
    "reset": lambda ctx: ctx.reset(),
    "one step": lambda ctx: ctx.next(),
    "a skip of ten bars": lambda ctx: ctx.skip(CtxSkip.bars(10)),
    "a skip to the end": lambda ctx: ctx.skip(CtxSkip.end()),
}


@pytest.mark.parametrize("move", CONTEXT_MOVES.values(), ids=CONTEXT_MOVES.keys())
@pytest.mark.parametrize("run_name", RUNS.keys())
def test_a_backtest_run_refuses_a_context_a_handler_moved(unsorted_bars, whole_runs, run_name, move):
    """Gone on from where the handler left the context, a run stepped bars twice
    or never and gave its signals to other bars, and reported success."""
    run = RUNS[run_name]
    series = fresh_copy(unsorted_bars)
    # The context the backtest was made on: its handle on the context is held
    # by the run, this one is free to the handler as any other handle is.
    ctx = Ctx(series, SYM)
    backtest = holding_one_unit(series, ctx)
    handler, acted = acting_once(once_moved(ctx), lambda: move(ctx))
    with every_millisecond(handler), pytest.raises(RuntimeError) as raised:
        run(backtest, len(series))
    assert str(raised.value) == "the context changed while the backtest ran"
    # The bars run before the handler moved the context stay run.
    stepped = acted[0] + 1
    assert 0 < stepped < len(series) and len(backtest.equity_list) == stepped
    assert same_bits(backtest.equity_list, whole_runs[run_name][:stepped])


SKIPS = [
    st.builds(CtxSkip.end),
    st.builds(CtxSkip.bars, st.integers(0, 12)),
    st.builds(CtxSkip.bar_index, st.integers(0, 30)),
    st.builds(lambda days, hours: CtxSkip.open_time_eq(START + dt.timedelta(days=days, hours=hours)),
              st.integers(-2, 30), st.sampled_from([0, 12])),
    st.builds(lambda days, hours: CtxSkip.open_time_geq(START + dt.timedelta(days=days, hours=hours)),
              st.integers(-2, 30), st.sampled_from([0, 12])),
]


def stepped_to(backtest, skip):
    """The skip stepped bar by bar: the next bar and its bar-close hook until
    the context stands on the skip's target, as Ctx.skip finds it."""
    ctx = backtest.ctx
    probe = ctx.copy()
    probe.skip(skip)
    while not ctx.is_initialized or ctx.bar_index < probe.bar_index:
        if next(backtest, None) is None:
            return
        backtest.on_bar_close()


@settings(max_examples=200, deadline=None)
@given(data=st.data())
def test_a_skip_gives_what_stepping_bar_by_bar_gives(data):
    prices = data.draw(st.lists(st.tuples(PRICE, PRICE), min_size=0, max_size=25), label="(open, close) per bar")
    on_close = data.draw(st.booleans(), label="process_orders_on_close")
    skipped, stepped = (daily_stock_backtest(prices, 0.01, 1.0, process_orders_on_close=on_close) for _ in range(2))
    for round_ in range(data.draw(st.integers(1, 4), label="rounds")):
        for signal in data.draw(st.lists(SIGNAL, max_size=2), label=f"signals before skip {round_}"):
            skipped.signal(signal)
            stepped.signal(signal)
        skip = data.draw(st.one_of(SKIPS), label=f"skip {round_}")
        skipped.skip(skip)
        stepped_to(stepped, skip)
        assert (skipped.ctx.bar_index, skipped.ctx.is_initialized) == (stepped.ctx.bar_index,
                                                                       stepped.ctx.is_initialized)
        assert bits(backtest_results(skipped)) == bits(backtest_results(stepped))


# ---- The Pine export ---------------------------------------------------------


@pytest.fixture(scope="module")
def reversing_backtest():
    """A reversal on every bar of 300,000 unsorted minute bars: a trade closed
    and one opened on each."""
    series = minute_series(300_000, seed=5)
    series.push(series[0])
    backtest = kovalt_core.Backtest(Ctx(series, SYM), annualization_factor=252.0)
    backtest.signal_list([Signal.Long() if i % 2 == 0 else Signal.Short() for i in range(len(series))])
    return series, backtest


def without_generation_time(script):
    return [line for line in script.splitlines() if not line.startswith("// Generated at")]


@pytest.mark.parametrize("change", CHANGES.values(), ids=CHANGES.keys())
def test_the_pine_export_refuses_a_handler_any_change_of_the_series(reversing_backtest, change):
    series, backtest = reversing_backtest
    kept = fresh_copy(series)
    before = without_generation_time(backtest.to_pine())
    ctx = backtest.ctx
    handle = Ctx(series).ohlcv
    # The export reads the context throughout: a move of it is refused then,
    # and changes nothing before (the context stands on the last bar).
    handler, acted = acting_once(lambda: refused(lambda: ctx.skip(CtxSkip.end())), lambda: change(handle))
    with every_millisecond(handler), pytest.raises(RuntimeError) as raised:
        backtest.to_pine()
    assert str(raised.value) == LOCK_REFUSAL
    assert acted and same_series(series, kept)
    assert without_generation_time(backtest.to_pine()) == before


# ---- Calls that read the series under one lock ------------------------------
#
# Each is refused a reverse a handler tries while it reads; a handler that
# runs after the read (in the conversion of the result) may reverse the
# series, and the result is then the series as it was before.

T0 = dt.datetime(2024, 1, 1, tzinfo=dt.timezone.utc)


class FrameEquality:
    """A frame that compares with == as DataFrame.equals does."""

    def __init__(self, frame):
        self.frame = frame

    def __eq__(self, other):
        return self.frame.equals(other.frame)


LOCKED_READS = {
    # (the read, what compares its results)
    "close": (lambda series: series.close, lambda result: result),
    "open_time": (lambda series: series.open_time, lambda result: result),
    "bars": (lambda series: series.bars, lambda result: [bar.close for bar in result]),
    "iteration": (lambda series: list(series), lambda result: [bar.close for bar in result]),
    "head": (lambda series: series.head(BARS), lambda result: result.close),
    "slice with a step": (lambda series: series.slice(slice(0, BARS, 3)), lambda result: result.close),
    "resample": (lambda series: series.resample(Timeframe.Hours(1), True), lambda result: result.close),
    "sanity_check": (lambda series: series.sanity_check(), lambda result: result),
    "to_pandas": (lambda series: series.to_pandas(), lambda result: FrameEquality(result)),
}


@pytest.mark.parametrize("read, compared", LOCKED_READS.values(), ids=LOCKED_READS.keys())
def test_a_read_under_the_lock_is_of_one_state_of_the_series(unsorted_bars, read, compared):
    series = fresh_copy(unsorted_bars)
    expected = compared(read(series))
    handle = Ctx(series).ohlcv
    # The call holds the Python object: a change through it is refused with
    # "Already borrowed" while the call runs; before it, the timeframe it sets
    # is the one the series has.
    timeframe = series.timeframe
    under_way = lambda: refused(lambda: setattr(series, "timeframe", timeframe))  # noqa: E731
    handler, acted = acting_once(under_way, handle.reverse)
    try:
        with every_millisecond(handler):
            result = compared(read(series))
    except RuntimeError as error:
        assert str(error) == LOCK_REFUSAL
        assert same_series(series, unsorted_bars)
    else:
        assert result == expected
    assert acted


def test_ctx_skip_to_an_open_time_is_refused_a_change_while_it_searches(unsorted_bars):
    series = fresh_copy(unsorted_bars)
    ctx = Ctx(series)
    handle = Ctx(series).ohlcv
    # The skip holds the Ctx object: reading its position is refused meanwhile.
    handler, acted = acting_once(lambda: refused(lambda: ctx.bar_index), handle.reverse)
    with every_millisecond(handler), pytest.raises(RuntimeError) as raised:
        ctx.skip(CtxSkip.open_time_eq(T0 - dt.timedelta(days=1)))  # no bar has it: every bar is read
    assert str(raised.value) == LOCK_REFUSAL
    assert acted and same_series(series, unsorted_bars) and not ctx.is_initialized
