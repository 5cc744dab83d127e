"""Backtests for the order engine's tests: daily bars of a stock given as (open, close) pairs, and
everything a run shows, to compare runs."""

import datetime as dt

from kovalt_core import Backtest, Ctx, Ohlcv, OhlcvBar, Sym, SymKind, Timeframe

START = dt.datetime(2024, 1, 1, tzinfo=dt.timezone.utc)


def daily_stock_backtest(prices, min_tick=0.01, min_qty=1.0, **settings):
    """A backtest over one daily bar per (open, close) pair, high and low the larger
    and the smaller of the two, on a stock with the given steps."""
    bars = [
        OhlcvBar(START + dt.timedelta(days=i), None, open_, max(open_, close), min(open_, close), close, 1.0)
        for i, (open_, close) in enumerate(prices)
    ]
    series = Ohlcv.from_bars(bars)
    series.timeframe = Timeframe.Days(1)
    sym = Sym()
    sym.kind = SymKind.Stock()
    sym.min_tick, sym.min_qty = min_tick, min_qty
    return Backtest(Ctx(series, sym), **settings)


def backtest_results(backtest):
    """Everything a run shows: equity, trades, sums, percentages and metrics."""
    return {
        "equity_list": backtest.equity_list,
        "net_equity_list": backtest.net_equity_list,
        "equity": backtest.equity,
        "net_equity": backtest.net_equity,
        "trades": [trade.to_dict() for trade in backtest.trades],
        "open_trades": [trade.to_dict() for trade in backtest.open_trades],
        "open_trades_ids": backtest.open_trades_ids,
        "position_size": backtest.position_size,
        "sums": [backtest.open_profit, backtest.net_profit, backtest.gross_profit, backtest.gross_loss],
        "percentages": [backtest.net_profit_pct, backtest.gross_profit_pct, backtest.gross_loss_pct],
        "pnl_list": backtest.pnl_list,
        "returns_list": backtest.returns_list,
        "trade_metrics": [backtest.win_rate, backtest.profit_factor, backtest.avg_trade, backtest.avg_winning_trade,
                          backtest.avg_losing_trade, backtest.avg_win_loss_ratio, backtest.expectancy()],
        "ratios": [backtest.sharpe_ratio(), backtest.sortino_ratio()],
    }
