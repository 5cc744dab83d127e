"""Bar series: the class Ohlcv, shared handles, slicing, resampling and the
pandas bridge."""

import datetime as dt
import json
import math
import os
import subprocess
import sys
import zoneinfo

import numpy
import pandas
import pytest
import pytz
from hypothesis import given, settings
from hypothesis import strategies as st

from kovalt_core import Ohlcv, OhlcvBar, Timeframe

UTC = dt.timezone.utc
START = dt.datetime(2024, 1, 1, tzinfo=UTC)


def hourly_bars(count, start=START, step=dt.timedelta(hours=1)):
    return [
        OhlcvBar(start + i * step, start + (i + 1) * step, 10.0 + i, 11.0 + i, 9.0 + i, 10.5 + i, 100.0 + i)
        for i in range(count)
    ]


def closes(series):
    return [bar.close for bar in series.bars]


def test_empty_series():
    series = Ohlcv()
    assert len(series) == 0 and not series
    assert series[0] is None and series[-1] is None
    assert series.pop() is None and series.shift() is None
    assert series.bars == [] and series.open == [] and series.open_time == []
    assert str(series.timeframe) == "?"
    assert series.sanity_check() == (False, "ohlcv is empty")
    assert list(series) == []
    assert Ohlcv.__text_signature__ == "()"


def test_indexing_popping_and_iteration():
    series = Ohlcv.from_bars(hourly_bars(3))
    assert [series[i].close for i in (0, -1, -3)] == [10.5, 12.5, 10.5]
    assert series[3] is None and series[-4] is None
    assert [bar.close for bar in series] == [10.5, 11.5, 12.5]
    assert 5 not in series
    with pytest.raises(OverflowError):
        series[2**31]
    with pytest.raises(TypeError):
        series[1:2]
    series[0].close = 99.0  # a copy: the series is unchanged
    assert series[0].close == 10.5
    assert series.pop().close == 12.5 and series.shift().close == 10.5
    assert closes(series) == [11.5]


@pytest.mark.parametrize(
    "index, refused",
    [(2**31 - 1, None), (-(2**31), None), (2**31, "greater than maximum"), (-(2**31) - 1, "less than minimum")],
    ids=["2**31 - 1", "-2**31", "2**31", "-2**31 - 1"],
)
def test_the_index_is_a_signed_32_bit_int(index, refused):
    series = Ohlcv.from_bars(hourly_bars(2))
    if refused is None:
        assert series[index] is None
    else:
        with pytest.raises(OverflowError, match=f"^signed integer is {refused}$"):
            series[index]


def test_handles_share_the_series_and_results_do_not():
    series = Ohlcv.from_bars(hourly_bars(3))
    shared, also_shared = series.copy(), series.ref()
    independent = [series.head(len(series)), series.slice(slice(None)), series.tail(3)]
    shared.push(hourly_bars(1)[0])
    assert len(series) == len(also_shared) == 4
    assert [len(other) for other in independent] == [3, 3, 3]
    series.timeframe = Timeframe.Days(1)
    assert str(also_shared.timeframe) == "1D"
    with pytest.raises(AttributeError, match="^can't delete attribute$"):
        del series.timeframe


@pytest.mark.parametrize(
    "bounds, expected",
    [
        ((1, 3), [1, 2]),
        ((-2, None), [3, 4]),
        ((None,), [0, 1, 2, 3, 4]),
        ((0, 4, 2), [0, 2]),  # a positive step is honoured, as in Python's own slicing
        ((None, None, 3), [0, 3]),
        ((3, 1), []),
        ((7, 9), []),
    ],
)
def test_slice(bounds, expected):
    series = Ohlcv.from_bars(hourly_bars(5))
    series.timeframe = Timeframe.Hours(1)
    result = series.slice(slice(*bounds))
    assert closes(result) == [10.5 + i for i in expected]
    assert str(result.timeframe) == "1h"


@pytest.mark.parametrize(
    "bounds, message", [((None, None, -1), "Negative step is not supported"), ((0, 4, 0), "slice step cannot be zero")]
)
def test_slice_refused_steps(bounds, message):
    with pytest.raises(RuntimeError, match=f"^{message}$"):
        Ohlcv.from_bars(hourly_bars(5)).slice(slice(*bounds))


def test_head_tail_extend():
    series = Ohlcv.from_bars(hourly_bars(3))
    assert closes(series.head(10)) == [10.5, 11.5, 12.5]
    assert closes(series.tail(2)) == [11.5, 12.5]
    assert len(series.tail(0)) == 0
    with pytest.raises(OverflowError):
        series.head(-1)
    with pytest.raises(RuntimeError, match="^Already mutably borrowed$"):
        series.extend(series)
    series.extend(series.copy())
    assert closes(series) == [10.5, 11.5, 12.5] * 2


def with_room(bars, room):
    """A series of `bars` with room for `room` more (popped bars leave theirs)."""
    series = Ohlcv.from_bars(bars + hourly_bars(room))
    for _ in range(room):
        series.pop()
    return series


APPENDS = {
    "extend by another series": lambda series, added: series.extend(Ohlcv.from_bars(added)),
    "extend by a handle on itself": lambda series, added: series.extend(series.ref()),
    "push_many": lambda series, added: series.push_many(added),
}


# More bars than one run of a long append (a few thousand), appended into the
# room the series has or into new room.
@pytest.mark.parametrize("room", [0, 4_999, 5_000, 12_000])
@pytest.mark.parametrize("append", APPENDS.values(), ids=APPENDS.keys())
def test_appending_keeps_every_bar_in_order_with_or_without_room(append, room):
    bars = hourly_bars(5_000)
    added = hourly_bars(5_000, start=START + dt.timedelta(days=1000))
    series = with_room(bars, room)
    series.timeframe = Timeframe.Hours(1)
    append(series, added)
    expected = bars + (bars if append is APPENDS["extend by a handle on itself"] else added)
    assert [repr(bar) for bar in series.bars] == [repr(bar) for bar in expected]
    assert str(series.timeframe) == str(Timeframe.Hours(1))


