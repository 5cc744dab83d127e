"""Resampling against the plain algorithms kept here as references. On the UTC
grid every bar's cell start (its key) is taken alone, consecutive bars with
equal keys form a bucket, the bucket folds with the merge rule, opens at the
key and, for days and hours, closes where its cell closes; by count every n
bars, by duration the bars that open before the bucket's first open time plus
the length, form a bucket. Random bars (unsorted stretches, equal open times,
missing close times and NaN prices included), compared field by field and bit
for bit."""

import datetime as dt
import math
import struct

import numpy
import pandas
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
    """The merge rule as resampling folds a bucket with it, `bar` being the
    next bar in series order: the earlier open time brings the open, the later
    close time the close (ties keep the bucket's, except that a bucket without
    a close time takes the bar's: a bucket of bars without close times closes
    with its last bar), NaN-ignoring high and low, and volumes add."""
    open_time, open_ = bucket["open_time"], bucket["open"]
    if earlier(bar.open_time, open_time):
        open_time, open_ = bar.open_time, bar.open
    close_time, close = bucket["close_time"], bucket["close"]
    if close_time is None or earlier(close_time, bar.close_time):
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
    Timeframe.Hours(2**64 - 1), Timeframe.Minutes(2**64 - 1),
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


@pytest.mark.parametrize("timeframe", [Timeframe.Days(1), Timeframe.Minutes(5), Timeframe.Months(1)],
                         ids=["1D", "5m", "1M"])
def test_a_bar_without_an_open_time_is_reported_by_its_index_inside_a_bucket_too(timeframe):
    start = dt.datetime(2024, 1, 1, tzinfo=UTC)
    bars = [OhlcvBar(start, None, 1.0, 1.0, 1.0, 1.0, 1.0), OhlcvBar(None, None, 2.0, 2.0, 2.0, 2.0, 2.0)]
    with pytest.raises(RuntimeError, match="^bar 1 has no open time, which aligned resampling needs$"):
        Ohlcv.from_bars(bars).resample(timeframe, True)


def reference_by_count(bars, count):
    buckets = []
    for i, bar in enumerate(bars):
        if count != 0 and i % count != 0:
            buckets[-1] = merged(buckets[-1], bar)
        else:
            buckets.append(fields(bar))
    return buckets


def reference_by_duration(bars, length):
    buckets, anchor = [], None
    for bar in bars:
        if anchor is not None and bar.open_time < anchor + length:
            buckets[-1] = merged(buckets[-1], bar)
        else:
            buckets.append(fields(bar))
            anchor = bar.open_time
    return buckets


def resampled_fields(bars, timeframe, align_utc):
    return [comparable(fields(bar)) for bar in Ohlcv.from_bars(bars).resample(timeframe, align_utc)]


@pytest.mark.parametrize("count", [0, 1, 2, 3, 7, 2**64 - 1])
@settings(max_examples=60, deadline=None)
@given(bars=bar_lists())
def test_resampling_by_count_matches_the_reference(count, bars):
    expected = [comparable(bucket) for bucket in reference_by_count(bars, count)]
    assert resampled_fields(bars, Timeframe.Ticks(count), False) == expected
    assert resampled_fields(bars, Timeframe.Ranges(count), True) == expected


@pytest.mark.parametrize("timeframe", [Timeframe.Seconds(0), Timeframe.Seconds(30), Timeframe.Minutes(1),
                                       Timeframe.Hours(1), Timeframe.Days(1), Timeframe.Weeks(1)], ids=str)
@settings(max_examples=60, deadline=None)
@given(bars=bar_lists())
def test_resampling_by_duration_matches_the_reference(timeframe, bars):
    assert resampled_fields(bars, timeframe, False) == [
        comparable(bucket) for bucket in reference_by_duration(bars, timeframe.duration)
    ]


# ---- Buckets of bars without close times --------------------------------------

WEEK = [dt.datetime(2024, 1, 1, tzinfo=UTC) + dt.timedelta(days=day) for day in range(7)]  # Monday to Sunday


