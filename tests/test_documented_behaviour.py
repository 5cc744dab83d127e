"""What README.md and the docstrings of kovalt_core (stubs/kovalt_core-stubs) say the library does, run.

Each row of the table names where a statement is written (README.md, or the stub's object such as
"Ohlcv.slice"), quotes a fragment of it and runs a check of what it says. One test runs the checks, and
another finds every quoted fragment in its doc: a change to the text breaks it, so that whoever changes
a statement checks it again. Statements held by a test of their own elsewhere have no row here."""

import ast
import datetime as dt
import math
import re

import pytest

import _lib
import kovalt_core
from conftest import ROOT
from kovalt_core import (Backtest, Ctx, CtxSkip, Ohlcv, OhlcvBar, Signal, Sym, SymKind, Timeframe, Trade,
                         TradeDirection)

NAN, INF = float("nan"), float("inf")
UTC = dt.timezone.utc
START = dt.datetime(2024, 1, 1, tzinfo=UTC)
HOUR, DAY = dt.timedelta(hours=1), dt.timedelta(days=1)
README = "README.md"

CLAIMS = []


def claim(where, *fragments):
    """Registers the decorated check as holding each fragment of the doc of `where`."""
    def register(check):
        CLAIMS.extend((where, fragment, check) for fragment in fragments)
        return check
    return register


def flat_text(text):
    return " ".join(text.split())


def stub_docstrings():
    """{"Ohlcv.slice": its docstring, "expectancy": ..., "Ohlcv": the class's own}, from the stub."""
    tree = ast.parse((ROOT / "stubs/kovalt_core-stubs/__init__.pyi").read_text(encoding="utf-8"))
    found = {}
    for node in tree.body:
        if isinstance(node, (ast.ClassDef, ast.FunctionDef)):
            found[node.name] = ast.get_docstring(node) or ""
        if isinstance(node, ast.ClassDef):
            for member in node.body:
                if isinstance(member, ast.FunctionDef) and ast.get_docstring(member):
                    found[f"{node.name}.{member.name}"] = ast.get_docstring(member)
    return found


# ---- Bars made for the checks


def bar(hour, price=100.0, volume=1000.0, hours=1):
    """A bar opening `hour` hours after START and lasting `hours`, its close `price`."""
    return OhlcvBar(START + hour * HOUR, START + (hour + hours) * HOUR, price, price + 1, price - 1, price, volume)


def hourly(closes, opens=None, timeframe=Timeframe.Hours(1)):
    """Consecutive hourly bars with these closes (and opens, else each open is its close)."""
    opens = closes if opens is None else opens
    series = Ohlcv.from_bars([
        OhlcvBar(START + i * HOUR, START + (i + 1) * HOUR, o, max(o, c) + 1, min(o, c) - 1, c, 1000.0)
        for i, (o, c) in enumerate(zip(opens, closes))
    ])
    series.timeframe = timeframe
    return series


def daily(closes, opens=None):
    return hourly(closes, opens, Timeframe.Days(1))


def stock(min_tick=0.01, min_qty=1.0, kind=None):
    sym = Sym()
    sym.kind, sym.currency, sym.min_tick, sym.min_qty = kind or SymKind.Stock(), "USD", min_tick, min_qty
    return sym


def backtest_of(closes, signals, opens=None, sym=None, **settings):
    """A Backtest on daily bars, run with `signals` (a dict of bar: signal)."""
    backtest = Backtest(Ctx(daily(closes, opens), sym or stock()), **settings)
    backtest.signal_dict(signals)
    return backtest


def closes_of(series):
    return [b.close for b in series]


def raises(error, call, text=None):
    """The error `call` raises, of type `error` (and with the message `text`)."""
    with pytest.raises(error) as raised:
        call()
    if text is not None:
        assert str(raised.value) == text
    return raised.value


def all_nan(values):
    return all(math.isnan(value) for value in values)


# ---- README: set-up


@claim(README, "pip install . # the library alone: it needs no other package",
       "'.[pandas]' # with pandas, for Ohlcv.from_pandas and to_pandas", "Python 3.10 or later")
def _setup_the_package_needs_nothing_but_offers_pandas():
    text = (ROOT / "pyproject.toml").read_text(encoding="utf-8")
    assert "\ndependencies = []\n" in text and '\npandas = ["pandas>=2.0"]\n' in text
    assert '\nrequires-python = ">=3.10"\n' in text


