"""The averages built on running window sums, against TA-Lib and against a
plain Python call, measured in the same run as medians of alternating rounds.

- `collect(ndarray)` over 1,000,000 bars of sma, ema, rma, rsi (length 14) and
  the true strength index (25, 13), each against the TA-Lib function that
  forms the same kind of average, with `.tolist()` (TA-Lib has no Wilder
  average of its own nor a true strength index: rma against EMA, the true
  strength index against EMA taken four times).
- `sma.next(x, 14)` and `rsi.next(x, 14)` per call, against
  `math.copysign(x, 14.0)`.
- The step after a missing price that follows a run of 1,000,000 steps
  without one: the averages' seeds take the steps they put off, here in ns per
  step put off, against a step of sma over the same run in collect.
"""

import math
import time

import _lib
from kovalt_core import Ctx, Ohlcv
from next_and_collect import series_over
from timing import alternating_medians, alternating_per_call

BARS = 1_000_000

Sma = _lib.Incr_fn_sma_efc602
Ema = _lib.Incr_fn_ema_2a53d4
Rma = _lib.Incr_fn_rma_64b925
Rsi = _lib.Incr_fn_rsi_19e63a
Tsi = _lib.Incr_fn_true_strength_index_100b5f


def restart_cost(cls):
    """The time of the step after a NaN that follows BARS - 1 steps without
    one, less a plain step's."""
    series, closes = series_over(BARS)
    ctx = Ctx(series)
    indicator = cls(ctx)
    indicator.collect(closes[:-1].tolist() + [math.nan], 14)
    # The context stands at its last bar: two more bars to step.
    series.extend(Ohlcv.from_bars(series.tail(2).bars))
    ctx.next()
    started = time.perf_counter()
    indicator.next(1.0, 14)
    restart = time.perf_counter() - started
    ctx.next()
    started = time.perf_counter()
    indicator.next(1.0, 14)
    plain = time.perf_counter() - started
    return restart - plain


def main():
    import talib

    series, closes = series_over(BARS)

    def ours(cls, *arguments):
        # A fresh context on every run: a context at its last bar would leave
        # collect nothing to step.
        return lambda: cls(Ctx(series)).collect(closes, *arguments)

    def four_emas():
        long_average = talib.EMA(closes, 25)
        return talib.EMA(talib.EMA(long_average, 13), 13).tolist() + talib.EMA(long_average, 25).tolist()

    cases = {
        "sma": (ours(Sma, 14), "talib.SMA", lambda: talib.SMA(closes, 14).tolist()),
        "ema": (ours(Ema, 14), "talib.EMA", lambda: talib.EMA(closes, 14).tolist()),
        "rma": (ours(Rma, 14), "talib.EMA", lambda: talib.EMA(closes, 14).tolist()),
        "rsi": (ours(Rsi, 14), "talib.RSI", lambda: talib.RSI(closes, 14).tolist()),
        "true strength index": (ours(Tsi, 25, 13), "four talib.EMA", four_emas),
    }
    functions = {}
    for name, (own, theirs_name, theirs) in cases.items():
        functions[name] = own
        functions[name + " / " + theirs_name] = theirs
    times = alternating_medians(functions, rounds=7)
    for name, (_, theirs_name, _) in cases.items():
        ratio = times[name] / times[name + " / " + theirs_name]
        print(f"{name}.collect(ndarray of {BARS}): {times[name] * 1e3:.1f} ms;"
              f" {theirs_name}(...).tolist(): {times[name + ' / ' + theirs_name] * 1e3:.1f} ms;"
              f" ratio {ratio:.2f}")

    ctx = Ctx(series)
    ctx.next()
    per_call = alternating_per_call(
        {"sma": "sma.next(x, 14)", "rsi": "rsi.next(x, 14)", "copysign": "math.copysign(x, 14.0)"},
        dict(sma=Sma(ctx), rsi=Rsi(ctx), math=math, x=101.5),
    )
    for name in ["sma", "rsi"]:
        print(f"{name}.next(x, 14): {per_call[name] * 1e9:.1f} ns; math.copysign(x, 14.0):"
              f" {per_call['copysign'] * 1e9:.1f} ns; ratio {per_call[name] / per_call['copysign']:.2f}")

    sma_per_bar = times["sma"] / BARS
    for name, cls in [("ema", Ema), ("rsi", Rsi)]:
        cost = min(restart_cost(cls) for _ in range(3))
        print(f"{name}: the step after a NaN that follows {BARS} steps without one takes {cost * 1e3:.2f} ms more"
              f" than a plain step: {cost / BARS * 1e9:.2f} ns per step put off, {cost / BARS / sma_per_bar:.2f}x"
              f" an sma step in collect")


if __name__ == "__main__":
    main()
