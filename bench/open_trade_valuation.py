"""An idle bar of a backtest that holds 50,000 open trades (a strategy that
keeps adding units) against a Python sum(map(operator.mul, a, b)) over 50,000
pairs, measured in the same run. An idle bar values every open trade at the
close and writes the bar's equity. Goal: the bar costs at most 0.1x the sum.

The 50,000 orders are placed on one bar and fill at the next bar's open; then
runs of idle bars are timed (best of several), each bar the time of a run over
its number of bars.
"""

import datetime as dt
import operator
import random

from kovalt_core import Backtest, Ctx, Ohlcv, OhlcvBar, Signal, Sym, SymKind, Timeframe
from timing import best_of, best_per_call

OPEN_TRADES = 50_000
IDLE_BARS = 1_000
ROUNDS = 7


def loaded_backtest():
    rng = random.Random(5)
    start = dt.datetime(2020, 1, 1, tzinfo=dt.timezone.utc)
    bars, price = [], 100.0
    for i in range(2 + IDLE_BARS * ROUNDS):
        close = price * (1 + rng.uniform(-0.01, 0.01))
        bars.append(OhlcvBar(start + dt.timedelta(minutes=i), None, price, max(price, close), min(price, close),
                             close, 1.0))
        price = close
    series = Ohlcv.from_bars(bars)
    series.timeframe = Timeframe.Minutes(1)
    sym = Sym()
    sym.kind, sym.min_tick, sym.min_qty = SymKind.Stock(), 0.01, 1.0
    backtest = Backtest(Ctx(series, sym), initial_capital=1e9)
    next(backtest)
    add_one = Signal.Size(1.0)
    for _ in range(OPEN_TRADES):
        backtest.signal(add_one)
    next(backtest)  # the orders fill at this bar's open
    assert len(backtest.open_trades) == OPEN_TRADES
    return backtest


def main():
    backtest = loaded_backtest()
    idle = [None] * IDLE_BARS
    run_time, _ = best_of(lambda: backtest.signal_list(idle), repeat=ROUNDS)
    bar_time = run_time / IDLE_BARS

    rng = random.Random(9)
    a = [rng.uniform(-1, 1) for _ in range(OPEN_TRADES)]
    b = [rng.uniform(-1, 1) for _ in range(OPEN_TRADES)]
    sum_time = best_per_call("sum(map(operator.mul, a, b))", {"operator": operator, "a": a, "b": b}, number=20)

    print(f"idle bar with {OPEN_TRADES:,} open trades: {bar_time * 1e6:.1f} us")
    print(f"sum(map(operator.mul, a, b)) over {OPEN_TRADES:,} pairs: {sum_time * 1e6:.1f} us")
    print(f"ratio: {bar_time / sum_time:.3f}x (goal: at most 0.1x)")


if __name__ == "__main__":
    main()
