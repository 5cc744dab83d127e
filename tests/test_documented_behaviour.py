"""What README.md and the docstrings of kovalt_core (stubs/kovalt_core-stubs) say the library does, run.

Each row of the table names where a statement is written (README.md, or the stub's object such as
"Ohlcv.slice"), quotes a fragment of it and runs a check of what it says. One test runs the checks, and
another finds every quoted fragment in its doc: a change to the text breaks it, so that whoever changes
a statement checks it again. Statements held by a test of their own elsewhere have no row here: Ctrl-C and
what a stopped call leaves (test_interrupts.py), a signal handler or an argument's conversion that changes the bars,
the Ctx or a list mid-call (test_series_changes_mid_call.py, test_collect_sources.py, test_interrupts.py), the cells
of the aligned grid and the years it can reach (test_resample_grid.py), the steps a backtest refuses and the fills of
queued orders (test_backtest.py), the notes of errors (test_error_notes.py), the stubs, their docstrings and the
indicator page (test_type_stubs.py), the examples (test_examples.py) and the README's code (test_doc_blocks.py)."""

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
@claim("Ctx", "A Ctx stepped to the end has no bars left for the next user")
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
@claim("Ctx.reset", "What was built on it keeps its state (an indicator's state is never reset, and a Backtest "
       "appends a "
       "second run to the first): a new run over the bars needs new indicator objects and a new Backtest.")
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


@claim("Timeframe.Unknown", "The unknown period, the period of a series until one is set.")
@claim(README, "`\"1D\"` days, `\"1h\"` hours, `\"5m\"` minutes, `\"30s\"`, `\"1W\"`, `\"1M\"` months, `\"1Y\"`. "
       "The text is "
       "case-sensitive: `\"1d\"` gives `Timeframe.Unknown()`, which a backtest or `resample` (aligned or not) then "
       "refuses.")
@claim("Timeframe.from_str", "a count followed by Y, M (months), W, D, h, m (minutes), s, T (ticks) or R (ranges)",
       "Never raises: any other text, lower-case \"1d\" included, gives Unknown, which later calls that need a length "
       "refuse.")
@claim("Timeframe.__repr__", "The constructor form: \"Days(1)\", \"Minutes(5)\", \"Unknown\".")
@claim("Timeframe.__str__", "The short text form: \"1D\", \"4h\", \"5m\", \"30s\", \"1W\", \"1M\", \"1Y\", "
       "\"100T\", \"10R\", or "
       "\"?\" for Unknown; from_str reads it back.")
def _period_texts():
    texts = {"1D": "Days(1)", "4h": "Hours(4)", "5m": "Minutes(5)", "30s": "Seconds(30)", "1W": "Weeks(1)",
             "1M": "Months(1)", "1Y": "Years(1)", "100T": "Ticks(100)", "10R": "Ranges(10)"}
    for text, constructor in texts.items():
        assert (str(Timeframe.from_str(text)), repr(Timeframe.from_str(text))) == (text, constructor)
    for text in ["1d", "1H", "h", "1.5h", "-1h", "1 D", "", "?"]:
        assert Timeframe.from_str(text).unknown and repr(Timeframe.from_str(text)) == "Unknown"
    assert str(Timeframe.Unknown()) == "?" and Ohlcv().timeframe.unknown
    bars = hourly([1.0, 2.0])
    for align_utc in (True, False):
        raises(RuntimeError, lambda: bars.resample(Timeframe.from_str("1d"), align_utc), "Unknown timeframe")
    bars.timeframe = Timeframe.from_str("1d")
    raises(RuntimeError, lambda: Backtest(Ctx(bars, stock())), "Unknown timeframe")


@claim("Timeframe", "== compares identity: compare str(t) to compare periods.")
@claim(README, "`Timeframe`, `SymKind`, `Sym` and `OhlcvBar` objects compare by identity, so `Timeframe.Days(1) == "
       "Timeframe.Days(1)` is False: compare `str(tf)` (`str(bars.timeframe) == \"1D\"`) or `str(kind)`, or the "
       "fields.")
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
@claim("Timeframe.Ticks", "A period of `value` ticks: bars of a fixed number of trades, with no length of time.")
@claim("Timeframe.Ranges", "A period of `value` ranges: bars of a fixed price range, with no length of time.")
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
       "consecutive bars that open in one cell form a bucket, which opens at the cell's start with the open of its "
       "first "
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
       "Hours up to 24, and minutes and seconds up to 60, restart the grid each day, hour and minute "
       "(`Minutes(45)`: :00 "
       "and a short :45 each hour); longer counts run from 1970-01-01 00:00 UTC, so `Minutes(120)` and `Minutes(240)` "
       "are two- and four-hour bars from midnight and `Hours(48)` has the cells of `Days(2)`.",
       "Days and hours buckets close at their start plus the period (at midnight for a short last hours cell of the "
       "day); the others keep the latest close time of their bars.")
