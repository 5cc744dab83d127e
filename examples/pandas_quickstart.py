"""Your own data in: a CSV shaped like the usual market-data downloads (a `Date`
column, then `Open`, `High`, `Low`, `Close`, `Volume`) through pandas into a
bar series, indicators on it, a backtest of a stock and its trades back out as
a DataFrame with times.

The bundled examples/data/daily_download.csv is a made-up stock (a seeded
random walk, see examples/make_sample_data.py). Point DATA at your own file,
or pass its path: `python examples/pandas_quickstart.py my_download.csv`.
"""

import math
import pathlib
import sys

import pandas as pd

import _lib
from kovalt_core import Backtest, Ctx, Ohlcv, Signal, Sym, SymKind, Timeframe

DATA = pathlib.Path(__file__).resolve().parent / "data" / "daily_download.csv"


def read_download(path):
    return pd.read_csv(path, index_col="Date", parse_dates=True)


def library_columns(download):
    """The library's columns from a download of daily bars: lower-case names,
    the time index as the `open_time` column, times in UTC and a
    `close_time` per bar."""
    # from_pandas reads the columns open, high, low, close, volume and
    # open_time (or time) and close_time by their lower-case names; the index
    # is not read, so it becomes a column.
    df = download.rename(columns=str.lower).rename_axis("open_time").reset_index()
    # Times are UTC datetimes. Dates without a zone: say which zone they are
    # in. Other cases:
    #   zoned times:              df["open_time"].dt.tz_convert("UTC")
    #   epoch milliseconds:       pd.to_datetime(df["open_time"], unit="ms", utc=True)
    #   an exchange's local times: .dt.tz_localize("America/New_York").dt.tz_convert("UTC")
    df["open_time"] = df["open_time"].dt.tz_localize("UTC")
    # A daily bar closes a day after it opens; the sanity check wants
    # close_time after open_time.
    df["close_time"] = df["open_time"] + pd.Timedelta(days=1)
    return df


def bars_from_frame(df):
    # The period is not guessed from the times: pass it, or set bars.timeframe.
    bars = Ohlcv.from_pandas(df, timeframe=Timeframe.Days(1))
    # Lengths and order are not checked for you: compare, check, sort.
    assert len(bars) == len(df), "every row becomes one bar"
    ok, report = bars.sanity_check()
    if not ok:
        bars.sort(True)  # by open_time, oldest first
        ok, report = bars.sanity_check()
    if not ok:
        raise ValueError(f"the bars fail the sanity check: {report}")
    return bars


def stock(ticker):
    """An instrument for a stock: prices in cents, whole shares. The default
    Sym() cannot be backtested, and Sym.BTC_USD() would round every fill to
    whole dollars."""
    sym = Sym()
    sym.kind = SymKind.Stock()
    sym.ticker, sym.ticker_id, sym.currency = ticker, f"DEMO:{ticker}", "USD"
    sym.min_tick = 0.01
    sym.min_qty = 1.0
    return sym


