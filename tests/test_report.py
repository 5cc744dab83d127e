"""The printed report of a backtest and the Pine Script export."""

import datetime as dt
import fcntl
import os
import pathlib
import pty
import re
import struct
import subprocess
import sys
import termios

import pytest

from kovalt_core import Backtest, Ctx, Ohlcv, OhlcvBar, Signal, Sym, Timeframe

NAN = float("nan")
UTC = dt.timezone.utc
START = dt.datetime(2024, 1, 1, tzinfo=UTC)
START_MS = 1704067200000
HOUR_MS = 3600000


def instrument(currency="USD", min_tick=0.01):
    sym = Sym()
    sym.min_tick = min_tick
    sym.min_qty = 1.0
    sym.currency = currency
    return sym


def backtest_over(closes, currency="USD", min_tick=0.01, opens=None, **settings):
    """Hourly bars of the given closes; opens, highs and lows are the closes unless opens are given."""
    bars = [
        OhlcvBar(START + dt.timedelta(hours=i), START + dt.timedelta(hours=i + 1), open_, close, close, close, 10)
        for i, (open_, close) in enumerate(zip(opens or closes, closes))
    ]
    series = Ohlcv.from_bars(bars)
    series.timeframe = Timeframe.Hours(1)
    return Backtest(Ctx(series, instrument(currency, min_tick)), **settings)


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


def printed_chart(backtest, capfd):
    backtest.display()
    return capfd.readouterr().out.splitlines()[-16:]


def test_the_chart_is_of_the_net_equity(capfd):
    # A long left open over swinging prices moves the equity, not the net
    # equity: the chart is the one of a backtest that never traded.
    closes = [100.0, 100.0, 120.0, 80.0, 130.0, 70.0]
    holding = backtest_over(closes)
    holding.signal_list([Signal.Size(10)] + [None] * 5)
    assert len(holding.open_trades) == 1 and len(set(holding.equity_list)) > 3
    idle = backtest_over(closes)
    idle.signal_list([None] * 6)
    chart = printed_chart(holding, capfd)
    assert chart == printed_chart(idle, capfd)
    assert chart[0].endswith(" 1000.0") and chart[14].endswith(" 1000.0")


# Bought 10 at 100, sold at 90 (-100); bought 10 at 90, sold at 95 (+50).
LOSING_TRADE = (
    [100.0, 100.0, 90.0, 90.0, 95.0, 95.0],
    0.01,
    [10, -10, 10, -10, None, None],
    """\
+--------------------------+------------+
| Metric                   | Value      |
+==========================+============+
| Net Profit               | -50.00 USD |
|                          | -5.00%     |
+--------------------------+------------+
| Gross Profit             | 50.00 USD  |
|                          | 5.00%      |
+--------------------------+------------+
| Gross Loss               | 100.00 USD |
|                          | 10.00%     |
+--------------------------+------------+
| Sharpe Ratio             | -13.721    |
+--------------------------+------------+
| Sortino Ratio            | NaN        |
+--------------------------+------------+
| Profit Factor            | 0.500      |
+--------------------------+------------+
| Open P/L                 | 0.00 USD   |
+--------------------------+------------+
| Total Closed Trades      | 2          |
+--------------------------+------------+
| Number Winning Trades    | 1          |
+--------------------------+------------+
| Number Losing Trades     | 1          |
+--------------------------+------------+
| % Profitable             | 50.00%     |
+--------------------------+------------+
| Avg Trade                | -25.00 USD |
+--------------------------+------------+
| Avg Winning Trade        | 50.00 USD  |
+--------------------------+------------+
| Avg Losing Trade         | 100.00 USD |
+--------------------------+------------+
| Ratio Avg Win / Avg Loss | 0.50       |
+--------------------------+------------+
| Expectancy               | -0.25      |
+--------------------------+------------+
""",
    """\
┌───────────────────┬─────────────────────┬──────────────┬───────────────┬────────────┐
│ Net Profit        ┆ Total Closed Trades ┆ % Profitable ┆ Profit Factor ┆ Avg Trade  │
├╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌┼╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌┼╌╌╌╌╌╌╌╌╌╌╌╌╌╌┼╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌┼╌╌╌╌╌╌╌╌╌╌╌╌┤
│ -50.00 USD -5.00% ┆ 2                   ┆ 50.00%       ┆ 0.500         ┆ -25.00 USD │
└───────────────────┴─────────────────────┴──────────────┴───────────────┴────────────┘
""",
)