@claim("Ohlcv.resample", "(Minutes(45) opens buckets at :00 and :45, the second one 15 minutes long); longer counts "
       "run "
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


# ---- Ohlcv: the series and its handles


@claim("Ohlcv.slice", "A new independent series of the bars that `slice` selects (None for the ends, negative bounds "
       "from the end), with this period. A step above 1 takes every step-th bar, as list slicing does; a negative step "
       "raises RuntimeError.")
def _slice():
    bars = bars_at(range(12))
    assert closes_of(bars.slice(slice(0, 10, 2))) == [0.5, 2.5, 4.5, 6.5, 8.5]
    assert closes_of(bars.slice(slice(-3, None))) == [9.5, 10.5, 11.5] and closes_of(bars.slice(slice(None, 1))) == [0.5]
    part = bars.slice(slice(1, 3))
    part.push(bar(50))
    assert str(part.timeframe) == "1h" and len(bars) == 12
    raises(RuntimeError, lambda: bars.slice(slice(None, None, -1)), "Negative step is not supported")


@claim("Ohlcv.head", "A new independent series of the first min(count, len) bars, with this period.")
@claim("Ohlcv.tail", "A new independent series of the last min(count, len) bars, with this period.")
@claim(README, "`bars.copy()` (like `bars.ref()`) is a second handle on the same bars, not a copy: a change through "
       "either is seen through both. `bars.head(len(bars))` is an independent copy.")
@claim("Ohlcv.copy", "A second handle on the same series: no bar is copied, and a change through either is seen "
       "through both. `head(len(o))` makes an independent copy.")
@claim("Ohlcv.ref", "The same as copy(): a second handle on the same series.")
@claim("Ohlcv", "copy(), ref(), Ctx.ohlcv and every Ctx built on the series share its bars, so a change through one is "
       "seen by all; slice, head, tail, resample, from_bars and from_pandas make independent series.")
def _handles_and_copies():
    bars = bars_at(range(4))
    handles = [bars.copy(), bars.ref(), Ctx(bars).ohlcv]
    copies = [bars.head(len(bars)), bars.tail(99), bars.slice(slice(None)), bars.resample(Timeframe.Hours(1), True),
              Ohlcv.from_bars(bars.bars), Ohlcv.from_pandas(bars.to_pandas())]
    ctx = Ctx(bars)
    handles[0].push(bar(4))
    assert [len(h) for h in [bars, *handles[1:]]] + [len(ctx)] == [5] * 4 and [len(c) for c in copies] == [4] * 6
    copies[0].pop()
    assert len(bars) == 5
    assert closes_of(bars.head(2)) == [0.5, 1.5] and closes_of(bars.tail(2)) == [3.5, 100.0]
    assert len(bars.head(99)) == 5 and str(bars.tail(1).timeframe) == "1h"


@claim("Ohlcv", "The bars are kept in the order they were added: nothing sorts or checks them on the way in",
       "`o[i]` gives a copy of bar i (negative counts from the end) or None out of range; iteration gives copies of "
       "the bars.")
@claim("Ohlcv.__getitem__", "A copy of the bar at `index` (a negative index counts from the end), or None out of "
       "range. A slice raises TypeError: use slice().")
@claim("Ohlcv.bars", "A new list of copies of the bars, in series order; changing one does not change the series.")
@claim("Ohlcv.__iter__", "Copies of the bars, in series order.")
@claim("Ohlcv.push", "Appends a copy of `bar`, unchecked.")
@claim("OhlcvBar", "A plain value: series hand out copies.")
def _bars_go_in_and_out_as_copies():
    bars = bars_at([5, 3])
    bad = OhlcvBar(None, None, -1.0, NAN, 5.0, NAN, -3.0)
    bars.push(bad)
    bad.close = 7.0
    assert math.isnan(bars[2].close)  # unchecked, and a copy
    assert bars[-1].open == -1.0 and bars[3] is None and bars[-4] is None and bars[0].close == 5.5
    for copy in (bars[0], bars.bars[0], next(iter(bars))):
        copy.close = 99.0
    assert bars[0].close == 5.5 and [b.close for b in bars.bars][:2] == [5.5, 3.5]
    raises(TypeError, lambda: bars[0:1])


@claim("Ohlcv.open_time", "A new list of the bars' open times (UTC datetimes), None where a bar has none.")
@claim("Ohlcv.close_time", "A new list of the bars' close times (UTC datetimes), None where a bar has none.")
@claim("Ohlcv.open", "A new list of the bars' opens, in series order (NaN stays NaN).")
@claim("Ohlcv.volume", "A new list of the bars' volumes, in series order.")
def _columns():
    bars = bars_at([1, 0])
    bars.push(OhlcvBar(None, None, NAN))
    assert bars.open_time == [START + HOUR, START, None] and bars.close_time == [START + 2 * HOUR, START + HOUR, None]
    assert bars.open_time[0].tzinfo is UTC and bars.open[:2] == [1.0, 0.0] and math.isnan(bars.open[2])
    assert bars.high[:2] == [2.0, 1.0] and bars.low[:2] == [0.5, -0.5] and bars.close[:2] == [1.5, 0.5]
    assert bars.volume[:2] == [1.0, 1.0] and math.isnan(bars.volume[2])
    column = bars.close
    column.clear()
    assert len(bars.close) == 3


@claim("Ohlcv.__new__", "A new empty series with the Unknown period.")
@claim("Ohlcv.from_bars", "A new independent series of copies of `bars`, in their order, with the Unknown period.")
@claim("Ohlcv.clear", "Removes every bar; the period stays.")
@claim("Ohlcv.pop", "Removes and returns the last bar; None when the series is empty.")
@claim("Ohlcv.shift", "Removes and returns the first bar (the others move up); None when the series is empty.")
@claim("Ohlcv.__len__", "The number of bars.")
def _making_and_emptying_a_series():
    assert len(Ohlcv()) == 0 and str(Ohlcv().timeframe) == "?"
    given = [bar(2), bar(0)]
    bars = Ohlcv.from_bars(given)
    given[0].close = 9.0
    assert str(bars.timeframe) == "?" and closes_of(bars) == [100.0, 100.0] and bars.open_time[0] == START + 2 * HOUR
    bars = bars_at([0, 1, 2])
    assert bars.shift().close == 0.5 and bars[0].close == 1.5 and bars.pop().close == 2.5 and len(bars) == 1
    bars.clear()
    assert (len(bars), str(bars.timeframe), bars.pop(), bars.shift()) == (0, "1h", None, None)


@claim("Ohlcv.extend", "Appends copies of all of `other`'s bars; this period stays. `o.extend(o)` raises RuntimeError; "
       "`o.extend(o.copy())` doubles the series.")
@claim("Ohlcv.push_many", "Appends copies of `bars` in order, unchecked; an element that is not an OhlcvBar raises "
       "TypeError and appends nothing.")
def _appending():
    bars = bars_at([0, 1])
    bars.extend(bars_at([5], timeframe=Timeframe.Days(1)))
    assert closes_of(bars) == [0.5, 1.5, 5.5] and str(bars.timeframe) == "1h"
    raises(RuntimeError, lambda: bars.extend(bars))
    bars.extend(bars.copy())
    assert len(bars) == 6
    raises(TypeError, lambda: bars.push_many([bar(7), "bar"]))
    bars.push_many([bar(8), bar(7)])
    assert len(bars) == 8 and bars.open_time[-2:] == [START + 8 * HOUR, START + 7 * HOUR]


@claim("Ohlcv.sort", "Sorts the bars in place by open time, oldest first when `ascending` (bars without an open time "
       "first), newest first otherwise.")
@claim("Ohlcv.reverse", "Reverses the order of the bars in place.")
def _ordering():
    bars = bars_at([2, 0, 1])
    bars.push(OhlcvBar(None, None, 9.0))
    bars.sort(True)
    assert bars.open[0] == 9.0 and bars.open[1:] == [0.0, 1.0, 2.0]
    bars.sort(False)
    assert bars.open == [2.0, 1.0, 0.0, 9.0]
    bars.reverse()
    assert bars.open == [9.0, 0.0, 1.0, 2.0]


@claim("Ohlcv.to_pandas", "A new pandas DataFrame with the columns open_time, close_time (UTC datetimes or None), "
       "open, "
       "high, low, close and volume (float64), one row per bar.")
def _to_pandas():
    bars = bars_at([0, 1])
    bars.push(OhlcvBar(open=3.0))
    frame = bars.to_pandas()
    assert list(frame.columns) == ["open_time", "close_time", "open", "high", "low", "close", "volume"]
    assert len(frame) == 3 and str(frame["open_time"].dt.tz) == "UTC" and frame["open_time"].isna().tolist()[2]
    assert all(str(frame[c].dtype) == "float64" for c in ["open", "high", "low", "close", "volume"])


# ---- Ctx: the cursor


@claim("Ctx.bar_index", "The index of the current bar: 0 before the first step as on the first bar, or the bar a skip "
       "put the cursor on; the next step, a collect or a Backtest run still starts from bar 0 until the first step.")
@claim("Ctx.bar", "A copy of the current bar: the bar at bar_index, bar 0 before the first step unless a skip moved "
       "the "
       "cursor (an indicator's next() reads that bar too). Raises RuntimeError on an empty series.")
@claim("Ctx.skip", "On a Ctx not stepped yet, the next step still goes to bar 0.")
@claim("CtxSkip.bars", "`bars` bars after the current one (counted from bar_index, also before the first step).")
def _a_skip_before_the_first_step():
    bars = bars_at(range(12))
    fresh = Ctx(bars)
    assert (fresh.bar_index, fresh.bar.close) == (0, 0.5)

    def skipped():
        ctx = Ctx(bars, stock())
        ctx.skip(CtxSkip.bar_index(10))
        return ctx
    ctx = skipped()
    assert (ctx.bar_index, ctx.bar.close, ctx.is_initialized) == (10, 10.5, False)
    assert _lib.Incr_fn_tr_e0754a(ctx).next(True) == bars[10].high - bars[10].low
    assert ctx.next() == 0
    assert _lib.Incr_fn_sma_efc602(skipped()).collect(bars.close, 1)[0] == 0.5
    backtest = Backtest(skipped())
    backtest.signal_list([Signal.Size(1.0)])
    assert backtest.ctx.bar_index == 0 and len(backtest.equity_list) == 1
    ctx = Ctx(bars)
    ctx.skip(CtxSkip.bars(3))
    ctx.skip(CtxSkip.bars(3))
    assert ctx.bar_index == 6
    raises(RuntimeError, lambda: Ctx().bar)


@claim("Ctx", "Stepping (next(), iteration, an indicator's collect, a backtest's signal_list) moves it forward; "
       "reset() moves it back before the first bar, and skip() puts it on any bar, an earlier one too.")
@claim("Ctx.__new__", "A cursor before the first bar of `ohlcv` (shared, not copied; None: an empty series) for the "
       "instrument `sym` (copied; None: an unset Sym, which a backtest refuses).")
@claim("Ctx.is_initialized", "True once the cursor has made its first step.")
@claim("Ctx.next", "Steps to the next bar and returns its index; None when no bar is left (the cursor stays).")
@claim("Ctx.__next__", "Steps to the next bar and returns its index; StopIteration when no bar is left.")
@claim("Ctx.__iter__", "The cursor itself: `for index in ctx` steps it through the remaining bars.")
@claim("Ctx.__len__", "The number of bars of the series (not the number left).")
@claim("Ctx.reset", "Moves the cursor back before the first bar.")
def _stepping():
    ctx = Ctx(bars_at(range(4)))
    assert (ctx.is_initialized, ctx.next(), ctx.is_initialized, iter(ctx) is ctx, list(ctx)) == (False, 0, True, True,
                                                                                                [1, 2, 3])
    assert (ctx.next(), ctx.bar_index, len(ctx)) == (None, 3, 4)
    raises(StopIteration, lambda: next(ctx))
    ctx.skip(CtxSkip.bar_index(1))
    assert ctx.next() == 2
    ctx.reset()
    assert (ctx.is_initialized, ctx.next()) == (False, 0)
    assert len(Ctx()) == 0 and str(Ctx().sym) == str(Sym())
    raises(RuntimeError, lambda: Backtest(Ctx(bars_at([0]))))


@claim("Ctx.skip", "Puts the cursor on the target of `skip` without running anything on the bars passed: forward or "
       "back, clamped to the last bar; an open time that no bar has gives the last bar.")
@claim("CtxSkip", "A target past the last bar is the last bar.")
@claim("CtxSkip.end", "The last bar.")
@claim("CtxSkip.bar_index", "The bar at index `bar_index`.")
@claim("CtxSkip.open_time_eq", "The first bar whose open time equals `open_time` (a UTC datetime); the last bar when "
       "there is none.")
@claim("CtxSkip.open_time_geq", "The first bar whose open time is at or after `open_time` (a UTC datetime), in series "
       "order.")
def _skip_targets():
    bars = bars_at([0, 1, 5, 3, 5, 2])
    ctx = Ctx(bars)
    backtest = Backtest(Ctx(bars, stock()))

    def target(skip):
        ctx.skip(skip)
        return ctx.bar_index
    assert [target(CtxSkip.end()), target(CtxSkip.bar_index(1)), target(CtxSkip.bar_index(99)),
            target(CtxSkip.bars(99)), target(CtxSkip.open_time_eq(START + 5 * HOUR)),
            target(CtxSkip.open_time_eq(START + 4 * HOUR)), target(CtxSkip.open_time_geq(START + 2 * HOUR)),
            target(CtxSkip.open_time_geq(START + 9 * HOUR))] == [5, 1, 5, 5, 2, 5, 2, 5]
    backtest.ctx.skip(CtxSkip.end())
    assert backtest.equity_list == [] and backtest.ctx.bar_index == 5  # nothing run on the bars passed


@claim("Ctx.copy", "A new, independent cursor on the same bars at the same position.")
@claim("Ctx.ref", "A second Python object on this same cursor: stepping either steps both.")
@claim("Ctx.sym", "A copy of the instrument; changing it does not change the cursor's.")
@claim("Ctx.ohlcv", "A handle on the cursor's bar series (shared: a change through it is what the cursor reads).")
def _copies_of_a_ctx():
    sym = stock()
    ctx = Ctx(bars_at(range(5)), sym)
    ctx.next()
    copy, ref = ctx.copy(), ctx.ref()
    ref.next()
    assert (ctx.bar_index, copy.bar_index) == (1, 0)
    copy.ohlcv.push(bar(9, 7.0))
    assert len(ctx) == 6 and ctx.ohlcv[5].close == 7.0
    sym.min_tick = 5.0
    ctx.sym.min_tick = 5.0
    assert ctx.sym.min_tick == 0.01


@claim("Ctx.annualization_factor", "Bars per year: the trading days per year of the instrument's kind (365 for Crypto, "
       "252 otherwise) times 24 hours, divided by the bar period's length. Intraday bars count 24-hour days: hourly "
       "bars of a stock give 6048, not 252 x 6.5; weekly bars of a stock give 36 and monthly ones 8.4 (a month counts "
       "30 days), not 52 and 12. Raises RuntimeError \"Unknown timeframe\" for a series without a length of time "
       "(Unknown, Ticks, Ranges), and \"Zero-length timeframe 0D\" (naming the period) for a period of count 0.")
@claim(README, "The Sharpe and Sortino ratios are annualised by the square root of the number of bars per year: 252 "
       "trading days (365 for crypto) of 24 hours divided by the bar's length, so intraday bars count 24-hour days "
       "(hourly stock bars give 6,048 a year, not 252 x 6.5).",
       "Weekly and monthly bars count 36 and 8.4 a year (52.1 and 12.2 for crypto; a month is 30 days) unless you give "
       "`annualization_factor`",
       "A period of count 0 (`Timeframe.Days(0)`, `\"0h\"`) has no length to annualise by: a `Backtest` without "
       "`annualization_factor`, `Ctx.annualization_factor` and the function `annualization_factor` refuse it with "
       "\"Zero-length timeframe 0D\" (the period's text), as they refuse `Unknown`.")
@claim("annualization_factor", "Bars of `timeframe` per year: trading_days_per_year x 24 hours over the bar's "
       "length (a "
       "month is 30 days, a year 365): Days(1) with 252 gives 252.0, Hours(1) with 252 gives 6048.0 (24-hour days), "
       "Weeks(1) 36.0 and Months(1) 8.4. Raises RuntimeError \"Unknown timeframe\" for Unknown, Ticks and Ranges, and "
       "\"Zero-length timeframe 0D\" (naming the period) for a period of count 0.")
def _bars_per_year():
    def factor(timeframe, kind=SymKind.Stock()):
        return Ctx(bars_at([0], timeframe=timeframe), stock(kind=kind)).annualization_factor
    assert [factor(Timeframe.Hours(1)), factor(Timeframe.Weeks(1)), factor(Timeframe.Months(1)),
            factor(Timeframe.Days(1), SymKind.Crypto())] == pytest.approx([6048.0, 36.0, 8.4, 365.0], rel=1e-15)
    assert [round(factor(t, SymKind.Crypto()), 1) for t in (Timeframe.Weeks(1), Timeframe.Months(1))] == [52.1, 12.2]
    assert [kovalt_core.annualization_factor(t, 252.0) for t in (Timeframe.Days(1), Timeframe.Hours(1))] == [252.0, 6048.0]
    assert [kovalt_core.annualization_factor(t, 252.0) for t in (Timeframe.Weeks(1), Timeframe.Months(1))] == \
        pytest.approx([36.0, 8.4], rel=1e-15)
    for timeframe in (Timeframe.Unknown(), Timeframe.Ticks(5), Timeframe.Ranges(5)):
        raises(RuntimeError, lambda: factor(timeframe), "Unknown timeframe")
        raises(RuntimeError, lambda: kovalt_core.annualization_factor(timeframe, 252.0), "Unknown timeframe")
    for timeframe, text in [(Timeframe.Days(0), "0D"), (Timeframe.from_str("0h"), "0h")]:
        message = f"Zero-length timeframe {text}"
        raises(RuntimeError, lambda: factor(timeframe), message)
        raises(RuntimeError, lambda: kovalt_core.annualization_factor(timeframe, 252.0), message)
        raises(RuntimeError, lambda: Backtest(Ctx(bars_at([0], timeframe=timeframe), stock())), message)


# ---- OhlcvBar: one bar


@claim("OhlcvBar.__new__", "A bar from the given fields; an omitted or None price is NaN, an omitted time None.")
@claim("OhlcvBar", "its open and close times (UTC datetimes, or None) and its open, high, low, close and volume (NaN "
       "when unset)")
@claim("OhlcvBar.__str__", "A text such as \"OhlcvBar { open_time: Some(2024-01-01T00:00:00Z), ..., volume: 1000.0 "
       "}\".")
@claim("OhlcvBar.__repr__", "The same text as str().")
@claim("OhlcvBar.to_dict", "The bar as a dict: \"open_time\", \"close_time\", \"open\", \"high\", \"low\", \"close\", "
       "\"volume\".")
def _a_bar_and_its_texts():
    empty = OhlcvBar(close=None)
    assert (empty.open_time, empty.close_time) == (None, None) and all_nan([empty.open, empty.close, empty.volume])
    one = OhlcvBar(START, None, 1, 2, 0.5, 1.5, 1000)
    assert str(one) == repr(one) == ("OhlcvBar { open_time: Some(2024-01-01T00:00:00Z), close_time: None, open: 1.0, "
                                     "high: 2.0, low: 0.5, close: 1.5, volume: 1000.0 }")
    assert one.to_dict() == {"open_time": START, "close_time": None, "open": 1.0, "high": 2.0, "low": 0.5,
                             "close": 1.5, "volume": 1000.0}


@claim("OhlcvBar.merge", "A new bar spanning both: the open time and open of the earlier-opening bar, the close time "
       "and close of the later-closing one, the higher high, the lower low (NaN ignored), the summed volume. A bar "
       "without a time counts as the earliest; on a tie this bar wins.")
def _merge():
    def span(b):
        return (b.open_time, b.close_time, b.open, b.high, b.low, b.close, b.volume)
    early = OhlcvBar(START, START + 3 * HOUR, 20.0, 15.0, 9.0, 21.0, 7.0)
    late = OhlcvBar(START + HOUR, START + 2 * HOUR, 10.0, 12.0, NAN, 11.0, 5.0)
    assert span(late.merge(early)) == span(early.merge(late)) == (START, START + 3 * HOUR, 20.0, 15.0, 9.0, 21.0, 12.0)
    timeless = OhlcvBar(None, None, 30.0, 40.0, 1.0, 31.0, 1.0)
    assert span(late.merge(timeless))[:3] == (None, START + 2 * HOUR, 30.0) and late.merge(timeless).close == 11.0
    twin = OhlcvBar(START + HOUR, START + 2 * HOUR, 50.0, 60.0, 40.0, 51.0, 1.0)
    assert (late.merge(twin).open, late.merge(twin).close, twin.merge(late).open) == (10.0, 11.0, 50.0)


@claim("OhlcvBar.from_dict", "A bar read from the attributes open_time, ..., volume of `obj` (another OhlcvBar, or any "
       "object with them), not from keys: a dict raises AttributeError.")
def _bar_from_attributes():
    one = OhlcvBar(START, None, 1.0, 2.0, 0.5, 1.5, 3.0)
    assert str(OhlcvBar.from_dict(one)) == str(one)

    class Row:
        open_time, close_time, open, high, low, close, volume = None, START, 1.0, 2.0, 0.5, 1.5, 3.0
    assert OhlcvBar.from_dict(Row()).close_time == START
    raises(AttributeError, lambda: OhlcvBar.from_dict(one.to_dict()))


# ---- Sym and SymKind: the instrument


@claim("Sym.__new__", "An instrument with every field unset: kind Unknown, NaN steps and scales, no names.")
@claim("Sym.to_dict", "The fields as a dict: \"id\", \"ticker_id\", \"kind\" (its text form, such as \"stock\"), "
       "\"min_tick\", \"min_qty\", \"prefix\", \"currency\", \"base_currency\", \"ticker\", \"country\", "
       "\"price_scale\", "
       "\"point_value\", \"metadata\"; unset texts are None and unset numbers NaN.")
@claim("Sym", "A backtest needs `min_tick` and `min_qty` (both NaN in a new Sym)")
@claim("Sym.__str__", "A short text: \"Sym(ticker_id=..., id=..., kind=...)\".")
@claim("Sym.__repr__", "The same text as str().")
@claim("Sym.id", "The instrument's identifier; None when unset.")
def _a_new_sym():
    fields = Sym().to_dict()
    assert list(fields) == ["id", "ticker_id", "kind", "min_tick", "min_qty", "prefix", "currency", "base_currency",
                            "ticker", "country", "price_scale", "point_value", "metadata"]
    assert fields["kind"] == "unknown" and str(Sym().kind) == "unknown"
    assert all(fields[k] is None for k in ["id", "ticker_id", "prefix", "currency", "base_currency", "ticker",
                                           "country", "metadata"])
    assert all_nan([fields[k] for k in ["min_tick", "min_qty", "price_scale", "point_value"]])
    assert str(Sym()) == repr(Sym()) == "Sym(ticker_id=None, id=None, kind=Unknown)"
    assert stock().to_dict()["kind"] == "stock"


@claim("Sym.BTC_USD", "Bitcoin in US dollars on Bitstamp: prices in whole dollars (min_tick 1.0), sizes in millionths "
       "(min_qty 1e-06).")
@claim("Sym.ETH_USD", "Ether in US dollars on Bitstamp: min_tick 0.1, min_qty 0.0001.")
@claim("Sym.SOL_USD", "Solana in US dollars on Binance: min_tick 0.01, min_qty 0.001.")
@claim("Sym.DOGE_USD", "Dogecoin in US dollars on Binance: min_tick 0.0001, min_qty 0.001.")
@claim("Sym.price_scale", "The number of price steps per unit of price (1 / min_tick for the ready-made pairs)")
@claim("Sym.prefix", "The exchange part of `ticker_id`, such as \"BITSTAMP\"")
@claim("Sym.ticker_id", "The exchange-qualified ticker, such as \"BITSTAMP:BTCUSD\"")
@claim("Sym.ticker", "The ticker without the exchange, such as \"BTCUSD\"")
@claim("Sym.base_currency", "For a pair, the currency bought and sold, such as \"BTC\"")
def _ready_made_pairs():
    pairs = [(Sym.BTC_USD(), "BITSTAMP", "BTC", 1.0, 1e-06), (Sym.ETH_USD(), "BITSTAMP", "ETH", 0.1, 0.0001),
             (Sym.SOL_USD(), "BINANCE", "SOL", 0.01, 0.001), (Sym.DOGE_USD(), "BINANCE", "DOGE", 0.0001, 0.001)]
    for sym, exchange, base, min_tick, min_qty in pairs:
        assert (sym.prefix, sym.base_currency, sym.currency, str(sym.kind)) == (exchange, base, "USD", "crypto")
        assert (sym.min_tick, sym.min_qty, sym.ticker_id) == (min_tick, min_qty, f"{exchange}:{base}USD")
        assert sym.ticker == f"{base}USD" and sym.price_scale == pytest.approx(1 / min_tick, rel=1e-15)


@claim("Sym.qty_scale", "1 / min_qty: the number of size steps per unit. Raises RuntimeError \"min_qty must be greater "
       "than 0.0\" when `min_qty` is NaN, zero or negative.")
def _qty_scale():
    sym = Sym()
    for min_qty in (NAN, 0.0, -1.0):
        sym.min_qty = min_qty
        raises(RuntimeError, lambda: sym.qty_scale, "min_qty must be greater than 0.0")
    sym.min_qty = 0.25
    assert sym.qty_scale == 4.0


@claim("Sym.from_dict", "The instrument that `dict` describes, with the keys to_dict writes (every key is needed: a "
       "missing one raises KeyError). A value of the wrong type raises TypeError with a note naming its key.")
def _sym_from_a_dict():
    fields = Sym.BTC_USD().to_dict()
    assert Sym.from_dict(fields).to_dict() == fields
    raises(KeyError, lambda: Sym.from_dict({k: v for k, v in fields.items() if k != "country"}))
    error = raises(TypeError, lambda: Sym.from_dict({**fields, "min_tick": "x"}))
    assert "'min_tick'" in error.__notes__[0]


@claim("Sym.price_scale", "Carried with the instrument; the backtest does not read it.")
@claim("Sym.point_value", "Carried with the instrument; the backtest does not read it.")
def _scales_are_not_read():
    def run(price_scale, point_value):
        sym = stock(min_tick=0.25)
        sym.price_scale, sym.point_value = price_scale, point_value
        backtest = Backtest(Ctx(daily([10.0, 11.0, 13.0, 12.0]), sym))
        backtest.signal_list([Signal.Long(), None, Signal.CloseAll(), None])
        return backtest.equity_list, backtest.net_profit, backtest.to_pine().split("\n", 3)[:2]
    assert run(NAN, NAN) == run(7.0, 50.0)


@claim("SymKind.periods", "Trading days per year for the annualisation: 365.0 for Crypto, 252.0 for every other kind.")
@claim("SymKind.__str__", "The text form: \"stock\", \"future\", \"option\", \"forex\", \"crypto\", \"unknown\", or "
       "an Other's "
       "own text.")
@claim("SymKind.__repr__", "The same text as str().")
@claim("SymKind.from_str", "The kind that a lower-case text names (\"stock\", \"crypto\", ...); any other text, "
       "\"Stock\" "
       "included, gives Other holding the text. Never raises for the text.")
@claim("SymKind.Other", "A kind of its own, named by `kind` (kept as given): 252 trading days a year.")
@claim("SymKind.Crypto", "A crypto asset: 365 trading days a year.")
@claim("SymKind.Stock", "A stock: 252 trading days a year.")
@claim("SymKind.Unknown", "The kind of a new Sym: 252 trading days a year.")
@claim("Sym.kind", "sets the trading days per year of the annualisation (365 for Crypto, 252 for every other kind)")
def _kinds():
    kinds = [SymKind.Stock(), SymKind.Future(), SymKind.Option(), SymKind.Forex(), SymKind.Crypto(), SymKind.Unknown()]
    texts = ["stock", "future", "option", "forex", "crypto", "unknown"]
    assert [str(k) for k in kinds] == [repr(k) for k in kinds] == texts
    assert [k.periods for k in kinds] == [252.0] * 4 + [365.0, 252.0]
    assert [repr(SymKind.from_str(t)) for t in texts] == texts
    for text in ["Stock", "CRYPTO", "", "Ab C"]:
        assert str(SymKind.from_str(text)) == str(SymKind.Other(text)) == text
        assert SymKind.from_str(text).periods == 252.0
    assert Ctx(daily([1.0]), stock(kind=SymKind.Other("crypto"))).annualization_factor == 252.0


# ---- Signals and how they size orders


def placed(closes, signals, opens=None, capital=1000.0):
    """The size of each order placed, by the bar it was placed on: the fills of a run with a last bar added."""
    backtest = Backtest(Ctx(daily(closes + closes[-1:], (opens or closes) + closes[-1:]), stock()),
                        initial_capital=capital)
    backtest.signal_dict(signals)
    sizes = {}
    for trade in backtest.trades:
        for event, size in ((trade.entry, trade.size), (trade.exit, -trade.size)):
            if event is not None:
                sizes[event.order_bar_index] = sizes.get(event.order_bar_index, 0.0) + size
    return {bar: size for bar, size in sorted(sizes.items()) if size != 0.0}


@claim(README, "A `Signal` is what to do on its bar. `Signal.Size(n)` orders n units; `Signal.EquityPct(x)` moves the "
       "position to the fraction x of the equity: 1.0 (`Signal.Long()`) is all of it long, 0.5 half, -1.0 "
       "(`Signal.Short()`) all of it short, and `EquityPct(50)` is fifty times the equity, not half.")
@claim("Signal.EquityPct", "1.0 fully long, 0.5 half the equity, -1.0 fully short, 0.0 flat. A fraction, not per cent: "
       "EquityPct(50) is 50 times the equity.")
@claim("Signal.Size", "An order of `size` units of the instrument, rounded to a whole multiple of min_qty: positive "
       "buys, negative sells.")
@claim("Signal.Long", "EquityPct(1.0): the whole equity long.")
@claim("Signal.Short", "EquityPct(-1.0): the whole equity short.")
def _what_a_signal_orders():
    flat = [100.0] * 4
    assert placed(flat, {0: Signal.Size(3.4), 1: Signal.Size(-5.6)}) == {0: 3.0, 1: -6.0}
    assert placed(flat, {0: Signal.Long(), 1: Signal.EquityPct(0.5), 2: Signal.Short(), 3: Signal.EquityPct(0.0)}) == {
        0: 10.0, 1: -5.0, 2: -15.0, 3: 10.0}
    assert placed(flat, {0: Signal.EquityPct(50)}) == {0: 500.0}
    assert (Signal.Long().equity_pct, Signal.Short().equity_pct) == (1.0, -1.0)


@claim(README, "`Long`, `Short` and `EquityPct` are sized at the close of the signal's bar (the fraction of the equity "
       "over that close, less the position held, rounded to the nearest multiple of `min_qty`) and fill at the next "
       "bar's open, so a position can cost more than the equity: 1,000 at a close of 400 buys 2.5 units rounded to 3, "
       "which cost 1,200, and a gap up to the next open costs more again.")
@claim("Backtest", "Each bar: the bar-open step fills the orders made on the bar before at this bar's open and values "
       "the position at this bar's close, then the bar's signal makes an order.")
def _sized_at_the_close_filled_at_the_next_open():
    backtest = backtest_of([400.0, 400.0], {0: Signal.Long()}, opens=[400.0, 450.0])
    (trade,) = backtest.open_trades
    assert (trade.size, trade.entry.order_bar_index, trade.entry.fill_bar_index, trade.entry.price) == (3.0, 0, 1, 450.0)
    assert backtest.equity_list == [1000.0, 1000.0 + 3 * (400.0 - 450.0)]
    assert placed([100.0, 100.0, 100.0], {0: Signal.Size(4), 1: Signal.EquityPct(0.5)}) == {0: 4.0, 1: 1.0}


@claim(README, "A fraction within 0.00001 of the last one that made an order is a repeat and makes no order, so "
       "`Long()` on every bar buys once and does not follow the price. A `Size` order in between ends the repeat: the "
       "next fraction orders whatever it is (a `Hold` places nothing and does not); a `CloseAll` counts as a fraction "
       "of 0, as the start does.")
@claim("Signal.EquityPct", "A fraction within 0.00001 of the last one that made an order is a repeat and makes none, "
       "unless a Size order came in between; a CloseAll counts as a fraction of 0, as the start does.")
def _repeated_fractions():
    falling = [100.0, 50.0, 50.0, 50.0, 50.0, 50.0]
    assert placed(falling, {i: Signal.Long() for i in range(6)}) == {0: 10.0}
    assert placed(falling, {0: Signal.Long(), 1: Signal.EquityPct(1.000009)}) == {0: 10.0}
    assert placed(falling, {0: Signal.Long(), 1: Signal.EquityPct(1.00002)}) == {0: 10.0, 1: 10.0}
    assert placed(falling, {0: Signal.Long(), 1: Signal.Size(1), 2: Signal.Long()}) == {0: 10.0, 1: 1.0, 2: 9.0}
    assert placed(falling, {0: Signal.Long(), 1: Signal.Hold(), 2: Signal.Long()}) == {0: 10.0}
    assert placed(falling, {0: Signal.EquityPct(0.0), 1: Signal.Long(), 2: Signal.CloseAll(), 3: Signal.Long(),
                            4: Signal.EquityPct(0.0), 5: Signal.EquityPct(0.0)}) == {1: 20.0, 2: -20.0, 3: 20.0, 4: -20.0}


# ---- Running a backtest: where it starts, what it never does


@claim(README, "There is no liquidation and no margin call: a position stays open whatever it loses, and the equity "
       "can "
       "fall below 0 (an all-in short whose price more than doubles). With the equity at or below 0, `Long`, `Short` "
       "and `EquityPct` open nothing, but one against the position still closes it (the exit half of a reversal), and "
       "`CloseAll` and `Size` work as always.")
@claim("Signal.EquityPct", "With the equity at or below 0 it opens nothing: it closes a position of the other "
       "direction "
       "(any position for 0.0), counting every order still queued, and leaves one of its own direction as it is.")
def _no_liquidation():
    rising = [100.0, 100.0, 250.0, 250.0, 250.0]

    def after(signal):
        backtest = backtest_of(rising, {0: Signal.Short(), 3: signal})
        assert backtest.equity_list == [1000.0, 1000.0, -500.0, -500.0, -500.0]
        return backtest.position_size
    assert [after(s) for s in (Signal.Hold(), Signal.Long(), Signal.EquityPct(0.5), Signal.EquityPct(0.0),
                               Signal.Short(), Signal.EquityPct(-2.0), Signal.CloseAll(), Signal.Size(3),
                               Signal.Size(-3))] == [-10.0, 0.0, 0.0, 0.0, -10.0, -10.0, 0.0, -7.0, -13.0]


@claim(README, "A `Backtest` runs the bars from where its `Ctx` stands. On a `Ctx` that a `collect` or a loop has "
       "already stepped to the end it runs nothing and reports an empty run, with no error: build it on a `Ctx` of its "
       "own.")
@claim("Backtest", "The run starts where the Ctx stands: on a Ctx that indicators (collect) or a loop already stepped "
       "to the end, nothing runs and the results are empty.")
def _a_backtest_starts_where_its_ctx_stands():
    bars = daily([100.0, 101.0, 102.0, 103.0])
    ctx = Ctx(bars, stock())
    _lib.Incr_fn_sma_efc602(ctx).collect(bars.close, 2)
    spent = Backtest(ctx)
    spent.signal_list([Signal.Long()] * 4)
    assert (spent.equity_list, spent.trades, spent.net_profit) == ([], [], 0.0)
    ctx = Ctx(bars, stock())
    ctx.next()
    ctx.next()
    backtest = Backtest(ctx)
    backtest.signal_list([Signal.Size(1.0)] * 4)
    assert len(backtest.equity_list) == 2 and backtest.trades[0].entry.order_bar_index == 2


def printed(call):
    """What `call()` writes to the standard output's file descriptor (the report writes there directly)."""
    import os
    import sys
    import tempfile

    sys.stdout.flush()
    with tempfile.TemporaryFile() as file:
        saved = os.dup(1)
        os.dup2(file.fileno(), 1)
        try:
            call()
        finally:
            os.dup2(saved, 1)
            os.close(saved)
        file.seek(0)
        return file.read().decode()


@claim(README, "`win_rate` (and \"% Profitable\" in `display()`) is the winning closed trades over all trades, the "
       "open "
       "ones included: one winning closed trade and one still open give 50 %.")
@claim("Backtest.win_rate", "The winning closed trades divided by all trades, the open ones included: one winning "
       "closed trade and one open trade give 0.5. A fraction; NaN without any trade. The report's \"% Profitable\" is "
       "the same figure.")
def _win_rate_counts_open_trades():
    backtest = backtest_of([100.0, 100.0, 120.0, 120.0, 120.0], {0: Signal.Size(1), 2: Signal.Size(-1),
                                                                 3: Signal.Size(1)})
    assert (len(backtest.closed_trades), len(backtest.open_trades), backtest.win_rate) == (1, 1, 0.5)
    assert re.search(r"% Profitable\s*\|\s*50(\.0+)? ?%", printed(backtest.display))
    assert math.isnan(backtest_of([100.0, 100.0], {}).win_rate)


@claim(README, "A trade closed at a profit of exactly 0 counts as a loss: in `win_rate`, in the count behind "
       "`avg_losing_trade` and in `expectancy`; a run whose only losses are 0 has a `profit_factor` of NaN.")
@claim("Backtest.gross_loss", "The sum of the closed trades' losses, as a positive amount; a trade closed at a "
       "profit of "
       "0 counts as a loss of 0.")
@claim("Backtest.profit_factor", "gross_profit / gross_loss; NaN when gross_loss is 0 (no losing trade, or only trades "
       "closed at 0).")
@claim("Backtest.avg_losing_trade", "gross_loss / the number of losing trades (positive), a trade closed at 0 counting "
       "as losing; NaN without one.")
@claim("Backtest.avg_win_loss_ratio", "avg_winning_trade / avg_losing_trade; NaN without a winning trade, without a "
       "losing trade, or when avg_losing_trade is 0.")
@claim("expectancy", "losses that are all 0 give an infinity.")
def _a_trade_closed_at_0_is_a_loss():
    prices = [100.0, 100.0, 120.0, 120.0, 120.0, 120.0]
    backtest = backtest_of(prices, {0: Signal.Size(1), 1: Signal.Size(-1), 2: Signal.Size(1), 3: Signal.Size(-1)},
                           opens=prices)
    assert backtest.pnl_list == [20.0, 0.0]
    assert (backtest.win_rate, backtest.avg_losing_trade, backtest.gross_loss, backtest.expectancy()) == (0.5, 0.0, 0.0,
                                                                                                          INF)
    assert math.isnan(backtest.profit_factor) and math.isnan(backtest.avg_win_loss_ratio)
    loser = backtest_of([100.0, 100.0, 90.0, 90.0], {0: Signal.Size(2), 2: Signal.CloseAll()})
    assert (loser.gross_loss, loser.avg_losing_trade, loser.pnl_list) == (20.0, 20.0, [-20.0])
    assert math.isnan(loser.avg_win_loss_ratio) and math.isnan(loser.expectancy())


@claim(README, "The Sortino ratio divides the mean return, less the risk-free rate, by the population standard "
       "deviation "
       "of the negative returns around their own mean, not by the downside deviation over all returns (the root mean "
       "square of the returns below 0) that many references use; it is NaN with fewer than two different negative "
       "returns.")
@claim("sortino_ratio_from_returns", "(mean of all returns - risk_free_rate) / standard deviation of the negative "
       "returns "
       "around their own mean (population); NaN without negative returns or when they are all equal. Not annualised.")
@claim("Backtest.sortino_ratio", "As sharpe_ratio, over the standard deviation of the negative returns around their "
       "own "
       "mean instead. NaN with fewer than two negative returns that differ.")
def _sortino():
    import statistics

    returns = [0.02, -0.01, 0.03, -0.03, 0.01]
    expected = (statistics.mean(returns) - 0.001) / statistics.pstdev([-0.01, -0.03])
    assert kovalt_core.sortino_ratio_from_returns(returns, 0.001) == pytest.approx(expected, rel=1e-12)
    for few in ([0.01, 0.02], [0.01, -0.02], [0.01, -0.02, -0.02]):
        assert math.isnan(kovalt_core.sortino_ratio_from_returns(few, 0.0))
    backtest = backtest_of([100.0, 102.0, 101.0, 104.0, 101.0, 103.0], {0: Signal.Size(5)}, annualization_factor=16.0)
    negative = [r for r in backtest.returns_list if r < 0]
    assert len(set(negative)) == 2
    assert backtest.sortino_ratio() == pytest.approx(
        4 * statistics.mean(backtest.returns_list) / statistics.pstdev(negative), rel=1e-12)
    assert math.isnan(backtest_of([100.0, 102.0, 101.0, 104.0], {0: Signal.Size(5)}).sortino_ratio())


@claim("Backtest.sharpe_ratio", "The mean per-bar return less the risk-free rate, over the returns' standard deviation "
       "(population), times the square root of the annualization factor. NaN with fewer than two bars or constant "
       "returns.")
@claim(README, "For intraday stock bars pass the real figure: `Backtest(ctx, annualization_factor=252 * 6.5 * 12)` for "
       "5-minute bars.")
@claim("sharpe_ratio_from_returns", "(mean - risk_free_rate) / standard deviation of `returns` (population, divisor "
       "n); "
       "NaN for an empty list or zero variance. Per period, not annualised.")
def _sharpe():
    import statistics

    closes = [100.0, 102.0, 101.0, 104.0, 101.0]
    backtest = backtest_of(closes, {0: Signal.Size(5)}, annualization_factor=252 * 6.5 * 12, risk_free_rate=0.001)
    returns = backtest.returns_list
    per_bar = (statistics.mean(returns) - 0.001) / statistics.pstdev(returns)
    assert kovalt_core.sharpe_ratio_from_returns(returns, 0.001) == pytest.approx(per_bar, rel=1e-12)
    assert backtest.sharpe_ratio() == pytest.approx(per_bar * math.sqrt(252 * 6.5 * 12), rel=1e-12)
    assert math.isnan(backtest_of(closes[:1], {0: Signal.Size(5)}).sharpe_ratio())
    assert math.isnan(backtest_of(closes, {}).sharpe_ratio())  # no position: every return 0
    assert all_nan([kovalt_core.sharpe_ratio_from_returns(r, 0.0) for r in ([], [0.01, 0.01])])


# ---- Backtest: its figures, trades and fills



def traded():
    """Bought 2, 8 more (a Long), sold 1, bought 1: one trade closed and three open, one of them with an id."""
    return backtest_of([100.0, 101.0, 103.0, 102.0, 105.0, 104.0],
                       {0: Signal.Size(2), 1: Signal.Long(), 2: Signal.Size(-1), 3: Signal.Size(1)})


@claim("Backtest.open_trades", "A new list of copies of the open trades, oldest first.")
@claim("Backtest.closed_trades", "A new list of copies of the closed trades, in closing order.")
@claim("Backtest.trades", "A new list: the open trades (oldest first), then the closed ones (in closing order).")
@claim("Backtest.open_trades_ids", "The entry ids of the open trades that have one, oldest first.")
@claim("Trade", "A copy: it does not change as the backtest goes on.")
@claim("Trade.entry", "The fill that opened the trade; set on every trade a backtest lists (typed Optional).")
@claim("Trade.exit", "The fill that closed the trade; None while the trade is open.")
@claim("Trade.pnl", "The profit in the price's currency: realised once closed, at the last price while open.")
@claim("Trade.is_active", "True while the trade is open.")
@claim("Trade.is_closed", "True once the trade has an exit.")
@claim("Trade.to_dict", "The trade as a dict: \"size\", \"pnl\", \"entry\" and \"exit\" (each a TradeEvent's dict, "
       "or None).")
@claim("TradeEvent.to_dict", "The fill as a dict: \"id\", \"order_bar_index\", \"fill_bar_index\", \"price\", "
       "\"comment\".")
@claim("Backtest.open_profit", "The profit of the open trades at the last price.")
@claim("Backtest.position_size", "The units held now: positive long, negative short, 0 flat.")
def _trades():
    backtest = traded()
    opened = [(t.entry.order_bar_index, t.size, t.pnl, t.exit, t.is_active, t.is_closed) for t in backtest.open_trades]
    assert opened == [(0, 1.0, 3.0, None, True, False), (1, 8.0, 8.0, None, True, False),
                      (3, 1.0, -1.0, None, True, False)]
    (closed,) = backtest.closed_trades
    assert (closed.size, closed.pnl, closed.exit.order_bar_index, closed.is_active, closed.is_closed) == (
        1.0, 1.0, 2, False, True)
    assert [t.to_dict() for t in backtest.trades] == [t.to_dict() for t in backtest.open_trades + [closed]]
    assert list(closed.to_dict()) == ["size", "pnl", "entry", "exit"] and backtest.open_trades[0].to_dict()["exit"] is None
    assert list(closed.exit.to_dict()) == ["id", "order_bar_index", "fill_bar_index", "price", "comment"]
    assert backtest.open_trades_ids == ["1"] and backtest.open_profit == 10.0 and backtest.position_size == 10.0
    kept = backtest.open_trades[0]
    backtest.ctx.ohlcv.push(OhlcvBar(START + 6 * DAY, None, 90.0, 90.0, 90.0, 90.0, 1.0))
    next(backtest)
    assert kept.pnl == 3.0 and backtest.open_trades[0].pnl == -11.0
    short = backtest_of([100.0, 100.0, 90.0], {0: Signal.Short()})
    assert (short.position_size, short.open_trades[0].size, short.open_trades[0].direction) == (-10.0, -10.0,
                                                                                               TradeDirection.Short)
    assert backtest_of([100.0, 100.0], {}).position_size == 0.0


@claim("Trade.size", "The units traded: positive for a long trade, negative for a short one.")
@claim("Trade.direction", "TradeDirection.Long or TradeDirection.Short, by the sign of `size`.")
@claim("TradeDirection", "Compared by value (== and !=); int() gives 1 for Long and -1 for Short.")
@claim("TradeDirection.__eq__", "True for the same side, and for an int equal to int(self) (TradeDirection.Long == 1; "
       "True counts as 1); False for anything else, a float among them.")
@claim("TradeDirection.__ne__", "The opposite of ==.")
def _directions():
    long, short = TradeDirection.Long, TradeDirection.Short
    assert (int(long), int(short), long == 1, long == True, short == -1, long == 1.0, long == "1") == (  # noqa: E712
        1, -1, True, True, True, False, False)
    assert (long != short, long != 1, short != -1.0, long == TradeDirection.Long) == (True, False, True, True)
    raises(TypeError, lambda: hash(long))
    trades = traded().trades
    assert all(t.direction == (1 if t.size > 0 else -1) for t in trades)


@claim("TradeEvent.id", "The `id` of the signal whose order filled (for EquityPct orders, Long and Short, the index of "
       "the bar the order was made on, as text, when the signal has none); None when the order had none.")
@claim("Signal.id", "The label of the order, and so of the fills it makes (TradeEvent.id); None when unset.")
@claim("TradeEvent.comment", "None: a fill carries no comment, also when the signal that made the order has one.")
@claim("Signal.comment", "Free text kept with the signal (str() and to_dict show it); None when unset. The fills do "
       "not "
       "carry it: TradeEvent.comment is None.")
@claim("TradeEvent.price", "The fill price, rounded to the instrument's `min_tick`.")
def _fill_labels():
    labelled = Signal.Size(1)
    labelled.id, labelled.comment = "mine", "note"
    short = Signal.Short()
    short.comment = "flip"
    backtest = backtest_of([100.0, 101.0, 103.0, 103.0], {0: labelled, 1: short, 2: Signal.Size(3)})
    events = [(e.id, e.comment) for t in backtest.trades for e in (t.entry, t.exit) if e is not None]
    assert events == [("1", None), ("mine", None), ("1", None), ("1", None), (None, None)]
    assert "comment: Some(\"note\")" in str(labelled) and labelled.to_dict()["comment"] == "note"
    assert (Signal.Hold().id, Signal.Hold().comment) == (None, None)
    rounded = backtest_of([10.0, 10.0], {0: Signal.Size(1)}, opens=[10.0, 10.1], sym=stock(min_tick=0.25))
    assert rounded.open_trades[0].entry.price == 10.0


@claim("TradeEvent", "A fill: the bar the order was made on, the bar it filled on, the price and the order's id.")
@claim("TradeEvent.order_bar_index", "The index of the bar on which the order was made, also when its fill waited "
       "for a "
       "price.")
@claim("TradeEvent.fill_bar_index", "The index of the bar on which the order filled: the next bar's open, or the same "
       "bar's close with `process_orders_on_close`; later when bars without that price made the order wait.")
@claim("Backtest.equity_list", "A new list of the equity at each bar run, valued at the bar's close (the last close "
       "known "
       "when it has none).")
@claim("Backtest.on_bar_open", "Runs the bar-open step on the current bar: fills the waiting orders at its open, or "
       "leaves "
       "them waiting when the open is NaN or infinite, and values the position at the bar's close.")
@claim("Backtest.__new__", "`process_orders_on_close`: fill each order at the close of the bar it was made on "
       "instead of "
       "the next bar's open.")
def _fill_bars():
    bars = daily([100.0, 102.0, 101.0])
    bars.push(OhlcvBar(START + 3 * DAY, None, NAN, NAN, NAN, NAN, 1.0))
    bars.push(OhlcvBar(START + 4 * DAY, None, 100.0, 100.0, 100.0, 100.0, 1.0))
    infinite = daily([100.0, 100.0, 100.0], opens=[100.0, INF, 100.0])
    backtest = Backtest(Ctx(infinite, stock()))
    backtest.signal_list([Signal.Size(1)])
    next(backtest)
    assert backtest.trades == [] and next(backtest) == 2 and backtest.trades[0].entry.fill_bar_index == 2
    for on_close, fills in [(True, [(0, 0, 100.0), (2, 2, 101.0)]), (False, [(0, 1, 102.0), (2, 4, 100.0)])]:
        backtest = Backtest(Ctx(bars, stock()), process_orders_on_close=on_close)
        backtest.signal_dict({0: Signal.Size(1), 2: Signal.Size(1)})
        assert [(t.entry.order_bar_index, t.entry.fill_bar_index, t.entry.price) for t in backtest.trades] == fills
    assert backtest.equity_list == [1000.0, 1000.0, 999.0, 999.0, 998.0]  # bar 3 at bar 2's close
    equity = backtest.equity_list
    equity.clear()
    assert len(backtest.equity_list) == 5


@claim("Backtest.equity", "The equity at the last bar run (initial_capital + net_profit + open profit); "
       "`initial_capital` before any. With `process_orders_on_close` it is NaN between a bar's bar-open and bar-close "
       "steps.")
@claim("Backtest.equity_list", "With `process_orders_on_close` a bar's equity is NaN until its bar-close step has run.")
@claim("Backtest.net_equity", "initial_capital + net_profit: the equity counting closed trades only; `initial_capital` "
       "before any bar.")
@claim("Backtest.on_bar_open", "With `process_orders_on_close` it fills nothing and leaves the bar's equity NaN for "
       "on_bar_close.")
@claim("Backtest.on_bar_close", "Runs the bar-close step on the current bar: with `process_orders_on_close` fills the "
       "waiting orders at its close and values the position; without, it fills nothing.")
@claim("Backtest.__next__", "Steps the cursor and runs the bar-open step; returns the bar index, StopIteration at the "
       "end.")
@claim("Backtest.__iter__", "The backtest itself: `for index in backtest` steps it bar by bar.")
@claim("Backtest.signal", "Applies `signal` on the current bar without stepping (for a loop of your own).")
def _the_two_steps_of_a_bar():
    backtest = Backtest(Ctx(daily([100.0, 102.0, 101.0]), stock()), initial_capital=500.0,
                        process_orders_on_close=True)
    assert (backtest.equity, backtest.net_equity, iter(backtest) is backtest) == (500.0, 500.0, True)
    assert next(backtest) == 0 and math.isnan(backtest.equity) and all_nan(backtest.equity_list)
    backtest.signal(Signal.Size(2))
    assert backtest.ctx.bar_index == 0
    backtest.on_bar_close()
    assert backtest.equity_list == [500.0] and backtest.open_trades[0].entry.fill_bar_index == 0
    assert next(backtest) == 1
    backtest.signal(Signal.CloseAll())
    backtest.on_bar_close()
    assert (backtest.equity, backtest.net_equity, backtest.net_profit) == (504.0, 504.0, 4.0)
    assert next(backtest) == 2
    raises(StopIteration, lambda: next(backtest))
    at_open = Backtest(Ctx(daily([100.0, 102.0, 101.0], opens=[100.0, 99.0, 103.0]), stock()))
    for index in at_open:
        at_open.on_bar_close()
        if index == 0:
            at_open.signal(Signal.Size(1))
    assert at_open.open_trades[0].entry.price == 99.0 and at_open.equity_list == [1000.0, 1003.0, 1002.0]
    assert at_open.net_equity == 1000.0


@claim("Backtest", "Amounts are in the price's currency; \"_pct\" results are fractions (0.05 is 5 %). Ratios with a "
       "zero divisor are NaN.")
@claim("Backtest.net_profit", "The profit of the closed trades: their profits summed in closing order (gross_profit - "
       "gross_loss up to rounding).")
@claim("Backtest.pnl_list", "A new list of the closed trades' profits, in closing order.")
@claim("Backtest.gross_profit", "The sum of the closed trades' profits above 0.")
@claim("Backtest.net_profit_pct", "net_profit / initial_capital, a fraction.")
@claim("Backtest.gross_profit_pct", "gross_profit / initial_capital, a fraction.")
@claim("Backtest.gross_loss_pct", "gross_loss / initial_capital, a fraction.")
@claim("Backtest.avg_trade", "net_profit / the number of closed trades; NaN without a closed trade.")
@claim("Backtest.avg_winning_trade", "gross_profit / the number of winning trades; NaN without one.")
@claim("Backtest.net_equity_list", "A new list of the net equity at each bar run.")
@claim("Backtest.initial_capital", "The starting equity given to the constructor.")
@claim("Backtest.process_orders_on_close", "Whether orders fill at the close of the bar they were made on.")
def _profit_figures():
    backtest = backtest_of([100.0, 100.0, 110.0, 105.0, 105.0, 100.0, 100.0],
                           {0: Signal.Size(2), 1: Signal.CloseAll(), 3: Signal.Size(1), 4: Signal.CloseAll()},
                           initial_capital=2000.0)
    assert backtest.pnl_list == [20.0, -5.0] and (backtest.gross_profit, backtest.gross_loss) == (20.0, 5.0)
    assert (backtest.net_profit, backtest.avg_trade, backtest.avg_winning_trade) == (15.0, 7.5, 20.0)
    assert (backtest.net_profit_pct, backtest.gross_profit_pct, backtest.gross_loss_pct) == (0.0075, 0.01, 0.0025)
    assert backtest.net_equity_list == [2000.0, 2000.0, 2020.0, 2020.0, 2020.0, 2015.0, 2015.0]
    assert (backtest.initial_capital, backtest.process_orders_on_close) == (2000.0, False)
    idle = backtest_of([100.0, 100.0], {})
    assert all_nan([idle.avg_trade, idle.avg_winning_trade, idle.avg_losing_trade, idle.profit_factor])


@claim("Backtest.returns_list", "A new list of the per-bar returns of the equity, (e[i] - e[i-1]) / e[i-1], one fewer "
       "than the bars run; NaN where e[i-1] is 0.")
def _returns():
    backtest = backtest_of([100.0, 0.0, 100.0, 50.0], {0: Signal.Long()}, opens=[100.0, 100.0, 100.0, 50.0])
    assert backtest.equity_list == [1000.0, 0.0, 1000.0, 500.0]
    returns = backtest.returns_list
    assert returns[0] == -1.0 and math.isnan(returns[1]) and returns[2] == -0.5 and len(returns) == 3


# ---- Backtest: the drivers


def fresh(count=3, **settings):
    return Backtest(Ctx(daily([100.0] * count), stock()), **settings)


@claim("Backtest.signal_list", "Runs the bars from the cursor on: element i is the signal of the i-th bar stepped "
       "(None: "
       "no order). Elements left when the bars run out are dropped; bars after the last element are not run.")
@claim("Backtest.signal_list", "An element that is not a Signal or None raises TypeError, and a size or fraction "
       "that is "
       "not finite or a Size that would leave a position that is not finite raises ValueError, before anything runs.")
@claim("Backtest.signal", "Raises ValueError, changing nothing, for a size or fraction that is not finite, or a "
       "Size that "
       "would leave a position that is not finite.")
@claim("Backtest.signal_dict", "Keys past the last bar are ignored; a negative key raises OverflowError.")
@claim("Backtest.signal_dict", "Runs every remaining bar, with the signal under key i applied on the i-th bar stepped "
       "(bar i on a fresh Ctx).")
def _signal_lists_and_dicts():
    for signals, ran in [([None], 1), ([None] * 5, 3), ([Signal.Size(1)] + [None], 2)]:
        backtest = fresh()
        backtest.signal_list(signals)
        assert len(backtest.equity_list) == ran
    for signals, error in [([Signal.Long(), 5], TypeError), ([None, Signal.Size(NAN)], ValueError),
                           ([Signal.EquityPct(INF)], ValueError), ([Signal.Size(1e308), Signal.Size(1e308)], ValueError)]:
        backtest = fresh()
        raises(error, lambda: backtest.signal_list(signals))
        assert backtest.equity_list == [] and not backtest.ctx.is_initialized
    backtest = fresh()
    backtest.signal(Signal.Size(1.7e308))
    for signal in (Signal.Size(NAN), Signal.EquityPct(-INF), Signal.Size(1.7e308)):
        raises(ValueError, lambda: backtest.signal(signal))
    next(backtest)
    assert [t.size for t in backtest.trades] == [1.7e308]
    backtest = fresh()
    raises(OverflowError, lambda: backtest.signal_dict({-1: Signal.Long()}))
    backtest.ctx.next()
    backtest.signal_dict({0: Signal.Size(1), 99: Signal.Size(5)})
    assert len(backtest.equity_list) == 2 and [t.entry.order_bar_index for t in backtest.trades] == [1]


@claim("Backtest.skip", "Runs the bars up to the target of `skip` (clamped to the last bar) without signals: each "
       "through "
       "the bar-open and bar-close steps. `skip(CtxSkip.end())` runs every remaining bar.")
@claim("Backtest.__len__", "The number of bars of the series (not the number left).")
@claim("Backtest.ctx", "A new Ctx object on the backtest's cursor: stepping it steps the backtest's bars.")
@claim("Backtest.__new__", "A backtest on the cursor of `ctx` (shared: stepping either steps both).")
def _skipping_and_the_cursor():
    backtest = fresh(6, process_orders_on_close=True)
    backtest.skip(CtxSkip.bar_index(2))
    assert backtest.equity_list == [1000.0] * 3 and len(backtest) == 6
    backtest.signal(Signal.Size(1))
    backtest.skip(CtxSkip.bar_index(99))
    assert len(backtest.equity_list) == 6 and backtest.trades[0].entry.fill_bar_index == 3 and len(backtest) == 6
    ctx = Ctx(daily([100.0] * 4), stock())
    shared = Backtest(ctx)
    ctx.next()
    assert shared.ctx.bar_index == 0 and shared.ctx is not shared.ctx
    shared.ctx.next()
    assert ctx.bar_index == 1
    shared.skip(CtxSkip.end())
    assert len(shared.equity_list) == 2 and ctx.bar_index == 3


@claim("Backtest.__new__", "`debug`: print a line per applied signal.",
       "`risk_free_rate`: a per-bar rate subtracted from the mean return in the ratios; None (or NaN) is 0.")
@claim("Signal.CloseAll", "An order that closes the whole position, counting the orders still waiting for a price: "
       "after "
       "a waiting CloseAll it adds nothing.")
def _debug_lines():
    bars = daily([100.0] * 5)
    waiting = bars.bars
    waiting[1].open = waiting[2].open = NAN
    waiting = Ohlcv.from_bars(waiting)
    waiting.timeframe = Timeframe.Days(1)
    backtest = Backtest(Ctx(waiting, stock()), debug=True)
    assert printed(lambda: backtest.signal_dict({0: Signal.Size(2), 1: Signal.CloseAll(), 2: Signal.CloseAll(),
                                                 3: Signal.Hold()})).splitlines() == [
        "[0 -> signal]: Some(OrderConfig { size: 2.0, tag: None })",
        "[1 -> signal]: Some(OrderConfig { size: -2.0, tag: None })",
        "[2 -> signal]: Some(OrderConfig { size: -0.0, tag: None })",
        "[3 -> signal]: None"]
    assert backtest.position_size == 0.0
    assert printed(lambda: fresh().signal_list([Signal.Size(1)] * 3)) == ""

    def sharpe(rate):
        run = backtest_of([100.0, 102.0, 101.0, 104.0], {0: Signal.Size(5)}, risk_free_rate=rate)
        return run.sharpe_ratio()
    assert sharpe(None) == sharpe(NAN) == sharpe(0.0) != sharpe(0.001)


@claim("Signal", "Made by Signal.Size(n), Signal.EquityPct(f), Signal.Long(), Signal.Short(), Signal.Hold() and "
       "Signal.CloseAll().")
@claim("Signal.__str__", "A text such as \"Signal { kind: EquityPct(1.0), id: None, comment: None }\".")
@claim("Signal.__repr__", "The same text as str().")
@claim("Signal.to_dict", "The signal as a dict: {\"kind\": {\"kind\": \"EquityPct\", \"value\": 1.0}, \"id\": ..., "
       "\"comment\": "
       "...}; the value of Hold and CloseAll is ().")
@claim("Signal.from_dict", "The signal that a dict of to_dict's shape describes. Raises ValueError naming what is "
       "wrong.")
@claim("Signal.equity_pct", "The target fraction of an EquityPct signal; None for other signals.")
@claim("Signal.size", "The order size of a Size signal; None for other signals.")
@claim("Signal.is_hold", "True for Hold.")
@claim("Signal.is_close_all", "True for CloseAll.")
@claim("Signal.Hold", "No order.")
def _signal_values():
    signals = [Signal.Hold(), Signal.Size(2.5), Signal.EquityPct(0.5), Signal.Long(), Signal.CloseAll()]
    assert [(s.equity_pct, s.size, s.is_hold, s.is_close_all) for s in signals] == [
        (None, None, True, False), (None, 2.5, False, False), (0.5, None, False, False), (1.0, None, False, False),
        (None, None, False, True)]
    assert str(signals[3]) == repr(signals[3]) == "Signal { kind: EquityPct(1.0), id: None, comment: None }"
    assert signals[3].to_dict() == {"kind": {"kind": "EquityPct", "value": 1.0}, "id": None, "comment": None}
    assert signals[0].to_dict()["kind"]["value"] == signals[4].to_dict()["kind"]["value"] == ()
    assert [str(Signal.from_dict(s.to_dict())) for s in signals] == [str(s) for s in signals]
    assert str(raises(ValueError, lambda: Signal.from_dict({"kind": {"kind": "Nope", "value": 1}}))).startswith(
        "unknown variant `Nope`")
    assert str(raises(ValueError, lambda: Signal.from_dict({}))) == "missing field `kind`"
    assert placed([100.0] * 3, {0: Signal.Hold()}) == {}


@claim("Backtest.to_pine", "Raises RuntimeError when the bar an order is placed on has no open time (bars of the "
       "series "
       "without one are no hindrance otherwise).")
@claim("Backtest.to_pine", "Pine fills each order on the backtest's fill bar: it is placed on the bar before (Pine "
       "fills "
       "at the next open), or with `process_orders_on_close`, which the strategy then sets too, on the fill bar "
       "itself. "
       "Without trades the strategy places nothing.")
@claim("Backtest.to_pine", "The trades as a Pine Script v5 strategy text that replays them on a chart.")
def _pine_export():
    bars = daily([100.0 + i for i in range(8)]).bars
    for index in (0, 5, 6, 7):
        bars[index].open_time = None
    gappy = Ohlcv.from_bars(bars)
    gappy.timeframe = Timeframe.Days(1)

    def pine(signals, **settings):
        backtest = Backtest(Ctx(gappy, stock()), **settings)
        backtest.signal_dict(signals)
        return backtest.to_pine()
    text = pine({1: Signal.Long(), 3: Signal.CloseAll()})  # placed on bars 1 and 3, filled on 2 and 4
    assert text.startswith("//@version=5\nstrategy(") and "process_orders_on_close" not in text
    ms = [int(t.timestamp() * 1000) for t in gappy.open_time[1:4:2]]
    assert f"entry_open_time_ms={ms[0]}, exit_open_time_ms={ms[1]}" in text
    assert "process_orders_on_close=true" in pine({4: Signal.Long()}, process_orders_on_close=True).replace(" ", "")
    for signals in ({5: Signal.Long()}, {6: Signal.Long()}):
        raises(RuntimeError, lambda: pine(signals), f"the bar at index {min(signals)} has no open time")
    empty = pine({})
    assert "\ntrades = array.new<Trade>()\n" in empty and "Trade.new(" not in empty  # the loop runs over no trade


@claim("Backtest.display", "Prints the report to standard output: the metrics, a summary of the trades and a chart of "
       "the equity.")
@claim("Sym.currency", "The currency of the prices, such as \"USD\"; the report prints it")
def _the_report():
    report = printed(traded().display)
    assert "| Net Profit " in report and "Total Closed Trades" in report and "⣀" in report and " USD" in report


@claim("LineStyle.__str__", "\"solid\", \"dashed\" or \"dotted\".")
@claim("Position.__str__", "\"top_center\" or \"bottom_center\".")
@claim("_get_core_version", "The library's version, such as \"0.2.9\".")
def _small_values():
    from kovalt_core import LineStyle, Position

    assert [str(s) for s in (LineStyle.Solid(), LineStyle.Dashed(), LineStyle.Dotted())] == ["solid", "dashed", "dotted"]
    assert [str(p) for p in (Position.TopCenter(), Position.BottomCenter())] == ["top_center", "bottom_center"]
    assert re.fullmatch(r"\d+\.\d+\.\d+", kovalt_core._get_core_version())
    assert f'\nversion = "{kovalt_core._get_core_version()}"\n' in (ROOT / "pyproject.toml").read_text(encoding="utf-8")


# ---- The metric functions


def same(got, expected):
    return (math.isnan(got) and math.isnan(expected)) or got == pytest.approx(expected, rel=1e-12)


METRICS = [  # (function, its docstring's fragment, [(arguments, result)])
    ("expectancy", "(average win x win share + loss share x average loss) / |average loss|, over every trade of the list: "
     "[10, 20, -5] gives (15 x 2/3 + 1/3 x -5) / 5 = 1.67. A profit of 0 or NaN counts as a loss (a NaN makes the "
     "result "
     "NaN). NaN for a list without a win or without a loss",
     [(([10.0, 20.0, -5.0],), 5 / 3), (([10.0, NAN],), NAN), (([10.0, 20.0],), NAN), (([-1.0, -2.0],), NAN),
      (([10.0, 0.0],), INF), (([],), NAN)]),
    ("expectancy_score", "expectancy x opportunity_bars.", [((2.0, 3.0), 6.0)]),
    ("pnl", "qty x (current - entry); a negative qty is a short.", [((2.0, 10.0, 13.0), 6.0), ((-2.0, 10.0, 13.0), -6.0)]),
    ("profit_factor", "gross_profit / gross_loss; NaN when gross_loss is 0.", [((10.0, 4.0), 2.5), ((10.0, 0.0), NAN)]),
    ("long_net_profit_ratio", "-long_net_profit / short_net_profit; NaN when short_net_profit is 0.",
     [((10.0, -5.0), 2.0), ((10.0, 0.0), NAN)]),
    ("win_rate", "profitable_trades / total_trades, a fraction; NaN when total_trades is 0.",
     [((1, 4), 0.25), ((1, 0), NAN)]),
    ("avg_trade", "net_profit / closed_trades; NaN when closed_trades is 0.", [((10.0, 4), 2.5), ((10.0, 0), NAN)]),
    ("avg_winning_trade", "gross_profit / winning_trades; NaN when winning_trades is 0.",
     [((10.0, 4), 2.5), ((10.0, 0), NAN)]),
    ("avg_losing_trade", "gross_loss / losing_trades, sign kept; NaN when losing_trades is 0.",
     [((-10.0, 4), -2.5), ((-10.0, 0), NAN)]),
    ("avg_win_loss_ratio", "avg_winning_trade / avg_losing_trade, sign kept; NaN when avg_losing_trade is 0.",
     [((5.0, -2.0), -2.5), ((5.0, 0.0), NAN)]),
    ("sharpe_ratio", "(mean_returns - risk_free_rate) / std_returns; NaN when std_returns is 0. Not annualised.",
     [((0.1, 0.2, 0.02), 0.4), ((0.1, 0.0, 0.0), NAN)]),
    ("sortino_ratio", "(mean_returns - risk_free_rate) / negative_returns_stdev; NaN when the latter is 0. Not annualised.",
     [((0.1, 0.2, 0.02), 0.4), ((0.1, 0.0, 0.0), NAN)]),
    ("omega_ratio_from_returns", "(sum of the positive returns - risk_free_rate) / |sum of the negative returns|, so the "
     "ratio is positive for a gain: [0.02, -0.01] gives 2.0. Zeros and NaN count in neither sum; NaN without negative "
     "returns.", [(([0.02, -0.01], 0.0), 2.0), (([0.02, 0.0, NAN, -0.01], 0.005), 1.5), (([0.02], 0.0), NAN)]),
    ("omega_ratio", "(positive_returns_sum - risk_free_rate) / |negative_returns_sum|: a sum of losses may be given "
     "negative or positive, and a gain gives a positive ratio. NaN when negative_returns_sum is 0.",
     [((0.02, -0.01, 0.0), 2.0), ((0.02, 0.01, 0.0), 2.0), ((0.02, 0.0, 0.0), NAN)]),
    ("net_profit_pct", "net_profit / initial_capital, a fraction (not per cent).", [((50.0, 1000.0), 0.05)]),
    ("gross_profit_pct", "gross_profit / initial_capital, a fraction.", [((50.0, 1000.0), 0.05)]),
    ("gross_loss_pct", "gross_loss / initial_capital, a fraction.", [((50.0, 1000.0), 0.05)]),
    ("long_net_profit_pct", "long_net_profit / initial_capital, a fraction.", [((50.0, 1000.0), 0.05)]),
    ("short_net_profit_pct", "short_net_profit / initial_capital, a fraction.", [((50.0, 1000.0), 0.05)]),
    ("accuracy", "(tp + tn) / (tp + fp + fn + tn), from float counts.", [((3.0, 1.0, 1.0, 5.0), 0.8)]),
    ("precision", "tp / (tp + fp); NaN when both are 0.", [((3.0, 1.0), 0.75), ((0.0, 0.0), NAN)]),
    ("recall", "tp / (tp + fn); NaN when both are 0.", [((3.0, 1.0), 0.75), ((0.0, 0.0), NAN)]),
    ("f1", "2 x precision x recall / (precision + recall); NaN when both are 0.", [((0.5, 0.25), 1 / 3), ((0.0, 0.0), NAN)]),
    ("max_drawdown_from_equity", "The largest fall from a running peak, as a fraction of that peak: [100, 120, 90, 130] "
     "gives 0.25. 0.0 for an empty list or one that never falls from a positive peak; NaN and infinite values are "
     "skipped.", [(([100.0, 120.0, 90.0, 130.0],), 0.25), (([],), 0.0), (([100.0, 110.0],), 0.0), (([0.0, -10.0],), 0.0),
                  (([100.0, NAN, 50.0, INF, 80.0],), 0.5)]),
]


def metric_check(name, cases):
    def check():
        assert all(same(getattr(kovalt_core, name)(*arguments), expected) for arguments, expected in cases), name
    return check


for _name, _fragment, _cases in METRICS:
    claim(_name, _fragment)(metric_check(_name, _cases))


@claim("win_rate", "Counts are ints from 0 up (OverflowError when negative).")
def _counts_are_not_negative():
    raises(OverflowError, lambda: kovalt_core.win_rate(-1, 2))
    raises(OverflowError, lambda: kovalt_core.win_rate(1, -2))


@claim("Backtest.expectancy", "expectancy(pnl_list): see the module function; NaN without both a win and a loss.")
def _backtest_expectancy():
    backtest = backtest_of([100.0, 100.0, 110.0, 105.0, 105.0, 100.0, 100.0],
                           {0: Signal.Size(2), 1: Signal.CloseAll(), 3: Signal.Size(1), 4: Signal.CloseAll()})
    assert backtest.expectancy() == kovalt_core.expectancy(backtest.pnl_list) == (10.0 - 2.5) / 5
    assert math.isnan(backtest_of([100.0, 100.0, 110.0, 110.0], {0: Signal.Size(2), 1: Signal.CloseAll()}).expectancy())


# ---- README: what is left unchecked


def lengths_taken():
    """{class name: the names of its int arguments}, for every class of _lib whose collect takes one."""
    tree = ast.parse((ROOT / "stubs/_lib-stubs/__init__.pyi").read_text(encoding="utf-8"))
    taken = {}
    for node in tree.body:
        for member in node.body if isinstance(node, ast.ClassDef) else []:
            if isinstance(member, ast.FunctionDef) and member.name == "collect":
                ints = [a.arg for a in member.args.args[1:] if "builtins.int" in ast.unparse(a.annotation)]
                if ints:
                    taken[node.name] = [a.arg for a in member.args.args[1:]], ints
    return taken


def run_at_length(name, bars, length):
    """collect with every int argument `length`, every source the closes, SuperTrend's factor 3, the rest default."""
    arguments, ints = lengths_taken()[name]
    values = [length if a in ints else 3.0 if a.endswith("_factor") else bars.close if a.endswith(("src", "source1",
              "source2")) else None for a in arguments]
    return getattr(_lib, name)(Ctx(bars)).collect(*values)


def gives_numbers(values):
    def number(value):
        if isinstance(value, tuple):
            return any(number(v) for v in value)
        return value is not None and not (isinstance(value, float) and math.isnan(value))
    return any(number(v) for v in values)


def random_walk(seed, count=200):
    import random

    rng, price, closes = random.Random(seed), 100.0, []
    for _ in range(count):
        price *= math.exp(rng.gauss(0.0, 0.01))
        closes.append(price)
    return daily(closes, [closes[0]] + closes[:-1])


NAN_AT_NEGATIVE_LENGTHS = {  # the classes README names, as it names them
    "Incr_fn_wma_840759": "WMA", "Incr_fn_lwma_f1c565": "LWMA", "Incr_fn_hma_681e10": "HMA",
    "Incr_fn_dev_d9637b": "dev", "Incr_fn_stdev_ccbd7f": "stdev", "Incr_fn_cci_315455": "CCI",
    "Incr_fn_roc_74d64e": "ROC", "Incr_fn_momentum_e41340": "momentum",
    "Incr_fn_bollinger_bands_6f6ef3": "the three Bollinger classes",
    "Incr_fn_bollinger_bands_pct_b_5af48b": "the three Bollinger classes",
    "Incr_fn_bollinger_bands_width_20a612": "the three Bollinger classes",
    "Incr_fn_choppiness_index_8653e7": "choppiness", "Incr_fn_connors_rsi_f62bc9": "Connors RSI",
    "Incr_fn_coppock_curve_493727": "Coppock", "Incr_fn_relative_volatility_index_700699": "the relative volatility "
    "index",
}


@claim(README, "a negative length is no error either: WMA, LWMA, HMA, dev, stdev, CCI, ROC, momentum, the three "
       "Bollinger "
       "classes, choppiness, Connors RSI, Coppock and the relative volatility index give NaN on every bar, and the "
       "other "
       "37 classes that take a length give numbers, which depend on the data (an RSI of a flat series is NaN)")
def _negative_lengths():
    walks = [random_walk(seed) for seed in range(3)]
    taken = lengths_taken()
    assert len(taken) == 52 and set(NAN_AT_NEGATIVE_LENGTHS) <= set(taken)
    for name in taken:
        numbers = [gives_numbers(run_at_length(name, walk, -14)) for walk in walks]
        assert numbers == [name not in NAN_AT_NEGATIVE_LENGTHS] * 3, name
    assert not gives_numbers(run_at_length("Incr_fn_rsi_19e63a", daily([100.0] * 50), -14))


@claim(README, "such as an RSI(-14) that ends at 43.1 on `examples/data/sample_bars.csv` and at 80.5 on "
       "`examples/data/daily_download.csv`")
def _rsi_at_a_negative_length_looks_plausible():
    import csv

    def last_rsi(name):
        with open(ROOT / "examples" / "data" / name, encoding="utf-8") as file:
            rows = list(csv.DictReader(line for line in file if not line.startswith("#")))
        closes = [float(row.get("close") or row["Close"]) for row in rows]
        return _lib.Incr_fn_rsi_19e63a(Ctx(daily(closes))).collect(closes, -14)[-1]
    assert (round(last_rsi("sample_bars.csv"), 1), round(last_rsi("daily_download.csv"), 1)) == (43.1, 80.5)


@claim(README, "a length of 0 gives NaN for most indicators")
def _length_zero():
    walk = random_walk(0)
    nan_at_zero = [name for name in lengths_taken() if not gives_numbers(run_at_length(name, walk, 0))]
    assert len(nan_at_zero) == 41


@claim(README, "the order and consistency of the bars (`sanity_check()` reports the first bad bar, `sort` orders them; "
       "nothing else refuses them, but `resample` and `to_pine` need open times)")
@claim(README, "and the capital (`initial_capital` of 0, negative or NaN is accepted and makes the results NaN or "
       "meaningless)")
@claim("Backtest.__new__", "`initial_capital`: the starting equity (not checked: 0, negative or NaN give meaningless "
       "results).")
@claim("Ohlcv.sanity_check", "Never raises for the bars.")
def _what_is_not_refused():
    shuffled = Ohlcv.from_bars([OhlcvBar(START + h * DAY, START, -1.0, 0.5, 2.0, NAN, -5.0) for h in (3, 1, 2, 0)])
    shuffled.timeframe = Timeframe.Days(1)
    shuffled.resample(Timeframe.Days(2), False)
    shuffled.push(OhlcvBar())
    assert shuffled.sanity_check()[0] is False
    run = Backtest(Ctx(shuffled, stock()))
    run.signal_list([Signal.Long(), Signal.Size(1)])
    _lib.Incr_fn_atr_e95e1c(Ctx(shuffled)).collect(3)
    for align_utc in (True, False):
        raises(RuntimeError, lambda: shuffled.resample(Timeframe.Days(2), align_utc))
    for capital in (0.0, -1000.0, NAN):
        backtest = backtest_of([100.0, 101.0, 102.0], {0: Signal.Size(1)}, initial_capital=capital)
        assert backtest.initial_capital == capital or math.isnan(capital)
        assert math.isnan(backtest.net_profit_pct) or capital < 0


# ---- README: bad input, and what ships


@claim(README, "Bad input gets a clear error that leaves things as they were: a wrong type, a naive or non-UTC time, a "
       "frame with rows but none of the columns, a `Sym` without its steps or with steps that rounding cannot use (not "
       "finite, negative, or outside 2^-971 to 2^971), bars without a period where one is needed.")
@claim(README, "bad input gives a clear error and changes nothing")
def _bad_input():
    import pandas

    bars = daily([100.0, 101.0])
    raises(TypeError, lambda: bars.push(1.0))
    raises(TypeError, lambda: bars.push(OhlcvBar(open_time=dt.datetime(2024, 1, 1))))
    raises(ValueError, lambda: Ohlcv.from_pandas(pandas.DataFrame({"Price": [1.0]})))
    for min_tick, min_qty in [(NAN, 1.0), (0.01, NAN), (INF, 1.0), (-0.01, 1.0), (2.0 ** -972, 1.0), (2.0 ** 972, 1.0),
                              (0.01, 2.0 ** -972)]:
        raises(RuntimeError, lambda: Backtest(Ctx(bars, stock(min_tick, min_qty))))
    for min_tick in (2.0 ** -971, 2.0 ** 971):
        Backtest(Ctx(bars, stock(min_tick)))
    bars.timeframe = Timeframe.Unknown()
    raises(RuntimeError, lambda: Backtest(Ctx(bars, stock())))
    assert len(bars) == 2 and bars.close == [100.0, 101.0]


@claim(README, "`make fuzz` makes random calls of every public callable for a minute (`FUZZ_SECONDS=60`) and stops "
       "at a "
       "crash, a hang or an unclear error.")
@claim(README, "`examples/demo.py` is a longer tour on the bundled sample bars (`examples/data/sample_bars.csv`, a "
       "seeded "
       "random walk).")
def _tools_and_tour():
    assert "\nFUZZ_SECONDS ?= 60\nfuzz: install\n\t$(PY) tools/fuzz_calls.py --seconds $(FUZZ_SECONDS)\n" in (
        ROOT / "Makefile").read_text(encoding="utf-8")
    assert "fails on a crash, a hang or an unclear error" in (ROOT / "tools/fuzz_calls.py").read_text(encoding="utf-8")
    assert '/ "data" / "sample_bars.csv"' in (ROOT / "examples/demo.py").read_text(encoding="utf-8")


@claim(README, "At run time, by design, the compiled objects carry no docstrings of their own but a line each on two "
       "properties (`Trade.size` and `Backtest.net_equity`): `__doc__` is `''` or None (Python's generic line on a "
       "special method such as `__new__`)")
def _docstrings_at_run_time():
    own = {}
    for name in kovalt_core.__all__:
        value = getattr(kovalt_core, name)
        own[name] = value.__doc__
        for member, attribute in vars(value).items() if isinstance(value, type) else []:
            if member.startswith("__") and member.endswith("__"):
                continue  # Python's own lines, and the class's __doc__ and __module__
            doc = attribute.__doc__ if type(attribute).__name__ == "getset_descriptor" else getattr(value, member).__doc__
            own[f"{name}.{member}"] = doc
    assert {name for name, doc in own.items() if doc not in ("", None)} == {"Trade.size", "Backtest.net_equity"}
    assert kovalt_core.Ohlcv.__new__.__doc__.startswith("Create and return a new object.")


@claim(README, "Optional results (`bars[0]`, `bar.open_time`, `trade.exit`) are typed as such")
def _optional_results_are_typed():
    tree = ast.parse((ROOT / "stubs/kovalt_core-stubs/__init__.pyi").read_text(encoding="utf-8"))
    def is_setter(method):
        return any(ast.unparse(decorator).endswith(".setter") for decorator in method.decorator_list)
    returns = {f"{c.name}.{m.name}": ast.unparse(m.returns) for c in tree.body if isinstance(c, ast.ClassDef)
               for m in c.body if isinstance(m, ast.FunctionDef) and not is_setter(m)}
    for name in ["Ohlcv.__getitem__", "OhlcvBar.open_time", "Trade.exit"]:
        assert returns[name].startswith("typing.Optional["), name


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