def show_indicators(bars, sym):
    closes = bars.close
    # collect() steps its Ctx from the bar after the current one to the last
    # bar: a Ctx is one cursor shared by everything built on it, so a second
    # collect on the same Ctx has nothing left to step.
    ctx = Ctx(bars, sym)
    sma = _lib.Incr_fn_sma_efc602(ctx).collect(closes, 20)
    again = _lib.Incr_fn_rsi_19e63a(ctx).collect(closes, 14)
    print(f"SMA(20): {len(sma)} values, one per bar; a second collect on the same Ctx gives {again}")
    # So: one Ctx per collect. ctx.reset() in between is not enough on its own:
    # an indicator's state is never reset, so after it the collect needs a new
    # indicator object too.
    rsi = _lib.Incr_fn_rsi_19e63a(Ctx(bars, sym)).collect(closes, 14)
    upper_lower = _lib.Incr_fn_bollinger_bands_6f6ef3(Ctx(bars, sym)).collect(closes, 20, 2.0)
    first = {name: next(i for i, v in enumerate(values) if not math.isnan(v))
             for name, values in [("SMA(20)", sma), ("RSI(14)", rsi), ("Bollinger upper", [u for u, _ in upper_lower])]}
    print("warm-up: NaN before the first value, at bar " + ", ".join(f"{index} for {name}" for name, index in first.items()))
    last_upper, last_lower = upper_lower[-1]
    print(f"last bar: close {closes[-1]:.2f}, SMA(20) {sma[-1]:.2f}, RSI(14) {rsi[-1]:.1f}, "
          f"Bollinger (upper, lower) ({last_upper:.2f}, {last_lower:.2f})")
    # Inputs are indexed by bar number. Past the end of a shorter list the
    # input is NaN, and a window sum counts a NaN as 0 once warm: a short or
    # gappy list gives numbers, not errors. Pass full-length lists and fill
    # gaps first (df.ffill()).
    half = len(closes) // 2
    short = _lib.Incr_fn_sma_efc602(Ctx(bars, sym)).collect(closes[:half], 20)
    shown = [half - 1, half + 4, half + 9]
    print(f"SMA(20) given only the first {half} closes, at bars {', '.join(map(str, shown))}: "
          f"{', '.join(f'{short[i]:.2f}' for i in shown)} (the missing closes count as 0)")
    return sma


def crossover_signals(bars, sym, fast_length, slow_length):
    closes = bars.close
    fast = _lib.Incr_fn_sma_efc602(Ctx(bars, sym)).collect(closes, fast_length)
    slow = _lib.Incr_fn_sma_efc602(Ctx(bars, sym)).collect(closes, slow_length)
    up = _lib.Incr_fn_crossover_90b170(Ctx(bars, sym)).collect(fast, slow)
    down = _lib.Incr_fn_crossunder_5ce9b1(Ctx(bars, sym)).collect(fast, slow)
    return [Signal.Long() if u else Signal.CloseAll() if d else None for u, d in zip(up, down)]


def trades_frame(backtest, bars):
    """The closed trades with the times of their fills."""
    open_times = bars.open_time
    rows = []
    for trade in backtest.closed_trades:
        rows.append({
            "direction": str(trade.direction).rsplit(".", 1)[-1],
            "size": trade.size,
            "entry_time": open_times[trade.entry.fill_bar_index],
            "entry_price": trade.entry.price,
            "exit_time": open_times[trade.exit.fill_bar_index],
            "exit_price": trade.exit.price,
            "pnl": trade.pnl,
        })
    return pd.DataFrame(rows)


def main(path=DATA):
    print("== Bars")
    bars = bars_from_frame(library_columns(read_download(path)))
    print(f"{len(bars)} bars of {bars.timeframe} from {path.name}, "
          f"{bars[0].open_time:%Y-%m-%d} to {bars[-1].open_time:%Y-%m-%d}; sanity check: {bars.sanity_check()}")
    sym = stock("DEMO")
    print(f"instrument {sym}: min_tick {sym.min_tick}, min_qty {sym.min_qty}")

    print("\n== Indicators")
    show_indicators(bars, sym)

    print("\n== Backtest: long while SMA(10) is above SMA(30)")
    backtest = Backtest(Ctx(bars, sym), initial_capital=10_000.0)  # fills at the next bar's open
    backtest.signal_list(crossover_signals(bars, sym, 10, 30))
    print(f"net profit {backtest.net_profit:.2f} ({backtest.net_profit_pct:.2%}), "
          f"{len(backtest.closed_trades)} closed trades, win rate {backtest.win_rate:.2%}, "
          f"Sharpe {backtest.sharpe_ratio():.3f}")
    trades = trades_frame(backtest, bars)
    with pd.option_context("display.width", 120, "display.max_columns", None):
        print(trades.head(8).to_string(index=False))

    print("\n== Report")
    sys.stdout.flush()  # the report goes to the process's standard output directly
    backtest.display()


if __name__ == "__main__":
    main(pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else DATA)
