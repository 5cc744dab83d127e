"""The printed report of a backtest and the Pine Script export."""

import datetime as dt
import re

import pytest

from kovalt_core import Backtest, Ctx, Ohlcv, OhlcvBar, Signal, Sym, Timeframe

UTC = dt.timezone.utc
START = dt.datetime(2024, 1, 1, tzinfo=UTC)
START_MS = 1704067200000
HOUR_MS = 3600000


def instrument(currency="USD"):
    sym = Sym()
    sym.min_tick = 0.01
    sym.min_qty = 1.0
    sym.currency = currency
    return sym


def backtest_over(closes, currency="USD", **settings):
    bars = [
        OhlcvBar(START + dt.timedelta(hours=i), START + dt.timedelta(hours=i + 1), close, close, close, close, 10)
        for i, close in enumerate(closes)
    ]
    series = Ohlcv.from_bars(bars)
    series.timeframe = Timeframe.Hours(1)
    return Backtest(Ctx(series, instrument(currency)), **settings)


FRESH_METRICS = """\
+--------------------------+----------+
| Metric                   | Value    |
+==========================+==========+
| Net Profit               | 0.00 USD |
|                          | 0.00%    |
+--------------------------+----------+
| Gross Profit             | 0.00 USD |
|                          | 0.00%    |
+--------------------------+----------+
| Gross Loss               | 0.00 USD |
|                          | 0.00%    |
+--------------------------+----------+
| Sharpe Ratio             | NaN      |
+--------------------------+----------+
| Sortino Ratio            | NaN      |
+--------------------------+----------+
| Profit Factor            | NaN      |
+--------------------------+----------+
| Open P/L                 | 0.00 USD |
+--------------------------+----------+
| Total Closed Trades      | 0        |
+--------------------------+----------+
| Number Winning Trades    | 0        |
+--------------------------+----------+
| Number Losing Trades     | 0        |
+--------------------------+----------+
| % Profitable             | NaN%     |
+--------------------------+----------+
| Avg Trade                | NaN USD  |
+--------------------------+----------+
| Avg Winning Trade        | NaN USD  |
+--------------------------+----------+
| Avg Losing Trade         | NaN USD  |
+--------------------------+----------+
| Ratio Avg Win / Avg Loss | NaN      |
+--------------------------+----------+
| Expectancy               | NaN      |
+--------------------------+----------+
"""

FRESH_SUMMARY = """\
┌────────────────┬─────────────────────┬──────────────┬───────────────┬───────────┐
│ Net Profit     ┆ Total Closed Trades ┆ % Profitable ┆ Profit Factor ┆ Avg Trade │
├╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌┼╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌┼╌╌╌╌╌╌╌╌╌╌╌╌╌╌┼╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌┼╌╌╌╌╌╌╌╌╌╌╌┤
│ 0.00 USD 0.00% ┆ 0                   ┆ NaN%         ┆ NaN           ┆ NaN USD   │
└────────────────┴─────────────────────┴──────────────┴───────────────┴───────────┘
"""

BRAILLE_ROW = re.compile("^[\u2800-\u28ff]{60}( .*)?$")


def test_report_of_a_fresh_backtest(capfd):
    assert backtest_over([100.0]).display() is None
    printed = capfd.readouterr().out
    assert printed.startswith(FRESH_METRICS + FRESH_SUMMARY)
    chart = printed[len(FRESH_METRICS + FRESH_SUMMARY):].splitlines()
    assert len(chart) == 16 and all(BRAILLE_ROW.match(line) for line in chart[:15])


