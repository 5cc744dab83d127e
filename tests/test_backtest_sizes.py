"""Order sizes the engine cannot make: a price that is not finite and positive
on the tick makes no equity-fraction order; sizes and fractions that are not
finite, or not finite on the quantity grid, and sizes that would take the
position there, are refused before anything runs; and the position is the sum of the open trades also where quantities pass
2^52 steps of the grid."""

import math
import random

import pytest

from backtest_rows import daily_stock_backtest
from kovalt_core import CtxSkip, Signal
from numeric_checks import fold

NAN = float("nan")
INF = float("inf")


def state_of(backtest):
    """Everything a run shows, to compare two runs."""
    return {
        "bar": backtest.ctx.bar_index,
        "equity": backtest.equity_list,
        "net_equity": backtest.net_equity_list,
        "trades": [trade.to_dict() for trade in backtest.trades],
        "position": backtest.position_size,
        "sums": (backtest.net_profit, backtest.open_profit, backtest.gross_profit, backtest.gross_loss),
    }


# ---------------------------------------------------------------------------
# A price that is not finite and positive on the tick sizes no order


@pytest.mark.parametrize("close", [0.0, 0.004, -5.0, INF], ids=["zero", "rounds to zero", "negative", "infinite"])
@pytest.mark.parametrize("signal", [Signal.Long(), Signal.Short(), Signal.EquityPct(0.5)], ids=str)
def test_equity_fraction_without_a_usable_price_makes_no_order(close, signal, capfd):
    backtest = daily_stock_backtest([(10.0, close), (10.0, 10.0), (10.0, 10.0)], debug=True)
    backtest.signal_list([signal, signal, None])

    # Bar 0 makes no order and records no fraction, so bar 1 orders at its
    # own price, as after a bar without a close.
    assert capfd.readouterr().out.splitlines()[0] == "[0 -> signal]: None"
    sizes = [trade.size for trade in backtest.trades]
    assert len(sizes) == 1 and math.isfinite(sizes[0]) and sizes[0] != 0.0
    assert backtest.trades[0].entry.fill_bar_index == 2
    assert all(math.isfinite(value) for value in backtest.equity_list + [backtest.position_size])


WIPED_OUT = [(10.0, 10.0), (10.0, 10.0), (20.0, 20.0), (20.0, 20.0)]


@pytest.mark.parametrize(
    "capital, prices, order, fraction, closes",
    [
        (0.0, [(10.0, 10.0)] * 4, 1.0, 0.5, False),  # nothing to start with, a long held at cost
        (100.0, WIPED_OUT, -10.0, -0.5, False),  # a short that lost it all, and a short fraction
        (100.0, WIPED_OUT, -10.0, 0.5, True),  # the same short, and a long fraction: the exit half only
    ],
    ids=["no capital", "wiped out", "wiped out, reversed"],
)
def test_equity_fraction_at_an_equity_of_zero_opens_nothing(capital, prices, order, fraction, closes):
    # Sized against an equity of 0 the target would be flat: a fraction the
    # position's own way would close it, and one the other way would open
    # nothing after the close. It keeps the position, or only closes it.
    backtest = daily_stock_backtest(prices, initial_capital=capital)
    backtest.signal_list([Signal.Size(order), None, Signal.EquityPct(fraction), None])
    assert backtest.equity_list[2] == 0.0
    assert backtest.position_size == (0.0 if closes else order)
    assert [t.size for t in backtest.closed_trades] == ([order] if closes else [])


# ---------------------------------------------------------------------------
# Sizes and fractions that are not finite, or not finite on the grid, are
# refused up front


REFUSED = [
    (Signal.Size(NAN), 1.0, "order size must be a finite number, got NaN"),
    (Signal.Size(INF), 1.0, "order size must be a finite number, got inf"),
    (Signal.Size(-INF), 1.0, "order size must be a finite number, got -inf"),
    (Signal.EquityPct(NAN), 1.0, "equity fraction must be a finite number, got NaN"),
    (Signal.EquityPct(-INF), 1.0, "equity fraction must be a finite number, got -inf"),
    (Signal.Size(1e303), 1e-6, "order size 1e303 does not fit the quantity step 1e-6"),
    (Signal.Size(-1e303), 1e-6, "order size -1e303 does not fit the quantity step 1e-6"),
    (Signal.EquityPct(1e303), 1e-6, "equity fraction 1e303 does not fit the quantity step 1e-6"),
]

