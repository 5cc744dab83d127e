"""Resampling against the plain algorithms kept here as references. On the UTC
grid every bar's cell start (its key) is taken alone, consecutive bars with
equal keys form a bucket, the bucket folds with the merge rule, opens at the
key and, for days and hours, closes where its cell closes; by count every n
bars, by duration the bars that open before the bucket's first open time plus
the length, form a bucket. Random bars (unsorted stretches, equal open times,
missing close times and NaN prices included), compared field by field and bit
for bit.

The grids of days, hours, minutes and seconds are worked out here in whole
seconds from 1970: hours up to 24, minutes and seconds up to 60 restart with
each day, hour and minute; longer counts and days run unbroken from 1970. The
calendar grids (weeks, months, years) take each bar's key from the bar
resampled alone."""

import datetime as dt
import math
import re
import struct

import numpy
import pandas
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from kovalt_core import Ohlcv, OhlcvBar, Timeframe

UTC = dt.timezone.utc


EPOCH = dt.datetime(1970, 1, 1, tzinfo=UTC)
SECOND = dt.timedelta(seconds=1)


def days_from_civil(year, month, day):
    """Days from 1970-01-01 in the proleptic Gregorian calendar, any year."""
    year -= month <= 2
    era = year // 400
    year_of_era = year - era * 400
    day_of_year = (153 * (month - 3 if month > 2 else month + 9) + 2) // 5 + day - 1
    return era * 146097 + year_of_era * 365 + year_of_era // 4 - year_of_era // 100 + day_of_year - 719468


# The range of instants, and the seconds a Python datetime holds (years 1 to
# 9999), as seconds from 1970.
EARLIEST_SECOND = days_from_civil(-262144, 1, 1) * 86400
BEYOND_LATEST_SECOND = days_from_civil(262144, 1, 1) * 86400
DATETIME_SECONDS = range(days_from_civil(1, 1, 1) * 86400, days_from_civil(10000, 1, 1) * 86400)
DURATION_LIMIT_NANOSECONDS = (2**63 - 1) * 10**6

# (the period's field, its unit in seconds, the units of the enclosing unit
# the grid restarts with while the count fits in it, the cell's name)
CLOCK_GRIDS = [("days", 86400, None, "day"), ("hours", 3600, 24, "hour"), ("minutes", 60, 60, "minute"),
               ("seconds", 1, 60, "second")]


class Refused(Exception):
    """The error the resample raises: its whole text, or with `whole` False
    the start of a text that goes on with an instant the model does not
    write."""

    def __init__(self, text, whole=True):
        super().__init__(text)
        self.text, self.whole = text, whole


def instant_text(time):
    return re.search(r"open_time: Some\(([^)]*)\)", str(OhlcvBar(time, None, 0, 0, 0, 0, 0))).group(1)


def clock_grid(timeframe):
    return next(((field, unit, per_enclosing, cell) for field, unit, per_enclosing, cell in CLOCK_GRIDS
                 if getattr(timeframe, field) is not None), None)


def clock_cell(open_time, timeframe, grid):
    """Start and end, in seconds from 1970, of the cell that holds the open
    time; a start before every date is refused as the floor refuses it."""
    field, unit, per_enclosing, cell = grid
    count = getattr(timeframe, field)
    instant = (open_time - EPOCH) // SECOND
    if per_enclosing is not None and count <= per_enclosing:
        # The last cell of each day, hour or minute ends with it.
        enclosing = unit * per_enclosing
        enclosing_start = instant - instant % enclosing
        start = enclosing_start + (instant - enclosing_start) // (count * unit) * (count * unit)
        end = min(start + count * unit, enclosing_start + enclosing)
    else:
        start = instant - instant % (count * unit)
        end = start + count * unit
    if start < EARLIEST_SECOND:
        raise Refused(f"date-time out of range: start of the {count}-{cell} cell holding {instant_text(open_time)}")
    return start, end


def clock_key(cell):
    """The open time of a bucket of the cell: its start. A start that a
    datetime cannot hold refuses the bucket when it closes; until then any
    time before its bars stands in for it."""
    start, _ = cell
    return EPOCH + start * SECOND if start in DATETIME_SECONDS else dt.datetime.min.replace(tzinfo=UTC)


