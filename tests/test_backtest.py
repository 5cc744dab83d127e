"""The order engine and the class Backtest: construction, signals to orders,
fills at the open or the close, netting against open trades, equity and
statistics, the drivers (iteration, signal_list, signal_dict, skip) and the
debug line."""

import collections
import datetime as dt
import math
import random
import threading

import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

import kovalt_core
from kovalt_core import Backtest, Ctx, CtxSkip, Ohlcv, OhlcvBar, Signal, Sym, SymKind, Timeframe
from backtest_rows import backtest_results, daily_stock_backtest
from numeric_checks import bits

NAN = float("nan")
INF = float("inf")
SMALLEST_STEP, LARGEST_STEP = 2.0 ** -971, 2.0 ** 971
UNSUITABLE = "Ctx Symbol is not suitable for backtesting, min_qty is NaN or min_tick is NaN"
START = dt.datetime(2024, 1, 1, tzinfo=dt.timezone.utc)


def make_sym(min_tick=0.25, min_qty=1.0, kind=None):
    sym = Sym()
    sym.kind = kind or SymKind.Stock()
    sym.min_tick, sym.min_qty = min_tick, min_qty
    return sym


def make_ctx(prices, sym=None, timeframe=Timeframe.Days(1)):
    """One bar per (open, close) pair."""
    bars = []
    for i, (o, c) in enumerate(prices):
        high = low = NAN if math.isnan(o) or math.isnan(c) else None
        bars.append(OhlcvBar(START + dt.timedelta(days=i), None, o, max(o, c) if high is None else high,
                             min(o, c) if low is None else low, c, 1.0))
    series = Ohlcv.from_bars(bars)
    series.timeframe = timeframe
    return Ctx(series, sym if sym is not None else make_sym())


def make_backtest(prices, sym=None, **settings):
    return Backtest(make_ctx(prices, sym), **settings)


def flat(count, price=100.0):
    return [(price, price)] * count


def debug_lines(capfd):
    return capfd.readouterr().out.splitlines()


# ---------------------------------------------------------------------------
# A worked example, end to end


def test_worked_example(capfd):
    # Tick 0.25 (12.1 closes at 12.0), whole units, capital 1000.
    prices = [(10, 10), (11, 12.1), (12, 13), (14, 15), (15, 14), (13, 12)]
    backtest = make_backtest(prices, debug=True)
    backtest.signal_list([Signal.Size(10), None, Signal.Long(), None, Signal.Size(-50), Signal.CloseAll()])

    assert debug_lines(capfd) == [
        "[0 -> signal]: Some(OrderConfig { size: 10.0, tag: None })",
        # 1.0 x 1020 / 13 = 78.46 units in all, 10 held: 68.46 rounds to 68.
        '[2 -> signal]: Some(OrderConfig { size: 68.0, tag: Some("2") })',
        "[4 -> signal]: Some(OrderConfig { size: -50.0, tag: None })",
        "[5 -> signal]: Some(OrderConfig { size: -28.0, tag: None })",  # still queued: no bar 6
    ]
    # Bar 1: 10 bought at the open 11, valued at 12. Bar 3: 68 more at 14.
    # Bar 5: -50 at 13 closes the 10 (+20) and 40 of the 68 (-40); 28 stay,
    # valued at 12: -56.
    assert backtest.equity_list == [1000.0, 1010.0, 1020.0, 1108.0, 1030.0, 924.0]
    assert backtest.net_equity_list == [1000.0] * 5 + [980.0]
    assert [t.to_dict() for t in backtest.closed_trades] == [
        {"size": 10.0, "pnl": 20.0,
         "entry": {"id": None, "order_bar_index": 0, "fill_bar_index": 1, "price": 11.0, "comment": None},
         "exit": {"id": None, "order_bar_index": 4, "fill_bar_index": 5, "price": 13.0, "comment": None}},
        {"size": 40.0, "pnl": -40.0,
         "entry": {"id": "2", "order_bar_index": 2, "fill_bar_index": 3, "price": 14.0, "comment": None},
         "exit": {"id": None, "order_bar_index": 4, "fill_bar_index": 5, "price": 13.0, "comment": None}},
    ]
    assert [t.to_dict() for t in backtest.open_trades] == [
        {"size": 28.0, "pnl": -56.0,
         "entry": {"id": "2", "order_bar_index": 2, "fill_bar_index": 3, "price": 14.0, "comment": None},
         "exit": None},
    ]
    everything = backtest.open_trades + backtest.closed_trades
    assert [t.to_dict() for t in backtest.trades] == [t.to_dict() for t in everything]
    assert backtest.open_trades_ids == ["2"]
    figures = {
        "equity": 924.0, "net_equity": 980.0, "open_profit": -56.0, "net_profit": -20.0, "net_profit_pct": -0.02,
        "gross_profit": 20.0, "gross_profit_pct": 0.02, "gross_loss": 40.0, "gross_loss_pct": 0.04,
        "win_rate": 1 / 3, "profit_factor": 0.5, "avg_trade": -10.0, "avg_winning_trade": 20.0,
        "avg_losing_trade": 40.0, "avg_win_loss_ratio": 0.5, "position_size": 28.0, "pnl_list": [20.0, -40.0],
    }
    assert {name: getattr(backtest, name) for name in figures} == figures
    assert backtest.expectancy() == -0.25  # (20 x 0.5 + 0.5 x -40) / 40
    equity = backtest.equity_list
    returns = [(b - a) / a for a, b in zip(equity, equity[1:])]
    assert backtest.returns_list == returns
    # Per-bar ratios annualised by the square root of 252 daily bars.
    assert backtest.sharpe_ratio() == kovalt_core.sharpe_ratio_from_returns(returns, 0.0) * math.sqrt(252.0)
    assert backtest.sortino_ratio() == kovalt_core.sortino_ratio_from_returns(returns, 0.0) * math.sqrt(252.0)


# ---------------------------------------------------------------------------
# Construction


@pytest.mark.parametrize(
    "sym, timeframe, message",
    [
        (Sym(), Timeframe.Days(1), "Ctx Symbol is not suitable for backtesting, min_qty is NaN or min_tick is NaN"),
        (Sym(), Timeframe.Unknown(), "Ctx Symbol is not suitable for backtesting, min_qty is NaN or min_tick is NaN"),
        (make_sym(0.01, NAN), Timeframe.Days(1), "Ctx Symbol is not suitable for backtesting, min_qty is NaN or min_tick is NaN"),
        (make_sym(0.01, 0.0), Timeframe.Days(1), "min_qty must be greater than 0.0"),
        (make_sym(0.01, -1.0), Timeframe.Days(1), "min_qty must be greater than 0.0"),
        (make_sym(0.01, 1.0), Timeframe.Unknown(), "Unknown timeframe"),
        (make_sym(0.01, 1.0), Timeframe.Ticks(5), "Unknown timeframe"),
    ],
)
def test_construction_refuses_unsuitable_instruments(sym, timeframe, message):
    with pytest.raises(RuntimeError) as raised:
        Backtest(make_ctx(flat(2), sym, timeframe))
    assert str(raised.value) == message