def test_conversions_happen_before_the_series_changes():
    series = Ohlcv.from_bars(hourly_bars(2))
    bar = hourly_bars(1)[0]
    with pytest.raises(TypeError, match="^argument 'bars': 'int' object cannot be converted to 'OhlcvBar'$"):
        series.push_many([bar, 5])
    with pytest.raises(TypeError, match="^argument 'bars': Can't extract `str` to `Vec`$"):
        series.push_many("bars")
    with pytest.raises(TypeError, match="^argument 'other': 'list' object cannot be converted to 'Ohlcv'$"):
        series.extend([])
    with pytest.raises(TypeError, match="^argument 'ascending': 'int' object cannot be converted to 'PyBool'$"):
        series.sort(1)
    with pytest.raises(TypeError, match="^argument 'slice': 'int' object cannot be converted to 'PySlice'$"):
        series.slice(1)
    assert len(series) == 2


def test_sort_reverse_clear():
    times = [START + dt.timedelta(hours=h) for h in (3, 1)]
    series = Ohlcv.from_bars([OhlcvBar(open_time=times[0]), OhlcvBar(), OhlcvBar(open_time=times[1])])
    series.sort(True)
    assert series.open_time == [None, times[1], times[0]]
    series.sort(False)
    assert series.open_time == [times[0], times[1], None]
    series.reverse()
    assert series.open_time == [None, times[1], times[0]]
    series.timeframe = Timeframe.Hours(1)
    series.clear()
    assert len(series) == 0 and str(series.timeframe) == "1h"


@pytest.mark.parametrize(
    "ascending, hours, expected",
    [
        # Only a strictly descending run is reversed as a whole: equal open
        # times keep their order here.
        (True, [2, 2, 1], [2, 0, 1]),
        (False, [1, 1, 2], [2, 0, 1]),
        (True, [2, 1, 0], [2, 1, 0]),
        (True, [0, 1, 1], [0, 1, 2]),  # already in order: left as it is
    ],
    ids=["ascending", "descending", "strictly descending", "in order"],
)
def test_sort_of_equal_open_times(ascending, hours, expected):
    series = Ohlcv.from_bars([OhlcvBar(open_time=START + dt.timedelta(hours=h), close=i) for i, h in enumerate(hours)])
    series.sort(ascending)
    assert closes(series) == expected


def test_columns_and_sanity_check():
    series = Ohlcv.from_bars(hourly_bars(2))
    assert series.open == [10.0, 11.0] and series.volume == [100.0, 101.0]
    assert series.close_time == [START + dt.timedelta(hours=1), START + dt.timedelta(hours=2)]
    assert series.sanity_check() == (True, None)
    series.push(OhlcvBar(START, None, 1, 1, 1, 1, float("nan")))
    assert series.sanity_check() == (
        False,
        "bar[2 | Some(2024-01-01T00:00:00Z) | None]: close_time <= open_time, open_time < prev_bar.close_time, "
        "close_time <= prev_bar.close_time, open_time <= prev_bar.open_time, volume is NaN",
    )


ONE_HOUR_LATER = START + dt.timedelta(hours=1)
SOUND = dict(open=10.0, high=12.0, low=9.0, close=11.0, volume=100.0)
INF = math.inf


def one_bar_report(close_time=ONE_HOUR_LATER, **values):
    return Ohlcv.from_bars([OhlcvBar(START, close_time, **(SOUND | values))]).sanity_check()


@pytest.mark.parametrize(
    "values, findings",
    [
        (dict(open=INF), "open is infinite"),
        (dict(high=INF), "high is infinite"),
        (dict(low=INF), "low is infinite, high < low"),
        (dict(close=INF), "close is infinite"),
        (dict(volume=INF), "volume is infinite"),
        # The finding below 0 first, as before.
        (dict(open=-INF), "open <= 0, open is infinite"),
        (dict(high=-INF), "high <= 0, high is infinite, high < low"),
        (dict(volume=-INF), "volume < 0, volume is infinite"),
        (dict(high=8.5), "high < low"),
        (dict(high=9.0 - 2**-49), "high < low"),
        (dict(high=-1.0, low=0.0), "high <= 0, low <= 0, high < low"),
        # A NaN is reported once, as NaN.
        (dict(high=math.nan, low=INF), "high is NaN, low is infinite"),
        (dict(open=math.nan, high=math.nan, low=math.nan, close=math.nan, volume=math.nan),
         "open is NaN, high is NaN, low is NaN, close is NaN, volume is NaN"),
    ],
    ids=str,
)
def test_sanity_check_reports_infinite_values_and_a_high_below_the_low(values, findings):
    assert one_bar_report(**values) == (
        False, "bar[0 | Some(2024-01-01T00:00:00Z) | Some(2024-01-01T01:00:00Z)]: " + findings)


def test_sanity_check_reports_the_new_findings_after_those_of_the_times():
    # A series without close times fails on every bar, as before; what else is
    # wrong with the first bar follows.
    assert one_bar_report(close_time=None, high=8.0, volume=INF) == (
        False, "bar[0 | Some(2024-01-01T00:00:00Z) | None]: close_time <= open_time, volume is infinite, high < low")
    later = Ohlcv.from_bars(hourly_bars(3))
    bad = later[2]
    bad.high, bad.low = bad.low, bad.high
    later.pop()
    later.push(bad)
    assert later.sanity_check() == (
        False, "bar[2 | Some(2024-01-01T02:00:00Z) | Some(2024-01-01T03:00:00Z)]: high < low")


@pytest.mark.parametrize(
    "values",
    [dict(), dict(high=9.0), dict(open=9.0, high=9.0, low=9.0, close=9.0), dict(volume=0.0),
     dict(open=1.7976931348623157e308, high=1.7976931348623157e308, volume=1.7976931348623157e308),
     dict(low=5e-324, open=5e-324)],
    ids=["sound", "high-equals-low", "flat", "no-volume", "largest-finite", "smallest-positive"],
)
def test_sanity_check_passes_sound_bars(values):
    assert one_bar_report(**values) == (True, None)


