"""The cost of one `next` and of a `collect` against TA-Lib and talipp,
measured in the same run as medians of alternating rounds.

Goals: `fwma.next(x, 200)` within 2x `sma.next(x, 200)`; `rsi.next(x, 14)` at
least 15x faster than talipp's `RSI(14).add(x)`; `sma.collect(list of 200,000,
14)` at least 20x faster per bar than talipp's `SMA(14).add`;
`sma.collect(ndarray of 1,000,000, 14)` within 1.2x
`talib.SMA(ndarray, 14).tolist()`.

    python bench/next_and_collect.py [--build LABEL=SITE ...] [--rounds N]

With --build, each build (a folder that holds its kovalt_core and _lib, or
`-` for the one installed here) runs in children of its own, alternately;
each child measures its peers too, and the first build's times are the
baseline of the others.
"""

import numpy
import pandas

import _lib
from kovalt_core import Ctx, Ohlcv
from timing import alternating_medians, alternating_per_call, run_benchmark

BARS = 1_000_000
TALIPP_BARS = 200_000
TICKS = 100_000

Sma = _lib.Incr_fn_sma_efc602
Rsi = _lib.Incr_fn_rsi_19e63a
Fwma = _lib.Incr_fn_fwma_332bce


def series_over(count):
    rng = numpy.random.default_rng(7)
    closes = 100 * numpy.exp(numpy.cumsum(rng.normal(0, 0.001, count)))
    times = pandas.date_range("2024-01-01", periods=count, freq="min", tz="UTC")
    return Ohlcv.from_pandas(pandas.DataFrame({"open_time": times, "close": closes})), closes


def started(cls, series, *args):
    """An object on its own context that has stepped through every bar of a
    short series (`collect` runs to the last bar), as in a live loop."""
    indicator = cls(Ctx(series))
    indicator.collect([100.0 + (i % 7) for i in range(len(series))], *args)
    return indicator


FWMA_NEXT, SMA200_NEXT = "fwma.next(x, 200)", "sma.next(x, 200)"
RSI_TICKS, TALIPP_RSI_TICKS = f"rsi.next(x, 14), {TICKS} ticks", f"talipp RSI(14).add(x), {TICKS} ticks"
SMA_LIST, TALIPP_SMA = f"sma.collect(list of {TALIPP_BARS}, 14)", f"talipp SMA(14).add, {TALIPP_BARS} values"
SMA_ARRAY, TALIB_SMA = f"sma.collect(ndarray of {BARS}, 14)", "talib.SMA(ndarray, 14).tolist()"
# What each figure is divided by for a time per call, tick or bar.
PER = {FWMA_NEXT: 1, SMA200_NEXT: 1, RSI_TICKS: TICKS, TALIPP_RSI_TICKS: TICKS, SMA_LIST: TALIPP_BARS,
       TALIPP_SMA: TALIPP_BARS, SMA_ARRAY: BARS, TALIB_SMA: BARS}


def measure():
    """Every figure in seconds, by name."""
    import talib
    from talipp.indicators import RSI, SMA

    series, closes = series_over(BARS)
    short_series = Ohlcv.from_bars(series.head(TALIPP_BARS).bars)
    warm_up_series = Ohlcv.from_bars(series.head(300).bars)
    figures = {}

    per_call = alternating_per_call(
        {"fwma": "fwma.next(x, 200)", "sma200": "sma200.next(x, 200)"},
        dict(fwma=started(Fwma, warm_up_series, 200), sma200=started(Sma, warm_up_series, 200), x=101.5),
        number=100_000,
    )
    figures[FWMA_NEXT], figures[SMA200_NEXT] = per_call["fwma"], per_call["sma200"]

    # A live feed of real prices on both sides (a constant price would let
    # the average gain decay into subnormal numbers, which no market gives).
    ticks = closes[:TICKS].tolist()

    def ours_per_tick():
        rsi = started(Rsi, warm_up_series, 14)
        for x in ticks:
            rsi.next(x, 14)
        return rsi

    def talipp_per_tick():
        rsi = RSI(14, input_values=closes[:300].tolist())
        for x in ticks:
            rsi.add(x)
        return rsi

    times = alternating_medians({RSI_TICKS: ours_per_tick, TALIPP_RSI_TICKS: talipp_per_tick}, rounds=7)
    figures.update(times)

    values = closes[:TALIPP_BARS].tolist()

    def talipp_sma():
        sma = SMA(14)
        for value in values:
            sma.add(value)
        return sma

    figures.update(alternating_medians(
        {SMA_LIST: lambda: Sma(Ctx(short_series)).collect(values, 14), TALIPP_SMA: talipp_sma}, rounds=5))
    figures.update(alternating_medians(
        {SMA_ARRAY: lambda: Sma(Ctx(series)).collect(closes, 14), TALIB_SMA: lambda: talib.SMA(closes, 14).tolist()}))
    return figures


def report(figures):
    print(f"fwma.next(x, 200): {figures[FWMA_NEXT] * 1e9:.1f} ns; sma.next(x, 200): {figures[SMA200_NEXT] * 1e9:.1f} ns;"
          f" ratio {figures[FWMA_NEXT] / figures[SMA200_NEXT]:.2f} (goal <= 2)")
    print(f"rsi.next(x, 14): {figures[RSI_TICKS] / TICKS * 1e9:.1f} ns per tick; talipp RSI(14).add(x):"
          f" {figures[TALIPP_RSI_TICKS] / TICKS * 1e9:.1f} ns per tick (loops over {TICKS} prices, loop included);"
          f" ours is {figures[TALIPP_RSI_TICKS] / figures[RSI_TICKS]:.1f}x faster (goal >= 15)")
    print(f"sma.collect(list of {TALIPP_BARS}, 14): {figures[SMA_LIST] / TALIPP_BARS * 1e9:.1f} ns per bar;"
          f" talipp SMA(14).add: {figures[TALIPP_SMA] / TALIPP_BARS * 1e9:.1f} ns per bar;"
          f" ours is {figures[TALIPP_SMA] / figures[SMA_LIST]:.1f}x faster (goal >= 20)")
    print(f"sma.collect(ndarray of {BARS}, 14): {figures[SMA_ARRAY] * 1e3:.1f} ms;"
          f" talib.SMA(ndarray, 14).tolist(): {figures[TALIB_SMA] * 1e3:.1f} ms;"
          f" ratio {figures[SMA_ARRAY] / figures[TALIB_SMA]:.2f} (goal <= 1.2)")


def main():
    run_benchmark(__file__, __doc__.splitlines()[0], measure, report, PER)


if __name__ == "__main__":
    main()