@pytest.mark.parametrize(
    "min_tick, min_qty, note",
    [
        (INF, 1.0, "min_tick is inf: "),
        (-INF, 1.0, "min_tick is -inf: "),
        (5e-324, 1.0, "min_tick is 5e-324: "),  # every price of a cent or more became inf
        (1e-300, 1.0, "min_tick is 1e-300: "),  # every price above 1.8e8 became inf
        (SMALLEST_STEP / 2.0, 1.0, "min_tick is 2.505210450011216e-293: "),
        (1e300, 1.0, "min_tick is 1e300: "),  # every ordinary price became 0
        (LARGEST_STEP * 2.0, 1.0, "min_tick is 3.99168061906944e292: "),
        (-0.01, 1.0, "min_tick is -0.01: "),
        (0.01, INF, "min_qty is inf: "),
        (0.01, 5e-324, "min_qty is 5e-324: "),
        (0.01, 1e300, "min_qty is 1e300: "),
        (0.01, 1e-300, "min_qty is 1e-300: "),
    ],
)
def test_construction_refuses_steps_that_rounding_cannot_use(min_tick, min_qty, note):
    # Refused before the timeframe is looked at, as a NaN step is.
    with pytest.raises(RuntimeError) as raised:
        Backtest(make_ctx(flat(2), make_sym(min_tick, min_qty), Timeframe.Unknown()))
    assert str(raised.value) == UNSUITABLE
    assert raised.value.__notes__[0].startswith(note)
    assert "a positive number from 2^-971 to 2^971 (about 5e-293 to 2e292)" in raised.value.__notes__[0]


@pytest.mark.parametrize(
    "min_tick, min_qty",
    [(0.0, 1.0), (-0.0, 1.0), (SMALLEST_STEP, 1.0), (LARGEST_STEP, 1.0), (0.01, SMALLEST_STEP), (0.01, LARGEST_STEP)],
)
def test_construction_accepts_the_extreme_usable_steps(min_tick, min_qty):
    backtest = make_backtest(flat(3), make_sym(min_tick, min_qty))
    backtest.signal_list([Signal.Size(1.0), None, None])
    assert all(math.isfinite(value) for value in backtest.equity_list)


def ratio_check(timeframe, kind, **settings):
    """sharpe_ratio() over the per-bar ratio: the square root of the factor."""
    prices = [(100, 100), (100, 101), (102, 104), (103, 102), (101, 105)]
    backtest = Backtest(make_ctx(prices, make_sym(0.25, 1.0, kind), timeframe), **settings)
    backtest.signal_list([Signal.Size(5)] + [None] * 4)
    per_bar = kovalt_core.sharpe_ratio_from_returns(backtest.returns_list, backtest_rate(settings))
    return (backtest.sharpe_ratio() / per_bar) ** 2


def backtest_rate(settings):
    rate = settings.get("risk_free_rate")
    return 0.0 if rate is None or math.isnan(rate) else rate


@pytest.mark.parametrize(
    "timeframe, kind, settings, factor",
    [
        (Timeframe.Days(1), SymKind.Crypto(), {}, 365.0),
        (Timeframe.Days(1), SymKind.Stock(), {}, 252.0),
        (Timeframe.Days(1), SymKind.Other("crypto"), {}, 252.0),
        (Timeframe.Hours(1), SymKind.Crypto(), {}, 8760.0),
        (Timeframe.Weeks(1), SymKind.Stock(), {}, 36.0),
        (Timeframe.Months(1), SymKind.Stock(), {}, 8.4),
        (Timeframe.Days(1), SymKind.Stock(), {"annualization_factor": NAN}, 252.0),
        (Timeframe.Days(1), SymKind.Stock(), {"annualization_factor": 16.0}, 16.0),
        (Timeframe.Unknown(), SymKind.Stock(), {"annualization_factor": 4.0}, 4.0),
        (Timeframe.Days(0), SymKind.Stock(), {"annualization_factor": 4.0}, 4.0),
        (Timeframe.from_str("0h"), SymKind.Crypto(), {"annualization_factor": 4.0}, 4.0),
        (Timeframe.Days(1), SymKind.Stock(), {"risk_free_rate": 0.001}, 252.0),
        (Timeframe.Days(1), SymKind.Stock(), {"risk_free_rate": NAN}, 252.0),
        (Timeframe.Days(1), SymKind.Stock(), {"risk_free_rate": None}, 252.0),
    ],
)
def test_annualization_factor_and_risk_free_rate(timeframe, kind, settings, factor):
    assert ratio_check(timeframe, kind, **settings) == pytest.approx(factor, rel=1e-12)


# Every calendar unit with a count of 0, from its constructor or read from a text.
ZERO_LENGTH_PERIODS = [
    pytest.param(Timeframe.Years(0), "0Y", id="Years(0)"),
    pytest.param(Timeframe.Months(0), "0M", id="Months(0)"),
    pytest.param(Timeframe.Weeks(0), "0W", id="Weeks(0)"),
    pytest.param(Timeframe.Days(0), "0D", id="Days(0)"),
    pytest.param(Timeframe.Hours(0), "0h", id="Hours(0)"),
    pytest.param(Timeframe.Minutes(0), "0m", id="Minutes(0)"),
    pytest.param(Timeframe.Seconds(0), "0s", id="Seconds(0)"),
    pytest.param(Timeframe.from_str("0D"), "0D", id="from_str('0D')"),
    pytest.param(Timeframe.from_str("000m"), "0m", id="from_str('000m')"),
]

# Each place that turns the bars' period into bars per year, with the start
# of the note it gives.
ANNUALISING = [
    pytest.param(lambda ctx: Backtest(ctx), "the Sharpe and Sortino ratios are annualised", id="Backtest"),
    pytest.param(lambda ctx: Backtest(ctx, annualization_factor=NAN), "the Sharpe and Sortino ratios are annualised",
                 id="Backtest with a NaN factor"),
    pytest.param(lambda ctx: ctx.annualization_factor, "a period of count 0 is 0 seconds long",
                 id="Ctx.annualization_factor"),
    pytest.param(lambda ctx: kovalt_core.annualization_factor(ctx.ohlcv.timeframe, 252.0),
                 "a period of count 0 is 0 seconds long", id="annualization_factor"),
    pytest.param(lambda ctx: kovalt_core.annualization_factor(ctx.ohlcv.timeframe, 0.0),
                 "a period of count 0 is 0 seconds long", id="annualization_factor of 0 days"),
]


@pytest.mark.parametrize("annualise, note", ANNUALISING)
@pytest.mark.parametrize("timeframe, text", ZERO_LENGTH_PERIODS)
def test_a_period_of_count_0_is_refused_where_it_would_annualise(annualise, note, timeframe, text):
    # A length of 0 made infinitely many bars a year: a factor of inf (NaN
    # with 0 days), and Sharpe and Sortino ratios of +-inf, with no error.
    ctx = make_ctx(flat(2), make_sym(0.01, 1.0, SymKind.Crypto()), timeframe)
    with pytest.raises(RuntimeError) as raised:
        annualise(ctx)
    assert str(raised.value) == f"Zero-length timeframe {text}"
    notes = getattr(raised.value, "__notes__", [])
    assert [text[:len(note)] for text in notes] == ([] if note is None else [note])
    ctx.ohlcv.timeframe = Timeframe.Days(1)  # what the note says to do
    annualise(ctx)