def test_resample_by_count_duration_and_grid():
    series = Ohlcv.from_bars(hourly_bars(5))
    by_ticks = series.resample(Timeframe.Ticks(2), False)
    assert str(by_ticks.timeframe) == "2T" and len(by_ticks) == 3
    first = by_ticks[0]
    assert (first.open, first.high, first.low, first.close, first.volume) == (10.0, 12.0, 9.0, 11.5, 201.0)
    by_length = series.resample(Timeframe.Hours(2), False)
    assert closes(by_length) == [11.5, 13.5, 14.5]
    with pytest.raises(RuntimeError) as raised:
        series.resample(Timeframe.Unknown(), False)
    assert str(raised.value) == "Unknown timeframe"


@pytest.mark.parametrize("timeframe", [Timeframe.Unknown(), Timeframe.from_str("1d"), Timeframe.from_str("1H")],
                         ids=["Unknown", "1d", "1H"])
@pytest.mark.parametrize("align_utc", [False, True], ids=["by-length", "aligned"])
@pytest.mark.parametrize("count", [0, 1, 5])
def test_resample_refuses_an_unknown_period_in_both_modes(timeframe, align_utc, count):
    series = Ohlcv.from_bars(hourly_bars(count))
    series.timeframe = Timeframe.Hours(1)
    before = [str(bar) for bar in series]
    with pytest.raises(RuntimeError) as raised:
        series.resample(timeframe, align_utc)
    assert str(raised.value) == "Unknown timeframe"
    assert [str(bar) for bar in series] == before and str(series.timeframe) == "1h"


def test_aligned_hours_close_at_midnight_and_pass_the_sanity_check():
    # Five-hour buckets restart at midnight: the 20:00 bucket closes at
    # midnight, not at 01:00 after the next day's first bucket has opened.
    series = Ohlcv.from_bars(hourly_bars(30, start=START))
    resampled = series.resample(Timeframe.Hours(5), True)
    keys = [(bar.open_time.day, bar.open_time.hour, bar.close_time.day, bar.close_time.hour) for bar in resampled]
    assert keys[:6] == [(1, 0, 1, 5), (1, 5, 1, 10), (1, 10, 1, 15), (1, 15, 1, 20), (1, 20, 2, 0), (2, 0, 2, 5)]
    assert resampled.sanity_check() == (True, None)


def daily_series(timeframe, count=40):
    series = Ohlcv.from_bars(hourly_bars(count, step=dt.timedelta(days=1)))
    series.timeframe = timeframe
    return series


def bar_texts(series):
    return [str(bar) for bar in series]


BY_LENGTH_AND_ALIGNED = pytest.mark.parametrize("align_utc", [False, True], ids=["by-length", "aligned"])

# (the series' own period, the one asked for)
SHORTER = [
    (Timeframe.Days(1), Timeframe.Minutes(7)),
    (Timeframe.Days(1), Timeframe.Hours(23)),
    (Timeframe.Days(1), Timeframe.Days(0)),
    (Timeframe.Weeks(1), Timeframe.Days(6)),
    (Timeframe.Months(1), Timeframe.Days(29)),  # a month is 30 days
    (Timeframe.Days(31), Timeframe.Months(1)),
    (Timeframe.Years(1), Timeframe.Days(364)),  # a year is 365 days
    (Timeframe.Years(1), Timeframe.Months(12)),  # 360 days
    (Timeframe.Seconds(2), Timeframe.Seconds(1)),
    (Timeframe.Years(2**64 - 1), Timeframe.Seconds(1)),  # beyond every duration, compared all the same
]


@pytest.mark.parametrize("own, requested", SHORTER, ids=str)
@BY_LENGTH_AND_ALIGNED
def test_resample_refuses_a_period_shorter_than_the_series_own(own, requested, align_utc):
    series = daily_series(own)
    before = bar_texts(series)
    with pytest.raises(ValueError) as raised:
        series.resample(requested, align_utc)
    assert str(raised.value) == f"Cannot resample {own} bars to {requested}, a shorter period"
    (note,) = raised.value.__notes__
    assert f"resample to {own} or longer (a month counts as 30 days here, a year as 365)" in note
    assert "bars.timeframe = Timeframe.Minutes(1)" in note
    assert bar_texts(series) == before and str(series.timeframe) == str(own)


NOT_SHORTER = [
    (Timeframe.Days(1), Timeframe.Days(1)),
    (Timeframe.Days(1), Timeframe.Hours(24)),
    (Timeframe.Hours(24), Timeframe.Days(1)),
    (Timeframe.Days(1), Timeframe.Weeks(1)),
    (Timeframe.Months(1), Timeframe.Days(30)),
    (Timeframe.Days(30), Timeframe.Months(1)),
    (Timeframe.Years(1), Timeframe.Days(365)),
    (Timeframe.Months(12), Timeframe.Years(1)),
    (Timeframe.Unknown(), Timeframe.Minutes(7)),
    (Timeframe.Ticks(5), Timeframe.Seconds(1)),
    (Timeframe.Ranges(5), Timeframe.Minutes(1)),
    (Timeframe.Days(1), Timeframe.Ticks(2)),
    (Timeframe.Days(1), Timeframe.Ranges(3)),
]


@pytest.mark.parametrize("own, requested", NOT_SHORTER, ids=str)
@BY_LENGTH_AND_ALIGNED
def test_resample_to_an_equal_or_longer_period_does_not_depend_on_the_series_own(own, requested, align_utc):
    resampled = daily_series(own).resample(requested, align_utc)
    unlabelled = daily_series(Timeframe.Unknown()).resample(requested, align_utc)
    assert bar_texts(resampled) == bar_texts(unlabelled) and str(resampled.timeframe) == str(requested)


UNIT_SECONDS = {"Years": 365 * 86400, "Months": 30 * 86400, "Weeks": 7 * 86400, "Days": 86400, "Hours": 3600,
                "Minutes": 60, "Seconds": 1, "Ticks": None, "Ranges": None}
COUNTS = st.one_of(st.sampled_from([0, 1, 2, 7, 12, 24, 30, 52, 60, 360, 365, 3600, 86400]),
                   st.integers(0, 2**64 - 1))
TIMEFRAMES = st.one_of(st.tuples(st.sampled_from(list(UNIT_SECONDS)), COUNTS), st.just(("Unknown", None)))


