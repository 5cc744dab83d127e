"""Random signal streams through the order engine and through the reference
engine of reference_engine.py (every open trade valued and walked one by one):
every equity value, trade, sum and metric agrees to the bit."""

import datetime as dt
import math

from hypothesis import example, given, settings
from hypothesis import strategies as st

import kovalt_core
from kovalt_core import Backtest, Ctx, Ohlcv, OhlcvBar, Signal, Sym, SymKind, Timeframe
from backtest_rows import backtest_results
from numeric_checks import bits
from reference_engine import ReferenceBacktest, divide_or_nan

START = dt.datetime(2024, 1, 1, tzinfo=dt.timezone.utc)
DAILY_STOCK_FACTOR = 252.0


@st.composite
def prices(draw):
    count = draw(st.integers(1, 80))
    price = draw(st.sampled_from([100.0, 1.0, 0.05, 25000.0, 1.4e-5]))
    # Most runs miss a price now and then; some miss one on most bars, so that
    # orders wait across several bars while signals keep coming.
    gaps = draw(st.sampled_from([30, 30, 3, 1]))
    missing = st.sampled_from([math.nan, math.nan, math.inf, -math.inf])
    pairs = []
    for _ in range(count):
        open_ = price
        price *= 1.0 + draw(st.floats(-0.05, 0.05))
        close = price
        if draw(st.integers(0, gaps)) == 0:
            open_ = draw(missing)
        if draw(st.integers(0, gaps)) == 0:
            close = draw(missing)
        pairs.append((open_, close))
    return pairs


def signals(min_qty):
    units = st.builds(lambda k, unit: Signal.Size(k * unit), st.integers(-40, 40),
                      st.sampled_from([min_qty, 7 * min_qty, 1.0, 0.1, 1e9 + 0.37]))
    return st.one_of(
        st.sampled_from([Signal.Long(), Signal.Short(), Signal.CloseAll(), Signal.Hold()]),
        st.builds(Signal.EquityPct, st.floats(-1.5, 1.5)),
        units,
        units,  # orders that add to a position or take part of it back are the ones that stack trades up
    )


@st.composite
def runs(draw):
    min_qty = draw(st.sampled_from([1.0, 0.1, 0.001, 0.3, 3.0, 100.0, 1e-6]))
    setup = {
        "bars": draw(prices()),
        "min_tick": draw(st.sampled_from([0.01, 0.25, 1.0, 0.0, 1e-4, 1e-10])),
        "min_qty": min_qty,
        "initial_capital": draw(st.sampled_from([1000.0, 1e5, 50.0, 1e6])),
        "process_orders_on_close": draw(st.booleans()),
    }
    by_list = draw(st.booleans())
    count = len(setup["bars"])
    length = st.integers(max(0, count - 3), count + 3)
    if by_list:
        plan = [draw(signals(min_qty)) if draw(st.integers(0, 3)) else None for _ in range(draw(length))]
    else:
        # Per bar: signals, and sometimes a hook called once more.
        actions = st.one_of(signals(min_qty), signals(min_qty), st.sampled_from(["open", "close"]))
        plan = [draw(st.lists(actions, max_size=4)) for _ in range(draw(length))]
    return setup, by_list, plan


def make_backtest(setup):
    bars = [OhlcvBar(START + dt.timedelta(days=i), None, o, c, c, c, 1.0) for i, (o, c) in enumerate(setup["bars"])]
    series = Ohlcv.from_bars(bars)
    series.timeframe = Timeframe.Days(1)
    sym = Sym()
    sym.kind, sym.min_tick, sym.min_qty = SymKind.Stock(), setup["min_tick"], setup["min_qty"]
    return Backtest(Ctx(series, sym), initial_capital=setup["initial_capital"],
                    process_orders_on_close=setup["process_orders_on_close"])


def drive(backtest, reference, by_list, plan):
    if by_list:
        backtest.signal_list(plan)
        reference.run_signals(plan)
        return
    for actions in plan:
        if next(backtest, None) is None:
            return
        reference.step()
        reference.on_bar_open()
        for action in actions:
            if action == "open":
                backtest.on_bar_open()
                reference.on_bar_open()
            elif action == "close":
                backtest.on_bar_close()
                reference.on_bar_close()
            else:
                backtest.signal(action)
                reference.apply_signal(action)
        backtest.on_bar_close()
        reference.on_bar_close()


