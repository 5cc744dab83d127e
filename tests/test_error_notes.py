"""Errors that say what to do: the message stays exactly as it is, and a note
(PEP 678: add_note from 3.11, the __notes__ list on 3.10) says how to fix the
input. Where a note suggests code, the code is run and must fix the input."""

import datetime
import re
import zoneinfo

import numpy
import pandas as pd
import pytest

from kovalt_core import Backtest, Ctx, CtxSkip, Ohlcv, OhlcvBar, Sym, SymKind, Timeframe

UTC = datetime.timezone.utc
NEW_YORK = zoneinfo.ZoneInfo("America/New_York")
START = datetime.datetime(2024, 1, 2, 14, 30, tzinfo=UTC)


def notes_of(error):
    return list(getattr(error, "__notes__", []))


def daily_bars(timeframe=Timeframe.Days(1)):
    bars = Ohlcv.from_bars(
        [OhlcvBar(START + datetime.timedelta(days=i), None, 100, 101, 99, 100.5, 1000) for i in range(3)]
    )
    bars.timeframe = timeframe
    return bars


def stock(min_qty=1.0):
    sym = Sym()
    sym.kind, sym.min_tick, sym.min_qty = SymKind.Stock(), 0.01, min_qty
    return sym


NOTES = [
    pytest.param(
        lambda: Backtest(Ctx(daily_bars(Timeframe.Unknown()), stock())),
        RuntimeError,
        "Unknown timeframe",
        ["bars.timeframe = Timeframe.Days(1)", "timeframe=Timeframe.Days(1) to Ohlcv.from_pandas",
         "Backtest(ctx, annualization_factor=252.0)"],
        id="backtest-unknown-timeframe",
    ),
    pytest.param(
        lambda: Backtest(Ctx(daily_bars(Timeframe.Ticks(5)), stock())),
        RuntimeError,
        "Unknown timeframe",
        ["Ticks or Ranges", "annualization_factor="],
        id="backtest-ticks",
    ),
    pytest.param(
        lambda: Ctx(daily_bars(Timeframe.Unknown())).annualization_factor,
        RuntimeError,
        "Unknown timeframe",
        ["bars.timeframe = Timeframe.Days(1)", "Ohlcv.from_pandas"],
        id="ctx-unknown-timeframe",
    ),
    pytest.param(
        lambda: Backtest(Ctx(daily_bars())),
        RuntimeError,
        "Ctx Symbol is not suitable for backtesting, min_qty is NaN or min_tick is NaN",
        ["sym.kind = SymKind.Stock()", "sym.min_tick = 0.01", "sym.min_qty = 1.0", "BTC_USD rounds prices"],
        id="default-sym",
    ),
    pytest.param(
        lambda: Backtest(Ctx(daily_bars(), stock(min_qty=0.0))),
        RuntimeError,
        "min_qty must be greater than 0.0",
        ["1.0 for whole shares"],
        id="min-qty-zero",
    ),
    pytest.param(
        lambda: OhlcvBar(open_time=datetime.datetime(2024, 1, 2)),
        TypeError,
        "argument 'open_time': expected a datetime with non-None tzinfo",
        ["value.replace(tzinfo=datetime.timezone.utc)"],
        id="naive-datetime",
    ),
    pytest.param(
        lambda: OhlcvBar(close_time=datetime.datetime(2024, 1, 2, 9, 30, tzinfo=NEW_YORK)),
        ValueError,
        "expected datetime.timezone.utc",
        ["America/New_York", "value.astimezone(datetime.timezone.utc)"],
        id="zoned-datetime",
    ),
    pytest.param(
        lambda: OhlcvBar(open_time=1704205800000),
        TypeError,
        "argument 'open_time': 'int' object cannot be converted to 'PyDateTime'",
        ["datetime.datetime.fromtimestamp(seconds, datetime.timezone.utc)", "milliseconds"],
        id="int-for-datetime",
    ),
    pytest.param(
        lambda: CtxSkip.open_time_geq(numpy.int64(1704205800)),
        TypeError,
        "argument 'open_time': 'int64' object cannot be converted to 'PyDateTime'",
        ["fromtimestamp"],
        id="numpy-int-for-datetime",
    ),
    pytest.param(
        lambda: daily_bars()[1:3],
        TypeError,
        "argument 'index': 'slice' object cannot be interpreted as an integer",
        ["bars.slice(slice(start, stop))", "bars.head(count)", "bars.tail(count)"],
        id="slice-index",
    ),
    pytest.param(
        lambda: OhlcvBar(open_time="2024-01-02"),
        TypeError,
        "argument 'open_time': 'str' object cannot be converted to 'PyDateTime'",
        [],
        id="no-note-for-a-text",
    ),
    pytest.param(
        lambda: daily_bars()[2**31],
        OverflowError,
        "signed integer is greater than maximum",
        [],
        id="no-note-for-an-index-out-of-range",
    ),
    pytest.param(
        lambda: daily_bars().resample(5, True),
        TypeError,
        "argument 'timeframe': 'int' object cannot be converted to 'Timeframe'",
        [],
        id="no-note-for-a-number-as-timeframe",
    ),
    pytest.param(
        lambda: Timeframe.Ticks(5).duration,
        ValueError,
        "Invalid timeframe",
        [],
        id="no-note-for-the-duration-of-ticks",
    ),
]


