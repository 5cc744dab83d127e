"""A parameter sweep over many symbols, one process per core: the quickstart's
moving-average crossover with every pair of lengths in a grid, on two dozen
made-up stocks (seeded random walks, see examples/make_sample_data.py).

    python examples/sweep.py [PROCESSES]

runs the sweep on PROCESSES worker processes (when omitted, one per core that
this process may run on: two under `taskset -c 0,1`). A process costs some
milliseconds to start and to be handed its frame, and one backtest of ten
years of daily bars a fraction of one: a task is one symbol's whole grid, some
15 ms, so that the pool pays off (`python examples/sweep.py 1` is the baseline
to compare with). A sweep of a few symbols of a year is faster in one process.

The library's objects (bars, contexts, indicators, backtests) do not pickle,
so a worker is given a pandas frame and builds its own Ohlcv from it. The
worker is a plain function of picklable arguments that returns plain rows, so
the same function runs on a Dask or Ray cluster unchanged (see the README).
"""

import concurrent.futures
import itertools
import os
import sys
import time

import pandas as pd

import _lib
from kovalt_core import Backtest, Ctx, Signal
from make_sample_data import daily_download_rows
from pandas_quickstart import bars_from_frame, library_columns, stock

SYMBOLS = [f"SYM{number:02d}" for number in range(24)]
DAYS = 2520  # ten years of trading days
FAST_LENGTHS = [5, 10, 15, 20, 25, 30, 40, 50]
SLOW_LENGTHS = [60, 80, 100, 120, 150, 180, 200, 250]


def download_for(number):
    """A made-up download (Date index, capitalised columns) for symbol `number`."""
    rows = daily_download_rows(seed=100 + number, days=DAYS, start_price=20.0 + 7.0 * number)
    frame = pd.DataFrame(rows, columns=["Date", "Open", "High", "Low", "Close", "Volume"])
    return frame.set_index(pd.DatetimeIndex(frame.pop("Date"), name="Date"))


def sweep_symbol(ticker, frame, fast_lengths, slow_lengths):
    """Runs the whole grid on one symbol; runs in a worker process."""
    bars = bars_from_frame(frame)
    sym = stock(ticker)
    closes = bars.close
    # Each length's average once, each on a Ctx of its own.
    averages = {length: _lib.Incr_fn_sma_efc602(Ctx(bars, sym)).collect(closes, length)
                for length in sorted(set(fast_lengths) | set(slow_lengths))}
    rows = []
    for fast, slow in itertools.product(fast_lengths, slow_lengths):
        up = _lib.Incr_fn_crossover_90b170(Ctx(bars, sym)).collect(averages[fast], averages[slow])
        down = _lib.Incr_fn_crossunder_5ce9b1(Ctx(bars, sym)).collect(averages[fast], averages[slow])
        backtest = Backtest(Ctx(bars, sym), initial_capital=10_000.0)
        backtest.signal_list([Signal.Long() if u else Signal.CloseAll() if d else None for u, d in zip(up, down)])
        rows.append({
            "ticker": ticker, "fast": fast, "slow": slow,
            "net_profit_pct": 100 * backtest.net_profit_pct,
            "trades": len(backtest.closed_trades),
            "sharpe": backtest.sharpe_ratio(),
        })
    return rows


def usable_cores():
    """The cores this process may run on (taskset or a container's CPU set can
    leave it fewer than the machine has)."""
    if hasattr(os, "process_cpu_count"):  # Python 3.13 and later
        return os.process_cpu_count() or 1
    if hasattr(os, "sched_getaffinity"):
        return len(os.sched_getaffinity(0))
    return os.cpu_count() or 1


def main():
    workers = int(sys.argv[1]) if len(sys.argv) > 1 else usable_cores()
    frames = {ticker: library_columns(download_for(number)) for number, ticker in enumerate(SYMBOLS)}
    started = time.perf_counter()
    with concurrent.futures.ProcessPoolExecutor(max_workers=workers) as pool:
        futures = [pool.submit(sweep_symbol, ticker, frame, FAST_LENGTHS, SLOW_LENGTHS)
                   for ticker, frame in frames.items()]
        results = pd.DataFrame([row for future in futures for row in future.result()])
    elapsed = time.perf_counter() - started
    print(f"{len(results)} backtests ({len(SYMBOLS)} symbols x {len(FAST_LENGTHS) * len(SLOW_LENGTHS)} parameter "
          f"pairs, {DAYS} daily bars each) on {workers} process{'es' if workers > 1 else ''} in {elapsed:.2f} s")

    print("\nMean net profit in % of the initial capital, by fast (rows) and slow (columns) length:")
    table = results.pivot_table(index="fast", columns="slow", values="net_profit_pct", aggfunc="mean")
    print(table.round(2).to_string())

    print("\nThe best pair per symbol:")
    best = results.loc[results.groupby("ticker")["net_profit_pct"].idxmax()]
    print(best.round({"net_profit_pct": 2, "sharpe": 3}).to_string(index=False))


if __name__ == "__main__":
    main()
