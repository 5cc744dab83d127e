# Written by tools/stubgen from the library's own description of its interface;
# `make stubs` writes it anew. Do not edit.

import builtins
import datetime
import pandas  # type: ignore
import typing

__all__ = [
    "Timeframe",
    "Sym",
    "SymKind",
    "Ohlcv",
    "Ctx",
    "Trade",
    "TradeEvent",
    "TradeDirection",
    "Backtest",
    "Signal",
    "OhlcvBar",
    "LineStyle",
    "Position",
    "CtxSkip",
    "_get_core_version",
    "expectancy",
    "expectancy_score",
    "pnl",
    "profit_factor",
    "long_net_profit_ratio",
    "win_rate",
    "avg_trade",
    "avg_winning_trade",
    "avg_losing_trade",
    "avg_win_loss_ratio",
    "sharpe_ratio",
    "sortino_ratio",
    "sharpe_ratio_from_returns",
    "sortino_ratio_from_returns",
    "omega_ratio_from_returns",
    "omega_ratio",
    "net_profit_pct",
    "gross_profit_pct",
    "gross_loss_pct",
    "long_net_profit_pct",
    "short_net_profit_pct",
    "accuracy",
    "precision",
    "recall",
    "f1",
    "annualization_factor",
    "max_drawdown_from_equity",
]

@typing.final
class Timeframe:
    """The period of the bars of a series: a count of years ("1Y"), months ("1M"), weeks ("1W"),
    days ("1D"), hours ("1h"), minutes ("5m") or seconds ("30s"), a count of ticks ("100T") or
    ranges ("10R"), or Unknown ("?").

    Made by Timeframe.Days(1) and its siblings, from_str or from_duration; `Ohlcv.timeframe` holds
    one. == compares identity: compare str(t) to compare periods.
    """
    @property
    def years(self) -> typing.Optional[builtins.int]:
        """The number of years of a Years period; None for every other period."""
    @property
    def months(self) -> typing.Optional[builtins.int]:
        """The number of months of a Months period; None for every other period."""
    @property
    def weeks(self) -> typing.Optional[builtins.int]:
        """The number of weeks of a Weeks period; None for every other period."""
    @property
    def days(self) -> typing.Optional[builtins.int]:
        """The number of days of a Days period; None for every other period."""
    @property
    def hours(self) -> typing.Optional[builtins.int]:
        """The number of hours of a Hours period; None for every other period."""
    @property
    def minutes(self) -> typing.Optional[builtins.int]:
        """The number of minutes of a Minutes period; None for every other period."""
    @property
    def seconds(self) -> typing.Optional[builtins.int]:
        """The number of seconds of a Seconds period; None for every other period."""
    @property
    def ticks(self) -> typing.Optional[builtins.int]:
        """The number of ticks of a Ticks period; None for every other period."""
    @property
    def ranges(self) -> typing.Optional[builtins.int]:
        """The number of ranges of a Ranges period; None for every other period."""
    @property
    def unknown(self) -> builtins.bool:
        """True for the Unknown period."""
    @property
    def duration(self) -> datetime.timedelta:
        """The length of the period: a month counts 30 days and a year 365.

        Raises ValueError "Invalid timeframe" for Ticks, Ranges and Unknown, which have no length of
        time.
        """
    def __str__(self) -> builtins.str:
        """The short text form: "1D", "4h", "5m", "30s", "1W", "1M", "1Y", "100T", "10R", or "?" for
        Unknown; from_str reads it back.
        """
    @staticmethod
    def from_str(timeframe: builtins.str) -> Timeframe:
        """The period a short text names: a count followed by Y, M (months), W, D, h, m (minutes),
        s, T (ticks) or R (ranges), as str() writes it: "1D", "4h", "5m", "1M".

        Never raises: any other text, lower-case "1d" included, gives Unknown, which later calls
        that need a length refuse.
        """
    def __repr__(self) -> builtins.str:
        """The constructor form: "Days(1)", "Minutes(5)", "Unknown"."""
    @staticmethod
    def Years(value: builtins.int) -> Timeframe:
        """A period of `value` units; `value` is an int from 0 up (OverflowError when negative)."""
    @staticmethod
    def Months(value: builtins.int) -> Timeframe:
        """A period of `value` months (30 days each where a length is needed); `value` is an int
        from 0 up.
        """
    @staticmethod
    def Weeks(value: builtins.int) -> Timeframe:
        """A period of `value` units; `value` is an int from 0 up (OverflowError when negative)."""
    @staticmethod
    def Days(value: builtins.int) -> Timeframe:
        """A period of `value` units; `value` is an int from 0 up (OverflowError when negative)."""
    @staticmethod
    def Hours(value: builtins.int) -> Timeframe:
        """A period of `value` units; `value` is an int from 0 up (OverflowError when negative)."""
    @staticmethod
    def Minutes(value: builtins.int) -> Timeframe:
        """A period of `value` units; `value` is an int from 0 up (OverflowError when negative)."""
    @staticmethod
    def Seconds(value: builtins.int) -> Timeframe:
        """A period of `value` units; `value` is an int from 0 up (OverflowError when negative)."""
    @staticmethod
    def Ticks(value: builtins.int) -> Timeframe:
        """A period of `value` ticks: bars of a fixed number of trades, with no length of time."""
    @staticmethod
    def Ranges(value: builtins.int) -> Timeframe:
        """A period of `value` ranges: bars of a fixed price range, with no length of time."""
    @staticmethod
    def Unknown() -> Timeframe:
        """The unknown period, the period of a series until one is set."""
    @staticmethod
    def from_duration(duration: datetime.timedelta) -> Timeframe:
        """The period of the largest unit that fits in `duration`, its count truncated: 1 day gives
        Days(1), 14 days Weeks(2), 31 days Months(1), 90 minutes Hours(1).

        Raises ValueError "Invalid duration" for a zero or negative duration.
        """

