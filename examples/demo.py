"""A short tour of the library on the bundled sample bars (a seeded random
walk, see examples/make_sample_data.py).

Run it with `make demo`; it grows as the library does.
"""

import csv
import datetime as dt
import pathlib

import _lib
import kovalt_core
from kovalt_core import Ctx, CtxSkip, Ohlcv, OhlcvBar, Sym, Timeframe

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


if __name__ == "__main__":
    main()
