"""Price bars and bar periods: the classes OhlcvBar and Timeframe."""

import datetime as dt
import math
import zoneinfo

import numpy
import pytest
import pytz
from hypothesis import given, settings
from hypothesis import strategies as st

from kovalt_core import OhlcvBar, Timeframe

UTC = dt.timezone.utc


def at(hour=0, minute=0, microsecond=0, tz=UTC):
    return dt.datetime(2024, 1, 1, hour, minute, 0, microsecond, tzinfo=tz)


def test_default_bar_and_debug_text():
    bar = OhlcvBar()
    assert bar.open_time is None and bar.close_time is None
    assert all(math.isnan(getattr(bar, name)) for name in ("open", "high", "low", "close", "volume"))
    assert str(bar) == (
        "OhlcvBar { open_time: None, close_time: None, open: NaN, high: NaN, low: NaN, close: NaN, volume: NaN }"
    )
    bar = OhlcvBar(at(), None, 1, 2, 0.5, 1.5, 100)
    assert repr(bar) == (
        "OhlcvBar { open_time: Some(2024-01-01T00:00:00Z), close_time: None, open: 1.0, high: 2.0, low: 0.5, "
        "close: 1.5, volume: 100.0 }"
    )
    assert OhlcvBar.__text_signature__ == (
        "(open_time=None, close_time=None, open=None, high=None, low=None, close=None, volume=None)"
    )


@pytest.mark.parametrize(
    "microsecond, text",
    [(500000, "2024-01-01T00:00:00.500Z"), (123456, "2024-01-01T00:00:00.123456Z"), (1000, "2024-01-01T00:00:00.001Z")],
)
def test_instant_text_fractions(microsecond, text):
    assert str(OhlcvBar(open_time=at(microsecond=microsecond))).startswith(f"OhlcvBar {{ open_time: Some({text})")


@pytest.mark.parametrize(
    "zone",
    [
        UTC,
        zoneinfo.ZoneInfo("UTC"),
        zoneinfo.ZoneInfo("Etc/UTC"),
        pytz.utc,
        pytz.timezone("Etc/UTC"),
        dt.timezone(dt.timedelta(0), "Z"),
    ],
    ids=["timezone.utc", "zoneinfo", "zoneinfo-etc", "pytz", "pytz-etc", "named-zero-offset"],
)
def test_a_zone_whose_offset_is_always_zero_is_utc(zone):
    for month in (1, 7):
        time = dt.datetime(2024, month, 1, 5, tzinfo=zone)
        bar = OhlcvBar(open_time=time)
        assert bar.open_time == time and bar.open_time.tzinfo is UTC


@pytest.mark.parametrize("month", [1, 7], ids=["winter", "summer"])
@pytest.mark.parametrize(
    "in_london",
    [
        lambda time: time.replace(tzinfo=zoneinfo.ZoneInfo("Europe/London")),
        pytz.timezone("Europe/London").localize,
    ],
    ids=["zoneinfo", "pytz"],
)
def test_a_zone_with_daylight_saving_is_refused_at_every_date(in_london, month):
    # In winter London's offset is zero at that instant, yet a series of London
    # times would fail at its first summer bar: refused from the start.
    time = in_london(dt.datetime(2024, month, 1, 8))
    assert (time.utcoffset() == dt.timedelta(0)) == (month == 1)
    with pytest.raises(ValueError) as raised:
        OhlcvBar(open_time=time)
    assert str(raised.value) == "expected datetime.timezone.utc"


class NoOffset(dt.tzinfo):
    """A zone that knows no offset: a datetime in it is as good as one without a zone."""

    def utcoffset(self, time):
        return None


@pytest.mark.parametrize(
    "value, error, message",
    [
        (dt.datetime(2024, 1, 1), TypeError, "argument 'open_time': expected a datetime with non-None tzinfo"),
        (at(tz=NoOffset()), TypeError, "argument 'open_time': expected a datetime with non-None tzinfo"),
        (at(tz=dt.timezone(dt.timedelta(hours=1))), ValueError, "expected datetime.timezone.utc"),
        (at(tz=zoneinfo.ZoneInfo("Europe/Paris")), ValueError, "expected datetime.timezone.utc"),
        ("2024-01-01", TypeError, "argument 'open_time': 'str' object cannot be converted to 'PyDateTime'"),
        (dt.date(2024, 1, 1), TypeError, "argument 'open_time': 'date' object cannot be converted to 'PyDateTime'"),
    ],
)
def test_time_conversion_errors(value, error, message):
    with pytest.raises(error) as raised:
        OhlcvBar(open_time=value)
    assert type(raised.value) is error and str(raised.value) == message
    bar = OhlcvBar(open_time=at())
    with pytest.raises(error):
        bar.open_time = value
    assert bar.open_time == at()