@pytest.mark.parametrize("call, error, message, words", NOTES)
def test_the_message_stays_and_a_note_says_what_to_do(call, error, message, words):
    with pytest.raises(error) as raised:
        call()
    assert type(raised.value) is error and str(raised.value) == message
    notes = notes_of(raised.value)
    assert len(notes) == (1 if words else 0), notes
    for word in words:
        assert word in notes[0]


@pytest.mark.parametrize(
    "value",
    [
        datetime.datetime(2024, 1, 2, 14, 30),
        datetime.datetime(2024, 1, 2, 9, 30, tzinfo=NEW_YORK),
        datetime.datetime(2024, 7, 1, 15, 30, tzinfo=zoneinfo.ZoneInfo("Europe/London")),
    ],
    ids=["naive", "new-york", "london-summer"],
)
def test_the_fix_a_datetime_note_suggests_works(value):
    with pytest.raises((TypeError, ValueError)) as raised:
        OhlcvBar(open_time=value)
    fix = re.search(r"value\.\w+\([^)]*\)", notes_of(raised.value)[0]).group(0)
    fixed = eval(fix, {"value": value, "datetime": datetime})  # noqa: S307 - our own note
    assert OhlcvBar(open_time=fixed).open_time == fixed


def frame_with_times(times, column="open_time"):
    return pd.DataFrame({column: times, "close": [1.0, 2.0, 3.0]})


NAIVE = pd.date_range("2024-01-02 14:30", periods=3, freq="D")

