"""Window extremes (highest, lowest and the classes built on them) against
TA-Lib, measured in the same run as medians of alternating rounds.

Goals: `highest.collect(ndarray of 1,000,000, 200)` within 3x
`talib.MAX(ndarray, 200).tolist()` (the same for lowest and talib.MIN);
`williams_pct_r.collect` at length 200 within 3x `talib.WILLR(...).tolist()`;
`highest.next(x, 200)` within 1.3x `highest.next(x, 14)`.

The other classes that search a window (aroon, the Donchian channel, the
Chande Kroll stop, the choppiness index, the stochastic RSI) are timed at
length 200 and at length 14: a search in constant time costs the same at both.
"""

import numpy
import pandas

import _lib
from kovalt_core import Ctx, Ohlcv
from timing import alternating_medians, alternating_per_call

BARS = 1_000_000
LONG = 200
SHORT = 14


def bars_over(count):
    rng = numpy.random.default_rng(5)
    close = 100 * numpy.exp(numpy.cumsum(rng.normal(0, 0.001, count)))
    open_ = numpy.concatenate([[100.0], close[:-1]])
    high = numpy.maximum(open_, close) * (1 + rng.uniform(0, 0.001, count))
    low = numpy.minimum(open_, close) * (1 - rng.uniform(0, 0.001, count))
    times = pandas.date_range("2024-01-01", periods=count, freq="min", tz="UTC")
    frame = pandas.DataFrame(
        {
            "open_time": times,
            "close_time": times + pandas.Timedelta(minutes=1),
            "open": open_,
            "high": high,
            "low": low,
            "close": close,
            "volume": rng.uniform(1, 1000, count),
        }
    )
    return Ohlcv.from_pandas(frame), open_, high, low, close


def report(label, ours, theirs, goal):
    print(f"{label:58} {ours * 1e3:8.1f} ms {theirs * 1e3:8.1f} ms  ratio {ours / theirs:5.2f} (goal <= {goal})")


def main():
    import talib

    series, _, high, low, close = bars_over(BARS)

    def collect(cls, *args):
        return lambda: cls(Ctx(series)).collect(*args)

    times = alternating_medians(
        {
            "highest": collect(_lib.Incr_fn_highest_4a34ad, close, LONG),
            "talib.MAX": lambda: talib.MAX(close, LONG).tolist(),
            "lowest": collect(_lib.Incr_fn_lowest_109c16, close, LONG),
            "talib.MIN": lambda: talib.MIN(close, LONG).tolist(),
            "williams_pct_r": collect(_lib.Incr_fn_williams_pct_r_983092, close, LONG),
            "talib.WILLR": lambda: talib.WILLR(high, low, close, LONG).tolist(),
        },
        rounds=9,
    )
    print(f"{'over ' + str(BARS) + ' bars, length ' + str(LONG):58} {'ours':>11} {'TA-Lib':>11}")
    report("highest.collect(ndarray) vs talib.MAX(ndarray).tolist()", times["highest"], times["talib.MAX"], 3)
    report("lowest.collect(ndarray) vs talib.MIN(ndarray).tolist()", times["lowest"], times["talib.MIN"], 3)
    report("williams_pct_r.collect vs talib.WILLR(...).tolist()", times["williams_pct_r"], times["talib.WILLR"], 3)

    # Objects that have stepped through a thousand bars, as in a live loop.
    warm_up = Ohlcv.from_bars(series.head(1000).bars)
    highest = _lib.Incr_fn_highest_4a34ad(Ctx(warm_up))
    highest.collect(close[:1000], SHORT)
    long_window = _lib.Incr_fn_highest_4a34ad(Ctx(warm_up))
    long_window.collect(close[:1000], LONG)
    per_call = alternating_per_call(
        {"200": "long_window.next(x, 200)", "14": "highest.next(x, 14)"},
        dict(highest=highest, long_window=long_window, x=101.5),
    )
    print(f"highest.next(x, 200): {per_call['200'] * 1e9:.1f} ns; highest.next(x, 14): {per_call['14'] * 1e9:.1f} ns;"
          f" ratio {per_call['200'] / per_call['14']:.2f} (goal <= 1.3)")

    print(f"\nother window searches over {BARS} bars (ms), length {LONG} against length {SHORT}:")
    others = {
        "aroon": (_lib.Incr_fn_aroon_008e11, lambda n: (n,)),
        "donchian_channel": (_lib.Incr_fn_donchian_channel_405434, lambda n: (close, n)),
        "chande_kroll_stop": (_lib.Incr_fn_chande_kroll_stop_df5e32, lambda n: (n, 1.0, n)),
        "choppiness_index": (_lib.Incr_fn_choppiness_index_8653e7, lambda n: (n,)),
        "stochastic_rsi": (_lib.Incr_fn_stochastic_rsi_412dd0, lambda n: (close, n, 14, 3, 3)),
    }
    cases = {}
    for name, (cls, arguments) in others.items():
        cases[(name, LONG)] = collect(cls, *arguments(LONG))
        cases[(name, SHORT)] = collect(cls, *arguments(SHORT))
    other_times = alternating_medians(cases, rounds=3)
    for name in others:
        at_long, at_short = other_times[(name, LONG)], other_times[(name, SHORT)]
        print(f"  {name:20} {at_long * 1e3:8.1f} {at_short * 1e3:8.1f}  ratio {at_long / at_short:5.2f}")
    aroon_talib = alternating_medians({"talib.AROON": lambda: [a.tolist() for a in talib.AROON(high, low, LONG)]},
                                      rounds=3)["talib.AROON"]
    print(f"  talib.AROON(high, low, {LONG}) with .tolist(): {aroon_talib * 1e3:.1f} ms")


if __name__ == "__main__":
    main()