@typing.final
class Sym:
    """An instrument: how its prices and order sizes are stepped, its names and its currencies.

    A backtest needs `min_tick` and `min_qty` (both NaN in a new Sym): fills round to `min_tick` and
    order sizes to whole multiples of `min_qty`. For a stock: sym = Sym(); sym.kind =
    SymKind.Stock(); sym.min_tick = 0.01; sym.min_qty = 1.0. Sym.BTC_USD() and its siblings are
    ready-made crypto pairs.
    """
    def __new__(cls) -> Sym:
        """An instrument with every field unset: kind Unknown, NaN steps and scales, no names."""
    @property
    def id(self) -> typing.Optional[builtins.str]:
        """The instrument's identifier; None when unset."""
    @id.setter
    def id(self, id: typing.Optional[builtins.str]) -> None: ...
    @property
    def ticker_id(self) -> typing.Optional[builtins.str]:
        """The exchange-qualified ticker, such as "BITSTAMP:BTCUSD"; None when unset."""
    @ticker_id.setter
    def ticker_id(self, ticker_id: typing.Optional[builtins.str]) -> None: ...
    @property
    def kind(self) -> SymKind:
        """What the instrument is; sets the trading days per year of the annualisation (365 for
        Crypto, 252 for every other kind).
        """
    @kind.setter
    def kind(self, kind: SymKind) -> None: ...
    @property
    def min_tick(self) -> builtins.float:
        """The price step, in the price's currency: fill prices round to it. NaN when unset, which a
        backtest refuses.
        """
    @min_tick.setter
    def min_tick(self, min_tick: builtins.float) -> None: ...
    @property
    def min_qty(self) -> builtins.float:
        """The order-size step, in units of the instrument: order sizes are rounded to whole
        multiples of it. NaN when unset, which a backtest refuses.
        """
    @min_qty.setter
    def min_qty(self, min_qty: builtins.float) -> None: ...
    @property
    def prefix(self) -> typing.Optional[builtins.str]:
        """The exchange part of `ticker_id`, such as "BITSTAMP"; None when unset."""
    @prefix.setter
    def prefix(self, prefix: typing.Optional[builtins.str]) -> None: ...
    @property
    def currency(self) -> typing.Optional[builtins.str]:
        """The currency of the prices, such as "USD"; the report prints it; None when unset."""
    @currency.setter
    def currency(self, currency: typing.Optional[builtins.str]) -> None: ...
    @property
    def base_currency(self) -> typing.Optional[builtins.str]:
        """For a pair, the currency bought and sold, such as "BTC"; None when unset."""
    @base_currency.setter
    def base_currency(self, base_currency: typing.Optional[builtins.str]) -> None: ...
    @property
    def ticker(self) -> typing.Optional[builtins.str]:
        """The ticker without the exchange, such as "BTCUSD"; None when unset."""
    @ticker.setter
    def ticker(self, ticker: typing.Optional[builtins.str]) -> None: ...
    @property
    def country(self) -> typing.Optional[builtins.str]:
        """The country of the listing; None when unset."""
    @country.setter
    def country(self, country: typing.Optional[builtins.str]) -> None: ...
    @property
    def price_scale(self) -> builtins.float:
        """The number of price steps per unit of price (1 / min_tick for the ready-made pairs); NaN
        when unset. Carried with the instrument; the backtest does not read it.
        """
    @price_scale.setter
    def price_scale(self, price_scale: builtins.float) -> None: ...
    @property
    def point_value(self) -> builtins.float:
        """The value of a price move of 1 for one unit of the instrument; NaN when unset. Carried
        with the instrument; the backtest does not read it.
        """
    @point_value.setter
    def point_value(self, point_value: builtins.float) -> None: ...
    @property
    def metadata(self) -> typing.Optional[builtins.str]:
        """Free text carried with the instrument; None when unset."""
    @metadata.setter
    def metadata(self, metadata: typing.Optional[builtins.str]) -> None: ...
    @property
    def qty_scale(self) -> builtins.float:
        """1 / min_qty: the number of size steps per unit. Raises RuntimeError "min_qty must be
        greater than 0.0" when `min_qty` is NaN, zero or negative.
        """
    def __str__(self) -> builtins.str:
        """A short text: "Sym(ticker_id=..., id=..., kind=...)"."""
    def __repr__(self) -> builtins.str:
        """The same text as str()."""
    @staticmethod
    def from_dict(dict: typing.Any) -> Sym:
        """The instrument that `dict` describes, with the keys to_dict writes (every key is needed:
        a missing one raises KeyError). A value of the wrong type raises TypeError with a note
        naming its key.
        """
    def to_dict(self) -> typing.Any:
        """The fields as a dict: "id", "ticker_id", "kind" (its text form, such as "stock"),
        "min_tick", "min_qty", "prefix", "currency", "base_currency", "ticker", "country",
        "price_scale", "point_value", "metadata"; unset texts are None and unset numbers NaN.
        """
    @staticmethod
    def BTC_USD() -> Sym:
        """Bitcoin in US dollars on Bitstamp: prices in whole dollars (min_tick 1.0), sizes in
        millionths (min_qty 1e-06).
        """
    @staticmethod
    def ETH_USD() -> Sym:
        """Ether in US dollars on Bitstamp: min_tick 0.1, min_qty 0.0001."""
    @staticmethod
    def SOL_USD() -> Sym:
        """Solana in US dollars on Binance: min_tick 0.01, min_qty 0.001."""
    @staticmethod
    def DOGE_USD() -> Sym:
        """Dogecoin in US dollars on Binance: min_tick 0.0001, min_qty 0.001."""

@typing.final
class SymKind:
    """The kind of an instrument: Stock, Future, Option, Forex, Crypto, Unknown, or Other with a
    text of its own.
    """
    @property
    def periods(self) -> builtins.float:
        """Trading days per year for the annualisation: 365.0 for Crypto, 252.0 for every other
        kind.
        """
    def __str__(self) -> builtins.str:
        """The text form: "stock", "future", "option", "forex", "crypto", "unknown", or an Other's
        own text.
        """
    def __repr__(self) -> builtins.str:
        """The same text as str()."""
    @staticmethod
    def from_str(kind: builtins.str) -> SymKind:
        """The kind that a lower-case text names ("stock", "crypto", ...); any other text, "Stock"
        included, gives Other holding the text. Never raises for the text.
        """
    @staticmethod
    def Stock() -> SymKind:
        """A stock: 252 trading days a year."""
    @staticmethod
    def Future() -> SymKind:
        """A future: 252 trading days a year."""
    @staticmethod
    def Option() -> SymKind:
        """An option: 252 trading days a year."""
    @staticmethod
    def Forex() -> SymKind:
        """A currency pair: 252 trading days a year."""
    @staticmethod
    def Crypto() -> SymKind:
        """A crypto asset: 365 trading days a year."""
    @staticmethod
    def Unknown() -> SymKind:
        """The kind of a new Sym: 252 trading days a year."""
    @staticmethod
    def Other(kind: builtins.str) -> SymKind:
        """A kind of its own, named by `kind` (kept as given): 252 trading days a year."""