# On a tick of 0.125: a win of 2 x 0.625 = 1.25, losses of 10 and 10, and an open
# trade up 0.125. Four cells are exact ties and round half to even: the gross profit
# share 0.125% ("0.12%"), the open profit 0.125 ("0.12 USD"), the profit factor
# 1.25 / 20 = 0.0625 ("0.062") and the win-loss ratio 1.25 / 10 = 0.125 ("0.12").
# Halves away from zero would print 0.13%, 0.13 USD, 0.063 and 0.13.
TIES = (
    [100.0, 100.0, 100.625, 100.0, 90.0, 90.0, 80.0, 80.0, 80.125],
    0.125,
    [2, -2, 1, -1, 1, -1, 1, None, None],
    """\
+--------------------------+------------+
| Metric                   | Value      |
+==========================+============+
| Net Profit               | -18.75 USD |
|                          | -1.88%     |
+--------------------------+------------+
| Gross Profit             | 1.25 USD   |
|                          | 0.12%      |
+--------------------------+------------+
| Gross Loss               | 20.00 USD  |
|                          | 2.00%      |
+--------------------------+------------+
| Sharpe Ratio             | -40.721    |
+--------------------------+------------+
| Sortino Ratio            | -3608.079  |
+--------------------------+------------+
| Profit Factor            | 0.062      |
+--------------------------+------------+
| Open P/L                 | 0.12 USD   |
+--------------------------+------------+
| Total Closed Trades      | 3          |
+--------------------------+------------+
| Number Winning Trades    | 1          |
+--------------------------+------------+
| Number Losing Trades     | 2          |
+--------------------------+------------+
| % Profitable             | 25.00%     |
+--------------------------+------------+
| Avg Trade                | -6.25 USD  |
+--------------------------+------------+
| Avg Winning Trade        | 1.25 USD   |
+--------------------------+------------+
| Avg Losing Trade         | 10.00 USD  |
+--------------------------+------------+
| Ratio Avg Win / Avg Loss | 0.12       |
+--------------------------+------------+
| Expectancy               | -0.62      |
+--------------------------+------------+
""",
    """\
┌───────────────────┬─────────────────────┬──────────────┬───────────────┬───────────┐
│ Net Profit        ┆ Total Closed Trades ┆ % Profitable ┆ Profit Factor ┆ Avg Trade │
├╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌┼╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌┼╌╌╌╌╌╌╌╌╌╌╌╌╌╌┼╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌┼╌╌╌╌╌╌╌╌╌╌╌┤
│ -18.75 USD -1.88% ┆ 3                   ┆ 25.00%       ┆ 0.062         ┆ -6.25 USD │
└───────────────────┴─────────────────────┴──────────────┴───────────────┴───────────┘
""",
)


@pytest.mark.parametrize("closes, min_tick, sizes, metrics, summary", [LOSING_TRADE, TIES], ids=["losing", "ties"])
def test_report_goldens(capfd, closes, min_tick, sizes, metrics, summary):
    backtest = backtest_over(closes, min_tick=min_tick)
    backtest.signal_list([None if size is None else Signal.Size(size) for size in sizes])
    backtest.display()
    assert capfd.readouterr().out.startswith(metrics + summary)


ESCAPE = re.compile("\x1b\\[[0-9;]*m")


