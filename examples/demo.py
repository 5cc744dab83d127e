"""A short tour of the library on the bundled sample bars (a seeded random
walk, see examples/make_sample_data.py).

Run it with `make demo`; it grows as the library does.
"""

import csv
import datetime as dt
import pathlib
import sys

import _lib
import kovalt_core
from kovalt_core import Backtest, Ctx, CtxSkip, Ohlcv, OhlcvBar, Signal, Sym, Timeframe

DATA = pathlib.Path(__file__).resolve().parent / "data" / "sample_bars.csv"


def load_sample_bars():
    """Reads the CSV into a bar series, bar by bar."""
    with DATA.open(newline="") as source:
        rows = csv.DictReader(line for line in source if not line.startswith("#"))
        bars = [
            OhlcvBar(
                dt.datetime.fromisoformat(row["open_time"]),
                dt.datetime.fromisoformat(row["close_time"]),
                float(row["open"]),
                float(row["high"]),
                float(row["low"]),
                float(row["close"]),
                float(row["volume"]),
            )
            for row in rows
        ]
    series = Ohlcv.from_bars(bars)
    series.timeframe = Timeframe.Hours(1)
    return series


def main():
    print(f"kovalt {kovalt_core._get_core_version()} (indicators {_lib.get_core_version()})")
    print(f"kovalt_core holds {len(kovalt_core.__all__)} names: {', '.join(kovalt_core.__all__[:15])}, ...")
    print(f"_lib holds {len(_lib.__all__)} names: {', '.join(_lib.__all__[:4])}, ..., {_lib.__all__[-1]}")

    print("\n== Bars")
    hourly = load_sample_bars()
    print(f"{len(hourly)} bars of {hourly.timeframe} from {DATA.name}")
    for bar in hourly.head(3):
        print(" ", bar)
    print("  sanity check:", hourly.sanity_check())

    daily = hourly.resample(Timeframe.Days(1), True)
    print(f"resampled to {daily.timeframe}: {len(daily)} bars; the first one:")
    print(" ", daily[0])
    print("  sanity check:", daily.sanity_check())
    broken = daily.head(3)
    broken.push(daily[0])
    print("  after pushing the first day again:", broken.sanity_check())

    print("\n== Context")
    ctx = Ctx(daily, Sym.BTC_USD())
    print(f"instrument {ctx.sym}, annualization factor {ctx.annualization_factor}")
    for index in ctx:
        if index >= 3:
            break
        bar = ctx.bar
        print(f"  bar {index}: {bar.open_time:%Y-%m-%d} close {bar.close}")
    ctx.skip(CtxSkip.end())
    print(f"  skipped to the end: bar {ctx.bar_index}, close {ctx.bar.close}")

    print("\n== Indicators")
    # Bar by bar: step the context, then ask each indicator for the current bar.
    ctx = Ctx(daily, Sym.BTC_USD())
    sma = _lib.Incr_fn_sma_efc602(ctx)
    rsi = _lib.Incr_fn_rsi_19e63a(ctx)
    atr = _lib.Incr_fn_atr_e95e1c(ctx)
    for index in ctx:
        close = ctx.bar.close
        values = sma.next(close, 10), rsi.next(close, 14), atr.next(14)
        if index >= 15:
            break
    print(f"  bar {ctx.bar_index} with next(): SMA(10) {values[0]:.4f}, RSI(14) {values[1]:.2f}, ATR(14) {values[2]:.4f}")
    # All remaining bars at once: collect() steps the shared context itself.
    closes = daily.close
    rest = sma.collect(closes, 10)
    print(f"  collect() stepped {len(rest)} more bars to bar {ctx.bar_index}; last SMA(10) {rest[-1]:.4f}")
    fresh = Ctx(daily)
    whole = _lib.Incr_fn_sma_efc602(fresh).collect(closes, 10)
    print(f"  on a fresh context collect() gives all {len(whole)} values; they agree with next(): {whole[15:] == [values[0]] + rest}")

    print("\n== Backtest")
    # A moving-average crossover on the hourly bars: long when the fast average
    # crosses above the slow one, short when it crosses below.
    sym = Sym.BTC_USD()
    sym.min_tick = 0.0001  # the sample walk trades around 100, not at bitcoin's prices
    ctx = Ctx(hourly, sym)
    closes = hourly.close
    fast = _lib.Incr_fn_sma_efc602(Ctx(hourly)).collect(closes, 12)
    slow = _lib.Incr_fn_sma_efc602(Ctx(hourly)).collect(closes, 48)
    above = _lib.Incr_fn_crossover_90b170(Ctx(hourly)).collect(fast, slow)
    below = _lib.Incr_fn_crossunder_5ce9b1(Ctx(hourly)).collect(fast, slow)
    signals = [Signal.Long() if up else Signal.Short() if down else None for up, down in zip(above, below)]
    backtest = Backtest(ctx, initial_capital=10_000.0)
    backtest.signal_list(signals)
    print(f"  {len(backtest.closed_trades)} closed trades, {len(backtest.open_trades)} open; the first three:")
    for trade in backtest.closed_trades[:3]:
        print(f"    {trade.direction} size {trade.size:g}: entry {trade.entry.price:.4f} on bar {trade.entry.fill_bar_index},"
              f" exit {trade.exit.price:.4f} on bar {trade.exit.fill_bar_index}, pnl {trade.pnl:.2f}")
    print(f"  net profit {backtest.net_profit:.2f} ({backtest.net_profit_pct:.2%}), win rate {backtest.win_rate:.2%},"
          f" profit factor {backtest.profit_factor:.3f}, Sharpe {backtest.sharpe_ratio():.3f}")

    print("\n== Report")
    sys.stdout.flush()  # the report goes to the process's standard output directly
    backtest.display()

    print("\n== Pine Script export (first lines)")
    for line in backtest.to_pine().split("\n")[:14]:
        print(f"  {line[:110]}{' ...' if len(line) > 110 else ''}")


if __name__ == "__main__":
    main()