@typing.final
class Ohlcv:
    """A series of price bars and its period (`timeframe`).

    The bars are kept in the order they were added: nothing sorts or checks them on the way in
    (sanity_check reports, sort orders). copy(), ref(), Ctx.ohlcv and every Ctx built on the series
    share its bars, so a change through one is seen by all; slice, head, tail, resample, from_bars
    and from_pandas make independent series. `o[i]` gives a copy of bar i (negative counts from the
    end) or None out of range; iteration gives copies of the bars.
    """
    def __new__(cls) -> Ohlcv:
        """A new empty series with the Unknown period."""
    @property
    def timeframe(self) -> Timeframe:
        """The period of the bars. Unknown until set, never guessed from the times; a Backtest
        without `annualization_factor` and Ctx.annualization_factor need a period with a length
        of time. Setting it changes it for every handle on the series.
        """
    @timeframe.setter
    def timeframe(self, timeframe: Timeframe) -> None: ...
    @property
    def open_time(self) -> builtins.list[typing.Optional[datetime.datetime]]:
        """A new list of the bars' open times (UTC datetimes), None where a bar has none."""
    @property
    def close_time(self) -> builtins.list[typing.Optional[datetime.datetime]]:
        """A new list of the bars' close times (UTC datetimes), None where a bar has none."""
    @property
    def open(self) -> builtins.list[builtins.float]:
        """A new list of the bars' opens, in series order (NaN stays NaN)."""
    @property
    def high(self) -> builtins.list[builtins.float]:
        """A new list of the bars' highs, in series order."""
    @property
    def low(self) -> builtins.list[builtins.float]:
        """A new list of the bars' lows, in series order."""
    @property
    def close(self) -> builtins.list[builtins.float]:
        """A new list of the bars' closes, in series order."""
    @property
    def volume(self) -> builtins.list[builtins.float]:
        """A new list of the bars' volumes, in series order."""
    @property
    def bars(self) -> builtins.list[OhlcvBar]:
        """A new list of copies of the bars, in series order; changing one does not change the
        series.
        """
    @staticmethod
    def from_bars(bars: typing.Sequence[OhlcvBar]) -> Ohlcv:
        """A new independent series of copies of `bars`, in their order, with the Unknown period."""
    def __getitem__(self, index: builtins.int, /) -> typing.Optional[OhlcvBar]:
        """A copy of the bar at `index` (a negative index counts from the end), or None out of
        range. A slice raises TypeError: use slice().
        """
    def __len__(self) -> builtins.int:
        """The number of bars."""
    def __iter__(self) -> typing.Iterator[OhlcvBar]:
        """Copies of the bars, in series order."""
    def slice(self, slice: slice) -> Ohlcv:
        """A new independent series of the bars that `slice` selects (None for the ends, negative
        bounds from the end), with this period. A step above 1 takes every step-th bar, as list
        slicing does; a negative step raises RuntimeError.
        """
    def head(self, count: builtins.int) -> Ohlcv:
        """A new independent series of the first min(count, len) bars, with this period."""
    def tail(self, count: builtins.int) -> Ohlcv:
        """A new independent series of the last min(count, len) bars, with this period."""
    def copy(self) -> Ohlcv:
        """A second handle on the same series: no bar is copied, and a change through either is seen
        through both. `head(len(o))` makes an independent copy.
        """
    def extend(self, other: Ohlcv) -> None:
        """Appends copies of all of `other`'s bars; this period stays. `o.extend(o)` raises
        RuntimeError; `o.extend(o.copy())` doubles the series. Ctrl-C stops it with the series as
        it was.
        """
    def resample(self, timeframe: Timeframe, align_utc: builtins.bool) -> Ohlcv:
        """A new independent series with the bars merged into bars of `timeframe` (open, latest
        close, highest high, lowest low, summed volume), labelled with that period; a bucket of
        bars without close times takes its last bar's close.

        With `align_utc` the buckets are the cells of a UTC grid: consecutive bars that open in one
        cell form a bucket, which opens at the cell's start with the open of its first bar in series
        order (bars out of order inside a cell keep that one's open). Without it, and for Ticks and
        Ranges, a bucket takes the open time and open of its earliest-opening bar (the first of
        equal ones), as OhlcvBar.merge does. Without it a bucket starts at its first bar and lasts
        the period's length, and a bar out of order that opens before the bucket's first bar joins
        it (a reversed 100-hour series resampled to Days(1) gives one bar spanning five days). Days
        count from 1970-01-01, weeks from Monday (several weeks from Monday 1970-01-05), months and
        years from January 1970. Hours up to 24, and minutes and seconds up to 60, restart their
        grid each day, hour and minute (Minutes(45) opens buckets at :00 and :45, the second one 15
        minutes long); longer counts run from 1970-01-01 00:00 UTC (Minutes(120) at every even hour,
        Minutes(90) at 00:00, 01:30, ...). A Days or Hours bucket closes at its start plus the
        period, or at midnight when an hours grid leaves a shorter last cell in the day (Hours(5)
        from 20:00); the others keep the latest close time of their bars. Ticks(n) and Ranges(n)
        group every n bars. Raises RuntimeError "Unknown timeframe" for Unknown (what
        Timeframe.from_str gives for a text it does not read, such as "1d"), with or without
        alignment, and ValueError for a period shorter than the series' own (a month counts as 30
        days, a year as 365): resampling only merges bars. An aligned bucket that would open or
        close outside the years 1 to 9999 raises RuntimeError naming its first bar, and nothing is
        made.
        """
    def sort(self, ascending: builtins.bool) -> None:
        """Sorts the bars in place by open time, oldest first when `ascending` (bars without an open
        time first), newest first otherwise. Bars with equal open times may change places. Ctrl-C
        stops it with the series as it was.
        """
    def reverse(self) -> None:
        """Reverses the order of the bars in place. Ctrl-C stops it with the series as it was."""
    def clear(self) -> None:
        """Removes every bar; the period stays."""
    def pop(self) -> typing.Optional[OhlcvBar]:
        """Removes and returns the last bar; None when the series is empty."""
    def shift(self) -> typing.Optional[OhlcvBar]:
        """Removes and returns the first bar (the others move up); None when the series is empty."""
    def push(self, bar: OhlcvBar) -> None:
        """Appends a copy of `bar`, unchecked."""
    def push_many(self, bars: typing.Sequence[OhlcvBar]) -> None:
        """Appends copies of `bars` in order, unchecked; an element that is not an OhlcvBar raises
        TypeError and appends nothing.
        """
    @staticmethod
    def from_pandas(df: typing.Any, timeframe: typing.Optional[Timeframe] = None) -> Ohlcv:
        """A new series from a pandas DataFrame, read by the lower-case column names open, high,
        low, close, volume, open_time (or time) and close_time; a missing price column reads as
        NaN and a missing time column as None. A column named time stands for each of open_time
        and close_time that is missing: alone, it gives bars that close when they open. A frame
        whose times are in its index or a date, datetime or timestamp column, or whose price or
        time columns differ from these names only in case, spaces or underscores, raises
        ValueError with the rename or reset_index() that fixes it.

        Times must be UTC (a timezone-aware column); naive times and numbers raise TypeError, times
        in another zone ValueError "expected datetime.timezone.utc", each with a note on the
        conversion; a value that does not convert keeps its error, with a note naming its column and
        row. A frame that would load wrong, such as one with rows but none of the columns, one whose
        columns are a MultiIndex (yfinance's) or repeat a name, or one with times and other columns
        but none of open, high, low, close and volume, raises ValueError with a note on the fix; a
        column label is never read as a value. `timeframe` sets the period, which is never guessed
        from the times; None leaves it Unknown.
        """
    def to_pandas(self) -> pandas.DataFrame:
        """A new pandas DataFrame with the columns open_time, close_time (UTC datetimes or None),
        open, high, low, close and volume (float64), one row per bar. Needs pandas.
        """
    def sanity_check(self) -> tuple[builtins.bool, typing.Optional[builtins.str]]:
        """Checks the bars from the first and stops at the first bad one.

        Returns (True, None) when every bar passes, else (False, report): one line naming that bar's
        index, its open and close times and everything wrong with it, such as "bar[3 |
        Some(2024-01-01T03:00:00Z) | None]: close_time <= open_time, close_time <=
        prev_bar.close_time, volume is NaN"; an empty series gives (False, "ohlcv is empty").
        Checked: close time after open time, open and close times after the previous bar's (and the
        open time not before its close time), no NaN, prices above 0, volume not negative, no
        infinite value, the high not below the low. Not checked: the high and low against the open
        and close. Never raises for the bars.
        """
    def ref(self) -> Ohlcv:
        """The same as copy(): a second handle on the same series."""

