"""Backtest.signal_list over 1,000,000 one-minute bars with a signal every 10
bars (alternately fully long and fully short, filled at the next bar's open)
against backtesting.py running the same signals on the same bars, and against
vectorbt's Portfolio.from_signals when it is installed; ratios measured in the
same run. Goal: at least 100x faster than backtesting.py.

backtesting.py runs on the first 100,000 bars only and its time is scaled by 10
(its cost per bar is flat, and a million bars take it many seconds per run); our
time on those 100,000 bars is printed too, for a ratio without scaling. Each side
is timed best of several runs, without the teardown of its result.

Needs: pip install backtesting (and optionally vectorbt).

    python bench/backtest_signals.py [--build LABEL=SITE ...] [--rounds N]

With --build, each build (a folder that holds its kovalt_core and _lib, or
`-` for the one installed here) runs in children of its own, alternately,
and the times of the first build are the baseline of the others; each child
times backtesting.py too, for the goal's ratio.
"""

import contextlib
import io
import warnings

import numpy
import pandas

from kovalt_core import Backtest, Ctx, Ohlcv, Signal, Sym, SymKind, Timeframe
from timing import best_of, run_benchmark

BARS = 1_000_000
BASELINE_BARS = 100_000
EVERY = 10
CASH = 10_000.0


def price_frame(count):
    rng = numpy.random.default_rng(11)
    close = 100 * numpy.exp(numpy.cumsum(rng.normal(0, 0.001, count)))
    open_ = numpy.concatenate([[100.0], close[:-1]])
    high = numpy.maximum(open_, close) * 1.0005
    low = numpy.minimum(open_, close) * 0.9995
    index = pandas.date_range("2020-01-01", periods=count, freq="min", tz="UTC")
    return pandas.DataFrame(
        {"Open": open_, "High": high, "Low": low, "Close": close, "Volume": rng.uniform(1, 1000, count)}, index=index
    )


def kovalt_bars(frame):
    times = frame.index
    bars = Ohlcv.from_pandas(
        pandas.DataFrame(
            {
                "open_time": times,
                "close_time": times + pandas.Timedelta(minutes=1),
                "open": frame["Open"].to_numpy(),
                "high": frame["High"].to_numpy(),
                "low": frame["Low"].to_numpy(),
                "close": frame["Close"].to_numpy(),
                "volume": frame["Volume"].to_numpy(),
            }
        )
    )
    bars.timeframe = Timeframe.Minutes(1)
    return bars


def instrument():
    sym = Sym()
    sym.kind = SymKind.Stock()
    sym.min_tick = 0.0001
    sym.min_qty = 1.0  # whole units, as backtesting.py trades them
    return sym