@claim(README, "make demo # virtual environment in .venv, build and install, run examples/demo.py",
       "make test # the same set-up, then the C++ unit tests and the whole pytest suite")
def _setup_make_targets():
    text = (ROOT / "Makefile").read_text(encoding="utf-8")
    assert "\ndemo: install\n\t$(PY) examples/demo.py\n" in text and "\nVENV   := .venv\n" in text
    assert "\ntest: install cpp-tests pytest\n" in text and "-m pytest -q tests\n" in text


# ---- README: a Ctx is one cursor


@claim(README, "A `Ctx` is one cursor shared by everything built on it, and `collect` steps it to the last bar.",
       "A second `collect` on the same `Ctx` therefore returns `[]`")
def _collect_steps_the_shared_ctx_to_the_end():
    bars = hourly([1.0, 2.0, 3.0])
    ctx = Ctx(bars)
    sma, rsi = _lib.Incr_fn_sma_efc602(ctx), _lib.Incr_fn_rsi_19e63a(ctx)
    assert len(sma.collect(bars.close, 2)) == 3 and ctx.bar_index == 2 and ctx.next() is None
    assert rsi.collect(bars.close, 2) == [] and sma.collect(bars.close, 2) == []


@claim(README, "(`Ctx(bars, sym)` is cheap and shares the bars)")
def _a_ctx_shares_its_bars():
    bars = hourly([1.0, 2.0])
    ctx = Ctx(bars, stock())
    bars.push(bar(2, 3.0))
    assert len(ctx) == 3 and ctx.ohlcv[2].close == 3.0


@claim(README, "`ctx.reset()` moves the cursor back, but what was built on it keeps its state (an indicator's state "
       "is never reset): the same SMA(14)'s second `collect` goes on from its first, with a value on bar 0",
       "a `Backtest` appends its second run to the first (120 equity values for 60 bars)")
def _a_reset_keeps_what_was_built_on_the_ctx():
    bars = daily([100.0 + i % 7 for i in range(60)])
    ctx = Ctx(bars, stock())
    sma = _lib.Incr_fn_sma_efc602(ctx)
    first = sma.collect(bars.close, 14)
    ctx.reset()
    second = sma.collect(bars.close, 14)
    assert math.isnan(first[0]) and second[0] == sum(bars.close[47:] + bars.close[:1]) / 14
    ctx = Ctx(bars, stock())
    backtest = Backtest(ctx)
    backtest.signal_list([None] * 60)
    ctx.reset()
    backtest.signal_list([None] * 60)
    assert len(backtest.equity_list) == 120


# ---- README: values per bar


@claim(README, "`collect` returns one value per bar.",
       "Until an indicator has seen enough bars its value is NaN (None for an optional int): the 20-bar SMA's "
       "first value is at bar 19, the 14-bar RSI's at bar 14.")
def _first_values():
    bars = daily([100.0 + (i * 7) % 11 for i in range(40)])
    sma = _lib.Incr_fn_sma_efc602(Ctx(bars)).collect(bars.close, 20)
    rsi = _lib.Incr_fn_rsi_19e63a(Ctx(bars)).collect(bars.close, 14)
    assert len(sma) == len(rsi) == 40
    assert all_nan(sma[:19]) and not math.isnan(sma[19]) and all_nan(rsi[:14]) and not math.isnan(rsi[14])
    offsets = _lib.Incr_fn_highestbars_07aaa5(Ctx(bars)).collect(bars.close, 5)
    assert offsets[:4] == [None] * 4 and isinstance(offsets[4], int)


@claim(README, "Past the end of a shorter list the input is NaN, and a window sum counts a NaN as 0 once it is warm: "
       "a short or gappy list gives numbers, not an error.")
def _a_short_or_gappy_list():
    bars = daily([1.0] * 6)
    assert _lib.Incr_fn_sma_efc602(Ctx(bars)).collect([3.0, 6.0, 9.0], 3)[2:5] == [6.0, 5.0, 3.0]
    assert _lib.Incr_fn_sma_efc602(Ctx(bars)).collect([3.0, 6.0, 9.0, NAN, 3.0, 3.0], 3)[2:] == [6.0, 5.0, 4.0, 2.0]


# ---- README: checking bars