@typing.final
class Ctx:
    """A cursor over a bar series, with the instrument: one position shared by the indicators and
    the backtest built on it.

    Stepping (next(), iteration, an indicator's collect, a backtest's signal_list) moves it forward;
    reset() moves it back before the first bar, and skip() puts it on any bar, an earlier one too. A
    Ctx stepped to the end has no bars left for the next user: give each collect and each Backtest a
    Ctx of its own (`Ctx(bars, sym)` is cheap and shares the bars).
    """
    def __new__(cls, ohlcv: typing.Optional[Ohlcv] = None, sym: typing.Optional[Sym] = None) -> Ctx:
        """A cursor before the first bar of `ohlcv` (shared, not copied; None: an empty series) for
        the instrument `sym` (copied; None: an unset Sym, which a backtest refuses).
        """
    @property
    def bar_index(self) -> builtins.int:
        """The index of the current bar: 0 before the first step as on the first bar, or the bar a
        skip put the cursor on; the next step, a collect or a Backtest run still starts from bar
        0 until the first step.
        """
    @property
    def bar(self) -> OhlcvBar:
        """A copy of the current bar: the bar at bar_index, bar 0 before the first step unless a
        skip moved the cursor (an indicator's next() reads that bar too). Raises RuntimeError on
        an empty series.
        """
    @property
    def is_initialized(self) -> builtins.bool:
        """True once the cursor has made its first step."""
    @property
    def sym(self) -> Sym:
        """A copy of the instrument; changing it does not change the cursor's."""
    @property
    def ohlcv(self) -> Ohlcv:
        """A handle on the cursor's bar series (shared: a change through it is what the cursor
        reads).
        """
    @property
    def annualization_factor(self) -> builtins.float:
        """Bars per year: the trading days per year of the instrument's kind (365 for Crypto, 252
        otherwise) times 24 hours, divided by the bar period's length. Intraday bars count
        24-hour days: hourly bars of a stock give 6048, not 252 x 6.5; weekly bars of a stock
        give 36 and monthly ones 8.4 (a month counts 30 days), not 52 and 12. Raises RuntimeError
        "Unknown timeframe" for a series without a length of time (Unknown, Ticks, Ranges), and
        "Zero-length timeframe 0D" (naming the period) for a period of count 0.
        """
    def copy(self) -> Ctx:
        """A new, independent cursor on the same bars at the same position."""
    def reset(self) -> None:
        """Moves the cursor back before the first bar. What was built on it keeps its state (an
        indicator's state is never reset, and a Backtest appends a second run to the first): a
        new run over the bars needs new indicator objects and a new Backtest.
        """
    def next(self) -> typing.Optional[builtins.int]:
        """Steps to the next bar and returns its index; None when no bar is left (the cursor stays).
        """
    def __len__(self) -> builtins.int:
        """The number of bars of the series (not the number left)."""
    def __next__(self) -> builtins.int:
        """Steps to the next bar and returns its index; StopIteration when no bar is left."""
    def __iter__(self) -> Ctx:
        """The cursor itself: `for index in ctx` steps it through the remaining bars."""
    def skip(self, skip: CtxSkip) -> None:
        """Puts the cursor on the target of `skip` without running anything on the bars passed:
        forward or back, clamped to the last bar; an open time that no bar has gives the last
        bar. On a Ctx not stepped yet, the next step still goes to bar 0.
        """
    def ref(self) -> Ctx:
        """A second Python object on this same cursor: stepping either steps both."""

@typing.final
class Trade:
    """One trade of a backtest: its entry fill, its exit fill once closed, its size and its profit.
    A copy: it does not change as the backtest goes on.
    """
    @property
    def size(self) -> builtins.float:
        """The units traded: positive for a long trade, negative for a short one."""
    @property
    def entry(self) -> typing.Optional[TradeEvent]:
        """The fill that opened the trade; set on every trade a backtest lists (typed Optional)."""
    @property
    def exit(self) -> typing.Optional[TradeEvent]:
        """The fill that closed the trade; None while the trade is open."""
    @property
    def pnl(self) -> builtins.float:
        """The profit in the price's currency: realised once closed, at the last price while open.
        """
    @property
    def direction(self) -> TradeDirection:
        """TradeDirection.Long or TradeDirection.Short, by the sign of `size`."""
    @property
    def is_active(self) -> builtins.bool:
        """True while the trade is open."""
    @property
    def is_closed(self) -> builtins.bool:
        """True once the trade has an exit."""
    def to_dict(self) -> typing.Any:
        """The trade as a dict: "size", "pnl", "entry" and "exit" (each a TradeEvent's dict, or
        None).
        """