def close_clock_bucket(bucket, cell, first_index, grid):
    """The bucket's close time for days and hours, from its cell; refused
    where a time of the bucket cannot be made or read back."""
    field, unit, _, _ = grid
    start, end = cell
    closes_with_cell = field in ("days", "hours")
    if closes_with_cell:
        if (end - start) * 10**9 > DURATION_LIMIT_NANOSECONDS:
            raise Refused(f"date-time out of range: {(end - start) // unit} {field} as a duration")
        if end >= BEYOND_LATEST_SECOND:
            raise Refused("date-time out of range: ", whole=False)
    for what, time in [("open", start)] + ([("close", end)] if closes_with_cell else []):
        if time not in DATETIME_SECONDS:
            raise Refused(f"bar {first_index} starts a bucket that would {what} at ", whole=False)
    if closes_with_cell:
        bucket["close_time"] = EPOCH + end * SECOND


def calendar_key(bar, timeframe):
    """The start of the weeks', months' or years' cell that holds the bar's
    open time, from the bar resampled alone (one bar forms one bucket whatever
    the bucketing does)."""
    return Ohlcv.from_bars([bar]).resample(timeframe, True)[0].open_time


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
    """The buckets, or Refused with the error of the first bar or bucket that
    fails, in the order resampling meets them: a bar's key before the close of
    the bucket it ends."""
    grid = clock_grid(timeframe)
    buckets = []  # [bucket, its cell, the index of its first bar]
    for index, bar in enumerate(bars):
        cell = clock_cell(bar.open_time, timeframe, grid) if grid else calendar_key(bar, timeframe)
        if buckets and cell == buckets[-1][1]:
            buckets[-1][0] = merged(buckets[-1][0], bar)
            continue
        if buckets and grid:
            close_clock_bucket(*buckets[-1], grid)
        buckets.append([fields(bar), cell, index])
        # The bucket opens at its key, no later than any of its bars.
        buckets[-1][0]["open_time"] = clock_key(cell) if grid else cell
    if buckets and grid:
        close_clock_bucket(*buckets[-1], grid)
    return [bucket for bucket, _, _ in buckets]


def comparable(bucket):
    def bits(value):
        if isinstance(value, float):
            return "nan" if math.isnan(value) else struct.pack("<d", value)
        return value

    return {name: bits(value) for name, value in bucket.items()}


