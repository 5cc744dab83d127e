"""The 27 metric functions of kovalt_core: registration, arguments and one table
of worked cases (bit for bit: NaN is NaN and the sign of zeros and infinities
counts)."""

import math

import numpy
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

import kovalt_core
from kovalt_core import Timeframe
from numeric_checks import same_bits

NAN = float("nan")
INF = float("inf")

SIGNATURES = {
    "expectancy": "(pnl)",
    "expectancy_score": "(expectancy, opportunity_bars)",
    "pnl": "(qty, entry_price, current_price)",
    "profit_factor": "(gross_profit, gross_loss)",
    "long_net_profit_ratio": "(long_net_profit, short_net_profit)",
    "win_rate": "(profitable_trades, total_trades)",
    "avg_trade": "(net_profit, closed_trades)",
    "avg_winning_trade": "(gross_profit, winning_trades)",
    "avg_losing_trade": "(gross_loss, losing_trades)",
    "avg_win_loss_ratio": "(avg_winning_trade, avg_losing_trade)",
    "sharpe_ratio": "(mean_returns, std_returns, risk_free_rate)",
    "sortino_ratio": "(mean_returns, negative_returns_stdev, risk_free_rate)",
    "sharpe_ratio_from_returns": "(returns, risk_free_rate)",
    "sortino_ratio_from_returns": "(returns, risk_free_rate)",
    "omega_ratio_from_returns": "(returns, risk_free_rate)",
    "omega_ratio": "(positive_returns_sum, negative_returns_sum, risk_free_rate)",
    "net_profit_pct": "(net_profit, initial_capital)",
    "gross_profit_pct": "(gross_profit, initial_capital)",
    "gross_loss_pct": "(gross_loss, initial_capital)",
    "long_net_profit_pct": "(long_net_profit, initial_capital)",
    "short_net_profit_pct": "(short_net_profit, initial_capital)",
    "accuracy": "(tp_count, fp_count, fn_count, tn_count)",
    "precision": "(tp_count, fp_count)",
    "recall": "(tp_count, fn_count)",
    "f1": "(precision, recall)",
    "annualization_factor": "(timeframe, trading_days_per_year)",
    "max_drawdown_from_equity": "(equity)",
}


def test_registration_order_and_signatures():
    names = kovalt_core.__all__[kovalt_core.__all__.index("_get_core_version") + 1 :]
    assert names == list(SIGNATURES)
    for name, signature in SIGNATURES.items():
        function = getattr(kovalt_core, name)
        assert function.__text_signature__ == signature and function.__module__ == "kovalt_core"