@claim(README, "`sanity_check()` stops at the first bad bar and reports it in one line: its index, its times and "
       "everything wrong with it (`bar[3 | Some(2024-01-01T03:00:00Z) | None]: close_time <= open_time, "
       "close_time <= prev_bar.close_time, volume is NaN`)")
@claim("Ohlcv.sanity_check", "such as \"bar[3 | Some(2024-01-01T03:00:00Z) | None]: close_time <= open_time, "
       "close_time <= prev_bar.close_time, volume is NaN\"")
def _sanity_check_reports_the_first_bad_bar():
    bars = [bar(hour) for hour in range(6)]
    bars[3].close_time, bars[3].volume, bars[5].volume = None, NAN, NAN
    assert Ohlcv.from_bars(bars).sanity_check() == (False, "bar[3 | Some(2024-01-01T03:00:00Z) | None]: close_time "
                                                    "<= open_time, close_time <= prev_bar.close_time, volume is NaN")


def reports(*changes):
    """sanity_check's report on three sound hourly bars after each change(bars) is made."""
    found = []
    for change in changes:
        bars = [bar(hour) for hour in range(3)]
        change(bars)
        found.append(Ohlcv.from_bars(bars).sanity_check()[1])
    return found


@claim(README, "It checks that each bar closes after it opens and opens and closes after the bar before (opening no "
       "earlier than that bar closes), and that no value is NaN or infinite, no price is 0 or below, no volume "
       "negative and no high below its low; it does not check the high and low against the open and close.")
@claim("Ohlcv.sanity_check", "Checked: close time after open time, open and close times after the previous bar's "
       "(and the open time not before its close time), no NaN, prices above 0, volume not negative, no infinite "
       "value, the high not below the low. Not checked: the high and low against the open and close.",
       "Returns (True, None) when every bar passes", "an empty series gives (False, \"ohlcv is empty\")")
def _what_sanity_check_checks():
    where = "bar[1 | Some(2024-01-01T01:00:00Z) | Some(2024-01-01T02:00:00Z)]: "
    assert reports(
        lambda bars: setattr(bars[1], "close_time", bars[1].open_time),
        lambda bars: setattr(bars[1], "open_time", START + HOUR / 2),
        lambda bars: setattr(bars[1], "close_time", bars[0].close_time),
        lambda bars: setattr(bars[1], "open_time", bars[0].open_time),
        lambda bars: (setattr(bars[1], "open", NAN), setattr(bars[1], "high", INF)),
        lambda bars: (setattr(bars[1], "low", 0.0), setattr(bars[1], "close", -1.0), setattr(bars[1], "volume", -1.0)),
        lambda bars: setattr(bars[1], "high", 50.0),
    ) == [
        "bar[1 | Some(2024-01-01T01:00:00Z) | Some(2024-01-01T01:00:00Z)]: close_time <= open_time, "
        "close_time <= prev_bar.close_time",
        "bar[1 | Some(2024-01-01T00:30:00Z) | Some(2024-01-01T02:00:00Z)]: open_time < prev_bar.close_time",
        "bar[1 | Some(2024-01-01T01:00:00Z) | Some(2024-01-01T01:00:00Z)]: close_time <= open_time, "
        "close_time <= prev_bar.close_time",
        "bar[1 | Some(2024-01-01T00:00:00Z) | Some(2024-01-01T02:00:00Z)]: open_time < prev_bar.close_time, "
        "open_time <= prev_bar.open_time",
        where + "open is NaN, high is infinite",
        where + "low <= 0, close <= 0, volume < 0",
        where + "high < low",
    ]
    # The high and low may lie inside the open and close; a sound series passes; an empty one does not.
    assert reports(lambda bars: setattr(bars[1], "high", bars[1].close - 0.5)) == [None]
    assert Ohlcv.from_bars([bar(0)]).sanity_check() == (True, None)
    assert Ohlcv().sanity_check() == (False, "ohlcv is empty")


# ---- README and Ohlcv.from_pandas: reading a frame


@pytest.fixture(scope="module")
def frame():
    return hourly([100.0, 101.0, 102.0]).to_pandas()


def from_pandas_refusal(frame):
    error = raises(ValueError, lambda: Ohlcv.from_pandas(frame))
    return " ".join(error.__notes__)