def test_properties_convert_then_store():
    bar = OhlcvBar(open=None)
    assert math.isnan(bar.open)
    bar.open = 2
    bar.close = numpy.float64(1.5)
    bar.close_time = at(1)
    assert (bar.open, bar.close, bar.close_time) == (2.0, 1.5, at(1))
    with pytest.raises(TypeError, match="^argument 'open': "):
        bar.open = None
    assert bar.open == 2.0
    bar.close_time = None
    assert bar.close_time is None
    with pytest.raises(AttributeError, match="^can't delete attribute$"):
        del bar.volume


def test_merge_rule():
    first = OhlcvBar(at(0), at(1), 1.0, 5.0, float("nan"), 2.0, 3.0)
    second = OhlcvBar(at(1), at(2), 2.0, float("nan"), 0.5, 4.0, 1.0)
    merged = first.merge(second)
    assert (merged.open_time, merged.open, merged.close_time, merged.close) == (at(0), 1.0, at(2), 4.0)
    assert (merged.high, merged.low, merged.volume) == (5.0, 0.5, 4.0)
    # Ties keep the receiver; None counts as earlier than every instant.
    without_times = OhlcvBar(None, None, 7.0, 1.0, 1.0, 8.0, float("nan"))
    merged = without_times.merge(first)
    assert (merged.open_time, merged.open, merged.close_time, merged.close) == (None, 7.0, at(1), 2.0)
    assert math.isnan(merged.volume)
    assert first.merge(OhlcvBar(at(0), at(1), 9.0, 1, 1, 9.0, 0)).open == 1.0
    with pytest.raises(RuntimeError, match="^Already mutably borrowed$"):
        first.merge(first)
    with pytest.raises(TypeError, match="^argument 'other': 'int' object cannot be converted to 'OhlcvBar'$"):
        first.merge(1)


def test_dictionary_forms():
    bar = OhlcvBar(at(), None, 1, 2, 0.5, 1.5, 100)
    assert bar.to_dict() == dict(open_time=at(), close_time=None, open=1.0, high=2.0, low=0.5, close=1.5, volume=100.0)
    assert list(bar.to_dict()) == ["open_time", "close_time", "open", "high", "low", "close", "volume"]
    copy = OhlcvBar.from_dict(bar)
    assert copy is not bar and str(copy) == str(bar)
    with pytest.raises(AttributeError, match="'dict' object has no attribute 'open_time'"):
        OhlcvBar.from_dict(bar.to_dict())

    class Row:
        open_time = close_time = None
        open, high, low, close, volume = 1, 2, 3, 4, None

    with pytest.raises(TypeError) as raised:
        OhlcvBar.from_dict(Row())
    assert not str(raised.value).startswith("argument")


@pytest.mark.parametrize(
    "make, text, debug, getter, count",
    [
        (lambda: Timeframe.Years(5), "5Y", "Years(5)", "years", 5),
        (lambda: Timeframe.Months(3), "3M", "Months(3)", "months", 3),
        (lambda: Timeframe.Weeks(0), "0W", "Weeks(0)", "weeks", 0),
        (lambda: Timeframe.Days(1), "1D", "Days(1)", "days", 1),
        (lambda: Timeframe.Hours(4), "4h", "Hours(4)", "hours", 4),
        (lambda: Timeframe.Minutes(15), "15m", "Minutes(15)", "minutes", 15),
        (lambda: Timeframe.Seconds(30), "30s", "Seconds(30)", "seconds", 30),
        (lambda: Timeframe.Ticks(100), "100T", "Ticks(100)", "ticks", 100),
        (lambda: Timeframe.Ranges(2**64 - 1), "18446744073709551615R", "Ranges(18446744073709551615)", "ranges", 2**64 - 1),
        (lambda: Timeframe.Unknown(), "?", "Unknown", None, None),
    ],
)
def test_timeframe_forms(make, text, debug, getter, count):
    value = make()
    assert (str(value), repr(value)) == (text, debug)
    for name in ("years", "months", "weeks", "days", "hours", "minutes", "seconds", "ticks", "ranges"):
        assert getattr(value, name) == (count if name == getter else None)
    assert value.unknown is (getter is None)
    assert str(Timeframe.from_str(text)) == text
    assert make() != value


