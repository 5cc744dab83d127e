"""Trades: the read-only classes Trade and TradeEvent as a backtest hands them
out, and the value class TradeDirection."""

import datetime as dt

import pytest

from kovalt_core import (Backtest, Ctx, Ohlcv, OhlcvBar, Signal, Sym, SymKind, Timeframe, Trade, TradeDirection,
                         TradeEvent)

START = dt.datetime(2024, 1, 1, tzinfo=dt.timezone.utc)


def backtest_on(prices):
    """A stock with tick 0.25 and whole units, one daily bar per (open, close)."""
    bars = Ohlcv.from_bars([
        OhlcvBar(START + dt.timedelta(days=i), None, o, max(o, c), min(o, c), c, 1.0) for i, (o, c) in enumerate(prices)
    ])
    bars.timeframe = Timeframe.Days(1)
    sym = Sym()
    sym.kind, sym.min_tick, sym.min_qty = SymKind.Stock(), 0.25, 1.0
    return Backtest(Ctx(bars, sym))


@pytest.fixture
def trades():
    """Long 2 at 11 (ordered on bar 0 with id "in"), closed at 13 on bar 2; then
    short 1 at 13 still open, valued at the close 12."""
    backtest = backtest_on([(10, 10), (11, 11), (13, 12)])
    entry = Signal.Size(2.0)
    entry.id = "in"
    backtest.signal_list([entry, Signal.Size(-3.0), None])
    [closed] = backtest.closed_trades
    [active] = backtest.open_trades
    return closed, active


def test_a_closed_and_an_open_trade(trades):
    closed, active = trades
    assert (closed.size, closed.pnl, closed.is_active, closed.is_closed) == (2.0, 4.0, False, True)
    assert (active.size, active.pnl, active.is_active, active.is_closed, active.exit) == (-1.0, 1.0, True, False, None)
    assert closed.to_dict() == {
        "size": 2.0,
        "pnl": 4.0,
        "entry": {"id": "in", "order_bar_index": 0, "fill_bar_index": 1, "price": 11.0, "comment": None},
        "exit": {"id": None, "order_bar_index": 1, "fill_bar_index": 2, "price": 13.0, "comment": None},
    }
    assert list(closed.to_dict()) == ["size", "pnl", "entry", "exit"]
    assert active.to_dict()["exit"] is None
    event = closed.entry
    assert type(event) is TradeEvent and event is not closed.entry
    assert (event.id, event.order_bar_index, event.fill_bar_index) == ("in", 0, 1)
    assert (event.price, event.comment) == (11.0, None)
    assert list(event.to_dict()) == ["id", "order_bar_index", "fill_bar_index", "price", "comment"]
    assert closed.direction == TradeDirection.Long and active.direction == TradeDirection.Short
    assert closed.direction is not TradeDirection.Long


def test_trades_cannot_be_made_or_changed(trades):
    closed, _ = trades
    for cls in (Trade, TradeEvent, TradeDirection):
        with pytest.raises(TypeError, match=f"^No constructor defined for {cls.__name__}$"):
            cls()
        assert cls.__doc__ is None and cls.__module__ == "builtins"
    with pytest.raises(AttributeError):
        closed.pnl = 1.0
    with pytest.raises(AttributeError):
        closed.entry.price = 1.0
    assert Trade.size.__doc__ == (
        "the direction and the number of contracts traded in the closed trade. If the value is > 0, the market "
        "position was long. If the value is < 0, the market position was short."
    )


@pytest.mark.parametrize("size, direction", [(2.0, TradeDirection.Long), (-1.0, TradeDirection.Short)])
def test_direction_follows_the_sign_of_the_size(size, direction):
    backtest = backtest_on([(10, 10), (11, 11)])
    backtest.signal_list([Signal.Size(size), None])
    assert [trade.direction == direction for trade in backtest.open_trades] == [True]


@pytest.mark.parametrize(
    "left, right, equal",
    [
        (TradeDirection.Long, TradeDirection.Long, True),
        (TradeDirection.Long, TradeDirection.Short, False),
        (TradeDirection.Long, 1, True),
        (TradeDirection.Short, -1, True),
        (TradeDirection.Long, True, True),
        (TradeDirection.Long, 1.0, False),
        (TradeDirection.Long, "Long", False),
        (TradeDirection.Long, 2**70, False),
        (1, TradeDirection.Long, True),
    ],
)
def test_direction_equality(left, right, equal):
    assert (left == right) is equal
    assert (left != right) is not equal


def test_direction_value_class():
    assert TradeDirection.Long is TradeDirection.Long
    assert (repr(TradeDirection.Long), str(TradeDirection.Short)) == ("TradeDirection.Long", "TradeDirection.Short")
    assert (int(TradeDirection.Long), int(TradeDirection.Short)) == (1, -1)
    with pytest.raises(TypeError):
        TradeDirection.Long < TradeDirection.Short  # noqa: B015
    with pytest.raises(TypeError):
        hash(TradeDirection.Long)