@claim(README, "A column the frame lacks loads as NaN with no error (a missing time column as None), and "
       "`sanity_check()` finds it (`volume is NaN`). Bars without close times fail `sanity_check()` "
       "(`close_time <= open_time`)")
@claim("Ohlcv.from_pandas", "a missing price column reads as NaN and a missing time column as None")
def _a_missing_column():
    frame = hourly([100.0, 101.0]).to_pandas()
    without_volume = Ohlcv.from_pandas(frame.drop(columns=["volume"]))
    assert all_nan(without_volume.volume) and without_volume.sanity_check()[1].endswith(": volume is NaN")
    without_close_time = Ohlcv.from_pandas(frame.drop(columns=["close_time"]))
    assert without_close_time.close_time == [None, None]
    assert without_close_time.sanity_check()[1].endswith(": close_time <= open_time")


@claim(README, "A frame whose times are still in its index or in a `Date`, `Datetime` or `Timestamp` column, or whose "
       "price or time columns differ from those names only in case, spaces or underscores (`Close`, `close_`), is "
       "refused with a ValueError whose note gives the `rename(columns=...)` or `reset_index()` that fixes it")
@claim("Ohlcv.from_pandas", "A frame whose times are in its index or a date, datetime or timestamp column, or whose "
       "price or time columns differ from these names only in case, spaces or underscores, raises ValueError with "
       "the rename or reset_index() that fixes it.")
def _from_pandas_names_the_fix_for_a_misnamed_column():
    frame = hourly([100.0, 101.0]).to_pandas()
    assert 'df = df.rename_axis("open_time").reset_index()' in from_pandas_refusal(frame.set_index("open_time"))
    for name in ["Date", "Datetime", "Timestamp", "date"]:
        assert f"df.rename(columns={{'{name}': 'open_time'}})" in from_pandas_refusal(
            frame.rename(columns={"open_time": name}))
    for name in ["Close", "close_", " close", "CLOSE"]:
        assert f"df.rename(columns={{'{name}': 'close'}})" in from_pandas_refusal(frame.rename(columns={"close": name}))
    assert "'Close_Time': 'close_time'" in from_pandas_refusal(frame.rename(columns={"close_time": "Close_Time"}))


@claim(README, "a value that does not convert keeps its error, with a note naming its column and row")
@claim("Ohlcv.from_pandas", "a value that does not convert keeps its error, with a note naming its column and row")
def _from_pandas_names_the_cell_that_does_not_convert():
    frame = hourly([100.0, 101.0, 102.0]).to_pandas().astype({"close": object})
    frame.loc[2, "close"] = "x"
    error = raises(TypeError, lambda: Ohlcv.from_pandas(frame), "must be real number, not str")
    assert error.__notes__ == ["the value at row 2 of column 'close' (df[\"close\"].iloc[2]) is 'x'"]


@claim(README, "A frame whose columns are a MultiIndex (yfinance's default: `df.xs(ticker, axis=1, level=1)` or "
       "`df.droplevel(1, axis=1)` makes them plain) or repeat a name, and one with times and other columns but none "
       "of open, high, low, close and volume, are refused the same way: a column label is never read as a value.")
@claim("Ohlcv.from_pandas", "A frame that would load wrong, such as one with rows but none of the columns, one whose "
       "columns "
       "are a MultiIndex (yfinance's) or repeat a name, or one with times and other columns but none of open, high, "
       "low, close and volume, raises ValueError with a note on the fix; a column label is never read as a value.")
def _from_pandas_refuses_frames_that_would_load_wrong():
    import pandas

    frame = hourly([100.0, 101.0]).to_pandas()
    ticker = pandas.concat({"SYM": frame}, axis=1).swaplevel(0, 1, axis=1)
    assert "df = df.xs(ticker, axis=1, level=1)" in from_pandas_refusal(ticker)
    assert len(Ohlcv.from_pandas(ticker.xs("SYM", axis=1, level=1))) == 2
    assert Ohlcv.from_pandas(ticker.droplevel(1, axis=1)).close == frame["close"].tolist()
    assert "df.columns.duplicated()" in from_pandas_refusal(pandas.concat([frame, frame[["close"]]], axis=1))
    assert "df.rename(columns={'c': 'close'})" in from_pandas_refusal(frame[["open_time"]].assign(c=1.0))
    assert "df = df.rename(columns=str.lower)" in from_pandas_refusal(pandas.DataFrame({"price": [1.0]}))
    assert len(Ohlcv.from_pandas(pandas.DataFrame({"price": []}))) == 0  # no rows: nothing lost