DRIVERS = {
    "signal": lambda backtest, bad: backtest.signal(bad),
    "signal_list": lambda backtest, bad: backtest.signal_list([None, bad, None]),
    "signal_dict": lambda backtest, bad: backtest.signal_dict({2: bad}),
}


@pytest.mark.parametrize("driver", DRIVERS.values(), ids=DRIVERS.keys())
@pytest.mark.parametrize("bad, min_qty, message", REFUSED, ids=[case[2] for case in REFUSED])
def test_unusable_sizes_are_refused_and_change_nothing(bad, min_qty, message, driver):
    def run(with_bad_call):
        backtest = daily_stock_backtest([(10.0, 10.0 + i) for i in range(6)], min_qty=min_qty)
        backtest.signal_list([Signal.Size(2.0)])
        if with_bad_call:
            before = state_of(backtest)
            with pytest.raises(ValueError) as raised:
                driver(backtest, bad)
            assert str(raised.value) == message
            assert state_of(backtest) == before
        # The backtest goes on.
        backtest.signal_list([Signal.Size(-1.0), None, Signal.Long()])
        backtest.skip(CtxSkip.end())
        return state_of(backtest)

    assert run(True) == run(False)


def test_one_refused_signal_refuses_the_whole_list():
    backtest = daily_stock_backtest([(10.0, 10.0)] * 4)
    with pytest.raises(ValueError, match="got NaN"):
        backtest.signal_list([Signal.Size(1.0), None, Signal.Size(NAN)])
    with pytest.raises(ValueError, match="got inf"):
        backtest.signal_dict({0: Signal.Size(1.0), 7: Signal.EquityPct(INF)})
    assert (backtest.ctx.is_initialized, backtest.equity_list, backtest.trades) == (False, [], [])


# ---------------------------------------------------------------------------
# A signal whose position would not be finite is refused up front as well

POSITION_REFUSED = [
    (1.0, 1e308, "order size 1e308 on a position of 1e308 gives a position that does not fit the quantity step 1.0"),
    (1.0, -1e308,
     "order size -1e308 on a position of -1e308 gives a position that does not fit the quantity step 1.0"),
    # Finite, but no longer finite in steps of 1e-6.
    (1e-6, 1e302,
     "order size 1e302 on a position of 1e302 gives a position that does not fit the quantity step 1e-6"),
]


@pytest.mark.parametrize("driver", DRIVERS.values(), ids=DRIVERS.keys())
@pytest.mark.parametrize("min_qty, size, message", POSITION_REFUSED, ids=[case[2] for case in POSITION_REFUSED])
def test_a_position_that_would_not_be_finite_is_refused_and_changes_nothing(min_qty, size, message, driver):
    # Two such sizes made a position of inf that no order could close.
    def run(with_bad_call):
        backtest = daily_stock_backtest([(10.0, 10.0)] * 7, min_qty=min_qty)
        backtest.signal_list([Signal.Size(size)])  # queued: counted although it has not filled
        if with_bad_call:
            before = state_of(backtest)
            with pytest.raises(ValueError) as raised:
                driver(backtest, Signal.Size(size))
            assert str(raised.value) == message
            assert state_of(backtest) == before
        # The backtest goes on, also with a list that holds such a size.
        backtest.signal_list([Signal.Size(-size), None, Signal.Size(size), Signal.CloseAll()])
        backtest.skip(CtxSkip.end())
        return state_of(backtest)

    assert run(True) == run(False)
    assert run(False)["position"] == 0.0