def make_timeframe(kind, count):
    return Timeframe.Unknown() if kind == "Unknown" else getattr(Timeframe, kind)(count)


def length_of(kind, count):
    """Seconds of a period as whole Python ints; None without a length."""
    unit = UNIT_SECONDS.get(kind)
    return None if unit is None else count * unit


@settings(max_examples=300, deadline=None)
@given(own=TIMEFRAMES, requested=TIMEFRAMES)
def test_resample_refuses_exactly_the_periods_of_a_shorter_length(own, requested):
    series = Ohlcv()
    series.timeframe = make_timeframe(*own)
    own_length, requested_length = length_of(*own), length_of(*requested)
    if own_length is not None and requested_length is not None and requested_length < own_length:
        with pytest.raises(ValueError, match="^Cannot resample "):
            series.resample(make_timeframe(*requested), True)
    elif requested[0] == "Unknown":
        with pytest.raises(RuntimeError) as raised:
            series.resample(make_timeframe(*requested), True)
        assert str(raised.value) == "Unknown timeframe"
    else:
        assert len(series.resample(make_timeframe(*requested), True)) == 0


FRAME_COLUMNS = ["open_time", "close_time", "open", "high", "low", "close", "volume"]


def test_to_pandas_and_back_gives_the_same_bars():
    bars = hourly_bars(4)
    bars[2].close_time = None  # a missing time becomes NaT and reads back as None
    series = Ohlcv.from_bars(bars)
    frame = series.to_pandas()
    assert isinstance(frame, pandas.DataFrame) and list(frame.columns) == FRAME_COLUMNS
    assert pandas.isna(frame["close_time"][2])
    back = Ohlcv.from_pandas(frame, Timeframe.Hours(1))
    assert [str(bar) for bar in back.bars] == [str(bar) for bar in bars]
    assert str(back.timeframe) == "1h"


@pytest.mark.parametrize(
    "zone",
    ["UTC", zoneinfo.ZoneInfo("UTC"), zoneinfo.ZoneInfo("Etc/UTC"), pytz.utc],
    ids=["str", "zoneinfo", "zoneinfo-etc", "pytz"],
)
def test_from_pandas_reads_every_utc_zone(zone):
    times = pandas.date_range("2024-01-01", periods=3, freq="h", tz=zone)
    frame = pandas.DataFrame({"time": times, "close": [1.0, 2, 3]})
    series = Ohlcv.from_pandas(frame)
    assert series.open_time == series.close_time == [START + dt.timedelta(hours=h) for h in range(3)]
    assert series.close == [1.0, 2.0, 3.0] and math.isnan(series[0].open)


@pytest.mark.parametrize("unit, step", [("s", "7s"), ("ms", "1001ms"), ("us", "1000001us"), ("ns", "1001us")])
def test_from_pandas_reads_a_utc_column_at_its_unit(unit, step):
    # Read in place from the column's counts (parquet files and
    # .dt.as_unit("ms") give milliseconds).
    times = pandas.Series(pandas.date_range(START, periods=3, freq=step, tz="UTC")).dt.as_unit(unit)
    assert str(times.dtype) == f"datetime64[{unit}, UTC]"
    series = Ohlcv.from_pandas(pandas.DataFrame({"open_time": times, "close": [1.0, 2.0, 3.0]}))
    assert series.open_time == [time.to_pydatetime() for time in times]


def test_from_pandas_refuses_other_offsets():
    frame = pandas.DataFrame({"open_time": pandas.date_range("2024-01-01", periods=2, freq="h", tz="Europe/Paris")})
    with pytest.raises(ValueError) as raised:
        Ohlcv.from_pandas(frame)
    assert str(raised.value) == "expected datetime.timezone.utc"
    naive = pandas.DataFrame({"open_time": pandas.date_range("2024-01-01", periods=2, freq="h")})
    with pytest.raises(TypeError) as raised:
        Ohlcv.from_pandas(naive)
    assert str(raised.value) == "expected a datetime with non-None tzinfo"


@pytest.mark.parametrize("start", ["2024-01-01", "2024-07-01"], ids=["winter", "summer"])
@pytest.mark.parametrize("as_list", [False, True], ids=["frame", "list"])
@pytest.mark.parametrize(
    "zone", ["Europe/London", dt.timezone(dt.timedelta(hours=2))], ids=["daylight saving", "fixed UTC+2"]
)
def test_from_pandas_refuses_a_zone_that_is_not_utc_in_every_season(start, as_list, zone):
    times = pandas.date_range(start, periods=2, freq="h", tz=zone)
    source = Columns(open_time=list(times)) if as_list else pandas.DataFrame({"open_time": times})
    with pytest.raises(ValueError) as raised:
        Ohlcv.from_pandas(source)
    assert str(raised.value) == "expected datetime.timezone.utc"


class Columns:
    def __init__(self, **columns):
        self.__dict__.update(columns)


@pytest.mark.parametrize(
    "columns, check",
    [
        (dict(), lambda s: len(s) == 0),
        (dict(close=[1, 2, 3, 4]), lambda s: s.close == [1.0, 2.0, 3.0, 4.0] and s.open_time == [None] * 4),
        (dict(close=numpy.arange(3)), lambda s: s.close == [0.0, 1.0, 2.0]),
        (dict(close=numpy.array([True, False])), lambda s: s.close == [1.0, 0.0]),
        (dict(open_time=None, time=[START], close=[1.0]), lambda s: s.open_time == [None] and s.close_time == [START]),
        (dict(time=[START], close_time=[None], close=[1.0]), lambda s: s.open_time == [START] and s.close_time == [None]),
    ],
)
def test_from_pandas_on_stand_in_objects(columns, check):
    assert check(Ohlcv.from_pandas(Columns(**columns)))


@pytest.mark.parametrize(
    "columns, error, message",
    [
        (dict(open="1,2"), TypeError, "Can't extract `str` to `Vec`"),
        (dict(open=5), TypeError, "'int' object cannot be converted to 'Sequence'"),
        (dict(open=[1.0, None]), TypeError, "must be real number, not NoneType"),
        (dict(open_time=[START, START], open=[1.0]), RuntimeError, None),
    ],
)
def test_from_pandas_errors(columns, error, message):
    with pytest.raises(error) as raised:
        Ohlcv.from_pandas(Columns(**columns))
    if message is not None:
        assert str(raised.value) == message
    else:
        assert "open" in str(raised.value)