@claim("Ohlcv.from_pandas", "A column named time stands for each of open_time and close_time that is missing: alone, "
       "it gives bars that close when they open.",
       "`timeframe` sets the period, which is never guessed from the times; None leaves it Unknown.")
def _from_pandas_time_column_and_period():
    frame = hourly([100.0, 101.0]).to_pandas()
    alone = Ohlcv.from_pandas(frame.drop(columns=["close_time"]).rename(columns={"open_time": "time"}))
    assert alone.open_time == alone.close_time == frame["open_time"].tolist()
    beside = Ohlcv.from_pandas(frame.drop(columns=["open_time"]).assign(time=frame["open_time"]))
    assert beside.close_time == frame["close_time"].tolist() and beside.open_time == frame["open_time"].tolist()
    assert str(Ohlcv.from_pandas(frame).timeframe) == "?"
    assert str(Ohlcv.from_pandas(frame, timeframe=Timeframe.Days(1)).timeframe) == "1D"


@claim("Ohlcv.from_pandas", "Times must be UTC (a timezone-aware column); naive times and numbers raise TypeError, "
       "times in another zone ValueError \"expected datetime.timezone.utc\", each with a note on the conversion")
@claim("OhlcvBar.__new__", "A naive datetime (or a number) raises TypeError, and one in another zone than UTC "
       "ValueError \"expected datetime.timezone.utc\", each with a note on the conversion.")
def _times_must_be_utc():
    frame = hourly([100.0, 101.0]).to_pandas()
    for times, error in [(frame["open_time"].dt.tz_localize(None), TypeError), (list(range(2)), TypeError),
                         (frame["open_time"].dt.tz_convert("Europe/Paris"), ValueError)]:
        raised = raises(error, lambda: Ohlcv.from_pandas(frame.assign(open_time=times)))
        assert raised.__notes__
    raised = raises(ValueError, lambda: Ohlcv.from_pandas(frame.assign(
        open_time=frame["open_time"].dt.tz_convert("Europe/Paris"))))
    assert "expected datetime.timezone.utc" in str(raised)
    for time, error in [(dt.datetime(2024, 1, 1), TypeError), (1704067200, TypeError),
                        (dt.datetime(2024, 1, 1, tzinfo=dt.timezone(HOUR)), ValueError)]:
        raised = raises(error, lambda: OhlcvBar(open_time=time))
        assert raised.__notes__
    assert "expected datetime.timezone.utc" in str(raised)


# ---- README and Timeframe: periods


@claim(README, "`\"1D\"` days, `\"1h\"` hours, `\"5m\"` minutes, `\"30s\"`, `\"1W\"`, `\"1M\"` months, `\"1Y\"`. The text is "
       "case-sensitive: `\"1d\"` gives `Timeframe.Unknown()`, which a backtest or `resample` (aligned or not) then "
       "refuses.")
@claim("Timeframe.from_str", "a count followed by Y, M (months), W, D, h, m (minutes), s, T (ticks) or R (ranges)",
       "Never raises: any other text, lower-case \"1d\" included, gives Unknown, which later calls that need a length "
       "refuse.")
@claim("Timeframe.__repr__", "The constructor form: \"Days(1)\", \"Minutes(5)\", \"Unknown\".")
@claim("Timeframe.__str__", "The short text form: \"1D\", \"4h\", \"5m\", \"30s\", \"1W\", \"1M\", \"1Y\", \"100T\", \"10R\", or "
       "\"?\" for Unknown; from_str reads it back.")
def _period_texts():
    texts = {"1D": "Days(1)", "4h": "Hours(4)", "5m": "Minutes(5)", "30s": "Seconds(30)", "1W": "Weeks(1)",
             "1M": "Months(1)", "1Y": "Years(1)", "100T": "Ticks(100)", "10R": "Ranges(10)"}
    for text, constructor in texts.items():
        assert (str(Timeframe.from_str(text)), repr(Timeframe.from_str(text))) == (text, constructor)
    for text in ["1d", "1H", "h", "1.5h", "-1h", "1 D", "", "?"]:
        assert Timeframe.from_str(text).unknown and repr(Timeframe.from_str(text)) == "Unknown"
    assert str(Timeframe.Unknown()) == "?"
    bars = hourly([1.0, 2.0])
    for align_utc in (True, False):
        raises(RuntimeError, lambda: bars.resample(Timeframe.from_str("1d"), align_utc), "Unknown timeframe")
    bars.timeframe = Timeframe.from_str("1d")
    raises(RuntimeError, lambda: Backtest(Ctx(bars, stock())), "Unknown timeframe")