CASES = [
    # Every win is kept: wins 20 and 10 average 15, shares 2/3 and 1/3, loss -5.
    ("expectancy", ([10.0, 20.0, -5.0],), 1.6666666666666667),
    ("expectancy", ([10.0, -5.0],), 0.5),  # (10 x 0.5 + 0.5 x -5) / 5
    ("expectancy", ((10.0, -5.0),), 0.5),  # any sequence
    ("expectancy", ([],), NAN),
    ("expectancy", ([1.0, 2.0],), NAN),  # no losses
    ("expectancy", ([-1.0, -2.0],), NAN),  # no wins
    ("expectancy", ([5.0, 0.0],), INF),  # 2.5 / |0|
    ("expectancy", ([5.0, NAN],), NAN),  # NaN is a loss
    ("expectancy_score", (1.5, 4), 6.0),
    ("pnl", (2.0, 100.0, 110.0), 20.0),
    ("pnl", (-2.0, 100.0, 110.0), -20.0),
    ("profit_factor", (6.0, 3.0), 2.0),
    ("profit_factor", (5.0, 0.0), NAN),
    ("profit_factor", (5.0, -0.0), NAN),
    ("long_net_profit_ratio", (100.0, -50.0), 2.0),
    ("long_net_profit_ratio", (100.0, 0.0), NAN),
    ("win_rate", (3, 4), 0.75),
    ("win_rate", (3, 0), NAN),
    ("win_rate", (True, 2), 0.5),
    ("avg_trade", (10.0, 4), 2.5),
    ("avg_trade", (10.0, 0), NAN),
    ("avg_winning_trade", (30.0, 3), 10.0),
    ("avg_winning_trade", (30.0, 0), NAN),
    ("avg_losing_trade", (-30.0, 3), -10.0),  # sign kept
    ("avg_win_loss_ratio", (20.0, -10.0), -2.0),  # sign kept
    ("avg_win_loss_ratio", (20.0, 0.0), NAN),
    ("sharpe_ratio", (0.3, 0.2, 0.1), 0.9999999999999999),  # (0.3 - 0.1) / 0.2 in doubles
    ("sharpe_ratio", (0.3, 0.0, 0.1), NAN),
    ("sortino_ratio", (0.5, 0.25, 0.0), 2.0),
    ("sortino_ratio", (0.5, -0.0, 0.0), NAN),
    # Mean 0.02, population variance 0.0001 (divisor n): 0.02 / 0.01.
    ("sharpe_ratio_from_returns", ([0.01, 0.03], 0.0), 2.0),
    ("sharpe_ratio_from_returns", ([0.01, 0.01, 0.01], 0.0), NAN),
    ("sharpe_ratio_from_returns", ([], 0.0), NAN),
    # Mean 0.02; negatives -0.01 and -0.03 around their own mean -0.02: spread 1e-4.
    ("sortino_ratio_from_returns", ([0.1, -0.01, -0.03], 0.0), 2.0000000000000004),
    ("sortino_ratio_from_returns", ([0.02, -0.01], 0.0), NAN),  # one negative: no spread
    ("sortino_ratio_from_returns", ([0.02, 0.0], 0.0), NAN),
    ("omega_ratio_from_returns", ([0.02, -0.01], 0.0), 2.0),
    ("omega_ratio_from_returns", ([0.02, 0.0], 0.0), NAN),
    ("omega_ratio", (0.02, -0.01, 0.0), 2.0),
    ("omega_ratio", (0.02, 0.0, 0.0), NAN),
    ("net_profit_pct", (5.0, 100.0), 0.05),
    ("net_profit_pct", (5.0, 0.0), INF),
    ("net_profit_pct", (-5.0, 0.0), -INF),
    ("net_profit_pct", (0.0, 0.0), NAN),
    ("gross_profit_pct", (50.0, 1000.0), 0.05),
    ("gross_loss_pct", (25.0, 1000.0), 0.025),
    ("long_net_profit_pct", (-10.0, 1000.0), -0.01),
    ("short_net_profit_pct", (10.0, 0.0), INF),
    ("accuracy", (3.0, 1.0, 1.0, 5.0), 0.8),
    ("accuracy", (0.0, 0.0, 0.0, 0.0), NAN),
    ("precision", (3.0, 1.0), 0.75),
    ("precision", (0.0, 0.0), NAN),
    ("recall", (3.0, 0.0), 1.0),
    ("f1", (0.5, 0.5), 0.5),
    ("f1", (0.0, 0.0), NAN),
    ("annualization_factor", (Timeframe.Days(1), 252.0), 252.0),
    ("annualization_factor", (Timeframe.Hours(1), 365.0), 8760.0),
    ("annualization_factor", (Timeframe.Weeks(1), 252.0), 36.0),
    ("annualization_factor", (Timeframe.Months(1), 252.0), 8.4),  # a month counts 30 days
    ("max_drawdown_from_equity", ([100.0, 120.0, 90.0, 130.0],), 0.25),
    ("max_drawdown_from_equity", ([],), 0.0),
    ("max_drawdown_from_equity", ([-5.0, -10.0],), 0.0),
    ("max_drawdown_from_equity", ([100.0, NAN, 50.0],), 0.5),
    ("max_drawdown_from_equity", ([100.0, -20.0],), 1.2),
    ("max_drawdown_from_equity", ([0.0, -1.0],), 0.0),  # a peak of 0 is no positive peak
]