GRIDS = [
    Timeframe.Days(1), Timeframe.Days(3), Timeframe.Hours(1), Timeframe.Hours(5), Timeframe.Hours(24),
    Timeframe.Hours(25), Timeframe.Hours(48), Timeframe.Minutes(1), Timeframe.Minutes(7), Timeframe.Minutes(45),
    Timeframe.Minutes(60), Timeframe.Minutes(90), Timeframe.Minutes(100), Timeframe.Minutes(120),
    Timeframe.Seconds(1), Timeframe.Seconds(13), Timeframe.Seconds(60), Timeframe.Seconds(61),
    Timeframe.Seconds(120), Timeframe.Weeks(1), Timeframe.Weeks(3), Timeframe.Months(1), Timeframe.Months(5),
    Timeframe.Months(13), Timeframe.Years(1), Timeframe.Years(5), Timeframe.Days(40000),
    # Cells of thousands of years and more: made times beyond the datetime
    # years, cells beyond every date and periods beyond every duration.
    Timeframe.Hours(10**8), Timeframe.Hours(10**12), Timeframe.Days(2**64 - 1), Timeframe.Hours(2**64 - 1),
    Timeframe.Minutes(2**63), Timeframe.Minutes(2**64 - 1), Timeframe.Seconds(2**64 - 1),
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
    try:
        expected = [comparable(bucket) for bucket in reference(bars, timeframe)]
    except Refused as refused:
        with pytest.raises(RuntimeError) as raised:
            Ohlcv.from_bars(bars).resample(timeframe, True)
        text = str(raised.value)
        assert text == refused.text if refused.whole else text.startswith(refused.text)
        return
    ours = [comparable(fields(bar)) for bar in Ohlcv.from_bars(bars).resample(timeframe, True)]
    assert ours == expected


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
        # 9999-12-31 opens a cell of Days(2), which Hours(48) closes with it.
        ([at(9999, 12, 30), at(9999, 12, 31, 5)], Timeframe.Hours(48),
         "bar 1 starts a bucket that would close at +10000-01-02T00:00:00Z"),
        ([at(2024, 1, 1)], Timeframe.Hours(10**8), "bar 0 starts a bucket that would close at +13377-12-11T16:00:00Z"),
        # The 25-hour cells from 1970 put a cell start at noon before year 1.
        ([at(1, 1, 1, 0, 30)], Timeframe.Hours(25), "bar 0 starts a bucket that would open at 0000-12-31T12:00:00Z"),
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


# ---- Counts longer than their unit ------------------------------------------

def steady_bars(start, count, step):
    """`count` bars from `start`, each closing when the next opens."""
    return [OhlcvBar(start + i * step, start + (i + 1) * step, 1.0, 2.0, 0.5, 1.5, 1.0) for i in range(count)]


MINUTE, HOUR = dt.timedelta(minutes=1), dt.timedelta(hours=1)


def clock(hours, minutes=0):
    """A time of 2024-01-01."""
    return at(2024, 1, 1) + dt.timedelta(hours=hours, minutes=minutes)


@pytest.mark.parametrize(
    "bars, timeframe, spans",
    [
        # 480 one-minute bars into two-hour bars: four, at the even hours.
        (steady_bars(at(2024, 1, 1), 480, MINUTE), Timeframe.Minutes(120),
         [(clock(0), clock(2)), (clock(2), clock(4)), (clock(4), clock(6)), (clock(6), clock(8))]),
        (steady_bars(at(2024, 1, 1), 480, MINUTE), Timeframe.Minutes(240),
         [(clock(0), clock(4)), (clock(4), clock(8))]),
        (steady_bars(at(2024, 1, 1), 240, MINUTE), Timeframe.Minutes(90),
         [(clock(0), clock(1, 30)), (clock(1, 30), clock(3)), (clock(3), clock(4))]),
        # 100 minutes do not divide a day: a cell runs on across midnight.
        (steady_bars(at(2023, 12, 31, 23), 120, MINUTE), Timeframe.Minutes(100),
         [(at(2023, 12, 31, 22), at(2023, 12, 31, 23, 40)), (at(2023, 12, 31, 23, 40), clock(1))]),
        (steady_bars(at(2024, 1, 1), 480, dt.timedelta(seconds=1)), Timeframe.Seconds(120),
         [(clock(0), clock(0, 2)), (clock(0, 2), clock(0, 4)), (clock(0, 4), clock(0, 6)), (clock(0, 6), clock(0, 8))]),
        # 2024-01-02 is an even day from 1970: 96 hourly bars fill two cells
        # of Days(2), each closing 48 hours after it opens.
        (steady_bars(at(2024, 1, 2), 96, HOUR), Timeframe.Hours(48),
         [(at(2024, 1, 2), at(2024, 1, 4)), (at(2024, 1, 4), at(2024, 1, 6))]),
        # 25 hours do not divide a day: their cells close a whole count after
        # they open, not at midnight.
        (steady_bars(at(2024, 1, 1), 24, HOUR), Timeframe.Hours(25),
         [(at(2023, 12, 31, 22), at(2024, 1, 1, 23)), (at(2024, 1, 1, 23), at(2024, 1, 3))]),
        # Before 1970 the cells count back from it.
        (steady_bars(at(1969, 12, 31, 23), 120, MINUTE), Timeframe.Minutes(120),
         [(at(1969, 12, 31, 22), at(1970, 1, 1)), (at(1970, 1, 1), at(1970, 1, 1, 1))]),
        (steady_bars(at(1969, 12, 29), 96, HOUR), Timeframe.Hours(48),
         [(at(1969, 12, 28), at(1969, 12, 30)), (at(1969, 12, 30), at(1970, 1, 1)), (at(1970, 1, 1), at(1970, 1, 3))]),
        (steady_bars(at(1969, 12, 31, 23, 59), 120, dt.timedelta(seconds=1)), Timeframe.Seconds(61),
         [(at(1969, 12, 31, 23, 58, 59), at(1970, 1, 1)), (at(1970, 1, 1), at(1970, 1, 1, 0, 1))]),
        # A count so long that one cell from 1970 holds every later bar.
        (steady_bars(at(2024, 1, 1), 3, HOUR), Timeframe.Minutes(2**63), [(at(1970, 1, 1), clock(3))]),
        (steady_bars(at(2024, 1, 1), 3, HOUR), Timeframe.Seconds(2**64 - 1), [(at(1970, 1, 1), clock(3))]),
    ],
    ids=["120m", "240m", "90m", "100m-across-midnight", "120s", "48h", "25h", "120m-before-1970", "48h-before-1970",
         "61s-before-1970", "2**63m", "2**64-1s"],
)
def test_aligned_counts_longer_than_their_unit_count_their_cells_from_1970(bars, timeframe, spans):
    resampled = Ohlcv.from_bars(bars).resample(timeframe, True)
    assert [(bucket.open_time, bucket.close_time) for bucket in resampled] == spans
    assert sum(bucket.volume for bucket in resampled) == len(bars)
    assert str(resampled.timeframe) == str(timeframe)
    assert resampled.sanity_check() == (True, None)


@pytest.mark.parametrize(
    "bars, timeframe, spans",
    [
        # Counts within their unit restart with it: 45 minutes leave a
        # 15-minute cell at the end of each hour.
        (steady_bars(at(2024, 1, 1), 120, MINUTE), Timeframe.Minutes(45),
         [(clock(0), clock(0, 45)), (clock(0, 45), clock(1)), (clock(1), clock(1, 45)), (clock(1, 45), clock(2))]),
        (steady_bars(at(1969, 12, 31, 23), 120, MINUTE), Timeframe.Minutes(60),
         [(at(1969, 12, 31, 23), at(1970, 1, 1)), (at(1970, 1, 1), at(1970, 1, 1, 1))]),
        (steady_bars(at(2024, 1, 1), 120, dt.timedelta(seconds=1)), Timeframe.Seconds(60),
         [(clock(0), clock(0, 1)), (clock(0, 1), clock(0, 2))]),
        (steady_bars(at(2024, 1, 1, 12), 24, HOUR), Timeframe.Hours(24),
         [(at(2024, 1, 1), at(2024, 1, 2)), (at(2024, 1, 2), at(2024, 1, 3))]),
        # The short last cell of Hours(7) closes at midnight.
        (steady_bars(at(2024, 1, 1, 20), 6, HOUR), Timeframe.Hours(7),
         [(at(2024, 1, 1, 14), at(2024, 1, 1, 21)), (at(2024, 1, 1, 21), at(2024, 1, 2)),
          (at(2024, 1, 2), at(2024, 1, 2, 7))]),
    ],
    ids=["45m", "60m", "60s", "24h", "7h"],
)
def test_aligned_counts_within_their_unit_restart_with_it(bars, timeframe, spans):
    resampled = Ohlcv.from_bars(bars).resample(timeframe, True)
    assert [(bucket.open_time, bucket.close_time) for bucket in resampled] == spans


@pytest.mark.parametrize(
    "open_time, timeframe, message",
    [
        (at(1969, 12, 31, 23, 59, 30), Timeframe.Minutes(2**64 - 1),
         "date-time out of range: start of the 18446744073709551615-minute cell holding 1969-12-31T23:59:30Z"),
        (at(1969, 12, 31, 23, 59, 30), Timeframe.Seconds(2**63),
         "date-time out of range: start of the 9223372036854775808-second cell holding 1969-12-31T23:59:30Z"),
        # Hours close a whole count after their cell starts, as days do.
        (at(2024, 1, 1), Timeframe.Hours(2**64 - 1),
         "date-time out of range: 18446744073709551615 hours as a duration"),
        (at(2024, 1, 1), Timeframe.Days(2**64 - 1), "date-time out of range: 18446744073709551615 days as a duration"),
        (at(2024, 1, 1), Timeframe.Hours(10**12), "date-time out of range: 1970-01-01T00:00:00Z + 3600000000000000s"),
        (at(2024, 1, 1), Timeframe.Minutes(0), "attempt to calculate the remainder with a divisor of zero"),
        (at(2024, 1, 1), Timeframe.Hours(0), "attempt to calculate the remainder with a divisor of zero"),
        (at(2024, 1, 1), Timeframe.Seconds(0), "attempt to calculate the remainder with a divisor of zero"),
    ],
    ids=["2**64-1m-before-1970", "2**63s-before-1970", "2**64-1h", "2**64-1D", "10**12h", "0m", "0h", "0s"],
)
def test_aligned_cells_that_cannot_be_made_are_refused(open_time, timeframe, message):
    with pytest.raises(RuntimeError) as raised:
        Ohlcv.from_bars([OhlcvBar(open_time, None, 1, 1, 1, 1, 1)]).resample(timeframe, True)
    assert str(raised.value) == message