FRAME_NOTES = [
    pytest.param(frame_with_times(NAIVE), TypeError, "expected a datetime with non-None tzinfo",
                 'df["open_time"].dt.tz_localize("UTC")', id="naive"),
    pytest.param(frame_with_times(NAIVE.tz_localize(NEW_YORK)), ValueError, "expected datetime.timezone.utc",
                 'df["open_time"].dt.tz_convert("UTC")', id="new-york"),
    pytest.param(frame_with_times(NAIVE.tz_localize("Europe/London")), ValueError,
                 "expected datetime.timezone.utc", 'df["open_time"].dt.tz_convert("UTC")', id="london-winter"),
    pytest.param(frame_with_times((NAIVE - pd.Timestamp("1970-01-01")) // pd.Timedelta(milliseconds=1)), TypeError,
                 "'int' object cannot be converted to 'PyDateTime'",
                 'pd.to_datetime(df["open_time"], unit="ms", utc=True)', id="epoch-milliseconds"),
    pytest.param(frame_with_times([str(t) for t in NAIVE], column="time"), TypeError,
                 "'str' object cannot be converted to 'PyDateTime'", 'pd.to_datetime(df["time"], utc=True)',
                 id="text-in-time-column"),
]


@pytest.mark.parametrize("df, error, message, call", FRAME_NOTES)
def test_a_refused_time_column_is_named_with_the_pandas_call_that_fixes_it(df, error, message, call):
    with pytest.raises(error) as raised:
        Ohlcv.from_pandas(df)
    assert type(raised.value) is error and str(raised.value) == message
    (note,) = notes_of(raised.value)
    column = "time" if "time" in df.columns else "open_time"
    assert f"column '{column}'" in note and call in note
    # The first statement the note gives fixes the frame.
    statement = re.search(r'df\["\w+"\] = .+?(?=; | \(|$)', note).group(0)
    exec(statement, {"df": df, "pd": pd})  # noqa: S102 - our own note
    bars = Ohlcv.from_pandas(df)
    assert len(bars) == 3 and bars.open_time[0] is not None


def shown(value):
    """A value as a note shows it: its repr, cut to 57 bytes of UTF-8 (never
    inside a character) and "..." when longer than 60."""
    text = repr(value).encode()
    if len(text) <= 60:
        return text.decode()
    cut = 57
    while text[cut] & 0xC0 == 0x80:
        cut -= 1
    return text[:cut].decode() + "..."


def place(row, column, value):
    return f'the value at row {row} of column \'{column}\' (df["{column}"].iloc[{row}]) is {shown(value)}'


VALUE_NOTES = [
    pytest.param(pd.DataFrame({"close": [1.0] * 999 + ["1,5", 2.0]}), "close", 999, TypeError,
                 "must be real number, not str", "", id="text-among-prices"),
    pytest.param(pd.DataFrame({"open": [1.0, None, 2.0]}, dtype=object), "open", 1, TypeError,
                 "must be real number, not NoneType", "", id="none-among-prices"),
    pytest.param(pd.DataFrame({"volume": pd.Series([1, 10**400], dtype=object)}), "volume", 1, OverflowError,
                 "int too large to convert to float", "", id="int-beyond-floats"),
    pytest.param(pd.DataFrame({"high": ["x" + "\u00e9" * 100]}), "high", 0, TypeError,
                 "must be real number, not str", "", id="long-text-cut-between-characters"),
    pytest.param(pd.DataFrame({"open_time": [START, START, "2024-01-04"]}), "open_time", 2, TypeError,
                 "'str' object cannot be converted to 'PyDateTime'",
                 "column 'open_time' of the frame must hold UTC datetimes: "
                 'df["open_time"] = pd.to_datetime(df["open_time"], utc=True); ', id="text-among-times"),
]


@pytest.mark.parametrize("df, column, row, error, message, time_note", VALUE_NOTES)
def test_a_refused_value_of_a_frame_is_named_by_column_and_row(df, column, row, error, message, time_note):
    with pytest.raises(error) as raised:
        Ohlcv.from_pandas(df)
    assert type(raised.value) is error and str(raised.value) == message
    assert notes_of(raised.value) == [time_note + place(row, column, df[column].iloc[row])]


@pytest.mark.parametrize("column", ["open", "volume", "open_time", "close_time"])
@pytest.mark.parametrize(
    "value, message",
    [("1,2", "Can't extract `str` to `Vec`"), (5, "'int' object cannot be converted to 'Sequence'")],
    ids=["text", "number"],
)
def test_a_column_refused_as_a_whole_is_named(column, value, message):
    class Frame:
        pass

    frame = Frame()
    setattr(frame, column, value)
    with pytest.raises(TypeError) as raised:
        Ohlcv.from_pandas(frame)
    assert str(raised.value) == message
    assert notes_of(raised.value) == [
        f"column '{column}' of the frame must be a sequence of values (a pandas Series, a list or a NumPy array)"
    ]


TIMEFRAME_FORMS = ['"30s"', '"5m"', '"1h"', '"1D"', '"1W"', '"1M"', '"1Y"', '"100T"', '"5R"', "Timeframe.Days(1)"]
NOT_A_TIMEFRAME = "argument 'timeframe': 'str' object cannot be converted to 'Timeframe'"


def set_timeframe(bars, value):
    bars.timeframe = value


PERIOD_NOTES = [
    pytest.param(lambda: Timeframe.Unknown().duration, ValueError, "Invalid timeframe",
                 "an Unknown period has no length; it is what Timeframe.from_str gives for a text it does not read",
                 id="duration"),
    pytest.param(lambda: Timeframe.from_str("1d").duration, ValueError, "Invalid timeframe",
                 "an Unknown period has no length", id="duration-of-a-text-not-read"),
    pytest.param(lambda: daily_bars().resample(Timeframe.Unknown(), False), RuntimeError, "Unknown timeframe",
                 "resampling without align_utc takes buckets of the period's length", id="resample"),
    pytest.param(lambda: daily_bars().resample(Timeframe.from_str("1d"), True), RuntimeError, "Unknown timeframe",
                 "with it the cells of the period's UTC calendar grid; an Unknown period has neither",
                 id="resample-aligned"),
    pytest.param(lambda: Backtest(Ctx(daily_bars(Timeframe.Unknown()), stock())), RuntimeError, "Unknown timeframe",
                 "Backtest(ctx, annualization_factor=252.0)", id="backtest"),
    pytest.param(lambda: Ctx(daily_bars(Timeframe.Unknown())).annualization_factor, RuntimeError,
                 "Unknown timeframe", "Ohlcv.from_pandas", id="ctx-annualization"),
    pytest.param(lambda: Ohlcv.from_pandas(pd.DataFrame({"close": [1.0]}), timeframe="1d"), TypeError,
                 NOT_A_TIMEFRAME,
                 "a period is a Timeframe, not a text, and Timeframe.from_str('1d') is Timeframe.Unknown()",
                 id="text-not-read-for-from_pandas"),
    pytest.param(lambda: daily_bars().resample("1W", True), TypeError, NOT_A_TIMEFRAME,
                 "a period is a Timeframe, not a text: pass Timeframe.from_str('1W'), which is Timeframe.Weeks(1)",
                 id="text-for-resample"),
    pytest.param(lambda: set_timeframe(daily_bars(), "1h"), TypeError, NOT_A_TIMEFRAME,
                 "pass Timeframe.from_str('1h'), which is Timeframe.Hours(1)", id="text-for-the-property"),
]


@pytest.mark.parametrize("call, error, message, lead", PERIOD_NOTES)
def test_a_refused_period_comes_with_the_ways_to_make_one(call, error, message, lead):
    with pytest.raises(error) as raised:
        call()
    assert type(raised.value) is error and str(raised.value) == message
    (note,) = notes_of(raised.value)
    assert lead in note
    for form in TIMEFRAME_FORMS:
        assert form in note


def test_the_timeframe_texts_a_note_lists_read_as_it_says():
    with pytest.raises(ValueError) as raised:
        Timeframe.Unknown().duration
    (note,) = notes_of(raised.value)
    read, not_read = note.split("any other text")
    texts = re.findall(r'"(\w+)"', read)
    assert sorted(str(Timeframe.from_str(text))[-1] for text in texts) == sorted("smhDWMYTR")
    assert [str(Timeframe.from_str(text)) for text in re.findall(r'"(\w+)"', not_read)] == ["?", "?"]
    for call in re.findall(r"Timeframe\.[A-Z]\w*\(\d+\)", note):
        assert not eval(call, {"Timeframe": Timeframe}).unknown  # noqa: S307 - our own note