ZERO_LENGTH_REASON = "a period of count 0 is 0 seconds long (infinitely many bars a year): "
BARS_PERIOD_FIX = "set a count of 1 or more with bars.timeframe = Timeframe.Days(1) (or Hours(1), Minutes(5), ...)"

# Each note says why, then the fix that suits the call: the function takes the
# period as its argument, the others read the bars' own.
ZERO_LENGTH_NOTES = [
    pytest.param(lambda ctx: ctx.annualization_factor, ZERO_LENGTH_REASON + BARS_PERIOD_FIX,
                 id="Ctx.annualization_factor"),
    pytest.param(lambda ctx: Backtest(ctx),
                 "the Sharpe and Sortino ratios are annualised by the bars' period, and " + ZERO_LENGTH_REASON +
                 BARS_PERIOD_FIX + ", or give the factor itself: Backtest(ctx, annualization_factor=252.0)",
                 id="Backtest"),
    pytest.param(lambda ctx: kovalt_core.annualization_factor(ctx.ohlcv.timeframe, 252.0),
                 ZERO_LENGTH_REASON + "pass a period of count 1 or more, such as Timeframe.Days(1) (or Hours(1), "
                 "Minutes(5), ...)", id="annualization_factor"),
]


@pytest.mark.parametrize("annualise, note", ZERO_LENGTH_NOTES)
def test_the_note_on_a_period_of_count_0_gives_the_fix_that_suits_the_call(annualise, note):
    ctx = make_ctx(flat(2), make_sym(0.01, 1.0, SymKind.Stock()), Timeframe.Hours(0))
    with pytest.raises(RuntimeError) as raised:
        annualise(ctx)
    assert raised.value.__notes__ == [note]


def test_constructor_arguments():
    assert Backtest.__text_signature__ == (
        "(ctx, initial_capital=1000.0, process_orders_on_close=False, debug=False, risk_free_rate=None, "
        "annualization_factor=None)"
    )
    assert Backtest.__doc__ == "" and Backtest.__module__ == "builtins"
    with pytest.raises(TypeError, match="^argument 'ctx': 'int' object cannot be converted to 'Ctx'$"):
        Backtest(5)
    with pytest.raises(TypeError, match="^argument 'initial_capital': must be real number, not NoneType$"):
        Backtest(make_ctx(flat(1)), initial_capital=None)
    with pytest.raises(TypeError, match="^argument 'debug': 'int' object cannot be converted to "):
        Backtest(make_ctx(flat(1)), debug=1)
    backtest = Backtest(ctx=make_ctx(flat(1)), initial_capital=5, process_orders_on_close=True)
    assert (backtest.initial_capital, backtest.process_orders_on_close) == (5.0, True)
    assert Backtest.net_equity.__doc__ == "`initial_capital + net_profit`"


def test_fresh_backtest():
    backtest = make_backtest(flat(4))
    assert (backtest.equity, backtest.net_equity, len(backtest)) == (1000.0, 1000.0, 4)
    assert backtest.equity_list == backtest.net_equity_list == backtest.pnl_list == backtest.returns_list == []
    assert backtest.trades == backtest.open_trades_ids == []
    assert (backtest.net_profit_pct, backtest.position_size) == (0.0, 0.0)
    for value in (backtest.win_rate, backtest.profit_factor, backtest.avg_trade, backtest.avg_winning_trade,
                  backtest.avg_losing_trade, backtest.avg_win_loss_ratio, backtest.sharpe_ratio(),
                  backtest.sortino_ratio(), backtest.expectancy()):
        assert math.isnan(value)


# ---------------------------------------------------------------------------
# Orders: sizing, the repeat guard and the debug line


@pytest.mark.parametrize(
    "signals, lines",
    [
        ([Signal.EquityPct(1.0)], ['Some(OrderConfig { size: 10.0, tag: Some("0") })']),
        ([Signal.EquityPct(0.25)], ['Some(OrderConfig { size: 3.0, tag: Some("0") })']),  # 2.5 rounds away from 0
        ([Signal.EquityPct(0.5), Signal.EquityPct(0.5)], ['Some(OrderConfig { size: 5.0, tag: Some("0") })', "None"]),
        ([Signal.EquityPct(0.5), Signal.EquityPct(0.500001)],
         ['Some(OrderConfig { size: 5.0, tag: Some("0") })', "None"]),
        ([Signal.EquityPct(0.5), Signal.CloseAll(), Signal.EquityPct(0.5)],
         ['Some(OrderConfig { size: 5.0, tag: Some("0") })', "Some(OrderConfig { size: -0.0, tag: None })",
          'Some(OrderConfig { size: 5.0, tag: Some("0") })']),
        ([Signal.EquityPct(0.04)], ["None"]),  # 0.4 units round to nothing
        ([Signal.Hold(), Signal.Size(2.5)], ["None", "Some(OrderConfig { size: 2.5, tag: None })"]),
    ],
)
def test_requests_on_one_bar(capfd, signals, lines):
    backtest = make_backtest(flat(3), debug=True)
    next(backtest)
    for signal in signals:
        backtest.signal(signal)
    assert debug_lines(capfd) == ["[0 -> signal]: " + line for line in lines]


@pytest.mark.parametrize(
    "fractions, lines",
    [
        # 1e-5 from the last fraction is outside the guard: only closer ones repeat.
        ([0.00001], ['Some(OrderConfig { size: 0.0001, tag: Some("0") })']),
        ([0.000009], ["None"]),
        # Just outside the guard a second order comes, for the whole target: the
        # first has not filled yet, so the position is still 0.
        ([0.5, 0.50002], ['Some(OrderConfig { size: 5.0, tag: Some("0") })',
                          'Some(OrderConfig { size: 5.0002, tag: Some("0") })']),
        ([0.5, 0.500009], ['Some(OrderConfig { size: 5.0, tag: Some("0") })', "None"]),
    ],
)
def test_equity_fraction_repeat_guard_bounds(capfd, fractions, lines):
    # A fine quantity step, so that tiny fraction changes make orders at all.
    backtest = make_backtest(flat(3), make_sym(0.25, 0.0001), debug=True)
    next(backtest)
    for fraction in fractions:
        backtest.signal(Signal.EquityPct(fraction))
    assert debug_lines(capfd) == ["[0 -> signal]: " + line for line in lines]


def test_signal_id_becomes_the_tag(capfd):
    backtest = make_backtest(flat(3), debug=True)
    signal = Signal.Long()
    signal.id, signal.comment = 'go "long"', "never read"
    backtest.signal_list([signal, None])
    signal.id = "changed later"
    assert debug_lines(capfd) == ['[0 -> signal]: Some(OrderConfig { size: 10.0, tag: Some("go \\"long\\"") })']
    assert backtest.open_trades[0].entry.id == 'go "long"'
    assert backtest.open_trades_ids == ['go "long"']
    assert backtest.open_trades[0].entry.comment is None  # the signal's comment stays with the signal