@typing.final
class TradeEvent:
    """A fill: the bar the order was made on, the bar it filled on, the price and the order's id."""
    @property
    def id(self) -> typing.Optional[builtins.str]:
        """The `id` of the signal whose order filled (for EquityPct orders, Long and Short, the
        index of the bar the order was made on, as text, when the signal has none); None when the
        order had none.
        """
    @property
    def order_bar_index(self) -> builtins.int:
        """The index of the bar on which the order was made, also when its fill waited for a price.
        """
    @property
    def fill_bar_index(self) -> builtins.int:
        """The index of the bar on which the order filled: the next bar's open, or the same bar's
        close with `process_orders_on_close`; later when bars without that price made the order
        wait. Look up its time with `bars.open_time[index]`.
        """
    @property
    def price(self) -> builtins.float:
        """The fill price, rounded to the instrument's `min_tick`."""
    @property
    def comment(self) -> typing.Optional[builtins.str]:
        """None: a fill carries no comment, also when the signal that made the order has one."""
    def to_dict(self) -> typing.Any:
        """The fill as a dict: "id", "order_bar_index", "fill_bar_index", "price", "comment"."""

@typing.final
class TradeDirection:
    """The side of a trade: TradeDirection.Long or TradeDirection.Short. Compared by value (== and
    !=); int() gives 1 for Long and -1 for Short.
    """
    Long: typing.ClassVar[TradeDirection]
    Short: typing.ClassVar[TradeDirection]
    def __int__(self) -> builtins.int:
        """1 for Long, -1 for Short."""
    def __eq__(self, other: builtins.object, /) -> builtins.bool:
        """True for the same side, and for an int equal to int(self) (TradeDirection.Long == 1; True
        counts as 1); False for anything else, a float among them.
        """
    def __ne__(self, other: builtins.object, /) -> builtins.bool:
        """The opposite of ==."""
    __hash__: typing.ClassVar[None]  # type: ignore[assignment]