class Rows(Columns):
    """A stand-in with a length: rows that columns would come from."""

    def __len__(self):
        return 4


DOWNLOAD_COLUMNS = ["Open", "High", "Low", "Close", "Adj Close", "Volume", "Dividends", "Stock Splits"]


@pytest.mark.parametrize(
    "source, message",
    [
        (
            pandas.DataFrame({name: [1.0] * 4 for name in DOWNLOAD_COLUMNS},
                             index=pandas.date_range("2024-01-01", periods=4, name="Date")),
            "; its columns begin 'Open', 'High', 'Low', 'Close', 'Adj Close', 'Volume', ...",
        ),
        (pandas.DataFrame({"Close": [1.0] * 4}), "; its columns begin 'Close'"),
        (Rows(), ""),
        (Rows(open=None, close=None), ""),
    ],
    ids=["download-shaped", "one-column", "stand-in", "columns-of-None"],
)
def test_from_pandas_refuses_rows_without_any_column(source, message):
    with pytest.raises(ValueError) as raised:
        Ohlcv.from_pandas(source)
    assert str(raised.value) == (
        "from_pandas found none of the columns 'open_time', 'close_time', 'time', 'open', 'high', 'low', 'close', "
        "'volume' (lower-case names) in an object of length 4" + message
    )
    assert "df.rename(columns=str.lower)" in raised.value.__notes__[0]


@pytest.mark.parametrize(
    "source",
    [object(), Columns(), pandas.DataFrame({"Close": []}), pandas.DataFrame()],
    ids=["object", "no-length", "no-rows", "empty-frame"],
)
def test_from_pandas_of_nothing_to_lose_is_an_empty_series(source):
    assert len(Ohlcv.from_pandas(source, Timeframe.Days(1))) == 0


TIMES = pandas.date_range("2024-01-01", periods=3, freq="D", tz="UTC")


def prices(**renamed):
    """The five price columns, some under other names: prices(close="Close_")."""
    names = ("open", "high", "low", "close", "volume")
    return {renamed.get(name, name): [1.0 + i, 2.0 + i, 3.0 + i] for i, name in enumerate(names)}


IN_INDEX = "the times in the frame's index would not be read (only columns are: 'open_time' or 'time', and 'close_time')"
RESET_INDEX = 'df = df.rename_axis("open_time").reset_index()'


def in_column(label):
    return f"the times in column {label!r} would not be read (the names read are 'open_time' or 'time', and 'close_time')"


def misnamed(label, name):
    return f"column {label!r} would not be read (the name read is {name!r})"


LOST = [
    pytest.param(pandas.DataFrame(prices(), index=TIMES), [IN_INDEX], RESET_INDEX, id="time-index"),
    pytest.param(pandas.DataFrame(prices(), index=TIMES.tz_localize(None).rename("Date")), [IN_INDEX], RESET_INDEX,
                 id="lower-cased-download"),
    *[
        pytest.param(pandas.DataFrame({label: TIMES, **prices()}), [in_column(label)],
                     f"df = df.rename(columns={{{label!r}: 'open_time'}})", id=label)
        for label in ("Datetime", "date", "TIMESTAMP", "Date_Time")
    ],
    *[
        pytest.param(pandas.DataFrame({"open_time": TIMES, **prices(close=label)}), [misnamed(label, "close")],
                     f"df = df.rename(columns={{{label!r}: 'close'}})", id=label)
        for label in ("Close_", "Close", " close", "close ", "CLOSE")
    ],
    pytest.param(pandas.DataFrame({"Time": TIMES, **prices(volume="Volume")}),
                 [misnamed("Volume", "volume"), misnamed("Time", "time")],
                 "df = df.rename(columns={'Volume': 'volume', 'Time': 'time'})", id="time-and-volume"),
    pytest.param(pandas.DataFrame({"Open Time": TIMES, "closeTime": TIMES + pandas.Timedelta(days=1),
                                   **prices(open="Open")}),
                 [misnamed("Open", "open"), misnamed("closeTime", "close_time"), misnamed("Open Time", "open_time")],
                 "df = df.rename(columns={'Open': 'open', 'closeTime': 'close_time', 'Open Time': 'open_time'})",
                 id="open-and-close-times"),
    pytest.param(pandas.DataFrame(prices(high="High"), index=TIMES), [misnamed("High", "high"), IN_INDEX],
                 RESET_INDEX + ".rename(columns={'High': 'high'})", id="time-index-and-a-price"),
]


@pytest.mark.parametrize("df, lost, fix", LOST)
def test_from_pandas_refuses_a_frame_whose_times_or_prices_would_be_lost(df, lost, fix):
    with pytest.raises(ValueError) as raised:
        Ohlcv.from_pandas(df, Timeframe.Days(1))
    assert str(raised.value) == "from_pandas would lose data: " + "; ".join(lost)
    (note,) = raised.value.__notes__
    assert note.startswith(
        "columns are read by these exact names: open, high, low, close, volume, open_time (or time) and close_time; "
        "rename them: " + fix
    )
    # The statement of the note makes a frame that loads whole.
    names = {"df": df}
    exec(fix, names)  # noqa: S102 - our own note
    fixed = names["df"]
    if "open_time" in fixed and fixed["open_time"].dt.tz is None:
        fixed["open_time"] = fixed["open_time"].dt.tz_localize("UTC")
    bars = Ohlcv.from_pandas(fixed)
    assert None not in bars.open_time
    assert [bars.open, bars.high, bars.low, bars.close, bars.volume] == list(prices().values())