def test_long_after_short_reverses_in_one_order(capfd):
    backtest = make_backtest(flat(3), debug=True)
    backtest.signal_list([Signal.Short(), Signal.Long(), None])
    assert debug_lines(capfd) == [
        '[0 -> signal]: Some(OrderConfig { size: -10.0, tag: Some("0") })',
        '[1 -> signal]: Some(OrderConfig { size: 20.0, tag: Some("1") })',
    ]
    assert [t.size for t in backtest.open_trades] == [10.0] and backtest.position_size == 10.0


@pytest.mark.parametrize(
    "prices, size, price",
    [
        ([(400, 400)] * 2, 3.0, 400.0),  # 1000 / 400 = 2.5 units, rounded to 3: 1200 of a 1000 equity
        ([(100, 100), (200, 200)], 10.0, 200.0),  # sized at the close of 100, filled at the open of 200
    ],
    ids=["rounded up", "gap up"],
)
def test_all_in_is_sized_at_the_signal_close_and_can_cost_more_than_the_equity(prices, size, price):
    backtest = make_backtest(prices)
    backtest.signal_list([Signal.Long(), None])
    entry = backtest.open_trades[0].entry
    assert (backtest.position_size, entry.price) == (size, price)
    assert size * price > backtest.initial_capital


def test_a_losing_position_is_never_liquidated():
    # An all-in short of 10 at 100: at 250 and 300 it has lost more than the equity, and it stays open.
    backtest = make_backtest([(100, 100), (100, 100), (250, 250), (300, 300)])
    backtest.signal_list([Signal.Short(), None, None, None])
    assert backtest.equity_list == [1000.0, 1000.0, -500.0, -1000.0]
    assert (backtest.position_size, backtest.closed_trades) == (-10.0, [])


def test_equity_fraction_before_the_first_price_makes_no_order(capfd):
    # Sized against no price the order would be dropped at the first fill while
    # the repeat guard kept its fraction and refused the same signal later.
    backtest = make_backtest(flat(3), debug=True)
    backtest.signal(Signal.Long())
    backtest.signal_list([Signal.Long(), None])
    assert debug_lines(capfd) == [
        "[0 -> signal]: None",
        '[0 -> signal]: Some(OrderConfig { size: 10.0, tag: Some("0") })',
    ]
    assert backtest.position_size == 10.0


# ---------------------------------------------------------------------------
# Fills and netting


@pytest.mark.parametrize(
    "on_close, order_bar, fill_bar, price",
    [(False, 3, 4, 104.0), (True, 3, 3, 103.5)],
)
def test_fill_at_the_open_or_the_close(on_close, order_bar, fill_bar, price):
    backtest = make_backtest([(100.0 + i, 99.5 + i + 1) for i in range(6)], process_orders_on_close=on_close)
    backtest.signal_list([None, None, None, Signal.Size(1.0), None, None])
    entry = backtest.open_trades[0].entry
    assert (entry.order_bar_index, entry.fill_bar_index, entry.price) == (order_bar, fill_bar, price)


def test_an_order_queued_before_the_first_step_fills_on_bar_zero():
    backtest = make_backtest([(10, 11), (12, 13)])
    backtest.signal(Signal.Size(1.0))
    assert next(backtest) == 0
    entry = backtest.open_trades[0].entry
    assert (entry.order_bar_index, entry.fill_bar_index, entry.price) == (0, 0, 10.0)


@pytest.mark.parametrize("on_close", [False, True], ids=["at the open", "on close"])
@pytest.mark.parametrize("target", [CtxSkip.bar_index(3), CtxSkip.bars(2), CtxSkip.end()],
                         ids=["bar index", "bars", "end"])
def test_an_order_queued_after_a_skip_of_the_unstepped_cursor_is_placed_on_bar_zero(on_close, target):
    # A skip before the first step moves the index but not the start: the
    # first step still lands on bar 0, so the order placed meanwhile is an
    # order of bar 0, not of the bar the skip named (which would come after
    # its own fill).
    backtest = make_backtest([(10.0 + i, 10.5 + i) for i in range(5)], process_orders_on_close=on_close)
    backtest.ctx.skip(target)
    assert backtest.ctx.bar_index > 0 and not backtest.ctx.is_initialized
    backtest.signal(Signal.Size(1.0))
    backtest.signal_list([None])
    entry = backtest.open_trades[0].entry
    assert (entry.order_bar_index, entry.fill_bar_index, entry.price) == (0, 0, 10.5 if on_close else 10.0)


@pytest.mark.parametrize(
    "min_qty, orders, open_sizes, closed_sizes, position",
    [
        (0.5, [1.0, 1.0, -1.5], [0.5], [1.0, 0.5], 0.5),  # oldest first; the newer trade is split
        (1.0, [1.0, -3.0], [-2.0], [1.0], -2.0),  # closes and reverses at one fill
        (1.0, [1.0, 2.0], [1.0, 2.0], [], 3.0),  # same direction: one trade per order
        (0.1, [0.2, -0.3], [-0.1], [0.2], -0.1),  # the remainder 0.2 - 0.3 is one step short
        (0.1, [0.1, 0.2, -0.3], [], [0.1, 0.2], 0.0),  # nothing of 2.8e-17 stays open
        (0.01, [0.004], [], [], 0.0),  # rounds to nothing and is dropped
        (0.001, [0.0015, -0.0005], [0.002], [], 0.002),  # halves below two steps: up, and -0.5 steps to -0.0
        (100.0, [250.0], [300.0], [], 300.0),  # lots of 100: whole multiples of the lot
        (100.0, [150.0, -40.0], [200.0], [], 200.0),
        (3.0, [4.0, -1.0], [3.0], [], 3.0),
    ],
)
def test_netting(min_qty, orders, open_sizes, closed_sizes, position):
    backtest = make_backtest(flat(len(orders) + 1), make_sym(0.25, min_qty))
    backtest.signal_list([Signal.Size(size) for size in orders] + [None])
    assert [t.size for t in backtest.open_trades] == open_sizes
    assert [t.size for t in backtest.closed_trades] == closed_sizes
    assert backtest.position_size == position


@pytest.mark.parametrize(
    "price, filled",
    [
        (12.125, 12.25),  # 48.5 ticks of 0.25: half a tick goes away from zero, not to the even 48
        (-12.125, -12.25),
        (12.375, 12.5),
        (12.1, 12.0),
    ],
)
def test_fill_prices_round_half_a_tick_away_from_zero(price, filled):
    backtest = make_backtest([(price, price)] * 2)
    backtest.signal_list([Signal.Size(1.0), None])
    assert backtest.open_trades[0].entry.price == filled


def test_lots_size_equity_fractions_too():
    backtest = make_backtest(flat(2), make_sym(0.25, 100.0), initial_capital=100_000.0)
    backtest.signal_list([Signal.Long(), None])
    assert backtest.position_size == 1000.0