@typing.final
class Backtest:
    """Runs orders on the bars of a Ctx and measures the result.

    Each bar: the bar-open step fills the orders made on the bar before at this bar's open and
    values the position at this bar's close, then the bar's signal makes an order. With
    `process_orders_on_close` the bar-close step, after the signal, fills the orders at the bar's
    close and values the position instead. The run starts where the Ctx stands: on a Ctx that
    indicators (collect) or a loop already stepped to the end, nothing runs and the results are
    empty.

    Amounts are in the price's currency; "_pct" results are fractions (0.05 is 5 %). Ratios with a
    zero divisor are NaN.
    """
    def __new__(cls, ctx: Ctx, initial_capital: builtins.float = 1000.0, process_orders_on_close: builtins.bool = False, debug: builtins.bool = False, risk_free_rate: typing.Optional[builtins.float] = None, annualization_factor: typing.Optional[builtins.float] = None) -> Backtest:
        """A backtest on the cursor of `ctx` (shared: stepping either steps both).

        `initial_capital`: the starting equity (not checked: 0, negative or NaN give meaningless
        results). `process_orders_on_close`: fill each order at the close of the bar it was made on
        instead of the next bar's open. `debug`: print a line per applied signal. `risk_free_rate`:
        a per-bar rate subtracted from the mean return in the ratios; None (or NaN) is 0.
        `annualization_factor`: bars per year for the Sharpe and Sortino ratios, which are scaled by
        its square root; None (or NaN) takes ctx.annualization_factor (24-hour days and 30-day
        months, so give it for intraday stock bars, e.g. 252 * 6.5 * 60 / 5 for 5-minute bars, and
        for weekly or monthly bars, which give 36 and 8.4 a year for a stock).

        Raises RuntimeError when the Sym has no min_tick or min_qty, or one rounding cannot use (not
        finite, negative, or outside 2^-971 to 2^971; a min_tick of 0 leaves prices unrounded), and
        when annualization_factor is None (or NaN) and the bars have no length of time or a period
        of count 0.
        """
    @property
    def initial_capital(self) -> builtins.float:
        """The starting equity given to the constructor."""
    @property
    def process_orders_on_close(self) -> builtins.bool:
        """Whether orders fill at the close of the bar they were made on."""
    @property
    def ctx(self) -> Ctx:
        """A new Ctx object on the backtest's cursor: stepping it steps the backtest's bars."""
    @property
    def equity(self) -> builtins.float:
        """The equity at the last bar run (initial_capital + net_profit + open profit);
        `initial_capital` before any. With `process_orders_on_close` it is NaN between a bar's
        bar-open and bar-close steps.
        """
    @property
    def equity_list(self) -> builtins.list[builtins.float]:
        """A new list of the equity at each bar run, valued at the bar's close (the last close known
        when it has none). With `process_orders_on_close` a bar's equity is NaN until its
        bar-close step has run.
        """
    @property
    def net_equity(self) -> builtins.float:
        """initial_capital + net_profit: the equity counting closed trades only; `initial_capital`
        before any bar.
        """
    @property
    def net_equity_list(self) -> builtins.list[builtins.float]:
        """A new list of the net equity at each bar run."""
    @property
    def pnl_list(self) -> builtins.list[builtins.float]:
        """A new list of the closed trades' profits, in closing order."""
    @property
    def open_profit(self) -> builtins.float:
        """The profit of the open trades at the last price."""
    @property
    def net_profit(self) -> builtins.float:
        """The profit of the closed trades: their profits summed in closing order (gross_profit -
        gross_loss up to rounding).
        """
    @property
    def net_profit_pct(self) -> builtins.float:
        """net_profit / initial_capital, a fraction."""
    @property
    def gross_profit(self) -> builtins.float:
        """The sum of the closed trades' profits above 0."""
    @property
    def gross_profit_pct(self) -> builtins.float:
        """gross_profit / initial_capital, a fraction."""
    @property
    def gross_loss(self) -> builtins.float:
        """The sum of the closed trades' losses, as a positive amount; a trade closed at a profit of
        0 counts as a loss of 0.
        """
    @property
    def gross_loss_pct(self) -> builtins.float:
        """gross_loss / initial_capital, a fraction."""
    @property
    def win_rate(self) -> builtins.float:
        """The winning closed trades divided by all trades, the open ones included: one winning
        closed trade and one open trade give 0.5. A fraction; NaN without any trade. The report's
        "% Profitable" is the same figure.
        """
    @property
    def profit_factor(self) -> builtins.float:
        """gross_profit / gross_loss; NaN when gross_loss is 0 (no losing trade, or only trades
        closed at 0).
        """
    @property
    def avg_trade(self) -> builtins.float:
        """net_profit / the number of closed trades; NaN without a closed trade."""
    @property
    def avg_winning_trade(self) -> builtins.float:
        """gross_profit / the number of winning trades; NaN without one."""
    @property
    def avg_losing_trade(self) -> builtins.float:
        """gross_loss / the number of losing trades (positive), a trade closed at 0 counting as
        losing; NaN without one.
        """
    @property
    def avg_win_loss_ratio(self) -> builtins.float:
        """avg_winning_trade / avg_losing_trade; NaN without a winning trade, without a losing
        trade, or when avg_losing_trade is 0.
        """
    @property
    def returns_list(self) -> builtins.list[builtins.float]:
        """A new list of the per-bar returns of the equity, (e[i] - e[i-1]) / e[i-1], one fewer than
        the bars run; NaN where e[i-1] is 0.
        """
    @property
    def position_size(self) -> builtins.float:
        """The units held now: positive long, negative short, 0 flat."""
    @property
    def open_trades(self) -> builtins.list[Trade]:
        """A new list of copies of the open trades, oldest first."""
    @property
    def closed_trades(self) -> builtins.list[Trade]:
        """A new list of copies of the closed trades, in closing order."""
    @property
    def trades(self) -> builtins.list[Trade]:
        """A new list: the open trades (oldest first), then the closed ones (in closing order)."""
    @property
    def open_trades_ids(self) -> builtins.list[builtins.str]:
        """The entry ids of the open trades that have one, oldest first."""
    def sharpe_ratio(self) -> builtins.float:
        """The mean per-bar return less the risk-free rate, over the returns' standard deviation
        (population), times the square root of the annualization factor. NaN with fewer than two
        bars or constant returns.
        """
    def sortino_ratio(self) -> builtins.float:
        """As sharpe_ratio, over the standard deviation of the negative returns around their own
        mean instead. NaN with fewer than two negative returns that differ.
        """
    def expectancy(self) -> builtins.float:
        """expectancy(pnl_list): see the module function; NaN without both a win and a loss."""
    def on_bar_open(self) -> None:
        """Runs the bar-open step on the current bar: fills the waiting orders at its open, or
        leaves them waiting when the open is NaN or infinite, and values the position at the
        bar's close. With `process_orders_on_close` it fills nothing and leaves the bar's equity
        NaN for on_bar_close. Iterating the backtest runs it on each bar; call it only when
        stepping the Ctx some other way.
        """
    def on_bar_close(self) -> None:
        """Runs the bar-close step on the current bar: with `process_orders_on_close` fills the
        waiting orders at its close and values the position; without, it fills nothing. A loop of
        your own calls it after the bar's signal.
        """
    def signal(self, signal: Signal) -> None:
        """Applies `signal` on the current bar without stepping (for a loop of your own). Raises
        ValueError, changing nothing, for a size or fraction that is not finite, or a Size that
        would leave a position that is not finite.
        """
    def signal_list(self, signals: typing.Sequence[typing.Optional[Signal]]) -> None:
        """Runs the bars from the cursor on: element i is the signal of the i-th bar stepped (None:
        no order). Elements left when the bars run out are dropped; bars after the last element
        are not run. An element that is not a Signal or None raises TypeError, and a size or
        fraction that is not finite or a Size that would leave a position that is not finite
        raises ValueError, before anything runs. Ctrl-C stops the run between bars: the bars run
        so far stay run (one value each in equity_list), and the Ctx stands on the last of them
        (where it stood, when none was run).
        """
    def signal_dict(self, signals: typing.Mapping[builtins.int, Signal]) -> None:
        """Runs every remaining bar, with the signal under key i applied on the i-th bar stepped
        (bar i on a fresh Ctx). Keys past the last bar are ignored; a negative key raises
        OverflowError. Signals are checked, and Ctrl-C stops the run, as in signal_list; of two
        keys naming one bar the later wins. The dict is read in place: one whose size changes
        meanwhile (a key's __index__, a signal handler) raises RuntimeError "dictionary changed
        size during iteration" and runs nothing.
        """
    def skip(self, skip: CtxSkip) -> None:
        """Runs the bars up to the target of `skip` (clamped to the last bar) without signals: each
        through the bar-open and bar-close steps. `skip(CtxSkip.end())` runs every remaining bar.
        Ctrl-C stops it between bars, as it stops signal_list.
        """
    def __len__(self) -> builtins.int:
        """The number of bars of the series (not the number left)."""
    def __next__(self) -> builtins.int:
        """Steps the cursor and runs the bar-open step; returns the bar index, StopIteration at the
        end.
        """
    def __iter__(self) -> Backtest:
        """The backtest itself: `for index in backtest` steps it bar by bar."""
    def to_pine(self) -> builtins.str:
        """The trades as a Pine Script v5 strategy text that replays them on a chart. Pine fills
        each order on the backtest's fill bar: it is placed on the bar before (Pine fills at the
        next open), or with `process_orders_on_close`, which the strategy then sets too, on the
        fill bar itself. Without trades the strategy places nothing. Raises RuntimeError when the
        bar an order is placed on has no open time (bars of the series without one are no
        hindrance otherwise).
        """
    def display(self) -> None:
        """Prints the report to standard output: the metrics, a summary of the trades and a chart of
        the equity.
        """

