"""The order engine's invariants under random prices, instruments and signal
streams, checked after every bar: the equity adds up, every closed trade is a
win or a loss, the open trades point one way and make up the position, every
fill names the bar its order was placed on, and the equity lists grow by one
value per bar."""

import math

from hypothesis import given, settings
from hypothesis import strategies as st

from backtest_rows import daily_stock_backtest
from kovalt_core import Signal
from numeric_checks import fold, same_bits

NAN = math.nan

PRICE = st.one_of(st.floats(0.5, 2000.0), st.just(NAN))  # a NaN bar leaves the orders queued
SIGNAL = st.one_of(
    st.builds(Signal.Size, st.one_of(st.floats(-40.0, 40.0), st.integers(-5, 5).map(float))),
    st.builds(Signal.EquityPct, st.one_of(st.floats(-2.0, 2.0), st.sampled_from([0.0, -0.0, 0.5, 1.0, -1.0]))),
    st.builds(Signal.Hold),
    st.builds(Signal.CloseAll),
)


def quotient(numerator, count):
    return numerator / count if count else NAN


def check_invariants(backtest, min_qty, on_close):
    closed, open_ = backtest.closed_trades, backtest.open_trades
    capital, net_profit, open_profit = backtest.initial_capital, backtest.net_profit, backtest.open_profit

    # Equity: capital + net profit + open profit; the net equity leaves the open profit out.
    assert same_bits(backtest.equity, (capital + net_profit) + open_profit)
    assert same_bits(backtest.net_equity, capital + net_profit)
    assert same_bits(open_profit, fold(t.pnl for t in open_))

    # Every closed trade counts once, as a win (pnl above 0) or a loss (the rest).
    assert all(t.entry is not None and t.exit is not None for t in closed)
    assert all(t.entry is not None and t.exit is None for t in open_)
    pnls = backtest.pnl_list
    wins = [p for p in pnls if p > 0.0]
    losses = [p for p in pnls if not p > 0.0]
    assert same_bits(net_profit, fold(pnls))
    assert same_bits(backtest.gross_profit, fold(wins))
    assert same_bits(backtest.gross_loss, fold(abs(p) for p in losses))
    assert same_bits(backtest.avg_winning_trade, quotient(backtest.gross_profit, len(wins)))
    assert same_bits(backtest.avg_losing_trade, quotient(backtest.gross_loss, len(losses)))
    assert same_bits(backtest.win_rate, quotient(float(len(wins)), float(len(closed)) + float(len(open_))))

    # The open trades point one way and make up the position.
    assert len({math.copysign(1.0, t.size) for t in open_}) <= 1
    total = fold(t.size for t in open_)
    assert abs(backtest.position_size - total) <= 1e-9 * max(1.0, abs(total)) + 1e-12 * min_qty
    if not open_:
        assert backtest.position_size == 0.0

    # A fill comes on the bar its order was placed on at the earliest (the
    # next one when orders fill at the open), later when it waited for a
    # price; an equity fraction's order is tagged with the bar it was placed on.
    for event in [t.entry for t in closed + open_] + [t.exit for t in closed]:
        assert event.fill_bar_index >= event.order_bar_index + (0 if on_close else 1)
        if event.id is not None:
            assert event.id == str(event.order_bar_index)


@settings(max_examples=200, deadline=None)
@given(data=st.data())
def test_invariants_hold_after_every_bar(data):
    prices = data.draw(st.lists(st.tuples(PRICE, PRICE), min_size=1, max_size=25), label="(open, close) per bar")
    min_tick = data.draw(st.sampled_from([0.01, 0.25, 0.0]), label="min_tick")
    min_qty = data.draw(st.sampled_from([1.0, 0.1, 0.001, 100.0]), label="min_qty")
    on_close = data.draw(st.booleans(), label="process_orders_on_close")
    capital = data.draw(st.floats(100.0, 1e6), label="initial_capital")
    backtest = daily_stock_backtest(prices, min_tick, min_qty, initial_capital=capital, process_orders_on_close=on_close)

    for bar in range(len(prices)):
        assert next(backtest) == bar
        assert len(backtest.equity_list) == len(backtest.net_equity_list) == bar + 1
        for signal in data.draw(st.lists(SIGNAL, max_size=2), label=f"signals on bar {bar}"):
            backtest.signal(signal)
        backtest.on_bar_close()
        assert len(backtest.equity_list) == len(backtest.net_equity_list) == bar + 1
        check_invariants(backtest, min_qty, on_close)