@pytest.mark.parametrize(
    "source",
    [
        pandas.DataFrame(prices()),
        pandas.DataFrame({"open_time": TIMES, **prices(), "Adj Close": [0.0] * 3, "sma_close": [0.0] * 3,
                          "Dividends": [0.0] * 3, "opens": [0.0] * 3, 7: [0.0] * 3}),
        pandas.DataFrame({"open_time": TIMES, **prices()}, index=TIMES),
        pandas.DataFrame({"time": TIMES, "Date": TIMES, **prices()}),
        pandas.DataFrame({"open_time": TIMES, **prices(), "Close": [9.0] * 3}),
        Columns(close=[1.0, 2.0], Close=[3.0, 4.0]),
    ],
    ids=["no-times-at-all", "unrelated-columns", "time-column-and-time-index", "time-column-and-date-column",
         "close-and-Close", "stand-in-without-columns"],
)
def test_from_pandas_loads_a_frame_without_lookalike_columns_as_before(source):
    bars = Ohlcv.from_pandas(source)
    assert bars.close == list(source.close)


def unchanged_copy(df):
    return df.copy(deep=True) if isinstance(df, pandas.DataFrame) else None


def yfinance_frame():
    """Shaped as yfinance.download gives one ticker: (Price, Ticker) columns and
    the times in a 'Date' index."""
    columns = pandas.MultiIndex.from_product([["Close", "High", "Low", "Open", "Volume"], ["AAPL"]],
                                             names=["Price", "Ticker"])
    return pandas.DataFrame(100.0, index=pandas.date_range("2024-01-01", periods=3, name="Date"), columns=columns)


def ticker_frame():
    return pandas.DataFrame({("open_time", "AAPL"): TIMES, ("open", "AAPL"): [1.0, 2.0, 3.0],
                             ("close", "AAPL"): [4.0, 5.0, 6.0]})


MULTI_INDEX = "from_pandas reads columns of one level of names, and the frame's columns are a MultiIndex of "


@pytest.mark.parametrize(
    "df, message",
    [
        (yfinance_frame(), "2 levels: ('Close', 'AAPL'), ('High', 'AAPL'), ('Low', 'AAPL'), ('Open', 'AAPL'), "
                           "('Volume', 'AAPL')"),
        # As many labels under 'close' as rows: they would load as the closes.
        (pandas.DataFrame(100.0, index=range(2), columns=pandas.MultiIndex.from_tuples([("close", 1.0),
                                                                                        ("close", 2.0)])),
         "2 levels: ('close', 1.0), ('close', 2.0)"),
        (ticker_frame(), "2 levels: ('open_time', 'AAPL'), ('open', 'AAPL'), ('close', 'AAPL')"),
        (pandas.DataFrame(1.0, index=range(2), columns=pandas.MultiIndex.from_product([["close"], ["a"], ["b"]])),
         "3 levels: ('close', 'a', 'b')"),
    ],
    ids=["yfinance", "labels-as-many-as-rows", "lower-case", "three-levels"],
)
def test_from_pandas_refuses_multiindex_columns(df, message):
    before = df.copy(deep=True)
    with pytest.raises(ValueError) as raised:
        Ohlcv.from_pandas(df)
    assert str(raised.value) == MULTI_INDEX + message
    (note,) = raised.value.__notes__
    assert "df = df.xs(ticker, axis=1, level=1)" in note and "df = df.droplevel(1, axis=1)" in note
    assert "df = df.rename(columns=str.lower)" in note
    pandas.testing.assert_frame_equal(df, before)


@pytest.mark.parametrize("fix", ["df = df.xs(ticker, axis=1, level=1)", "df = df.droplevel(1, axis=1)"])
def test_the_fixes_of_multiindex_columns_load_the_frame(fix):
    with pytest.raises(ValueError) as raised:
        Ohlcv.from_pandas(ticker_frame())
    assert fix in raised.value.__notes__[0]
    names = {"df": ticker_frame(), "ticker": "AAPL"}
    exec(fix, names)  # noqa: S102 - our own note
    bars = Ohlcv.from_pandas(names["df"])
    assert bars.open == [1.0, 2.0, 3.0] and bars.close == [4.0, 5.0, 6.0] and None not in bars.open_time


REPEATED = [
    # As many repeats as rows, and fewer: the labels would load as the closes,
    # or the first one be refused as a price.
    pytest.param(pandas.DataFrame([[100.0, 100.0]] * 2, columns=["close", "close"]), "close", 2, id="as-many-as-rows"),
    pytest.param(pandas.DataFrame([[1.0, 100.0, 100.0, 100.0]] * 5, columns=["open", "close", "close", "close"]),
                 "close", 3, id="three-closes"),
    pytest.param(pandas.DataFrame({"open_time": TIMES, "close": [1.0] * 3, "x": TIMES}).set_axis(
        ["open_time", "close", "open_time"], axis=1), "open_time", 2, id="open-time"),
    # Read only without open_time, refused all the same.
    pytest.param(pandas.DataFrame({"open_time": TIMES, "close_time": TIMES, "close": [1.0] * 3, "a": TIMES,
                                   "b": TIMES}).set_axis(["open_time", "close_time", "close", "time", "time"], axis=1),
                 "time", 2, id="time"),
]


@pytest.mark.parametrize("df, name, count", REPEATED)
def test_from_pandas_refuses_a_repeated_column_name(df, name, count):
    before = df.copy(deep=True)
    with pytest.raises(ValueError) as raised:
        Ohlcv.from_pandas(df)
    assert str(raised.value) == (
        f"from_pandas reads each name from one column, and the frame has {count} columns named '{name}'")
    (note,) = raised.value.__notes__
    assert "rename the repeat" in note
    pandas.testing.assert_frame_equal(df, before)
    # The statement of the note keeps the first of each name, which loads.
    fix = "df = df.loc[:, ~df.columns.duplicated()]"
    assert fix in note
    names = {"df": df}
    exec(fix, names)  # noqa: S102 - our own note
    fixed = names["df"]
    assert Ohlcv.from_pandas(fixed).close == list(fixed["close"]) and len(fixed) == len(df)


@pytest.mark.parametrize(
    "column, labels",
    [(pandas.DataFrame({"close": [1.0, 2.0]}), "'close'"), (pandas.DataFrame({5.0: [1.0]}), "5.0"),
     (pandas.DataFrame({"a": TIMES, "b": TIMES}), "'a', 'b'")],
    ids=["labelled-close", "one-number-label", "two-time-columns"],
)
@pytest.mark.parametrize("name", ["close", "open_time"])
def test_from_pandas_never_reads_the_labels_of_a_frame_given_as_a_column(column, labels, name):
    with pytest.raises(ValueError) as raised:
        Ohlcv.from_pandas(Columns(**{name: column}))
    assert str(raised.value) == (
        f"column '{name}' of the frame is a frame of the columns {labels}, whose labels would be read as its values")