def test_open_trades_survive_many_openings_and_closings():
    backtest = make_backtest([(100 + i % 7, 101 + i % 5) for i in range(61)])
    backtest.signal_list([Signal.Size(1.0), Signal.Size(1.0), Signal.Size(-1.0)] * 20 + [None])
    open_trades = [t.to_dict() for t in backtest.open_trades]
    assert len(open_trades) == 20 and backtest.position_size == 20.0
    assert [t.to_dict() for t in backtest.trades][: len(open_trades)] == open_trades
    # Each -1 closes the oldest: the 20 newest of the 40 trades are open, oldest first.
    assert [t["entry"]["fill_bar_index"] for t in open_trades] == [3 * k + 1 + j for k in range(10, 20) for j in (0, 1)]


def test_win_rate_counts_open_trades_and_zero_is_a_loss():
    rising = make_backtest([(100 + i, 100 + i) for i in range(4)])
    rising.signal_list([Signal.Size(1.0), Signal.Size(-1.0), Signal.Size(1.0), None])
    assert (rising.win_rate, len(rising.closed_trades), len(rising.open_trades)) == (0.5, 1, 1)
    unchanged = make_backtest(flat(3))
    unchanged.signal_list([Signal.Size(1.0), Signal.Size(-1.0), None])
    assert (unchanged.pnl_list, unchanged.gross_loss, unchanged.win_rate) == ([0.0], 0.0, 0.0)
    assert math.isnan(unchanged.profit_factor) and unchanged.avg_losing_trade == 0.0


def test_a_nan_order_is_refused_before_it_meets_an_open_trade():
    backtest = make_backtest(flat(3))
    with pytest.raises(ValueError, match="order size must be a finite number, got NaN"):
        backtest.signal_list([Signal.Size(1.0), Signal.Size(NAN), None])
    assert (backtest.equity_list, backtest.trades) == ([], [])


def test_missing_prices_leave_orders_queued_and_keep_the_last_price():
    prices = [(100, 100), (101, 102), (NAN, NAN), (103, 104)]
    backtest = make_backtest(prices)
    backtest.signal_list([Signal.Size(1.0), Signal.Size(1.0), None, None])
    # Bar 2 has no price: the second order waits and the first trade stays valued at 102.
    assert backtest.equity_list == [1000.0, 1001.0, 1001.0, 1004.0]
    assert [(t.entry.fill_bar_index, t.entry.price) for t in backtest.open_trades] == [(1, 101.0), (3, 103.0)]


# ---------------------------------------------------------------------------
# Orders that wait for a price
#
# Bar 2 has no fill price: no open, or no close when orders fill at the close,
# where the signals of bar 1 fill on bar 1 itself, so bar 1 misses its close.
WAITING_PRICES = {
    False: [(10.0, 10.0), (10.0, 10.0), (NAN, 10.0), (10.0, 10.0), (10.0, 10.0)],
    True: [(10.0, 10.0), (10.0, NAN), (10.0, 10.0), (10.0, 10.0), (10.0, 10.0)],
}


@pytest.mark.parametrize("on_close", [False, True], ids=["fills at the open", "fills at the close"])
@pytest.mark.parametrize(
    "signals, open_sizes",
    [
        # A CloseAll after a waiting CloseAll adds nothing (it made a short position).
        ([Signal.Size(1.0), Signal.CloseAll(), Signal.CloseAll()], []),
        # A Short after a waiting Long reverses it (they ended flat).
        ([None, Signal.Long(), Signal.Short()], [-100.0]),
        ([None, Signal.Short(), Signal.Long()], [100.0]),
        # A CloseAll after a waiting order closes it too (it left -1e9 open).
        ([Signal.Size(1.0), Signal.Size(-1e9), Signal.CloseAll()], []),
        # An equity fraction after a waiting one of the same value is the
        # repeat guard's, and one after a waiting Size tops that up.
        ([None, Signal.EquityPct(0.5), Signal.EquityPct(0.5)], [50.0]),
        ([None, Signal.Size(30.0), Signal.EquityPct(0.5)], [30.0, 20.0]),
    ],
)
def test_a_signal_is_sized_against_the_position_waiting_orders_leave(on_close, signals, open_sizes):
    backtest = make_backtest(WAITING_PRICES[on_close], make_sym(0.01), process_orders_on_close=on_close)
    backtest.signal_list(signals + [None] * (5 - len(signals)))
    assert [trade.size for trade in backtest.open_trades] == open_sizes
    assert backtest.position_size == sum(open_sizes)


def test_orders_placed_on_the_same_bar_do_not_count_as_waiting(capfd):
    # A second signal before any fill sizes against the position alone, as
    # before: only orders that missed a fill for want of a price count.
    backtest = make_backtest(WAITING_PRICES[False], make_sym(0.01), debug=True)
    backtest.signal_list([None, Signal.Long()])
    next(backtest)  # bar 2, no open: the order waits
    backtest.signal(Signal.Size(5.0))
    backtest.signal(Signal.CloseAll())
    assert debug_lines(capfd)[-1] == "[2 -> signal]: Some(OrderConfig { size: -100.0, tag: None })"
    list(backtest)
    assert backtest.open_trades[0].size == 5.0


@pytest.mark.parametrize(
    "on_close, prices, entry, exit_",
    [
        # No open on bars 3 and 5: the Long of bar 2 fills on bar 4, the
        # CloseAll of bar 4 on bar 6.
        (False, [(10.0, 10.0)] * 3 + [(NAN, 10.0), (10.0, 10.0), (NAN, 10.0), (10.0, 10.0)], (2, 4), (4, 6)),
        # No close on bars 2 and 4: each order fills at the next bar's close.
        (True, [(10.0, 10.0)] * 2 + [(10.0, NAN), (10.0, 10.0), (10.0, NAN), (10.0, 10.0), (10.0, 10.0)], (2, 3), (4, 5)),
    ],
    ids=["fills at the open", "fills at the close"],
)
def test_a_fill_that_waited_keeps_the_bar_its_order_was_placed_on(on_close, prices, entry, exit_):
    backtest = make_backtest(prices, make_sym(0.01), process_orders_on_close=on_close)
    backtest.signal_list([None, None, Signal.Long(), None, Signal.CloseAll(), None, None])
    (trade,) = backtest.closed_trades
    assert (trade.entry.id, trade.entry.order_bar_index, trade.entry.fill_bar_index) == ("2", *entry)
    assert (trade.exit.order_bar_index, trade.exit.fill_bar_index) == exit_


def test_an_order_keeps_its_bar_when_the_ctx_steps_without_the_backtest():
    backtest = make_backtest([(100.0 + i, 100.0 + i) for i in range(4)])
    next(backtest)
    backtest.signal(Signal.Size(1.0))
    backtest.ctx.next()
    backtest.ctx.next()
    assert next(backtest) == 3
    entry = backtest.open_trades[0].entry
    assert (entry.order_bar_index, entry.fill_bar_index, entry.price) == (0, 3, 103.0)


