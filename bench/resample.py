"""Ohlcv.resample of 1,000,000 one-minute bars to days on the UTC grid against
pandas' resample("1D").agg(...) and polars' group_by_dynamic("1d") over the
same bars, measured in the same run as medians of alternating rounds.

Goal: within 0.5x pandas. Polars is printed for comparison when installed
(pip install polars).
"""

import numpy
import pandas

from kovalt_core import Ohlcv, Timeframe
from timing import alternating_medians

BARS = 1_000_000


def minute_frame(count):
    rng = numpy.random.default_rng(3)
    close = 100 * numpy.exp(numpy.cumsum(rng.normal(0, 0.001, count)))
    open_ = numpy.concatenate([[100.0], close[:-1]])
    times = pandas.date_range("2021-03-04 05:06", periods=count, freq="min", tz="UTC")
    return pandas.DataFrame(
        {
            "open_time": times,
            "close_time": times + pandas.Timedelta(minutes=1),
            "open": open_,
            "high": numpy.maximum(open_, close) * 1.0005,
            "low": numpy.minimum(open_, close) * 0.9995,
            "close": close,
            "volume": rng.uniform(1, 1000, count),
        }
    )


AGGREGATION = {"open": "first", "high": "max", "low": "min", "close": "last", "volume": "sum"}


def main():
    frame = minute_frame(BARS)
    series = Ohlcv.from_pandas(frame)
    indexed = frame.set_index("open_time")[list(AGGREGATION)]
    cases = {
        "ours": lambda: series.resample(Timeframe.Days(1), True),
        "pandas": lambda: indexed.resample("1D").agg(AGGREGATION),
    }
    try:
        import polars
    except ImportError:
        polars = None
    if polars is not None:
        # Naive UTC times: the same instants without a time zone to convert.
        table = polars.DataFrame(
            {"open_time": frame["open_time"].dt.tz_localize(None).to_numpy()}
            | {name: frame[name].to_numpy() for name in AGGREGATION}
        ).set_sorted("open_time")

        def polars_days():
            return table.group_by_dynamic("open_time", every="1d").agg(
                polars.col("open").first(),
                polars.col("high").max(),
                polars.col("low").min(),
                polars.col("close").last(),
                polars.col("volume").sum(),
            )

        cases["polars"] = polars_days
    days = len(cases["ours"]())
    assert days == len(cases["pandas"]()), "both sides make the same number of days"
    times = alternating_medians(cases, rounds=9)
    print(f"resample of {BARS} one-minute bars into {days} days, UTC grid:")
    print(f"  ours   {times['ours'] * 1e3:7.2f} ms")
    ratio = times["ours"] / times["pandas"]
    print(f"  pandas {times['pandas'] * 1e3:7.2f} ms   ours / pandas {ratio:.2f} (goal <= 0.5)")
    if "polars" in times:
        print(f"  polars {times['polars'] * 1e3:7.2f} ms   ours / polars {times['ours'] / times['polars']:.2f}")
    else:
        print("  polars is not installed: pip install polars")


if __name__ == "__main__":
    main()