def signal_elements(count):
    signals = [None] * count
    for position in range(0, count, EVERY):
        signals[position] = Signal.Long() if (position // EVERY) % 2 == 0 else Signal.Short()
    return signals


def run_kovalt(bars, signals):
    backtest = Backtest(Ctx(bars, instrument()), initial_capital=CASH)
    backtest.signal_list(signals)
    return backtest


def run_backtesting_py(frame):
    from backtesting import Backtest as BtBacktest
    from backtesting import Strategy

    class Alternate(Strategy):
        def init(self):
            pass

        def next(self):
            position = len(self.data) - 1
            if position % EVERY == 0:
                if (position // EVERY) % 2 == 0:
                    self.buy()
                else:
                    self.sell()

    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        return BtBacktest(frame, Alternate, cash=CASH, exclusive_orders=True).run()


def run_vectorbt(frame, vbt):
    position = numpy.arange(len(frame))
    on_signal = position % EVERY == 0
    long_entries = on_signal & ((position // EVERY) % 2 == 0)
    short_entries = on_signal & ((position // EVERY) % 2 == 1)
    # Signals of bar k fill at the open of bar k + 1, as in the other two.
    entries = pandas.Series(numpy.roll(long_entries, 1), index=frame.index)
    exits = pandas.Series(numpy.roll(short_entries, 1), index=frame.index)
    entries.iloc[0] = exits.iloc[0] = False
    # The simulation only: reading its value series afterwards is far slower
    # than the simulation in the vectorbt versions tried, and is left out.
    return vbt.Portfolio.from_signals(
        frame["Close"], entries, exits, price=frame["Open"], direction="both", init_cash=CASH
    )


def time_backtesting_py(baseline_frame, repeat=3):
    """backtesting.py's best time over the baseline bars and its stats, or
    None when it is not installed."""
    try:
        import backtesting  # noqa: F401
    except ImportError:
        return None
    with contextlib.redirect_stderr(io.StringIO()):  # its progress bar
        return best_of(lambda: run_backtesting_py(baseline_frame), repeat=repeat)


def measure():
    """signal_list's times, and backtesting.py's over the baseline bars when
    it is installed, by name."""
    frame = price_frame(BARS)
    baseline_frame = frame.iloc[:BASELINE_BARS]
    figures = {}
    for count, bars_frame in [(BARS, frame), (BASELINE_BARS, baseline_frame)]:
        bars, signals = kovalt_bars(bars_frame), signal_elements(count)
        figures[f"signal_list, {count:,} bars"], _ = best_of(lambda: run_kovalt(bars, signals))
    theirs = time_backtesting_py(baseline_frame, repeat=1)
    if theirs is not None:
        figures[f"backtesting.py, {BASELINE_BARS:,} bars"] = theirs[0]
    return figures


def report(figures):
    theirs = figures.get(f"backtesting.py, {BASELINE_BARS:,} bars")
    if theirs is not None:
        ours, ours_small = figures[f"signal_list, {BARS:,} bars"], figures[f"signal_list, {BASELINE_BARS:,} bars"]
        print(f"  {theirs * BARS / BASELINE_BARS / ours:.1f}x faster than backtesting.py on {BARS:,} bars (theirs"
              f" scaled x{BARS // BASELINE_BARS}), {theirs / ours_small:.1f}x on {BASELINE_BARS:,} bars")


def run_alone():
    frame = price_frame(BARS)
    bars = kovalt_bars(frame)
    signals = signal_elements(BARS)
    baseline_frame = frame.iloc[:BASELINE_BARS]
    baseline_bars = kovalt_bars(baseline_frame)
    baseline_signals = signal_elements(BASELINE_BARS)

    ours, result = best_of(lambda: run_kovalt(bars, signals))
    ours_small, _ = best_of(lambda: run_kovalt(baseline_bars, baseline_signals))
    print(f"kovalt signal_list, {BARS:,} bars:        {ours * 1e3:9.1f} ms "
          f"({len(result.closed_trades):,} closed trades, equity {result.equity:.2f})")
    print(f"kovalt signal_list, {BASELINE_BARS:,} bars:          {ours_small * 1e3:9.1f} ms")
    del result

    backtesting_py = time_backtesting_py(baseline_frame)
    if backtesting_py is None:
        print("backtesting.py is not installed: pip install backtesting")
    else:
        theirs_small, stats = backtesting_py
        theirs = theirs_small * BARS / BASELINE_BARS
        print(f"backtesting.py, {BASELINE_BARS:,} bars:              {theirs_small * 1e3:9.1f} ms "
              f"({stats['# Trades']:,} trades)")
        print(f"  ratio on {BASELINE_BARS:,} bars:                  {theirs_small / ours_small:9.1f}x faster")
        print(f"  ratio on {BARS:,} bars (theirs scaled x{BARS // BASELINE_BARS}): {theirs / ours:9.1f}x faster "
              f"(goal >= 100x)")

    try:
        import vectorbt as vbt
    except ImportError:
        print("vectorbt is not installed: its ratio is skipped")
    else:
        run_vectorbt(frame.iloc[:1000], vbt)  # compiles its kernels before timing
        theirs, _ = best_of(lambda: run_vectorbt(frame, vbt))
        print(f"vectorbt Portfolio.from_signals, {BARS:,} bars: {theirs * 1e3:7.1f} ms (simulation only)   "
              f"ratio {theirs / ours:6.2f} (above 1: kovalt is faster)")


def main():
    per = {f"signal_list, {BARS:,} bars": BARS, f"signal_list, {BASELINE_BARS:,} bars": BASELINE_BARS,
           f"backtesting.py, {BASELINE_BARS:,} bars": BASELINE_BARS}
    run_benchmark(__file__, __doc__.splitlines()[0], measure, report, per, plain=run_alone)


if __name__ == "__main__":
    main()