@typing.final
class Signal:
    """What to do on a bar: an order of a size, a target fraction of the equity, nothing, or close
    everything; with an optional `id`, carried to the fills, and `comment`.

    Made by Signal.Size(n), Signal.EquityPct(f), Signal.Long(), Signal.Short(), Signal.Hold() and
    Signal.CloseAll().
    """
    @property
    def id(self) -> typing.Optional[builtins.str]:
        """The label of the order, and so of the fills it makes (TradeEvent.id); None when unset."""
    @id.setter
    def id(self, id: typing.Optional[builtins.str]) -> None: ...
    @property
    def comment(self) -> typing.Optional[builtins.str]:
        """Free text kept with the signal (str() and to_dict show it); None when unset. The fills do
        not carry it: TradeEvent.comment is None.
        """
    @comment.setter
    def comment(self, comment: typing.Optional[builtins.str]) -> None: ...
    @property
    def equity_pct(self) -> typing.Optional[builtins.float]:
        """The target fraction of an EquityPct signal; None for other signals."""
    @property
    def size(self) -> typing.Optional[builtins.float]:
        """The order size of a Size signal; None for other signals."""
    @property
    def is_hold(self) -> builtins.bool:
        """True for Hold."""
    @property
    def is_close_all(self) -> builtins.bool:
        """True for CloseAll."""
    @staticmethod
    def Hold() -> Signal:
        """No order."""
    @staticmethod
    def Size(size: builtins.float) -> Signal:
        """An order of `size` units of the instrument, rounded to a whole multiple of min_qty:
        positive buys, negative sells.
        """
    @staticmethod
    def EquityPct(equity_pct: builtins.float) -> Signal:
        """An order that moves the position to the fraction `equity_pct` of the current equity (the
        position the orders still waiting for a price will leave): 1.0 fully long, 0.5 half the
        equity, -1.0 fully short, 0.0 flat. A fraction, not per cent: EquityPct(50) is 50 times
        the equity. With the equity at or below 0 it opens nothing: it closes a position of the
        other direction (any position for 0.0), counting every order still queued, and leaves one
        of its own direction as it is. A fraction within 0.00001 of the last one that made an
        order is a repeat and makes none, unless a Size order came in between; a CloseAll counts
        as a fraction of 0, as the start does.
        """
    @staticmethod
    def CloseAll() -> Signal:
        """An order that closes the whole position, counting the orders still waiting for a price:
        after a waiting CloseAll it adds nothing.
        """
    @staticmethod
    def Long() -> Signal:
        """EquityPct(1.0): the whole equity long."""
    @staticmethod
    def Short() -> Signal:
        """EquityPct(-1.0): the whole equity short."""
    def __str__(self) -> builtins.str:
        """A text such as "Signal { kind: EquityPct(1.0), id: None, comment: None }"."""
    def __repr__(self) -> builtins.str:
        """The same text as str()."""
    def to_dict(self) -> typing.Any:
        """The signal as a dict: {"kind": {"kind": "EquityPct", "value": 1.0}, "id": ..., "comment":
        ...}; the value of Hold and CloseAll is ().
        """
    @staticmethod
    def from_dict(obj: typing.Any) -> Signal:
        """The signal that a dict of to_dict's shape describes. Raises ValueError naming what is
        wrong.
        """

@typing.final
class OhlcvBar:
    """One price bar: its open and close times (UTC datetimes, or None) and its open, high, low,
    close and volume (NaN when unset). A plain value: series hand out copies.
    """
    def __new__(cls, open_time: typing.Optional[datetime.datetime] = None, close_time: typing.Optional[datetime.datetime] = None, open: typing.Optional[builtins.float] = None, high: typing.Optional[builtins.float] = None, low: typing.Optional[builtins.float] = None, close: typing.Optional[builtins.float] = None, volume: typing.Optional[builtins.float] = None) -> OhlcvBar:
        """A bar from the given fields; an omitted or None price is NaN, an omitted time None. A
        naive datetime (or a number) raises TypeError, and one in another zone than UTC
        ValueError "expected datetime.timezone.utc", each with a note on the conversion.
        """
    @property
    def open_time(self) -> typing.Optional[datetime.datetime]:
        """The time the bar opens, a UTC datetime; None when unset."""
    @open_time.setter
    def open_time(self, open_time: typing.Optional[datetime.datetime]) -> None: ...
    @property
    def close_time(self) -> typing.Optional[datetime.datetime]:
        """The time the bar closes, a UTC datetime; None when unset."""
    @close_time.setter
    def close_time(self, close_time: typing.Optional[datetime.datetime]) -> None: ...
    @property
    def open(self) -> builtins.float:
        """The first price of the bar; NaN when unset."""
    @open.setter
    def open(self, open: builtins.float) -> None: ...
    @property
    def high(self) -> builtins.float:
        """The highest price of the bar; NaN when unset."""
    @high.setter
    def high(self, high: builtins.float) -> None: ...
    @property
    def low(self) -> builtins.float:
        """The lowest price of the bar; NaN when unset."""
    @low.setter
    def low(self, low: builtins.float) -> None: ...
    @property
    def close(self) -> builtins.float:
        """The last price of the bar; NaN when unset."""
    @close.setter
    def close(self, close: builtins.float) -> None: ...
    @property
    def volume(self) -> builtins.float:
        """The volume traded during the bar; NaN when unset."""
    @volume.setter
    def volume(self, volume: builtins.float) -> None: ...
    def __str__(self) -> builtins.str:
        """A text such as "OhlcvBar { open_time: Some(2024-01-01T00:00:00Z), ..., volume: 1000.0 }".
        """
    def __repr__(self) -> builtins.str:
        """The same text as str()."""
    def merge(self, other: OhlcvBar) -> OhlcvBar:
        """A new bar spanning both: the open time and open of the earlier-opening bar, the close
        time and close of the later-closing one, the higher high, the lower low (NaN ignored),
        the summed volume. A bar without a time counts as the earliest; on a tie this bar wins.
        """
    def to_dict(self) -> typing.Any:
        """The bar as a dict: "open_time", "close_time", "open", "high", "low", "close", "volume".
        """
    @staticmethod
    def from_dict(obj: typing.Any) -> OhlcvBar:
        """A bar read from the attributes open_time, ..., volume of `obj` (another OhlcvBar, or any
        object with them), not from keys: a dict raises AttributeError.
        """

@typing.final
class LineStyle:
    """The style of a drawn line: Solid, Dashed or Dotted."""
    def __str__(self) -> builtins.str:
        """"solid", "dashed" or "dotted"."""
    @staticmethod
    def Solid() -> LineStyle:
        """A solid line."""
    @staticmethod
    def Dashed() -> LineStyle:
        """A dashed line."""
    @staticmethod
    def Dotted() -> LineStyle:
        """A dotted line."""

@typing.final
class Position:
    """Where a label is drawn: TopCenter or BottomCenter."""
    def __str__(self) -> builtins.str:
        """"top_center" or "bottom_center"."""
    @staticmethod
    def TopCenter() -> Position:
        """Above the bar."""
    @staticmethod
    def BottomCenter() -> Position:
        """Below the bar."""

@typing.final
class CtxSkip:
    """A target for Ctx.skip and Backtest.skip. A target past the last bar is the last bar."""
    @staticmethod
    def end() -> CtxSkip:
        """The last bar."""
    @staticmethod
    def bars(bars: builtins.int) -> CtxSkip:
        """`bars` bars after the current one (counted from bar_index, also before the first step).
        """
    @staticmethod
    def bar_index(bar_index: builtins.int) -> CtxSkip:
        """The bar at index `bar_index`."""
    @staticmethod
    def open_time_eq(open_time: datetime.datetime) -> CtxSkip:
        """The first bar whose open time equals `open_time` (a UTC datetime); the last bar when
        there is none.
        """
    @staticmethod
    def open_time_geq(open_time: datetime.datetime) -> CtxSkip:
        """The first bar whose open time is at or after `open_time` (a UTC datetime), in series
        order.
        """