@claim("Timeframe", "== compares identity: compare str(t) to compare periods.")
@claim(README, "`Timeframe`, `SymKind`, `Sym` and `OhlcvBar` objects compare by identity, so `Timeframe.Days(1) == "
       "Timeframe.Days(1)` is False: compare `str(tf)` (`str(bars.timeframe) == \"1D\"`) or `str(kind)`, or the fields.")
def _objects_compare_by_identity():
    for make in [lambda: Timeframe.Days(1), SymKind.Stock, Sym.BTC_USD, lambda: OhlcvBar(START, None, 1.0)]:
        one = make()
        assert one == one and one != make()
    assert str(Timeframe.Days(1)) == str(Timeframe.Days(1)) and str(SymKind.Stock()) == "stock"


@claim("Timeframe.years", "None for every other period")
@claim("Timeframe.unknown", "True for the Unknown period.")
def _the_count_of_each_unit():
    units = ["years", "months", "weeks", "days", "hours", "minutes", "seconds", "ticks", "ranges"]
    makers = [Timeframe.Years, Timeframe.Months, Timeframe.Weeks, Timeframe.Days, Timeframe.Hours, Timeframe.Minutes,
              Timeframe.Seconds, Timeframe.Ticks, Timeframe.Ranges]
    for unit, make in zip(units, makers):
        period = make(3)
        assert [getattr(period, other) for other in units] == [3 if other == unit else None for other in units]
        assert period.unknown is False
    assert Timeframe.Unknown().unknown is True and Timeframe.Unknown().days is None


@claim("Timeframe.duration", "The length of the period: a month counts 30 days and a year 365.",
       "Raises ValueError \"Invalid timeframe\" for Ticks, Ranges and Unknown, which have no length of time.")
@claim("Timeframe.Months", "A period of `value` months (30 days each where a length is needed); `value` is an int "
       "from 0 up.")
@claim("Timeframe.Days", "A period of `value` units; `value` is an int from 0 up (OverflowError when negative).")
def _period_lengths():
    assert [p.duration for p in (Timeframe.Months(2), Timeframe.Years(1), Timeframe.Weeks(1), Timeframe.Seconds(0))] == [
        60 * DAY, 365 * DAY, 7 * DAY, dt.timedelta(0)]
    for period in (Timeframe.Ticks(5), Timeframe.Ranges(5), Timeframe.Unknown()):
        raises(ValueError, lambda: period.duration, "Invalid timeframe")
    for make in (Timeframe.Years, Timeframe.Months, Timeframe.Weeks, Timeframe.Days, Timeframe.Hours,
                 Timeframe.Minutes, Timeframe.Seconds):
        assert make(0).duration == dt.timedelta(0)
        raises(OverflowError, lambda: make(-1))


@claim("Timeframe.from_duration", "The period of the largest unit that fits in `duration`, its count truncated: 1 day "
       "gives Days(1), 14 days Weeks(2), 31 days Months(1), 90 minutes Hours(1).",
       "Raises ValueError \"Invalid duration\" for a zero or negative duration.")
def _period_from_a_duration():
    assert [repr(Timeframe.from_duration(d)) for d in (DAY, 14 * DAY, 31 * DAY, 90 * dt.timedelta(minutes=1),
                                                       400 * DAY, dt.timedelta(seconds=59))] == [
        "Days(1)", "Weeks(2)", "Months(1)", "Hours(1)", "Years(1)", "Seconds(59)"]
    for duration in (dt.timedelta(0), -DAY):
        raises(ValueError, lambda: Timeframe.from_duration(duration), "Invalid duration")


@claim("Ohlcv.timeframe", "Unknown until set, never guessed from the times; a Backtest without `annualization_factor` "
       "and Ctx.annualization_factor need a period with a length of time.",
       "Setting it changes it for every handle on the series.")
