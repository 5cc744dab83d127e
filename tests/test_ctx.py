"""The execution context: the classes Ctx and CtxSkip."""

import datetime as dt
import gc
import sys

import pytest

from kovalt_core import Ctx, CtxSkip, Ohlcv, OhlcvBar, Sym, SymKind, Timeframe

UTC = dt.timezone.utc
START = dt.datetime(2024, 1, 1, tzinfo=UTC)
NO_BAR = "^no bar at the context's bar index 0$"


def series(count, timeframe=None):
    bars = [OhlcvBar(START + dt.timedelta(days=i), None, 1.0 + i, 2.0 + i, 0.5, 1.5 + i, 10.0) for i in range(count)]
    result = Ohlcv.from_bars(bars)
    if timeframe is not None:
        result.timeframe = timeframe
    return result


def test_empty_context():
    ctx = Ctx()
    assert (len(ctx), ctx.next(), list(ctx), ctx.bar_index, ctx.is_initialized) == (0, None, [], 0, False)
    assert str(ctx.sym) == "Sym(ticker_id=None, id=None, kind=Unknown)"
    assert len(ctx.ohlcv) == 0 and str(ctx.ohlcv.timeframe) == "?"
    with pytest.raises(RuntimeError, match=NO_BAR):
        ctx.bar
    with pytest.raises(RuntimeError) as raised:
        ctx.annualization_factor
    assert str(raised.value) == "Unknown timeframe"  # a note says what to do
    assert Ctx.__text_signature__ == "(ohlcv=None, sym=None)" and Ctx.__doc__ == ""


def test_stepping_rule_and_iteration():
    ctx = Ctx(series(3))
    assert list(ctx) == [0, 1, 2] and list(ctx) == []
    assert (ctx.next(), ctx.bar_index, ctx.is_initialized) == (None, 2, True)
    with pytest.raises(StopIteration, match="^No more items$"):
        next(ctx)
    ctx.reset()
    assert (ctx.bar_index, ctx.is_initialized) == (0, False)
    assert [ctx.next(), ctx.next()] == [0, 1] and ctx.bar.close == 2.5
    assert list(ctx) == [2]


def test_ref_shares_the_cursor_and_copy_does_not():
    ctx = Ctx(series(5))
    ctx.next()
    shared, independent = ctx.ref(), ctx.copy()
    shared.next()
    assert ctx.bar_index == 1 and independent.bar_index == 0
    independent.next()
    independent.next()
    assert (ctx.bar_index, independent.bar_index) == (1, 2)
    ctx.ohlcv.push(OhlcvBar(close=9.0))  # the series is shared by all three
    assert len(ctx) == len(independent) == 6


def test_bars_pushed_later_are_stepped_to():
    bars = series(1)
    ctx = Ctx(bars)
    assert list(ctx) == [0]
    bars.push(OhlcvBar(close=7.0))
    assert ctx.next() == 1 and ctx.bar.close == 7.0


@pytest.mark.parametrize(
    "make_skip, expected",
    [
        (CtxSkip.end, 4),
        (lambda: CtxSkip.bars(2), 3),
        (lambda: CtxSkip.bars(2**64 - 1), 4),
        (lambda: CtxSkip.bar_index(10), 4),
        (lambda: CtxSkip.bar_index(0), 0),
        (lambda: CtxSkip.open_time_eq(START + dt.timedelta(days=2)), 2),
        (lambda: CtxSkip.open_time_eq(START + dt.timedelta(hours=1)), 4),
        (lambda: CtxSkip.open_time_geq(START + dt.timedelta(hours=1)), 1),
        (lambda: CtxSkip.open_time_geq(START + dt.timedelta(days=3)), 3),  # at a bar's open time: that bar
    ],
)
def test_skip_targets_from_bar_one(make_skip, expected):
    ctx = Ctx(series(5))
    ctx.next()
    ctx.next()
    assert ctx.skip(make_skip()) is None
    assert ctx.bar_index == expected


def test_skip_on_a_fresh_context_keeps_the_first_step_at_bar_zero():
    ctx = Ctx(series(5))
    ctx.skip(CtxSkip.bar_index(3))
    assert (ctx.bar_index, ctx.is_initialized, ctx.bar.close) == (3, False, 4.5)
    assert ctx.next() == 0


def test_skip_argument_errors():
    ctx = Ctx(series(2))
    with pytest.raises(TypeError, match="^argument 'skip': 'int' object cannot be converted to 'CtxSkip'$"):
        ctx.skip(5)
    with pytest.raises(OverflowError):
        CtxSkip.bars(-1)
    with pytest.raises(TypeError) as raised:
        CtxSkip.open_time_eq(dt.datetime(2024, 1, 1))
    assert str(raised.value) == "argument 'open_time': expected a datetime with non-None tzinfo"
    with pytest.raises(TypeError, match="^No constructor defined for CtxSkip$"):
        CtxSkip()


@pytest.mark.parametrize(
    "timeframe, kind, expected",
    [
        (Timeframe.Days(1), SymKind.Crypto(), 365.0),
        (Timeframe.Days(1), SymKind.Stock(), 252.0),
        (Timeframe.Days(1), SymKind.Other("crypto"), 252.0),
        (Timeframe.Hours(1), SymKind.Crypto(), 8760.0),
        (Timeframe.Minutes(1), SymKind.Unknown(), 362880.0),
    ],
)
def test_annualization_factor(timeframe, kind, expected):
    sym = Sym()
    sym.kind = kind
    assert Ctx(series(1, timeframe), sym).annualization_factor == expected


@pytest.mark.parametrize(
    "timeframe, message",
    [
        (Timeframe.Ticks(10), "Unknown timeframe"),
        (Timeframe.Days(0), "Zero-length timeframe 0D"),  # gave inf bars a year
    ],
)
def test_annualization_of_a_period_without_length_or_of_length_0(timeframe, message):
    sym = Sym()
    sym.kind = SymKind.Crypto()
    with pytest.raises(RuntimeError) as raised:
        Ctx(series(1, timeframe), sym).annualization_factor
    assert str(raised.value) == message


def test_values_are_copied_in_and_out():
    sym = Sym.BTC_USD()
    ctx = Ctx(series(1), sym)
    sym.min_tick = 0.5
    ctx.sym.min_tick = 0.25
    assert ctx.sym.min_tick == Sym.BTC_USD().min_tick
    with pytest.raises(TypeError, match="^argument 'ohlcv': 'list' object cannot be converted to 'Ohlcv'$"):
        Ctx(ohlcv=[])
    with pytest.raises(TypeError, match="^argument 'sym': 'SymKind' object cannot be converted to 'Sym'$"):
        Ctx(sym=SymKind.Crypto())


def test_context_is_bound_to_its_thread(monkeypatch, in_thread):
    ctx = Ctx(series(3))
    outcome = in_thread(ctx.next)
    assert str(outcome["error"]) == "kovalt_core::ctx_py::PyCtx is unsendable, but sent to another thread"
    assert ctx.is_initialized is False

    gc.collect()
    reports = []
    monkeypatch.setattr(sys, "unraisablehook", reports.append)
    bars = series(3)
    holder = [Ctx(bars)]
    in_thread(holder.clear)
    assert [str(report.exc_value) for report in reports] == [
        "kovalt_core::ctx_py::PyCtx is unsendable, but is being dropped on another thread"
    ]
    # The dropped context kept its handle on the bars: the series has one more
    # holder than this test's own object.
    assert len(bars) == 3
