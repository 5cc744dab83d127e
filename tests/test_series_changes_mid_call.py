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
the call holds being refused to it."""

import signal

import numpy
import pandas
import pytest

import _lib
from kovalt_core import Ctx, Ohlcv, Timeframe
from numeric_checks import assert_same_values, same_bits
from test_interrupts import every_millisecond, minute_series

pytestmark = pytest.mark.skipif(not hasattr(signal, "setitimer"), reason="needs an interval timer")

COLLECT_REFUSAL = "the context or its bar series changed while collect ran"

Sma = _lib.Incr_fn_sma_efc602
Tr = _lib.Incr_fn_tr_e0754a
Atr = _lib.Incr_fn_atr_e95e1c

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
    return len(series) == len(other) and series.close == other.close and str(series.timeframe) == str(
        other.timeframe)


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