@pytest.mark.parametrize(
    "timeframe, align_utc",
    [(Timeframe.Weeks(1), True), (Timeframe.Weeks(1), False), (Timeframe.Days(7), False), (Timeframe.Ticks(7), False)],
    ids=["aligned", "by-duration", "by-duration-of-days", "by-count"],
)
def test_a_week_of_daily_bars_without_close_times_closes_with_sunday(timeframe, align_utc):
    # Daily bars from a frame with an open_time column only.
    bars = [OhlcvBar(time, None, 10.0 + day, 20.0, 1.0, 100.0 + day, 1.0) for day, time in enumerate(WEEK)]
    (week,) = Ohlcv.from_bars(bars).resample(timeframe, align_utc)
    assert (week.open_time, week.open, week.high, week.low, week.close, week.volume) == (
        WEEK[0], 10.0, 20.0, 1.0, 106.0, 7.0)


MODES = [
    pytest.param(Timeframe.Weeks(1), True, id="aligned-weeks"),
    pytest.param(Timeframe.Days(1), True, id="aligned-days"),  # the close time is the cell's
    pytest.param(Timeframe.Hours(5), True, id="aligned-hours"),
    pytest.param(Timeframe.Months(1), True, id="aligned-months"),
    pytest.param(Timeframe.Minutes(7), False, id="by-duration"),
    pytest.param(Timeframe.Days(2), False, id="by-duration-of-days"),
    pytest.param(Timeframe.Ticks(3), False, id="by-count"),
]


@pytest.mark.parametrize("timeframe, align_utc", MODES)
@settings(max_examples=60, deadline=None)
@given(bars=bar_lists())
def test_a_bucket_without_close_times_closes_as_one_whose_close_times_rise(timeframe, align_utc, bars):
    # The same bars once with close times rising in series order (so each
    # bar closes later than those before it, whatever its open time) and once
    # without: every bucket gets the same values, its last bar's close among
    # them.
    rising = [OhlcvBar(bar.open_time, WEEK[0] + dt.timedelta(seconds=i), bar.open, bar.high, bar.low, bar.close,
                       bar.volume) for i, bar in enumerate(bars)]
    without = [OhlcvBar(bar.open_time, None, bar.open, bar.high, bar.low, bar.close, bar.volume) for bar in bars]
    with_times = resampled_fields(rising, timeframe, align_utc)
    without_times = resampled_fields(without, timeframe, align_utc)
    if not (align_utc and (timeframe.days is not None or timeframe.hours is not None)):
        for bucket in with_times:
            bucket["close_time"] = None  # kept from the bars, which had none
    assert without_times == with_times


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


def year_10000_series(*month_days):
    # datetime64[s] holds the year 10000, which a Python datetime does not.
    times = pandas.Series(numpy.array([f"10000-{month:02}-{day:02}" for month, day in month_days],
                                      dtype="datetime64[s]")).dt.tz_localize("UTC")
    count = len(month_days)
    return Ohlcv.from_pandas(pandas.DataFrame({"open_time": times, "close_time": [None] * count,
                                               "open": [1.0] * count, "high": [2.0] * count, "low": [0.5] * count,
                                               "close": [1.5] * count, "volume": [1.0] * count}))


@pytest.mark.parametrize("timeframe", [Timeframe.Years(1), Timeframe.Months(1), Timeframe.Minutes(1),
                                       Timeframe.Seconds(1)], ids=str)
def test_a_bucket_that_opens_at_its_first_bar_own_time_beyond_the_datetime_years_is_made(timeframe):
    # The bucket's times are its bars' own: nothing is made that could not be
    # read before.
    series = year_10000_series((1, 1), (1, 1))
    (bucket,) = series.resample(timeframe, True)
    assert str(bucket) == str(series[0].merge(series[1]))
    assert str(bucket).startswith("OhlcvBar { open_time: Some(+10000-01-01T00:00:00Z), close_time: None")


def test_a_bucket_that_would_open_beyond_the_datetime_years_before_its_first_bar_is_refused():
    with pytest.raises(RuntimeError) as raised:
        year_10000_series((3, 5)).resample(Timeframe.Years(1), True)
    assert str(raised.value) == ("bar 0 starts a bucket that would open at +10000-01-01T00:00:00Z, outside the years "
                                 "1 to 9999 that a Python datetime holds")