@pytest.mark.parametrize(
    "text, expected",
    [("1D", "1D"), ("D1", "1D"), ("01W", "1W"), ("1h2", "12h"), ("0s", "0s"), ("", "?"), ("?", "?"), ("1", "?"),
     ("h", "?"), ("1H", "?"), ("1d", "?"), ("1 h", "?"), ("+1h", "?"), ("1hh", "?"), ("1.5h", "?"),
     ("18446744073709551616h", "?")],
)
def test_timeframe_parsing_never_fails(text, expected):
    assert str(Timeframe.from_str(text)) == expected


@pytest.mark.parametrize(
    "duration, expected",
    [(dt.timedelta(seconds=59), "59s"), (dt.timedelta(seconds=90), "1m"), (dt.timedelta(hours=36), "1D"),
     (dt.timedelta(days=8), "1W"), (dt.timedelta(days=29), "4W"), (dt.timedelta(days=45), "1M"),
     (dt.timedelta(days=364), "12M"), (dt.timedelta(days=366), "1Y"), (dt.timedelta(seconds=1.9), "1s")],
)
def test_timeframe_from_duration(duration, expected):
    assert str(Timeframe.from_duration(duration)) == expected


def from_duration_as_first_written(seconds):
    """Timeframe.from_duration before its units moved into the table of the
    text forms: the coarsest unit with a whole one in the whole seconds."""
    for letter, unit in (("Y", 31536000), ("M", 2592000), ("W", 604800), ("D", 86400), ("h", 3600), ("m", 60)):
        if seconds >= unit:
            return f"{seconds // unit}{letter}"
    return f"{seconds}s"


UNIT_BOUNDARIES = st.builds(
    lambda unit, count, offset: max(1, unit * count + offset),
    st.sampled_from([31536000, 2592000, 604800, 86400, 3600, 60, 1]),
    st.integers(1, 60),
    st.integers(-1, 1),
)


@settings(max_examples=400, deadline=None)
@given(seconds=st.one_of(UNIT_BOUNDARIES, st.integers(1, 999_999_999 * 86400)), microseconds=st.integers(0, 999_999))
def test_timeframe_from_duration_is_the_coarsest_unit_as_before(seconds, microseconds):
    duration = dt.timedelta(seconds=seconds, microseconds=microseconds)
    assert str(Timeframe.from_duration(duration)) == from_duration_as_first_written(seconds)


@pytest.mark.parametrize("seconds", [0, 0.999, -1, -40 * 86400])
def test_timeframe_from_too_short_duration(seconds):
    with pytest.raises(ValueError, match="^Invalid duration$"):
        Timeframe.from_duration(dt.timedelta(seconds=seconds))


def test_timeframe_duration_and_errors():
    assert Timeframe.Days(0).duration == dt.timedelta(0)
    assert Timeframe.Weeks(2).duration == dt.timedelta(days=14)
    assert Timeframe.Years(1).duration == dt.timedelta(days=365)
    for value in (Timeframe.Ticks(5), Timeframe.Ranges(1), Timeframe.Unknown()):
        with pytest.raises(ValueError) as raised:
            value.duration
        assert str(raised.value) == "Invalid timeframe"
    with pytest.raises(OverflowError):
        Timeframe.Seconds(9223372036854775).duration  # fits the library, not Python's timedelta
    with pytest.raises(RuntimeError, match="^date-time out of range: 9223372036854776 seconds as a duration$"):
        Timeframe.Seconds(9223372036854776).duration
    for count in (-1, 2**64):
        with pytest.raises(OverflowError):
            Timeframe.Seconds(count)
    with pytest.raises(TypeError, match="^argument 'value': "):
        Timeframe.Days(1.0)
    with pytest.raises(TypeError, match="^argument 'timeframe': 'int' object cannot be converted to 'PyString'$"):
        Timeframe.from_str(1)
    with pytest.raises(TypeError, match="^argument 'duration': 'int' object cannot be converted to 'PyDelta'$"):
        Timeframe.from_duration(5)
    with pytest.raises(TypeError, match="^No constructor defined for Timeframe$"):
        Timeframe()