def test_from_pandas_reads_a_series_whose_index_holds_the_label_columns():
    # pandas answers series.columns with the value under that label.
    close = pandas.Series([1.0, 2.0], index=["columns", "x"])
    assert Ohlcv.from_pandas(Columns(close=close)).close == [1.0, 2.0]


NO_VALUES = "from_pandas found none of the columns 'open', 'high', 'low', 'close', 'volume' (lower-case names) " \
            "beside the times: every price and volume would load as NaN"


@pytest.mark.parametrize(
    "df, others",
    [
        (pandas.DataFrame({"open_time": TIMES, **{name: [1.0] * 3 for name in "ohlcv"}}),
         "'o', 'h', 'l', 'c', 'v'"),
        (pandas.DataFrame({"time": TIMES, "price": [1.0] * 3, 7: [2.0] * 3}), "'price', 7"),
        (pandas.DataFrame({"close_time": TIMES, **{f"p{i}": [1.0] * 3 for i in range(8)}}),
         "'p0', 'p1', 'p2', 'p3', 'p4', 'p5', ..."),
        (pandas.DataFrame({"open_time": TIMES, "close_time": TIMES, "Adj Close": [1.0] * 3}), "'Adj Close'"),
    ],
    ids=["single-letters", "price-and-number", "many", "adjusted-close-alone"],
)
def test_from_pandas_refuses_times_with_other_columns_but_no_values(df, others):
    before = df.copy(deep=True)
    with pytest.raises(ValueError) as raised:
        Ohlcv.from_pandas(df)
    assert str(raised.value) == NO_VALUES
    (note,) = raised.value.__notes__
    assert note == ("columns are read by these exact names: open, high, low, close, volume, open_time (or time) and "
                    f"close_time; the frame's other columns are {others}: rename those that hold prices or volumes, "
                    "as in df = df.rename(columns={'c': 'close'})")
    pandas.testing.assert_frame_equal(df, before)


@pytest.mark.parametrize(
    "df",
    [pandas.DataFrame({"open_time": TIMES}), pandas.DataFrame({"open_time": TIMES, "close_time": TIMES}),
     pandas.DataFrame({"time": TIMES}, index=TIMES), pandas.DataFrame({"open_time": TIMES, "volume": [1.0] * 3,
                                                                       "c": [1.0] * 3})],
    ids=["open-times", "both-times", "time-and-time-index", "one-value-column"],
)
def test_from_pandas_loads_times_alone_or_with_any_value_column(df):
    bars = Ohlcv.from_pandas(df)
    assert len(bars) == 3 and None not in bars.open_time


def test_from_pandas_converts_the_timeframe_first():
    class Exploding:
        def __getattr__(self, name):
            raise KeyError(name)

    with pytest.raises(TypeError, match="^argument 'timeframe': 'int' object cannot be converted to 'Timeframe'$"):
        Ohlcv.from_pandas(Exploding(), 5)
    with pytest.raises(KeyError):
        Ohlcv.from_pandas(Exploding())


def frame_from_lists(series):
    return pandas.DataFrame({name: getattr(series, name) for name in FRAME_COLUMNS})


@pytest.mark.parametrize(
    "times",
    [
        [START, START + dt.timedelta(microseconds=1)],
        [START, None],
        [None, None],
        [dt.datetime(1500, 1, 1, tzinfo=UTC), START],  # outside what every datetime64 unit holds
        [dt.datetime(2500, 6, 1, tzinfo=UTC), None],
    ],
)
def test_to_pandas_matches_the_frame_of_the_column_lists(times):
    bars = [OhlcvBar(time, time, 1.5, float("nan"), 2, 3, 4) for time in times]
    series = Ohlcv.from_bars(bars)
    pandas.testing.assert_frame_equal(series.to_pandas(), frame_from_lists(series))
    assert list(series.to_pandas().dtypes) == list(frame_from_lists(series).dtypes)


# Times within the years every datetime64 unit holds, beyond them, or none;
# each column all of one kind or mixed.
DRAWN_TIMES = st.one_of(st.none(), st.datetimes(dt.datetime(1710, 1, 1), dt.datetime(2190, 1, 1)),
                  st.datetimes(dt.datetime(1, 1, 1), dt.datetime(9999, 1, 1))).map(
    lambda time: time and time.replace(tzinfo=UTC))
DRAWN_TIME_COLUMNS = st.one_of(st.lists(st.none(), min_size=1, max_size=1),
                               st.lists(DRAWN_TIMES, min_size=1, max_size=5))


@settings(max_examples=150, deadline=None)
@given(count=st.integers(1, 30), open_times=DRAWN_TIME_COLUMNS, close_times=DRAWN_TIME_COLUMNS,
       values=st.lists(st.floats(allow_subnormal=False) | st.just(math.nan), min_size=5, max_size=5))
def test_to_pandas_is_the_frame_of_the_column_lists(count, open_times, close_times, values):
    # Each time column cycles through its few drawn times: all None, all
    # within the array years, or any mix.
    bars = [OhlcvBar(open_times[i % len(open_times)], close_times[i % len(close_times)],
                     *(values[(i + k) % 5] for k in range(5))) for i in range(count)]
    series = Ohlcv.from_bars(bars)
    frame, expected = series.to_pandas(), frame_from_lists(series)
    pandas.testing.assert_frame_equal(frame, expected, check_exact=True)
    assert list(frame.dtypes) == list(expected.dtypes)


def test_to_pandas_of_an_empty_series():
    frame = Ohlcv().to_pandas()
    assert list(frame.columns) == FRAME_COLUMNS and len(frame) == 0
    pandas.testing.assert_frame_equal(frame, frame_from_lists(Ohlcv()))