@pytest.mark.parametrize("on_close", [False, True], ids=["fills at the open", "fills at the close"])
@pytest.mark.parametrize("price", [INF, -INF])
def test_an_infinite_fill_price_makes_orders_wait(on_close, price):
    # It filled at inf, and the entry made the equity inf or NaN for the rest of the run.
    prices = [(10.0, 10.0), (price, 11.0), (12.0, 12.0)] if not on_close else [(10.0, price), (11.0, 12.0), (12.0, 12.0)]
    backtest = make_backtest(prices, make_sym(0.01), process_orders_on_close=on_close)
    backtest.signal_list([Signal.Size(1.0), None, None])
    entry = backtest.open_trades[0].entry
    assert (entry.fill_bar_index, entry.price) == (2 if not on_close else 1, 12.0)
    assert math.isfinite(backtest.equity_list[-1])


def test_prices_of_zero_and_below_still_fill():
    # Spreads and some futures trade at 0 or below; such a price is a price.
    backtest = make_backtest([(10.0, 10.0), (0.0, -3.0), (-5.0, -4.0)], make_sym(0.01))
    backtest.signal_list([Signal.Size(1.0), Signal.Size(1.0), None])
    assert [(t.entry.fill_bar_index, t.entry.price) for t in backtest.open_trades] == [(1, 0.0), (2, -5.0)]
    assert backtest.equity_list == [1000.0, 997.0, 997.0]


def test_a_zero_tick_leaves_prices_unrounded():
    backtest = make_backtest([(10.3, 10.7), (10.3, 10.7)], make_sym(0.0, 1.0))
    backtest.signal_list([Signal.Size(1.0), None])
    assert backtest.open_trades[0].entry.price == 10.3 and backtest.equity == 1000.0 + (10.7 - 10.3)


def test_fills_on_close_size_equity_fractions_between_the_hooks():
    backtest = make_backtest(flat(3), process_orders_on_close=True)
    backtest.signal_list([Signal.Long(), None, Signal.Short()])
    sizes = [t.size for t in backtest.trades]
    assert sizes == [-10.0, 10.0] and backtest.position_size == -10.0
    entry = backtest.closed_trades[0].entry
    assert (entry.order_bar_index, entry.fill_bar_index, entry.id) == (0, 0, "0")


# ---------------------------------------------------------------------------
# Equity fractions without equity to size from
#
# A position that lost more than the equity: bought (or sold short) all in at
# 100 on bar 1, the close of bar 2 leaves the equity at -500.
LOST_ALL = {
    "long": [(100.0, 100.0), (100.0, 100.0), (-50.0, -50.0), (-50.0, -50.0), (-50.0, -50.0)],
    "short": [(100.0, 100.0), (100.0, 100.0), (200.0, 250.0), (250.0, 250.0), (250.0, 250.0)],
}
CLOSE_SHORT = 'Some(OrderConfig { size: 10.0, tag: Some("2") })'
CLOSE_LONG = 'Some(OrderConfig { size: -10.0, tag: Some("2") })'


@pytest.mark.parametrize("on_close", [False, True], ids=["fills at the open", "fills at the close"])
@pytest.mark.parametrize(
    "held, signals, requests, position",
    [
        # The exit half of a reversal: a fraction the other way closes.
        ("short", [Signal.Long()], [CLOSE_SHORT], 0.0),
        ("long", [Signal.Short()], [CLOSE_LONG], 0.0),
        ("short", [Signal.EquityPct(0.5)], [CLOSE_SHORT], 0.0),
        # A fraction of 0 is flat, whichever way the position points.
        ("long", [Signal.EquityPct(0.0)], [CLOSE_LONG], 0.0),
        ("long", [Signal.EquityPct(-0.0)], [CLOSE_LONG], 0.0),
        ("short", [Signal.EquityPct(0.0)], [CLOSE_SHORT], 0.0),
        # A fraction the same way adds nothing, and takes nothing back.
        ("short", [Signal.Short()], ["None"], -10.0),
        ("long", [Signal.EquityPct(0.25)], ["None"], 10.0),
        # A second fraction on the bar finds the position the first close
        # leaves, flat: a second close would open a long of 10.
        ("short", [Signal.Long(), Signal.EquityPct(0.5)], [CLOSE_SHORT, "None"], 0.0),
        ("short", [Signal.Long(), Signal.Long()], [CLOSE_SHORT, "None"], 0.0),  # the repeat guard
        # Orders queued before it count: the close takes what the Size leaves.
        ("short", [Signal.Size(4.0), Signal.Long()],
         ["Some(OrderConfig { size: 4.0, tag: None })", 'Some(OrderConfig { size: 6.0, tag: Some("2") })'], 0.0),
        ("short", [Signal.Size(14.0), Signal.Long()], ["Some(OrderConfig { size: 14.0, tag: None })", "None"], 4.0),
        # CloseAll works as always.
        ("short", [Signal.CloseAll()], ["Some(OrderConfig { size: 10.0, tag: None })"], 0.0),
    ],
    ids=["long closes a short", "short closes a long", "a long fraction closes a short", "0 closes a long",
         "-0 closes a long", "0 closes a short", "short keeps a short", "a long fraction keeps a long",
         "a second fraction finds it flat", "a second long repeats", "after a smaller size",
         "after a size that reverses", "close all"],
)
def test_equity_fractions_without_equity_only_close(capfd, on_close, held, signals, requests, position):
    backtest = make_backtest(LOST_ALL[held], debug=True, process_orders_on_close=on_close)
    backtest.signal_list([Signal.Long() if held == "long" else Signal.Short(), None])
    assert next(backtest) == 2
    for signal in signals:
        backtest.signal(signal)
    backtest.on_bar_close()
    list(backtest)
    assert backtest.equity_list[2] == -500.0
    assert debug_lines(capfd)[1:] == ["[2 -> signal]: " + request for request in requests]
    assert backtest.position_size == position
    assert sum(t.size for t in backtest.open_trades) == position


@pytest.mark.parametrize(
    "on_close, prices, exit_",
    [
        (False, LOST_ALL["short"], (3, 250.0)),
        (True, LOST_ALL["short"], (2, 250.0)),
        # No open on bar 3: the close waits a bar, and the signals meanwhile
        # find the position it leaves, flat.
        (False, LOST_ALL["short"][:3] + [(NAN, 250.0), (260.0, 260.0), (270.0, 270.0)], (4, 260.0)),
    ],
    ids=["fills at the open", "fills at the close", "waits for an open"],
)
def test_a_reversal_of_a_short_that_lost_all_closes_it(on_close, prices, exit_):
    # An all-in short whose price more than doubles: the Long that reverses it
    # made no order at all, and the losing short stayed open to the end.
    backtest = make_backtest(prices, process_orders_on_close=on_close)
    backtest.signal_list([Signal.Short(), None, Signal.Long()] + [Signal.Short(), Signal.EquityPct(0.5), Signal.Long()])
    assert backtest.open_trades == [] and backtest.position_size == 0.0
    (trade,) = [t.to_dict() for t in backtest.trades]
    fill_bar, price = exit_
    assert trade["exit"] == {"id": "2", "order_bar_index": 2, "fill_bar_index": fill_bar, "price": price, "comment": None}
    assert trade["size"] == -10.0 and trade["pnl"] == (price - 100.0) * -10.0
    # Flat from the close on: the equity stays where the close left it.
    assert backtest.equity_list[fill_bar:] == [1000.0 + trade["pnl"]] * (len(prices) - fill_bar)
    assert (backtest.pnl_list, backtest.net_profit, backtest.gross_loss) == ([trade["pnl"]], trade["pnl"], -trade["pnl"])