def _the_series_period():
    bars = hourly([1.0, 2.0], timeframe=Timeframe.Unknown())
    assert str(Ohlcv.from_bars(bars.bars).timeframe) == "?"
    raises(RuntimeError, lambda: Backtest(Ctx(bars, stock())), "Unknown timeframe")
    raises(RuntimeError, lambda: Ctx(bars).annualization_factor, "Unknown timeframe")
    handle = bars.copy()
    handle.timeframe = Timeframe.Hours(1)
    assert str(bars.timeframe) == "1h" and str(Ctx(bars).ohlcv.timeframe) == "1h"


# ---- README and Ohlcv.resample: merging bars


def bars_at(hours, **fields):
    """One bar per open time (hours after START, an hour long), each with its open time as every price."""
    series = Ohlcv.from_bars([OhlcvBar(START + h * HOUR, START + (h + 1) * HOUR, h, h + 1.0, h - 0.5, h + 0.5, 1.0)
                              for h in hours])
    series.timeframe = fields.get("timeframe", Timeframe.Hours(1))
    return series


def spans(series):
    """(open hour, close hour, open, close) of each bar, in hours after START."""
    def hours(time):
        return None if time is None else (time - START) / HOUR
    return [(hours(b.open_time), hours(b.close_time), b.open, b.close) for b in series]


@claim(README, "`resample` only merges bars into longer ones; a period shorter than the series' own is refused (a "
       "month counts as 30 days, a year as 365).")
@claim("Ohlcv.resample", "ValueError for a period shorter than the series' own (a month counts as 30 days, a year as "
       "365): resampling only merges bars.")
def _resample_only_merges():
    bars = bars_at(range(3))
    for series_period, shorter, fine in [(Timeframe.Days(1), Timeframe.Hours(1), Timeframe.Days(1)),
                                         (Timeframe.Days(31), Timeframe.Months(1), Timeframe.Days(31)),
                                         (Timeframe.Days(366), Timeframe.Years(1), Timeframe.Days(366))]:
        bars.timeframe = series_period
        raises(ValueError, lambda: bars.resample(shorter, False))
        bars.resample(fine, False)
    bars.timeframe = Timeframe.Days(30)
    bars.resample(Timeframe.Months(1), True)
    bars.timeframe = Timeframe.Days(365)
    bars.resample(Timeframe.Years(1), True)


@claim(README, "A bucket takes the close of its latest-closing bar, and of its last bar when its bars have no close "
       "times, and the open of its earliest-opening bar, or, aligned, of its first bar in series order.",
       "Unaligned, a bar out of order that opens before a bucket's first bar joins that bucket: a reversed 100-hour "
       "series resampled to `Days(1)` gives one bar spanning five days.")
@claim("Ohlcv.resample", "(open, latest close, highest high, lowest low, summed volume), labelled with that period; a "
       "bucket of bars without close times takes its last bar's close.",
       "consecutive bars that open in one cell form a bucket, which opens at the cell's start with the open of its first "
       "bar in series order (bars out of order inside a cell keep that one's open).",
       "Without it, and for Ticks and Ranges, a bucket takes the open time and open of its earliest-opening bar (the "
       "first of equal ones), as OhlcvBar.merge does.",
       "Without it a bucket starts at its first bar and lasts the period's length, and a bar out of order that opens "
       "before the bucket's first bar joins it (a reversed 100-hour series resampled to Days(1) gives one bar spanning "
       "five days).",
       "Ticks(n) and Ranges(n) group every n bars.")