@pytest.mark.parametrize("name, args, expected", CASES, ids=[f"{c[0]}{c[1]!r}" for c in CASES])
def test_metric_values(name, args, expected):
    actual = getattr(kovalt_core, name)(*args)
    assert type(actual) is float
    assert same_bits(actual, float(expected)), (actual, expected)


@pytest.mark.parametrize(
    "call, error, message",
    [
        (lambda: kovalt_core.expectancy("abc"), TypeError, "^argument 'pnl': Can't extract `str` to `Vec`$"),
        (lambda: kovalt_core.expectancy(5), TypeError, "^argument 'pnl': 'int' object cannot be converted to 'Sequence'$"),
        (lambda: kovalt_core.expectancy([1.0, "x"]), TypeError, "^argument 'pnl': must be real number, not str$"),
        (lambda: kovalt_core.win_rate(-1, 2), OverflowError, "^can't convert negative int to unsigned$"),
        (lambda: kovalt_core.win_rate(1.0, 2), TypeError, "^argument 'profitable_trades': "),
        (lambda: kovalt_core.pnl(1.0, None, 2.0), TypeError, "^argument 'entry_price': "),
        (lambda: kovalt_core.annualization_factor(1, 252.0), TypeError,
         "^argument 'timeframe': 'int' object cannot be converted to 'Timeframe'$"),
        (lambda: kovalt_core.annualization_factor(Timeframe.Ticks(1), 252.0), RuntimeError, "^Unknown timeframe$"),
        (lambda: kovalt_core.annualization_factor(Timeframe.Unknown(), 252.0), RuntimeError, "^Unknown timeframe$"),
        # A period of count 0 gave inf bars a year (NaN with 0 days). The
        # match reads the notes after the message: the note follows it.
        (lambda: kovalt_core.annualization_factor(Timeframe.Days(0), 252.0), RuntimeError,
         "^Zero-length timeframe 0D\n"),
        (lambda: kovalt_core.annualization_factor(Timeframe.Days(0), 0.0), RuntimeError,
         "^Zero-length timeframe 0D\n"),
        (lambda: kovalt_core.f1(0.5), TypeError, r"^f1\(\) missing 1 required positional argument: 'recall'$"),
    ],
)
def test_argument_errors(call, error, message):
    with pytest.raises(error, match=message):
        call()


def test_keyword_arguments():
    assert kovalt_core.pnl(current_price=110.0, entry_price=100.0, qty=2) == 20.0
    assert kovalt_core.annualization_factor(trading_days_per_year=365.0, timeframe=Timeframe.Days(1)) == 365.0


def expectancy_reference(pnl):
    """The formula as written: the wins summed largest first and the losses
    (NaN among them) in order, each sum from -0.0, in IEEE arithmetic."""
    with numpy.errstate(all="ignore"):
        wins = sorted((value for value in pnl if value > 0.0), reverse=True)
        losses = [value for value in pnl if not value > 0.0]
        win_count, loss_count = numpy.float64(len(wins)), numpy.float64(len(losses))
        trade_count = win_count + loss_count
        win_share, loss_share = (win_count / trade_count, loss_count / trade_count) if trade_count else (0.0, 1.0)

        def average(values, count):
            total = numpy.float64(-0.0)
            for value in values:
                total = total + numpy.float64(value)
            return numpy.float64("nan") if count == 0 else total / count

        average_loss = average(losses, loss_count)
        return float((average(wins, win_count) * win_share + loss_share * average_loss) / abs(average_loss))


# Many equal wins among the values: the order they are summed in is the sort's.
@settings(max_examples=200, deadline=None)
@given(st.lists(st.one_of(st.sampled_from([0.1, 0.3, 1e16, 2.5, -0.0, 0.0, -1.0, math.nan]),
                          st.floats(allow_nan=True, allow_infinity=True, width=64)), max_size=60))
def test_expectancy_sums_the_wins_largest_first(pnl):
    assert same_bits([kovalt_core.expectancy(pnl)], [expectancy_reference(pnl)])
