"""Backtests for the order engine's tests: daily bars of a stock given as (open, close) pairs."""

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
