"""Resampling onto the UTC grid against the plain algorithm kept here as the
reference: every bar's cell start (its key) is taken alone, consecutive bars
with equal keys form a bucket, the bucket folds with the merge rule, opens at
the key and, for days and hours, closes where its cell closes. Random bars
(unsorted stretches, equal open times, missing close times and NaN prices
included) on every grid, compared field by field and bit for bit."""

import datetime as dt
import math
import struct

import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from kovalt_core import Ohlcv, OhlcvBar, Timeframe

UTC = dt.timezone.utc


def key_and_cell_close(bar, timeframe):
    """The start of the cell holding the bar's open time and where a bucket of
    that cell closes, from the bar resampled alone (one bar forms one bucket
    whatever the bucketing does)."""
    alone = Ohlcv.from_bars([bar]).resample(timeframe, True)[0]
    return alone.open_time, alone.close_time


def earlier(a, b):
    """a < b for optional instants: None before every instant."""
    if a is None:
        return b is not None
    return b is not None and a < b


def merged(bucket, bar):
    """The merge rule: the earlier open time brings the open, the later close
    time the close (ties keep the bucket's), NaN-ignoring high and low, and
    volumes add."""
    open_time, open_ = bucket["open_time"], bucket["open"]
    if earlier(bar.open_time, open_time):
        open_time, open_ = bar.open_time, bar.open
    close_time, close = bucket["close_time"], bucket["close"]
    if earlier(close_time, bar.close_time):
        close_time, close = bar.close_time, bar.close
    high = bar.high if (math.isnan(bucket["high"]) or bar.high > bucket["high"]) else bucket["high"]
    low = bar.low if (math.isnan(bucket["low"]) or bar.low < bucket["low"]) else bucket["low"]
    return dict(open_time=open_time, close_time=close_time, open=open_, high=high, low=low, close=close,
                volume=bucket["volume"] + bar.volume)


def fields(bar):
    return dict(open_time=bar.open_time, close_time=bar.close_time, open=bar.open, high=bar.high, low=bar.low,
                close=bar.close, volume=bar.volume)


def reference(bars, timeframe):
    closes_with_cell = timeframe.days is not None or timeframe.hours is not None
    buckets = []  # (bucket, where its cell closes)
    for bar in bars:
        key, cell_close = key_and_cell_close(bar, timeframe)
        if buckets and key == buckets[-1][0]["open_time"]:
            buckets[-1] = (merged(buckets[-1][0], bar), buckets[-1][1])
            continue
        bucket = fields(bar)
        bucket["open_time"] = key
        buckets.append((bucket, cell_close))
    for bucket, cell_close in buckets:
        if closes_with_cell:
            bucket["close_time"] = cell_close
    return [bucket for bucket, _ in buckets]


def comparable(bucket):
    def bits(value):
        if isinstance(value, float):
            return "nan" if math.isnan(value) else struct.pack("<d", value)
        return value

    return {name: bits(value) for name, value in bucket.items()}


GRIDS = [
    Timeframe.Days(1), Timeframe.Days(3), Timeframe.Hours(1), Timeframe.Hours(5), Timeframe.Hours(24),
    Timeframe.Hours(25), Timeframe.Minutes(1), Timeframe.Minutes(7), Timeframe.Minutes(90), Timeframe.Seconds(1),
    Timeframe.Seconds(13), Timeframe.Seconds(61), Timeframe.Weeks(1), Timeframe.Weeks(3), Timeframe.Months(1),
    Timeframe.Months(5), Timeframe.Months(13), Timeframe.Years(1), Timeframe.Years(5), Timeframe.Days(40000),
    Timeframe.Hours(2**64 - 1), Timeframe.Minutes(2**64 - 1), Timeframe.Unknown(),
]
GRID_IDS = [str(timeframe) for timeframe in GRIDS]

prices = st.one_of(st.floats(-1e3, 1e3), st.just(math.nan))
# Steps between open times: mostly forward, sometimes none or backward, from
# microseconds to months, so bars fall into the same cell, the next one, or
# far away.
steps = st.one_of(
    st.integers(0, 90).map(lambda s: dt.timedelta(seconds=s)),
    st.integers(1, 10**6).map(lambda us: dt.timedelta(microseconds=us)),
    st.integers(-7200, 7200).map(lambda s: dt.timedelta(seconds=s)),
    st.sampled_from([dt.timedelta(hours=1), dt.timedelta(days=1), dt.timedelta(days=31), dt.timedelta(days=400)]),
)