def test_to_pandas_of_a_year_python_cannot_hold_raises():
    # datetime64[s] holds year 0, which a Python datetime does not.
    times = pandas.Series(numpy.array(["0000-06-01"], dtype="datetime64[s]")).dt.tz_localize("UTC")
    series = Ohlcv.from_pandas(pandas.DataFrame({"open_time": times, "close_time": [None], "open": [1.0],
                                                 "high": [1.0], "low": [1.0], "close": [1.0], "volume": [1.0]}))
    assert str(series[0]).startswith("OhlcvBar { open_time: Some(0000-06-01T00:00:00Z)")
    with pytest.raises(ValueError):
        series.to_pandas()


@pytest.mark.parametrize("seconds", [9_500_000_000_000, -9_500_000_000_000])  # years 302,000 and -299,000
def test_to_pandas_of_times_beyond_every_datetime64_unit_raises(seconds):
    # datetime64[s] holds them; counted in nanoseconds or microseconds they
    # overflow 64 bits, so the column is read as a list, which Python refuses.
    times = pandas.Series(numpy.array([seconds], dtype="int64").view("datetime64[s]")).dt.tz_localize("UTC")
    frame = pandas.DataFrame({"open_time": times, "close_time": times, "open": [1.0], "high": [1.0], "low": [1.0],
                              "close": [1.0], "volume": [1.0]})
    series = Ohlcv.from_pandas(frame)
    with pytest.raises(ValueError, match="out of range"):
        series.to_pandas()


def test_from_pandas_gives_the_same_bars_from_a_frame_and_from_lists():
    # Nanoseconds below a microsecond: a datetime holds none, so neither path keeps them.
    times = pandas.Series(
        pandas.to_datetime(["1969-12-31 23:59:59.999999999", "2024-01-01 00:00:00.000000999"], utc=True)
    ).astype("datetime64[ns, UTC]")
    from_frame = Ohlcv.from_pandas(pandas.DataFrame({"open_time": times, "close": [1.0, 2.0]}))
    from_lists = Ohlcv.from_pandas(Columns(open_time=list(times), close=[1.0, 2.0]))
    assert [str(bar) for bar in from_frame.bars] == [str(bar) for bar in from_lists.bars]
    assert str(from_frame[1]).startswith("OhlcvBar { open_time: Some(2024-01-01T00:00:00Z)")


def test_a_sequence_may_claim_more_items_than_it_yields():
    class Claiming:
        def __len__(self):
            return 2**62

        def __getitem__(self, index):
            raise IndexError(index)

        def __iter__(self):
            return iter([1.0, 2.0, 3.0])

    assert Ohlcv.from_pandas(Columns(close=Claiming())).close == [1.0, 2.0, 3.0]


# ---- Growth that runs out of memory -----------------------------------------

GROWTH_CHILD = """
import json, resource, numpy, pandas
from kovalt_core import Ctx, Ohlcv
count = 4_000_000  # 256 MB of bars, in a buffer exactly that long
series = Ohlcv.from_pandas(pandas.DataFrame({{"open": numpy.arange(float(count))}}))
other = Ctx(series).ohlcv  # a second handle on the same bars
bar = series[0]
with open("/proc/self/status") as status:
    in_use = next(int(line.split()[1]) * 1024 for line in status if line.startswith("VmSize:"))
soft, hard = resource.getrlimit(resource.RLIMIT_AS)
# Room for a copy of the bars (extend copies first), not for the doubled buffer.
resource.setrlimit(resource.RLIMIT_AS, (in_use + count * 64 * 3 // 2, hard))
try:
    {call}
    outcome = "grown"
except MemoryError:
    outcome = "MemoryError"
resource.setrlimit(resource.RLIMIT_AS, (soft, hard))
print(json.dumps([outcome, len(series), len(other), series[count - 1].open, other[-1].open,
                  float(numpy.asarray(other.open).sum())]))
"""


@pytest.mark.skipif("asan" in os.environ.get("LD_PRELOAD", ""), reason="the sanitizer's allocator ignores the limit")
@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="reads /proc and limits the address space")
@pytest.mark.parametrize("call", ["series.extend(other)", "series.push_many([bar])", "series.push(bar)"])
def test_growth_that_runs_out_of_memory_leaves_the_series_as_it_was(call):
    run = subprocess.run([sys.executable, "-c", GROWTH_CHILD.format(call=call)], capture_output=True, text=True,
                         timeout=300)
    assert run.returncode == 0, run.stderr[-2000:]
    count = 4_000_000
    assert json.loads(run.stdout) == ["MemoryError", count, count, count - 1.0, count - 1.0,
                                      float(count * (count - 1) // 2)]


# ---- to_pandas from several threads at once ----------------------------------

FIRST_TO_PANDAS_CHILD = """
import datetime as dt, sys, threading
from kovalt_core import Ohlcv, OhlcvBar
assert "pandas" not in sys.modules
sys.setswitchinterval(1e-5)  # the threads take turns often
t0 = dt.datetime(2024, 1, 1, tzinfo=dt.timezone.utc)
series = Ohlcv.from_bars([OhlcvBar(t0 + dt.timedelta(days=i), t0 + dt.timedelta(days=i + 1), 1, 2, 0.5, 1.5, 10)
                          for i in range(1000)])
start = threading.Barrier(8)
frames, errors = [], []
def convert():
    start.wait()
    for _ in range(10):  # the later calls meet the others' first ones
        try:
            frames.append(series.to_pandas())
        except Exception as error:
            errors.append(repr(error))
threads = [threading.Thread(target=convert) for _ in range(8)]
for thread in threads:
    thread.start()
for thread in threads:
    thread.join()
assert not errors, errors
import pandas
assert all(frame.equals(frames[0]) for frame in frames)
assert frames[0].open_time.dtype == pandas.Series([t0]).dtype  # what pandas infers for a list of times
"""


def test_the_first_to_pandas_of_a_process_from_eight_threads_at_once():
    # pandas is imported, and its time type learnt, by the first call: eight
    # threads make that call together, in twenty fresh processes.
    children = [subprocess.Popen([sys.executable, "-c", FIRST_TO_PANDAS_CHILD], stderr=subprocess.PIPE, text=True)
                for _ in range(20)]
    failures = [child.communicate(timeout=300)[1][-1500:] for child in children]
    assert [child.returncode for child in children] == [0] * 20, [text for text in failures if text]