def _get_core_version() -> builtins.str:
    """The library's version, such as "0.2.9"."""

def expectancy(pnl: typing.Sequence[builtins.float]) -> builtins.float:
    """The expected profit per trade in units of the average loss: (average win x win share + loss
    share x average loss) / |average loss|, over every trade of the list: [10, 20, -5] gives (15
    x 2/3 + 1/3 x -5) / 5 = 1.67. A profit of 0 or NaN counts as a loss (a NaN makes the result
    NaN). NaN for a list without a win or without a loss; losses that are all 0 give an infinity.
    """

def expectancy_score(expectancy: builtins.float, opportunity_bars: builtins.float) -> builtins.float:
    """expectancy x opportunity_bars."""

def pnl(qty: builtins.float, entry_price: builtins.float, current_price: builtins.float) -> builtins.float:
    """The profit of `qty` units bought at `entry_price` and valued at `current_price`: qty x
    (current - entry); a negative qty is a short.
    """

def profit_factor(gross_profit: builtins.float, gross_loss: builtins.float) -> builtins.float:
    """gross_profit / gross_loss; NaN when gross_loss is 0."""

def long_net_profit_ratio(long_net_profit: builtins.float, short_net_profit: builtins.float) -> builtins.float:
    """-long_net_profit / short_net_profit; NaN when short_net_profit is 0."""

def win_rate(profitable_trades: builtins.int, total_trades: builtins.int) -> builtins.float:
    """profitable_trades / total_trades, a fraction; NaN when total_trades is 0. Counts are ints
    from 0 up (OverflowError when negative).
    """

def avg_trade(net_profit: builtins.float, closed_trades: builtins.int) -> builtins.float:
    """net_profit / closed_trades; NaN when closed_trades is 0."""

def avg_winning_trade(gross_profit: builtins.float, winning_trades: builtins.int) -> builtins.float:
    """gross_profit / winning_trades; NaN when winning_trades is 0."""

def avg_losing_trade(gross_loss: builtins.float, losing_trades: builtins.int) -> builtins.float:
    """gross_loss / losing_trades, sign kept; NaN when losing_trades is 0."""

def avg_win_loss_ratio(avg_winning_trade: builtins.float, avg_losing_trade: builtins.float) -> builtins.float:
    """avg_winning_trade / avg_losing_trade, sign kept; NaN when avg_losing_trade is 0."""

def sharpe_ratio(mean_returns: builtins.float, std_returns: builtins.float, risk_free_rate: builtins.float) -> builtins.float:
    """(mean_returns - risk_free_rate) / std_returns; NaN when std_returns is 0. Not annualised."""

def sortino_ratio(mean_returns: builtins.float, negative_returns_stdev: builtins.float, risk_free_rate: builtins.float) -> builtins.float:
    """(mean_returns - risk_free_rate) / negative_returns_stdev; NaN when the latter is 0. Not
    annualised.
    """

def sharpe_ratio_from_returns(returns: typing.Sequence[builtins.float], risk_free_rate: builtins.float) -> builtins.float:
    """(mean - risk_free_rate) / standard deviation of `returns` (population, divisor n); NaN for an
    empty list or zero variance. Per period, not annualised.
    """

def sortino_ratio_from_returns(returns: typing.Sequence[builtins.float], risk_free_rate: builtins.float) -> builtins.float:
    """(mean of all returns - risk_free_rate) / standard deviation of the negative returns around
    their own mean (population); NaN without negative returns or when they are all equal. Not
    annualised.
    """

def omega_ratio_from_returns(returns: typing.Sequence[builtins.float], risk_free_rate: builtins.float) -> builtins.float:
    """(sum of the positive returns - risk_free_rate) / |sum of the negative returns|, so the ratio
    is positive for a gain: [0.02, -0.01] gives 2.0. Zeros and NaN count in neither sum; NaN
    without negative returns.
    """

def omega_ratio(positive_returns_sum: builtins.float, negative_returns_sum: builtins.float, risk_free_rate: builtins.float) -> builtins.float:
    """(positive_returns_sum - risk_free_rate) / |negative_returns_sum|: a sum of losses may be
    given negative or positive, and a gain gives a positive ratio. NaN when negative_returns_sum
    is 0.
    """

def net_profit_pct(net_profit: builtins.float, initial_capital: builtins.float) -> builtins.float:
    """net_profit / initial_capital, a fraction (not per cent)."""

def gross_profit_pct(gross_profit: builtins.float, initial_capital: builtins.float) -> builtins.float:
    """gross_profit / initial_capital, a fraction."""

def gross_loss_pct(gross_loss: builtins.float, initial_capital: builtins.float) -> builtins.float:
    """gross_loss / initial_capital, a fraction."""

def long_net_profit_pct(long_net_profit: builtins.float, initial_capital: builtins.float) -> builtins.float:
    """long_net_profit / initial_capital, a fraction."""

def short_net_profit_pct(short_net_profit: builtins.float, initial_capital: builtins.float) -> builtins.float:
    """short_net_profit / initial_capital, a fraction."""

def accuracy(tp_count: builtins.float, fp_count: builtins.float, fn_count: builtins.float, tn_count: builtins.float) -> builtins.float:
    """(tp + tn) / (tp + fp + fn + tn), from float counts."""

def precision(tp_count: builtins.float, fp_count: builtins.float) -> builtins.float:
    """tp / (tp + fp); NaN when both are 0."""

def recall(tp_count: builtins.float, fn_count: builtins.float) -> builtins.float:
    """tp / (tp + fn); NaN when both are 0."""

def f1(precision: builtins.float, recall: builtins.float) -> builtins.float:
    """2 x precision x recall / (precision + recall); NaN when both are 0."""

def annualization_factor(timeframe: Timeframe, trading_days_per_year: builtins.float) -> builtins.float:
    """Bars of `timeframe` per year: trading_days_per_year x 24 hours over the bar's length (a month
    is 30 days, a year 365): Days(1) with 252 gives 252.0, Hours(1) with 252 gives 6048.0
    (24-hour days), Weeks(1) 36.0 and Months(1) 8.4. Raises RuntimeError "Unknown timeframe" for
    Unknown, Ticks and Ranges, and "Zero-length timeframe 0D" (naming the period) for a period of
    count 0.
    """

def max_drawdown_from_equity(equity: typing.Sequence[builtins.float]) -> builtins.float:
    """The largest fall from a running peak, as a fraction of that peak: [100, 120, 90, 130] gives
    0.25. 0.0 for an empty list or one that never falls from a positive peak; NaN and infinite
    values are skipped.
    """