@st.composite
def bar_lists(draw):
    start = draw(st.datetimes(dt.datetime(1950, 1, 1), dt.datetime(2150, 1, 1))).replace(tzinfo=UTC)
    bars, open_time = [], start
    for step in draw(st.lists(steps, min_size=1, max_size=40)):
        open_time += step
        close_time = draw(st.one_of(st.none(), st.just(open_time + dt.timedelta(minutes=1)),
                                    st.just(open_time - dt.timedelta(seconds=1))))
        bars.append(OhlcvBar(open_time, close_time, draw(prices), draw(prices), draw(prices), draw(prices),
                             draw(prices)))
    return bars


@pytest.mark.parametrize("timeframe", GRIDS, ids=GRID_IDS)
@settings(max_examples=60, deadline=None)
@given(bars=bar_lists())
def test_aligned_resampling_matches_the_bar_by_bar_keys(timeframe, bars):
    ours = [comparable(fields(bar)) for bar in Ohlcv.from_bars(bars).resample(timeframe, True)]
    assert ours == [comparable(bucket) for bucket in reference(bars, timeframe)]


@pytest.mark.parametrize("timeframe", [Timeframe.Days(1), Timeframe.Minutes(5), Timeframe.Unknown()],
                         ids=["1D", "5m", "unknown"])
def test_a_bar_without_an_open_time_is_reported_by_its_index_inside_a_bucket_too(timeframe):
    start = dt.datetime(2024, 1, 1, tzinfo=UTC)
    bars = [OhlcvBar(start, None, 1.0, 1.0, 1.0, 1.0, 1.0), OhlcvBar(None, None, 2.0, 2.0, 2.0, 2.0, 2.0)]
    with pytest.raises(RuntimeError, match="^bar 1 has no open time, which aligned resampling needs$"):
        Ohlcv.from_bars(bars).resample(timeframe, True)


def test_a_cell_that_ends_beyond_every_date_is_reported_when_its_bucket_closes():
    start = dt.datetime(2024, 1, 1, tzinfo=UTC)
    bars = [OhlcvBar(start + dt.timedelta(days=400 * i), None, 1.0, 1.0, 1.0, 1.0, 1.0) for i in range(3)]
    with pytest.raises(RuntimeError, match="^date-time out of range: 18446744073709551615 days as a duration$"):
        Ohlcv.from_bars(bars).resample(Timeframe.Days(2**64 - 1), True)


# ---- Times a Python datetime cannot hold --------------------------------------

def at(*fields):
    return dt.datetime(*fields, tzinfo=UTC)


@pytest.mark.parametrize(
    "open_times, timeframe, message",
    [
        ([at(9999, 12, 29), at(9999, 12, 30), at(9999, 12, 31, 5)], Timeframe.Days(1),
         "bar 2 starts a bucket that would close at +10000-01-01T00:00:00Z"),
        # The last cell of the day closes at midnight.
        ([at(9999, 12, 31, 10), at(9999, 12, 31, 15), at(9999, 12, 31, 22, 30)], Timeframe.Hours(5),
         "bar 2 starts a bucket that would close at +10000-01-01T00:00:00Z"),
        # The five-year cell of year 1 starts in year 0.
        ([at(2000, 1, 1), at(2005, 1, 1), at(1, 6, 1)], Timeframe.Years(5),
         "bar 2 starts a bucket that would open at 0000-01-01T00:00:00Z"),
    ],
)
def test_aligned_resampling_refuses_to_make_a_time_python_cannot_read(open_times, timeframe, message):
    series = Ohlcv.from_bars([OhlcvBar(time, None, 1, 1, 1, 1, 1) for time in open_times])
    with pytest.raises(RuntimeError) as raised:
        series.resample(timeframe, True)
    assert str(raised.value) == message + ", outside the years 1 to 9999 that a Python datetime holds"


@pytest.mark.parametrize(
    "open_time, timeframe",
    [
        (at(9999, 12, 30, 5), Timeframe.Days(1)),  # closes at 9999-12-31
        (at(9999, 12, 31, 5), Timeframe.Months(1)),  # keeps its own close time
        (at(1, 1, 3), Timeframe.Weeks(1)),  # Monday 0001-01-01
        (at(1, 6, 1), Timeframe.Years(1)),
    ],
)
def test_aligned_resampling_near_the_ends_of_the_datetime_years(open_time, timeframe):
    resampled = Ohlcv.from_bars([OhlcvBar(open_time, None, 1, 1, 1, 1, 1)]).resample(timeframe, True)
    assert resampled.to_pandas().shape == (1, 7)