def printed_on_a_terminal(code, columns):
    """What `code` prints in a new interpreter whose standard output is a
    terminal `columns` wide that takes colours."""
    controller, terminal = pty.openpty()
    fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 50, columns, 0, 0))
    environment = {k: v for k, v in os.environ.items() if k not in ("NO_COLOR", "COLUMNS")}
    environment["TERM"] = "xterm"
    process = subprocess.Popen(
        [sys.executable, "-c", code], stdout=terminal, stderr=subprocess.PIPE, env=environment,
        cwd=pathlib.Path(__file__).parent,
    )
    os.close(terminal)
    chunks = []
    while True:
        try:
            chunk = os.read(controller, 65536)
        except OSError:  # the other side closed: the process is done writing
            break
        if not chunk:
            break
        chunks.append(chunk)
    _, errors = process.communicate()
    os.close(controller)
    assert process.returncode == 0, errors.decode()
    return b"".join(chunks).decode().replace("\r\n", "\n")


def test_display_on_a_terminal_colours_the_summary_values_and_takes_its_width():
    printed = printed_on_a_terminal(
        "from kovalt_core import Signal\n"
        "from test_report import backtest_over\n"
        "backtest = backtest_over([100.0, 100.0, 105.0, 105.0, 105.0])\n"
        "backtest.signal_list([Signal.Size(10), None, Signal.Size(-10), None, None])\n"
        "backtest.display()\n",
        columns=100,
    )
    lines = printed.splitlines()
    top = next(index for index, line in enumerate(lines) if line.startswith("┌"))
    metrics, summary, chart = lines[:top], lines[top : top + 5], lines[top + 5 :]
    assert len(metrics) == 38 and len(chart) == 16
    assert all(len(ESCAPE.sub("", line)) == 100 for line in metrics + summary)
    # Colour codes only around the summary's values.
    assert not any(ESCAPE.search(line) for line in metrics + summary[:3] + summary[4:] + chart)
    values = [cell.strip() for cell in summary[3].strip("│").split("┆")]
    assert values == [
        "\x1b[32m50.00 USD 5.00%\x1b[39m",  # net profit above 0: green
        "\x1b[37m1\x1b[39m",
        "\x1b[32m100.00%\x1b[39m",  # profitable share above one half: green
        "\x1b[37mNaN\x1b[39m",  # no loss, no profit factor: white
        "\x1b[37m50.00 USD\x1b[39m",
    ]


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


# The loop body that places each trade's orders on its bars.
PINE_ORDERS = """\
    qty = math.abs(item.size)

    if item.entry_open_time_ms == open_time_ms
        _dir = item.size > 0 ? strategy.long : strategy.short
        strategy.order(id=item.id, direction=_dir, qty=qty)

    if item.exit_open_time_ms == open_time_ms
        _dir = item.size > 0 ? strategy.short : strategy.long
        strategy.order(id=item.id, direction=_dir, qty=qty)
    """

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
""" + PINE_ORDERS

# Pine's for-loop bounds are inclusive and count down when the end is below
# the start: `for i = 0 to array.size(trades) - 1` over no trades ran once, with
# i = 0, and array.get stopped the script. Without trades the loop runs over
# the elements, zero times.
EMPTY_PINE_TAIL = """\
trades = array.new<Trade>()
open_time_ms = time