# ---------------------------------------------------------------------------
# The repeat guard after other orders

HALVED = [(100.0, 100.0), (100.0, 100.0), (50.0, 50.0), (50.0, 50.0), (50.0, 50.0), (50.0, 50.0)]

@pytest.mark.parametrize("on_close", [False, True], ids=["fills at the open", "fills at the close"])
@pytest.mark.parametrize(
    "prices, signals, open_sizes, orders",
    [
        # A Size since the last fraction clears the guard: the same fraction
        # orders again. The second Long was dropped and the account left flat.
        (flat(6), [Signal.Long(), None, Signal.Size(-10.0), None, Signal.Long()], [10.0], 3),
        (flat(6), [Signal.Short(), None, Signal.Size(10.0), None, Signal.Short()], [-10.0], 3),
        (flat(6), [Signal.EquityPct(0.5), None, Signal.Size(-2.0), None, Signal.EquityPct(0.5)], [3.0, 2.0], 3),
        # A Size of 0 is an order too. Half the equity at 100 is 5 units; at 50
        # the equity is 750, and half of it 7.5 units: 2.5 more round to 3.
        (HALVED, [Signal.EquityPct(0.5), None, Signal.Size(0.0), None, Signal.EquityPct(0.5)], [5.0, 3.0], 3),
        # 0.0 is the guard's value at the start: the Size(50) was kept.
        (flat(4), [Signal.Size(50.0), None, Signal.EquityPct(0.0)], [], 2),
        # At an equity at or below 0 a fraction of 0 closes any position, one
        # that a Size made too.
        (LOST_ALL["long"], [Signal.Size(10.0), None, Signal.EquityPct(0.0)], [], 2),
        (LOST_ALL["short"], [Signal.Size(-10.0), None, Signal.EquityPct(-0.0)], [], 2),
    ],
    ids=["long after a size", "short after a size", "a fraction after a size", "after a size of 0",
         "0 after a size", "0 after a size without equity, long", "-0 after a size without equity, short"],
)
def test_an_order_other_than_an_equity_fraction_clears_the_repeat_guard(capfd, on_close, prices, signals,
                                                                          open_sizes, orders):
    check_orders_and_position(capfd, on_close, prices, signals, open_sizes, orders)


@pytest.mark.parametrize("on_close", [False, True], ids=["fills at the open", "fills at the close"])
@pytest.mark.parametrize(
    "signals",
    [
        [Signal.EquityPct(0.5), None, Signal.EquityPct(0.5), None, Signal.EquityPct(0.500009)],
        [Signal.EquityPct(0.5), None, Signal.Hold(), None, Signal.EquityPct(0.5)],
    ],
    ids=["repeated fractions", "fractions with a hold between"],
)
def test_repeated_fractions_with_no_other_order_between_make_one_order(capfd, on_close, signals):
    # Though the price halved: a Hold places nothing, and so leaves the guard.
    check_orders_and_position(capfd, on_close, HALVED, signals, [5.0], 1)


def check_orders_and_position(capfd, on_close, prices, signals, open_sizes, orders):
    """The run of `signals` over `prices` places `orders` orders and leaves open trades of `open_sizes`."""
    backtest = make_backtest(prices, debug=True, process_orders_on_close=on_close)
    backtest.signal_list(signals + [None] * (len(prices) - len(signals)))
    assert sum(not line.endswith("]: None") for line in debug_lines(capfd)) == orders
    assert [trade.size for trade in backtest.open_trades] == open_sizes
    assert backtest.position_size == sum(open_sizes)


# ---------------------------------------------------------------------------
# Drivers


def test_iteration():
    backtest = make_backtest(flat(3))
    assert iter(backtest) is backtest
    assert list(backtest) == [0, 1, 2]
    with pytest.raises(StopIteration, match="^No more items$"):
        next(backtest)
    assert backtest.equity_list == [1000.0] * 3


def test_iteration_values_the_position_at_the_bar_open_step():
    # Filling at the open, the bar-open step values the position at the bar's close before on_bar_close runs.
    backtest = make_backtest([(10, 10), (11, 12), (13, 15)])
    next(backtest)
    backtest.signal(Signal.Size(1.0))
    assert next(backtest) == 1 and backtest.equity_list == [1000.0, 1001.0]


def test_iteration_with_fills_on_close_leaves_placeholders():
    backtest = make_backtest(flat(3), process_orders_on_close=True)
    assert next(backtest) == 0
    assert math.isnan(backtest.equity) and math.isnan(backtest.net_equity)
    backtest.on_bar_close()
    assert (backtest.equity, backtest.net_equity) == (1000.0, 1000.0)
    backtest.on_bar_open()  # a second call on the same bar appends a second placeholder
    assert len(backtest.equity_list) == len(backtest.net_equity_list) == 2


def test_signal_list_runs_one_bar_per_element():
    backtest = make_backtest(flat(3))
    backtest.signal_list((Signal.Size(1.0), None, Signal.CloseAll(), Signal.Size(5.0)))
    assert len(backtest.equity_list) == 3 and len(backtest.open_trades) == 1  # the CloseAll is still queued
    continued = make_backtest(flat(4))
    continued.signal_list([None, Signal.Size(1.0)])
    continued.signal_list(collections.UserList([None]))  # any sequence
    assert continued.open_trades[0].entry.fill_bar_index == 2 and len(continued.equity_list) == 3


@pytest.mark.parametrize(
    "signals, error, message",
    [
        ("abc", TypeError, "^argument 'signals': Can't extract `str` to `Vec`$"),
        (5, TypeError, "^argument 'signals': 'int' object cannot be converted to 'Sequence'$"),
        (iter([None]), TypeError, "^argument 'signals': 'list_iterator' object cannot be converted to 'Sequence'$"),
        ([Signal.Hold(), 5], TypeError, "^argument 'signals': 'int' object cannot be converted to 'Signal'$"),
    ],
)
def test_signal_list_errors_run_nothing(signals, error, message):
    backtest = make_backtest(flat(3))
    with pytest.raises(error, match=message):
        backtest.signal_list(signals)
    assert backtest.equity_list == [] and backtest.ctx.is_initialized is False


@pytest.mark.parametrize("steps_before, fill_bar", [(0, 2), (1, 3)])
def test_signal_dict_keys_count_from_the_first_step(steps_before, fill_bar):
    backtest = make_backtest(flat(5))
    for _ in range(steps_before):
        next(backtest)
    backtest.signal_dict({1: Signal.Size(1.0), 99: Signal.Hold(), 2**64 - 1: Signal.Size(5.0)})
    assert [t.entry.fill_bar_index for t in backtest.open_trades] == [fill_bar]
    assert backtest.ctx.bar_index == 4


