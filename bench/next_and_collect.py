"""The cost of one `next` and of a `collect` against TA-Lib and talipp,
measured in the same run as medians of alternating rounds.

Goals: `fwma.next(x, 200)` within 2x `sma.next(x, 200)`; `rsi.next(x, 14)` at
least 15x faster than talipp's `RSI(14).add(x)`; `sma.collect(list of 200,000,
14)` at least 20x faster per bar than talipp's `SMA(14).add`;
`sma.collect(ndarray of 1,000,000, 14)` within 1.2x
`talib.SMA(ndarray, 14).tolist()`.
"""

import numpy
import pandas

import _lib
from kovalt_core import Ctx, Ohlcv
from timing import alternating_medians, alternating_per_call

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


def main():
    import talib
    from talipp.indicators import RSI, SMA

    series, closes = series_over(BARS)
    short_series = Ohlcv.from_bars(series.head(TALIPP_BARS).bars)
    warm_up_series = Ohlcv.from_bars(series.head(300).bars)

    per_call = alternating_per_call(
        {"fwma": "fwma.next(x, 200)", "sma200": "sma200.next(x, 200)"},
        dict(fwma=started(Fwma, warm_up_series, 200), sma200=started(Sma, warm_up_series, 200), x=101.5),
        number=100_000,
    )
    print(f"fwma.next(x, 200): {per_call['fwma'] * 1e9:.1f} ns; sma.next(x, 200): {per_call['sma200'] * 1e9:.1f} ns;"
          f" ratio {per_call['fwma'] / per_call['sma200']:.2f} (goal <= 2)")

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

    times = alternating_medians({"rsi": ours_per_tick, "talipp RSI": talipp_per_tick}, rounds=7)
    print(f"rsi.next(x, 14): {times['rsi'] / TICKS * 1e9:.1f} ns per tick; talipp RSI(14).add(x):"
          f" {times['talipp RSI'] / TICKS * 1e9:.1f} ns per tick (loops over {TICKS} prices, loop included);"
          f" ours is {times['talipp RSI'] / times['rsi']:.1f}x faster (goal >= 15)")

    values = closes[:TALIPP_BARS].tolist()

    def talipp_sma():
        sma = SMA(14)
        for value in values:
            sma.add(value)
        return sma

    times = alternating_medians(
        {
            "sma list": lambda: Sma(Ctx(short_series)).collect(values, 14),
            "talipp SMA": talipp_sma,
        },
        rounds=5,
    )
    print(f"sma.collect(list of {TALIPP_BARS}, 14): {times['sma list'] / TALIPP_BARS * 1e9:.1f} ns per bar;"
          f" talipp SMA(14).add: {times['talipp SMA'] / TALIPP_BARS * 1e9:.1f} ns per bar;"
          f" ours is {times['talipp SMA'] / times['sma list']:.1f}x faster (goal >= 20)")

    times = alternating_medians(
        {
            "sma array": lambda: Sma(Ctx(series)).collect(closes, 14),
            "talib.SMA": lambda: talib.SMA(closes, 14).tolist(),
        }
    )
    print(f"sma.collect(ndarray of {BARS}, 14): {times['sma array'] * 1e3:.1f} ms;"
          f" talib.SMA(ndarray, 14).tolist(): {times['talib.SMA'] * 1e3:.1f} ms;"
          f" ratio {times['sma array'] / times['talib.SMA']:.2f} (goal <= 1.2)")


if __name__ == "__main__":
    main()
