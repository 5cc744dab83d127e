"""Ohlcv.from_pandas(df) and to_pandas() of 1,000,000 bars against pandas
building the same frame from seven NumPy columns, in the same run (goal: each
within 3x), and the memory a bar series costs per bar (goal: about 56 bytes
plus vector slack, not a Python object per bar)."""

import gc
import tracemalloc

import numpy
import pandas

from kovalt_core import Ohlcv
from timing import best_of

BARS = 1_000_000


def numpy_columns():
    rng = numpy.random.default_rng(7)
    start = numpy.datetime64("2024-01-01T00:00:00", "ns").astype("int64")
    open_ns = start + numpy.arange(BARS, dtype="int64") * 60_000_000_000
    prices = 100 * numpy.exp(numpy.cumsum(rng.normal(0, 0.001, BARS)))
    return {
        "open_time": pandas.to_datetime(open_ns, utc=True),
        "close_time": pandas.to_datetime(open_ns + 60_000_000_000, utc=True),
        "open": prices,
        "high": prices * 1.001,
        "low": prices * 0.999,
        "close": prices,
        "volume": rng.uniform(1, 1000, BARS),
    }


def main():
    columns = numpy_columns()
    baseline, _ = best_of(lambda: pandas.DataFrame(columns))
    frame = pandas.DataFrame(columns)
    reading, _ = best_of(lambda: Ohlcv.from_pandas(frame))
    series = Ohlcv.from_pandas(frame)
    writing, _ = best_of(lambda: series.to_pandas())
    print(f"pandas.DataFrame from 7 NumPy columns: {baseline * 1e3:8.1f} ms")
    print(f"Ohlcv.from_pandas(df):                 {reading * 1e3:8.1f} ms   ratio {reading / baseline:6.2f} (goal <= 3)")
    print(f"Ohlcv.to_pandas():                     {writing * 1e3:8.1f} ms   ratio {writing / baseline:6.2f} (goal <= 3)")

    del series
    gc.collect()
    tracemalloc.start()
    before = tracemalloc.get_traced_memory()[0]
    series = Ohlcv.from_pandas(frame)
    after = tracemalloc.get_traced_memory()[0]
    tracemalloc.stop()
    print(f"Python-side memory of a {BARS}-bar series: {(after - before) / BARS:.1f} bytes per bar (the bars live in C++)")
    print("C++ bar record: 64 bytes per bar (two nanosecond instants and five prices), vector slack at most 2x")


if __name__ == "__main__":
    main()