def reference_outcome(reference):
    capital = reference.initial_capital
    closed = len(reference.closed_trades)
    pnl = [trade.pnl for trade in reference.closed_trades]
    returns = reference.returns_list()
    average_win = kovalt_core.avg_winning_trade(reference.gross_profit, reference.winning_trades)
    average_loss = kovalt_core.avg_losing_trade(reference.gross_loss, reference.losing_trades)
    factor = math.sqrt(DAILY_STOCK_FACTOR)
    return {
        "equity_list": reference.equity_list,
        "net_equity_list": reference.net_equity_list,
        "equity": reference.equity_list[-1] if reference.equity_list else capital,
        "net_equity": reference.net_equity_list[-1] if reference.net_equity_list else capital,
        "trades": [trade.to_dict() for trade in reference.trades()],
        "open_trades": [trade.to_dict() for trade in reference.open_trades],
        "open_trades_ids": [t.entry["id"] for t in reference.open_trades if t.entry["id"] is not None],
        "position_size": reference.position_size,
        "sums": [reference.open_profit, reference.net_profit, reference.gross_profit, reference.gross_loss],
        "percentages": [reference.net_profit / capital, reference.gross_profit / capital,
                        reference.gross_loss / capital],
        "pnl_list": pnl,
        "returns_list": returns,
        "trade_metrics": [divide_or_nan(float(reference.winning_trades), float(closed + len(reference.open_trades))),
                          kovalt_core.profit_factor(reference.gross_profit, reference.gross_loss),
                          kovalt_core.avg_trade(reference.net_profit, closed), average_win, average_loss,
                          kovalt_core.avg_win_loss_ratio(average_win, average_loss), kovalt_core.expectancy(pnl)],
        "ratios": [kovalt_core.sharpe_ratio_from_returns(returns, 0.0) * factor,
                   kovalt_core.sortino_ratio_from_returns(returns, 0.0) * factor],
    }


def reference_for(setup):
    return ReferenceBacktest(setup["bars"], setup["min_tick"], setup["min_qty"], setup["initial_capital"],
                             setup["process_orders_on_close"])


def fixed_run(min_qty, min_tick, price, signals):
    """One signal list over flat bars, a bar more than signals."""
    setup = {"bars": [(price, price)] * (len(signals) + 1), "min_tick": min_tick, "min_qty": min_qty,
             "initial_capital": 1000.0, "process_orders_on_close": False}
    return setup, True, signals + [None]


@settings(max_examples=400, deadline=None)
@given(run=runs())
# Whole lots of 100: -1.5 lots round up to -1, as halves below two steps do.
@example(run=fixed_run(100.0, 0.01, 10.0, [Signal.Size(-150.0), Signal.Size(150.0)]))
# From 2^52 steps on a size is kept as given (BTC_USD's steps: 1.29e18 steps of 1e-6).
@example(run=fixed_run(1e-6, 1.0, 30000.0, [Signal.Size(-1291364905030.569)]))
def test_engine_agrees_with_the_reference_to_the_bit(run):
    setup, by_list, plan = run
    backtest = make_backtest(setup)
    reference = reference_for(setup)
    drive(backtest, reference, by_list, plan)
    assert bits(backtest_results(backtest)) == bits(reference_outcome(reference))


@settings(max_examples=150, deadline=None)
@given(run=runs().filter(lambda run: run[1]))
def test_a_list_run_with_every_position_checked_gives_the_same_results(run):
    # A size within 2^128 of the largest position makes signal_list run the
    # list on a copy that checks every signal's position. Past the last bar it
    # is checked but never applied: the run must come out as without it.
    setup, _, plan = run
    plan = plan + [None] * len(setup["bars"])  # runs to the last bar
    plain, checked = make_backtest(setup), make_backtest(setup)
    plain.signal_list(plan)
    checked.signal_list(plan + [Signal.Size(1e300)])
    reference = reference_for(setup)
    reference.run_signals(plan)
    assert bits(backtest_results(checked)) == bits(backtest_results(plain)) == bits(reference_outcome(reference))