for item in trades
""" + PINE_ORDERS


@pytest.mark.parametrize("capital, text", [(1000.0, "1000"), (1e21, "1000000000000000000000"), (float("nan"), "NaN")])
def test_pine_export_of_a_fresh_backtest(capital, text):
    exported = backtest_over([100.0], initial_capital=capital).to_pine()
    lines = exported.split("\n")
    assert lines[1].endswith(f"initial_capital={text}, default_qty_type = strategy.percent_of_equity, default_qty_value = 100)")
    assert "\n".join(lines[4:12]) == "\n".join(PINE_TAIL.split("\n")[:8])
    assert "\n".join(lines[12:]) == EMPTY_PINE_TAIL


@pytest.mark.parametrize("on_close", [False, True], ids=["fills at the open", "fills at the close"])
def test_pine_export_of_a_backtest_whose_orders_all_made_nothing(on_close):
    # A Size that rounds to nothing and an equity fraction without a price
    # make no trade: the script places nothing too.
    backtest = backtest_over([100.0, 100.0, 100.0], process_orders_on_close=on_close)
    backtest.signal(Signal.Long())
    backtest.signal_list([Signal.Size(0.4), None, None])
    assert backtest.trades == []
    assert "\n".join(backtest.to_pine().split("\n")[12:]) == EMPTY_PINE_TAIL


STRATEGY_LINE = (
    'strategy("Strategy export", overlay=true, initial_capital=1000, '
    "default_qty_type = strategy.percent_of_equity, default_qty_value = 100{})"
)


@pytest.mark.parametrize(
    "on_close, opens, closes, flag, entry_bar, exit_bar",
    [
        # Pine fills an order at the next bar's open: each is placed a bar
        # before its fill, also where the fill waited for an open (the Size of
        # bar 0 fills on bar 2, the CloseAll of bar 3 on bar 5).
        (False, [100, NAN, 102, 103, NAN, 105], [100, 101, 102, 103, 104, 105], "", 1, 4),
        # With process_orders_on_close Pine fills at the close of the bar the
        # order is placed on: each is placed on its fill bar (the Size of bar 0
        # fills on bar 1, the CloseAll of bar 3 on bar 4).
        (True, [100, 101, 102, 103, 104, 105], [NAN, 101, 102, NAN, 104, 105], ", process_orders_on_close=true", 1, 4),
    ],
    ids=["fills at the open", "fills at the close"],
)
def test_pine_export_places_orders_to_fill_on_the_backtest_fill_bars(on_close, opens, closes, flag, entry_bar, exit_bar):
    backtest = backtest_over(closes, opens=opens, process_orders_on_close=on_close)
    backtest.signal_list([Signal.Size(2), None, None, Signal.CloseAll(), None, None])
    (trade,) = backtest.trades
    assert (trade.entry.order_bar_index, trade.exit.order_bar_index) == (0, 3)
    lines = backtest.to_pine().split("\n")
    assert lines[1] == STRATEGY_LINE.format(flag)
    assert lines[12] == (
        f'trades = array.from<Trade>(Trade.new(id="0", entry_open_time_ms={START_MS + entry_bar * HOUR_MS}, '
        f"exit_open_time_ms={START_MS + exit_bar * HOUR_MS}, size=2))"
    )


@pytest.mark.parametrize("on_close", [False, True], ids=["fills at the open", "fills at the close"])
@pytest.mark.parametrize(
    "popped, error",
    [
        (2, None),
        # A popped bar's slot still holds the bar: read past the end, it
        # would give the exit the popped bar's open time instead of an error.
        (3, "no bar at index 3 for a trade of the export"),
    ],
    ids=["the exit's bar is the last one left", "the exit's bar was popped"],
)
def test_pine_export_refuses_a_trade_whose_bar_was_popped_after_the_run(on_close, popped, error):
    # The CloseAll of bar 3 fills at the open of bar 4 (placed on bar 3 for
    # Pine) or at the close of bar 3 (placed on bar 3): either way the export
    # looks up bar 3. The series handle shares its bars with the context, so
    # its pops take bars from under the finished backtest.
    backtest = backtest_over([100.0] * 6, process_orders_on_close=on_close)
    backtest.signal_list([Signal.Size(2), None, None, Signal.CloseAll(), None, None])
    series = backtest.ctx.ohlcv
    for _ in range(popped):
        series.pop()
    assert len(backtest.ctx.ohlcv) == 6 - popped
    if error is None:
        assert backtest.to_pine().split("\n")[12] == (
            f'trades = array.from<Trade>(Trade.new(id="0", entry_open_time_ms={START_MS}, '
            f"exit_open_time_ms={START_MS + 3 * HOUR_MS}, size=2))"
        )
    else:
        with pytest.raises(RuntimeError) as raised:
            backtest.to_pine()
        assert str(raised.value) == error