class BarNumber:
    """A key that is not equal to the int it names: its own dict entry."""

    def __init__(self, number):
        self.number = number

    def __index__(self):
        return self.number


@pytest.mark.parametrize("first, later", [(1, BarNumber(1)), (BarNumber(1), 1)], ids=["int first", "int later"])
def test_signal_dict_keys_naming_the_same_bar_keep_the_later_one(first, later):
    backtest = make_backtest(flat(4))
    backtest.signal_dict({first: Signal.Size(1.0), later: Signal.Size(5.0)})
    assert [(t.size, t.entry.fill_bar_index) for t in backtest.trades] == [(5.0, 2)]


@pytest.mark.parametrize("seed", [1, 2, 3])
def test_signal_dict_of_many_keys_in_any_order_runs_as_the_list_of_its_bars(seed):
    # More keys than one sorting run, in shuffled order, some naming the same
    # bar (the later in the dict wins) and some past the last bar.
    rng = random.Random(seed)
    count = 3_000
    sizes = [1.0, 2.0, -1.0, -3.0]
    keys = list(range(count + 50)) + [BarNumber(rng.randrange(count)) for _ in range(2_000)]
    rng.shuffle(keys)
    signals = {key: Signal.Size(rng.choice(sizes)) for key in keys}
    by_bar = {}
    for key, signal in signals.items():
        by_bar[key.__index__()] = signal
    listed = [by_bar.get(bar) for bar in range(count)]
    prices = [(100.0 + rng.random(), 100.0 + rng.random()) for _ in range(count)]
    from_dict, from_list = make_backtest(prices), make_backtest(prices)
    from_dict.signal_dict(signals)
    from_list.signal_list(listed)
    assert from_dict.equity_list == from_list.equity_list
    assert [(t.size, t.entry.fill_bar_index) for t in from_dict.trades] == [
        (t.size, t.entry.fill_bar_index) for t in from_list.trades]


@pytest.mark.parametrize(
    "signals, error, message",
    [
        ({-1: Signal.Hold()}, OverflowError, "^can't convert negative int to unsigned$"),
        ([Signal.Hold()], TypeError, "^argument 'signals': 'list' object cannot be converted to '"),
        ({"1": Signal.Hold()}, TypeError, "^argument 'signals': "),
        ({0: 5}, TypeError, "^argument 'signals': 'int' object cannot be converted to 'Signal'$"),
    ],
)
def test_signal_dict_errors(signals, error, message):
    backtest = make_backtest(flat(3))
    with pytest.raises(error, match=message):
        backtest.signal_dict(signals)
    assert backtest.equity_list == []


def test_skip_runs_both_hooks_up_to_the_target():
    backtest = make_backtest(flat(6))
    backtest.signal(Signal.Size(1.0))
    backtest.skip(CtxSkip.bar_index(3))
    assert (backtest.ctx.bar_index, len(backtest.equity_list)) == (3, 4)
    assert backtest.open_trades[0].entry.fill_bar_index == 0
    backtest.skip(CtxSkip.bar_index(3))
    backtest.skip(CtxSkip.bar_index(1))
    assert (backtest.ctx.bar_index, len(backtest.equity_list)) == (3, 4)
    backtest.skip(skip=CtxSkip.bars(1))
    assert backtest.ctx.bar_index == 4
    backtest.skip(CtxSkip.end())
    assert (backtest.ctx.bar_index, len(backtest.equity_list)) == (5, 6)
    with pytest.raises(TypeError, match="^argument 'skip': 'int' object cannot be converted to 'CtxSkip'$"):
        backtest.skip(3)


def test_skip_with_fills_on_close_fills_at_the_close_of_the_first_skipped_bar():
    # Both hooks run on every skipped bar: the order queued before the skip
    # fills at bar 0's close, and every bar's equity is written (no NaN
    # placeholder left) at the close that values the trade.
    backtest = make_backtest([(100.0 + i, 100.5 + i) for i in range(6)], process_orders_on_close=True)
    backtest.signal(Signal.Size(1.0))
    backtest.skip(CtxSkip.bar_index(3))
    entry = backtest.open_trades[0].entry
    assert (entry.order_bar_index, entry.fill_bar_index, entry.price) == (0, 0, 100.5)
    assert backtest.equity_list == [1000.0, 1001.0, 1002.0, 1003.0]
    assert backtest.net_equity_list == [1000.0] * 4


def test_ctx_shares_the_cursor():
    backtest = make_backtest(flat(3))
    assert backtest.ctx is not backtest.ctx
    backtest.ctx.next()
    assert next(backtest) == 1 and len(backtest.equity_list) == 1


def test_use_from_another_thread_is_refused():
    backtest = make_backtest(flat(2))
    errors = []

    def use():
        try:
            backtest.equity  # noqa: B018
        except RuntimeError as error:
            errors.append(str(error))

    thread = threading.Thread(target=use)
    thread.start()
    thread.join()
    assert errors == ["kovalt_core::backtest_py::PyBacktest is unsendable, but sent to another thread"]


# ---- Long signal lists ------------------------------------------------------

def signal_with_id(signal, tag):
    signal.id = tag
    return signal


@settings(max_examples=20, deadline=None)
@given(data=st.data())
def test_a_long_list_of_signals_runs_as_any_other_sequence_of_them(data):
    # A list or tuple is read in place, in runs of 4,096 elements with a
    # Ctrl-C check between them, first for the places of the signals, then
    # for the signals; any other sequence through its iterator, one element
    # after another. Lists over several runs, signals sparse or dense and on
    # the runs' edges, a list a little shorter or longer than the bars.
    count = data.draw(st.integers(4_000, 12_500), label="bars")
    length = count + data.draw(st.integers(-3, 3), label="list length - bars")
    gap = data.draw(st.sampled_from([1, 3, 97, 4_096]), label="mean gap between signals")
    rng = random.Random(data.draw(st.integers(0, 2**32 - 1), label="seed"))
    kinds = [Signal.Long, Signal.Short, Signal.CloseAll, Signal.Hold, lambda: Signal.EquityPct(0.5),
             lambda: Signal.Size(rng.choice([-3.0, 2.0, 7.0])), lambda: signal_with_id(Signal.Long(), "l")]
    signals = [None] * length
    for place in [p for p in range(length) if rng.randrange(gap) == 0] + [p for p in (4_095, 4_096, 8_191, 8_192, 12_287)
                                                                           if p < length]:
        signals[place] = rng.choice(kinds)()
    price, prices = 100.0, []
    for _ in range(count):
        opened = price
        price *= 1.0 + rng.uniform(-0.02, 0.02)
        prices.append((opened, price))
    runs = {}
    for form, given in {"list": signals, "tuple": tuple(signals), "other": collections.UserList(signals)}.items():
        backtest = daily_stock_backtest(prices)
        backtest.signal_list(given)
        runs[form] = bits(backtest_results(backtest))
    assert runs["list"] == runs["other"] and runs["tuple"] == runs["other"]