def _which_bar_gives_a_bucket_its_open_and_close():
    shuffled = bars_at([10, 11, 3, 12, 40, 2, 13])
    assert spans(shuffled.resample(Timeframe.Days(1), True)) == [(0, 24, 10, 12.5), (24, 48, 40, 40.5),
                                                                 (0, 24, 2, 13.5)]
    assert spans(shuffled.resample(Timeframe.Days(1), False)) == [(3, 13, 3, 12.5), (2, 41, 2, 40.5)]
    assert spans(shuffled.resample(Timeframe.Ticks(3), False)) == [(3, 12, 3, 11.5), (2, 41, 2, 40.5), (13, 14, 13, 13.5)]
    for align_utc in (True, False):
        assert spans(shuffled.resample(Timeframe.Ranges(3), align_utc)) == spans(shuffled.resample(Timeframe.Ticks(3), True))
    merged = bars_at([0, 1, 2]).resample(Timeframe.Days(1), True)[0]
    assert (merged.high, merged.low, merged.volume, str(bars_at([0]).resample(Timeframe.Days(1), True).timeframe)) == (
        3.0, -0.5, 3.0, "1D")
    reversed_hours = bars_at(range(100))
    reversed_hours.reverse()
    assert spans(reversed_hours.resample(Timeframe.Days(1), False)) == [(0, 100, 0, 99.5)]
    no_close_times = bars_at([2, 0, 1])
    no_close_times = Ohlcv.from_bars([OhlcvBar(b.open_time, None, b.open, b.high, b.low, b.close, 1.0)
                                      for b in no_close_times])
    no_close_times.timeframe = Timeframe.Hours(1)
    for align_utc in (True, False):
        assert no_close_times.resample(Timeframe.Days(1), align_utc)[0].close == 1.5  # the last bar's


@claim(README, "`resample(timeframe, True)` puts bars into the cells of a UTC grid, each bucket opening at its cell's "
       "start.",
       "Hours up to 24, and minutes and seconds up to 60, restart the grid each day, hour and minute (`Minutes(45)`: :00 "
       "and a short :45 each hour); longer counts run from 1970-01-01 00:00 UTC, so `Minutes(120)` and `Minutes(240)` "
       "are two- and four-hour bars from midnight and `Hours(48)` has the cells of `Days(2)`.",
       "Days and hours buckets close at their start plus the period (at midnight for a short last hours cell of the "
       "day); the others keep the latest close time of their bars.")
@claim("Ohlcv.resample", "(Minutes(45) opens buckets at :00 and :45, the second one 15 minutes long); longer counts run "
       "from 1970-01-01 00:00 UTC (Minutes(120) at every even hour, Minutes(90) at 00:00, 01:30, ...).",
       "A Days or Hours bucket closes at its start plus the period, or at midnight when an hours grid leaves a shorter "
       "last cell in the day (Hours(5) from 20:00); the others keep the latest close time of their bars.")
def _the_aligned_grid():
    quarters = Ohlcv.from_bars([OhlcvBar(START + i * dt.timedelta(minutes=15), START + (i + 1) * dt.timedelta(
        minutes=15), 1.0, 1.0, 1.0, 1.0, 1.0) for i in range(4 * 48)])
    quarters.timeframe = Timeframe.Minutes(15)

    def cells(timeframe):
        return [((b.open_time - START) / HOUR, (b.close_time - START) / HOUR)
                for b in quarters.resample(timeframe, True)]
    assert cells(Timeframe.Minutes(45))[:3] == [(0, 0.75), (0.75, 1), (1, 1.75)]
    assert cells(Timeframe.Minutes(120))[:2] == [(0, 2), (2, 4)] and cells(Timeframe.Minutes(240))[:2] == [(0, 4), (4, 8)]
    assert cells(Timeframe.Minutes(90))[:3] == [(0, 1.5), (1.5, 3), (3, 4.5)]
    assert cells(Timeframe.Hours(48)) == cells(Timeframe.Days(2)) == [(-24, 24), (24, 72)]  # cells from 1970-01-01
    assert cells(Timeframe.Hours(5))[4:6] == [(20, 24), (24, 29)]
    assert cells(Timeframe.Weeks(1)) == [(0, 48)]  # the latest close of its bars; 2024-01-01 is a Monday


# ---- The tests


def label(where, fragment):
    return f"{where}: {fragment[:60]}"


@pytest.mark.parametrize("where, fragment, check", CLAIMS, ids=[label(w, f) for w, f, _ in CLAIMS])
def test_the_statement_holds(where, fragment, check):
    check()


@pytest.fixture(scope="module")
def docs():
    docstrings = {where: flat_text(text) for where, text in stub_docstrings().items()}
    docstrings[README] = flat_text((ROOT / README).read_text(encoding="utf-8"))
    return docstrings


@pytest.mark.parametrize("where, fragment", [(w, f) for w, f, _ in CLAIMS], ids=[label(w, f) for w, f, _ in CLAIMS])
def test_the_statement_is_still_in_its_doc(docs, where, fragment):
    # A fragment no longer found: the doc changed. Check the new text, then quote it here.
    assert fragment in docs[where]