def test_report_after_trades_shows_figures_and_a_chart(capfd):
    # Bought 10 at 100 (filled at bar 1's open), sold at 105 (bar 3's open): +50.
    backtest = backtest_over([100.0, 100.0, 105.0, 105.0, 105.0])
    backtest.signal_list([Signal.Size(10), None, Signal.Size(-10), None, None])
    backtest.display()
    printed = capfd.readouterr().out
    assert "| Net Profit               | 50.00 USD |\n|                          | 5.00%     |" in printed
    assert "| Total Closed Trades      | 1         |" in printed
    assert "│ 50.00 USD 5.00% ┆ 1                   ┆ 100.00%      ┆ NaN           ┆ 50.00 USD │" in printed
    chart = printed.splitlines()[-16:]
    assert all(BRAILLE_ROW.match(line) for line in chart[:15])
    assert chart[0].endswith(" 1050.0") and chart[14].endswith(" 1000.0")


def test_money_without_a_currency_and_zero_capital(capfd):
    backtest_over([100.0], currency=None, initial_capital=0.0).display()
    printed = capfd.readouterr().out
    assert "| Net Profit               | 0.00 ? |\n|                          | NaN%   |" in printed
    assert "NaN ?" in printed


def test_pine_export_of_long_short_partly_closed_and_open_trades():
    closes = [100.0, 100.0, 101.0, 102.0, 103.0, 104.0]
    backtest = backtest_over(closes, initial_capital=2500.75)
    # Bar 0: buy 2. Bar 2: sell 1 (the long is partly closed). Bar 3: sell 3
    # (the rest of the long closes, a short of 2 opens and stays open).
    backtest.signal_list([Signal.Size(2), None, Signal.Size(-1), Signal.Size(-3), None, None])
    text = backtest.to_pine()
    lines = text.split("\n")
    assert lines[0] == "//@version=5"
    assert lines[1] == (
        'strategy("Strategy export", overlay=true, initial_capital=2500.75, '
        "default_qty_type = strategy.percent_of_equity, default_qty_value = 100)"
    )
    assert re.fullmatch(r"// Generated at \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?Z", lines[2])
    assert lines[3] == "// by https://kovalt.dev - The technical analysis framework"
    elements = [
        f'Trade.new(id="0", entry_open_time_ms={START_MS + 3 * HOUR_MS}, exit_open_time_ms=na, size=-2)',
        f'Trade.new(id="1", entry_open_time_ms={START_MS}, exit_open_time_ms={START_MS + 2 * HOUR_MS}, size=1)',
        f'Trade.new(id="2", entry_open_time_ms={START_MS}, exit_open_time_ms={START_MS + 3 * HOUR_MS}, size=1)',
    ]
    assert lines[12] == "trades = array.from<Trade>(" + ",".join(elements) + ")"
    assert "\n".join(lines[:2] + lines[3:]) == "\n".join(
        lines[:2] + [lines[3]] + PINE_TAIL.format(elements=",".join(elements)).split("\n")
    )


PINE_TAIL = """\


type Trade
    string id
    int entry_open_time_ms
    int exit_open_time_ms
    float size
        
trades = array.from<Trade>({elements})
open_time_ms = time

for i = 0 to array.size(trades) - 1
    item = array.get(trades, i)
    qty = math.abs(item.size)

    if item.entry_open_time_ms == open_time_ms
        _dir = item.size > 0 ? strategy.long : strategy.short
        strategy.order(id=item.id, direction=_dir, qty=qty)

    if item.exit_open_time_ms == open_time_ms
        _dir = item.size > 0 ? strategy.short : strategy.long
        strategy.order(id=item.id, direction=_dir, qty=qty)
    """


@pytest.mark.parametrize("capital, text", [(1000.0, "1000"), (1e21, "1000000000000000000000"), (float("nan"), "NaN")])
def test_pine_export_of_a_fresh_backtest(capital, text):
    exported = backtest_over([100.0], initial_capital=capital).to_pine()
    lines = exported.split("\n")
    assert lines[1].endswith(f"initial_capital={text}, default_qty_type = strategy.percent_of_equity, default_qty_value = 100)")
    assert lines[12] == "trades = array.from<Trade>()"
    assert exported.endswith("\n    ") and len(lines) == 27
