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

    python bench/running_averages.py [--build LABEL=SITE ...] [--rounds N]

With --build, each build (a folder that holds its kovalt_core and _lib, or
`-` for the one installed here) runs in children of its own, alternately;
each child measures its peers too, and the first build's times are the
baseline of the others.
"""

import math
import time

import _lib
from kovalt_core import Ctx, Ohlcv
from next_and_collect import series_over
from timing import alternating_medians, alternating_per_call, run_benchmark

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


CASES = {
    "sma": (Sma, (14,), "talib.SMA"),
    "ema": (Ema, (14,), "talib.EMA"),
    "rma": (Rma, (14,), "talib.EMA"),
    "rsi": (Rsi, (14,), "talib.RSI"),
    "true strength index": (Tsi, (25, 13), "four talib.EMA"),
}
NEXT_CALLS = {"sma": "sma.next(x, 14)", "rsi": "rsi.next(x, 14)", "copysign": "math.copysign(x, 14.0)"}
RESTARTS = {"ema": Ema, "rsi": Rsi}


def collect_name(name):
    return f"{name}.collect(ndarray of {BARS})"


def peer_name(name):
    return f"{name} / {CASES[name][2]}(...).tolist()"


def restart_name(name):
    return f"{name}: the step after a NaN that follows {BARS} steps without one, less a plain step"


def measure():
    """Every figure in seconds, by name."""
    import talib

    series, closes = series_over(BARS)

    def ours(cls, *arguments):
        # A fresh context on every run: a context at its last bar would leave
        # collect nothing to step.
        return lambda: cls(Ctx(series)).collect(closes, *arguments)

    def four_emas():
        long_average = talib.EMA(closes, 25)
        return talib.EMA(talib.EMA(long_average, 13), 13).tolist() + talib.EMA(long_average, 25).tolist()

    theirs = {
        "sma": lambda: talib.SMA(closes, 14).tolist(),
        "ema": lambda: talib.EMA(closes, 14).tolist(),
        "rma": lambda: talib.EMA(closes, 14).tolist(),
        "rsi": lambda: talib.RSI(closes, 14).tolist(),
        "true strength index": four_emas,
    }
    functions = {}
    for name, (cls, arguments, _) in CASES.items():
        functions[collect_name(name)] = ours(cls, *arguments)
        functions[peer_name(name)] = theirs[name]
    figures = alternating_medians(functions, rounds=7)

    ctx = Ctx(series)
    ctx.next()
    per_call = alternating_per_call(NEXT_CALLS, dict(sma=Sma(ctx), rsi=Rsi(ctx), math=math, x=101.5))
    figures.update({call: per_call[name] for name, call in NEXT_CALLS.items()})
    for name, cls in RESTARTS.items():
        figures[restart_name(name)] = min(restart_cost(cls) for _ in range(3))
    return figures


def report(figures):
    for name in CASES:
        ours, theirs = figures[collect_name(name)], figures[peer_name(name)]
        print(f"{collect_name(name)}: {ours * 1e3:.1f} ms; {CASES[name][2]}(...).tolist(): {theirs * 1e3:.1f} ms;"
              f" ratio {ours / theirs:.2f}")
    copysign = figures[NEXT_CALLS["copysign"]]
    for name in ["sma", "rsi"]:
        call = figures[NEXT_CALLS[name]]
        print(f"{NEXT_CALLS[name]}: {call * 1e9:.1f} ns; math.copysign(x, 14.0): {copysign * 1e9:.1f} ns;"
              f" ratio {call / copysign:.2f}")
    sma_per_bar = figures[collect_name("sma")] / BARS
    for name in RESTARTS:
        cost = figures[restart_name(name)]
        print(f"{name}: the step after a NaN that follows {BARS} steps without one takes {cost * 1e3:.2f} ms more"
              f" than a plain step: {cost / BARS * 1e9:.2f} ns per step put off, {cost / BARS / sma_per_bar:.2f}x"
              f" an sma step in collect")


def main():
    # Collects and restarts per bar, calls per call.
    per = {collect_name(name): BARS for name in CASES} | {peer_name(name): BARS for name in CASES}
    per |= {restart_name(name): BARS for name in RESTARTS} | {call: 1 for call in NEXT_CALLS.values()}
    run_benchmark(__file__, __doc__.splitlines()[0], measure, report, per)


if __name__ == "__main__":
    main()