@pytest.mark.parametrize("on_close", [False, True])
def test_a_list_that_would_overflow_the_position_later_runs_nothing(on_close):
    backtest = daily_stock_backtest([(10.0, 10.0)] * 5, process_orders_on_close=on_close)
    with pytest.raises(ValueError, match="^order size 1e308 on a position of 1e308 gives"):
        backtest.signal_list([Signal.Size(1e308), None, Signal.Hold(), Signal.Size(1e308)])
    assert (backtest.ctx.is_initialized, backtest.equity_list, backtest.trades) == (False, [], [])
    with pytest.raises(ValueError, match="^order size 1e308 on a position of 1e308 gives"):
        backtest.signal_dict({1: Signal.Size(1e308), 3: Signal.Size(1e308)})
    assert (backtest.ctx.is_initialized, backtest.equity_list, backtest.trades) == (False, [], [])
    # Large sizes that never add up past the largest position run as before.
    backtest.signal_list([Signal.Size(1e308), Signal.Size(-1e308), Signal.Size(1e308), None])
    assert [trade.size for trade in backtest.trades] == [1e308, 1e308]
    assert backtest.position_size == 1e308 and backtest.ctx.bar_index == 3


def test_an_equity_fraction_that_would_leave_a_position_not_finite_makes_no_order(capfd):
    # A fraction of the equity at 1e-305 is 1e308 units, on top of a queued 1e308.
    backtest = daily_stock_backtest([(1e-305, 1e-305)] * 3, min_tick=0.0, debug=True)
    next(backtest)
    backtest.signal(Signal.Size(1e308))
    backtest.signal(Signal.EquityPct(1.0))
    assert capfd.readouterr().out.splitlines()[-1] == "[0 -> signal]: None"
    backtest.skip(CtxSkip.end())
    assert backtest.position_size == 1e308


def test_a_fraction_too_large_for_the_price_makes_no_order():
    # 1e305 of the equity at 1e-5 overflows the quantity: no order.
    backtest = daily_stock_backtest([(1e-5, 1e-5)] * 3, min_tick=1e-5)
    backtest.signal_list([Signal.EquityPct(1e305), Signal.Size(3.0), None])
    assert [trade.size for trade in backtest.trades] == [3.0]


# ---------------------------------------------------------------------------
# The position is the sum of the open trades


def positions_along(seed, bars=60):
    """A random stream of signals at prices of about 1e-5 with a quantity step
    of 1e-6 and a capital of 1e6: equity-fraction orders of about 1e11 units,
    10^17 steps. Yields the backtest after each bar."""
    rng = random.Random(seed)
    price, prices = 1.4e-5, []
    for _ in range(bars):
        price *= rng.choice([0.98, 0.99, 1.0, 1.01, 1.02])
        prices.append((price, price))
    backtest = daily_stock_backtest(prices, min_tick=1e-10, min_qty=1e-6, initial_capital=1e6)
    choices = [Signal.Long(), Signal.Short(), Signal.EquityPct(0.5), Signal.EquityPct(-0.3), Signal.Size(3.0),
               Signal.Size(1.1e9 + 0.37), Signal.Size(-2.9e9 - 0.11), Signal.CloseAll(), None]
    for _ in backtest:
        signal = rng.choice(choices)
        if signal is not None:
            backtest.signal(signal)
        backtest.on_bar_close()
        yield backtest, signal


@pytest.mark.parametrize("seed", range(4))
def test_position_is_the_sum_of_the_open_trades_at_every_bar(seed):
    for backtest, _ in positions_along(seed):
        assert backtest.position_size == fold(t.size for t in backtest.open_trades)


def test_close_all_of_a_position_just_below_2_52_steps_leaves_nothing_open():
    # BTC_USD's steps. 4388091482.325317 is just below 2^52 steps of 1e-6: the
    # order rounds to ...318, and rounding the CloseAll's -...318 once more
    # would give -...319 and leave a short of one step open.
    backtest = daily_stock_backtest([(30000.0, 30000.0)] * 3, min_tick=1.0, min_qty=1e-6)
    backtest.signal_list([Signal.Size(4388091482.325317), Signal.CloseAll(), None])
    assert [trade.size for trade in backtest.closed_trades] == [4388091482.325318]
    assert (backtest.open_trades, backtest.position_size) == ([], 0.0)


@pytest.mark.parametrize("seed", range(4))
def test_close_all_closes_every_open_trade(seed):
    previous = None
    for backtest, signal in positions_along(seed):
        # A CloseAll alone on its bar has filled at this bar's open.
        if previous is not None and previous.is_close_all:
            assert (backtest.open_trades, backtest.position_size) == ([], 0.0)
        previous = signal if signal is not None else Signal.Hold()
