// Times are datetimes carrying the UTC time zone; a naive datetime given as an
// argument raises TypeError, one in another zone ValueError. Prices are in the
// instrument's currency. "Fraction" means 0.5 for half: nothing here is in per
// cent.
// Borrow conflicts (an object used while another call holds it) raise
// RuntimeError everywhere and are not repeated in each text.
#include "core_docstrings.hpp"

#include "base/error.hpp"

#include <string>

namespace kovalt::stubgen {
namespace {

// Shared by the unit makers Years, Weeks, Days, Hours, Minutes and Seconds. Months, Ticks and
// Ranges have texts of their own because a month is given a length of 30 days and ticks and ranges
// have no length of time.
constexpr std::string_view maker =
    "A period of `value` units; `value` is an int from 0 up (OverflowError when negative).";

} // namespace

// Each key is either "Class.member" or a bare name for a class or module function, and case
// matters: "Timeframe.Days" (the maker) and "Timeframe.days" (the property) are separate entries.
// A text may use "\n\n" to separate a first summary paragraph from the details that follow.
const std::vector<CoreDocstring>& core_docstrings() {
    // This function-local static is built on the first call, which C++ makes thread-safe, and it
    // lives for the rest of the program. That lets both functions hand out references and
    // string_views into it without copying.
    static const std::vector<CoreDocstring> docstrings = {
        // ---- Timeframe
        {"Timeframe",
         "The period of the bars of a series: a count of years (\"1Y\"), months (\"1M\"), weeks (\"1W\"), days "
         "(\"1D\"), hours (\"1h\"), minutes (\"5m\") or seconds (\"30s\"), a count of ticks (\"100T\") or ranges "
         "(\"10R\"), or Unknown (\"?\").\n\nMade by Timeframe.Days(1) and its siblings, from_str or from_duration; "
         "`Ohlcv.timeframe` holds one. == compares identity: compare str(t) to compare periods."},
        {"Timeframe.years", "The number of years of a Years period; None for every other period."},
        {"Timeframe.months", "The number of months of a Months period; None for every other period."},
        {"Timeframe.weeks", "The number of weeks of a Weeks period; None for every other period."},
        {"Timeframe.days", "The number of days of a Days period; None for every other period."},
        {"Timeframe.hours", "The number of hours of a Hours period; None for every other period."},
        {"Timeframe.minutes", "The number of minutes of a Minutes period; None for every other period."},
        {"Timeframe.seconds", "The number of seconds of a Seconds period; None for every other period."},
        {"Timeframe.ticks", "The number of ticks of a Ticks period; None for every other period."},
        {"Timeframe.ranges", "The number of ranges of a Ranges period; None for every other period."},
        {"Timeframe.unknown", "True for the Unknown period."},
        {"Timeframe.duration",
         "The length of the period: a month counts 30 days and a year 365.\n\nRaises ValueError \"Invalid "
         "timeframe\" for Ticks, Ranges and Unknown, which have no length of time."},
        {"Timeframe.__str__", "The short text form: \"1D\", \"4h\", \"5m\", \"30s\", \"1W\", \"1M\", \"1Y\", \"100T\", "
                              "\"10R\", or \"?\" for Unknown; from_str reads it back."},
        {"Timeframe.from_str",
         "The period a short text names: a count followed by Y, M (months), W, D, h, m (minutes), s, T (ticks) or "
         "R (ranges), as str() writes it: \"1D\", \"4h\", \"5m\", \"1M\".\n\nNever raises: any other text, "
         "lower-case \"1d\" included, gives Unknown, which later calls that need a length refuse."},
        {"Timeframe.__repr__", "The constructor form: \"Days(1)\", \"Minutes(5)\", \"Unknown\"."},
        {"Timeframe.Years", maker},
        {"Timeframe.Months", "A period of `value` months (30 days each where a length is needed); `value` is an "
                             "int from 0 up."},
        {"Timeframe.Weeks", maker},
        {"Timeframe.Days", maker},
        {"Timeframe.Hours", maker},
        {"Timeframe.Minutes", maker},
        {"Timeframe.Seconds", maker},
        {"Timeframe.Ticks", "A period of `value` ticks: bars of a fixed number of trades, with no length of time."},
        {"Timeframe.Ranges", "A period of `value` ranges: bars of a fixed price range, with no length of time."},
        {"Timeframe.Unknown", "The unknown period, the period of a series until one is set."},
        {"Timeframe.from_duration",
         "The period of the largest unit that fits in `duration`, its count truncated: 1 day gives Days(1), "
         "14 days Weeks(2), 31 days Months(1), 90 minutes Hours(1).\n\nRaises ValueError \"Invalid duration\" "
         "for a zero or negative duration."},

        // ---- Sym
        {"Sym",
         "An instrument: how its prices and order sizes are stepped, its names and its currencies.\n\nA backtest "
         "needs `min_tick` and `min_qty` (both NaN in a new Sym): fills round to `min_tick` and order sizes to "
         "whole multiples of `min_qty`. For a stock: sym = Sym(); sym.kind = SymKind.Stock(); sym.min_tick = 0.01; "
         "sym.min_qty = 1.0. Sym.BTC_USD() and its siblings are ready-made crypto pairs."},
        {"Sym.__new__", "An instrument with every field unset: kind Unknown, NaN steps and scales, no names."},
        {"Sym.id", "The instrument's identifier; None when unset."},
        {"Sym.ticker_id", "The exchange-qualified ticker, such as \"BITSTAMP:BTCUSD\"; None when unset."},
        {"Sym.kind",
         "What the instrument is; sets the trading days per year of the annualisation (365 for Crypto, 252 for "
         "every other kind)."},
        {"Sym.min_tick",
         "The price step, in the price's currency: fill prices round to it. NaN when unset, which a backtest "
         "refuses."},
        {"Sym.min_qty",
         "The order-size step, in units of the instrument: order sizes are rounded to whole multiples of it. "
         "NaN when unset, which a backtest refuses."},
        {"Sym.prefix", "The exchange part of `ticker_id`, such as \"BITSTAMP\"; None when unset."},
        {"Sym.currency", "The currency of the prices, such as \"USD\"; the report prints it; None when unset."},
        {"Sym.base_currency", "For a pair, the currency bought and sold, such as \"BTC\"; None when unset."},
        {"Sym.ticker", "The ticker without the exchange, such as \"BTCUSD\"; None when unset."},
        {"Sym.country", "The country of the listing; None when unset."},
        {"Sym.price_scale",
         "The number of price steps per unit of price (1 / min_tick for the ready-made pairs); NaN when unset. "
         "Carried with the instrument; the backtest does not read it."},
        {"Sym.point_value",
         "The value of a price move of 1 for one unit of the instrument; NaN when unset. Carried with the "
         "instrument; the backtest does not read it."},
        {"Sym.metadata", "Free text carried with the instrument; None when unset."},
        {"Sym.qty_scale",
         "1 / min_qty: the number of size steps per unit. Raises RuntimeError \"min_qty must be greater than 0.0\" "
         "when `min_qty` is NaN, zero or negative."},
        {"Sym.__str__", "A short text: \"Sym(ticker_id=..., id=..., kind=...)\"."},
        {"Sym.__repr__", "The same text as str()."},
        {"Sym.from_dict",
         "The instrument that `dict` describes, with the keys to_dict writes (every key is needed: a missing one "
         "raises KeyError). A value of the wrong type raises TypeError with a note naming its key."},
        {"Sym.to_dict",
         "The fields as a dict: \"id\", \"ticker_id\", \"kind\" (its text form, such as \"stock\"), \"min_tick\", "
         "\"min_qty\", \"prefix\", \"currency\", \"base_currency\", \"ticker\", \"country\", \"price_scale\", "
         "\"point_value\", \"metadata\"; unset texts are None and unset numbers NaN."},
        {"Sym.BTC_USD", "Bitcoin in US dollars on Bitstamp: prices in whole dollars (min_tick 1.0), sizes in "
                        "millionths (min_qty 1e-06)."},
        {"Sym.ETH_USD", "Ether in US dollars on Bitstamp: min_tick 0.1, min_qty 0.0001."},
        {"Sym.SOL_USD", "Solana in US dollars on Binance: min_tick 0.01, min_qty 0.001."},
        {"Sym.DOGE_USD", "Dogecoin in US dollars on Binance: min_tick 0.0001, min_qty 0.001."},

        // ---- SymKind
        {"SymKind",
         "The kind of an instrument: Stock, Future, Option, Forex, Crypto, Unknown, or Other with a text of its "
         "own."},
        {"SymKind.periods",
         "Trading days per year for the annualisation: 365.0 for Crypto, 252.0 for every other kind."},
        {"SymKind.__str__", "The text form: \"stock\", \"future\", \"option\", \"forex\", \"crypto\", \"unknown\", "
                            "or an Other's own text."},
        {"SymKind.__repr__", "The same text as str()."},
        {"SymKind.from_str",
         "The kind that a lower-case text names (\"stock\", \"crypto\", ...); any other text, \"Stock\" included, "
         "gives Other holding the text. Never raises for the text."},
        {"SymKind.Stock", "A stock: 252 trading days a year."},
        {"SymKind.Future", "A future: 252 trading days a year."},
        {"SymKind.Option", "An option: 252 trading days a year."},
        {"SymKind.Forex", "A currency pair: 252 trading days a year."},
        {"SymKind.Crypto", "A crypto asset: 365 trading days a year."},
        {"SymKind.Unknown", "The kind of a new Sym: 252 trading days a year."},
        {"SymKind.Other", "A kind of its own, named by `kind` (kept as given): 252 trading days a year."},

        // ---- Ohlcv
        {"Ohlcv",
         "A series of price bars and its period (`timeframe`).\n\nThe bars are kept in the order they were added: "
         "nothing sorts or checks them on the way in (sanity_check reports, sort orders). copy(), ref(), "
         "Ctx.ohlcv and every Ctx built on the series share its bars, so a change through one is seen by all; "
         "slice, head, tail, resample, from_bars and from_pandas make independent series. `o[i]` gives a copy of "
         "bar i (negative counts from the end) or None out of range; iteration gives copies of the bars."},
        {"Ohlcv.__new__", "A new empty series with the Unknown period."},
        {"Ohlcv.timeframe",
         "The period of the bars. Unknown until set, never guessed from the times; a Backtest without "
         "`annualization_factor` and Ctx.annualization_factor need a period with a length of time. Setting it changes it for every handle on the series."},
        {"Ohlcv.open_time", "A new list of the bars' open times (UTC datetimes), None where a bar has none."},
        {"Ohlcv.close_time", "A new list of the bars' close times (UTC datetimes), None where a bar has none."},
        {"Ohlcv.open", "A new list of the bars' opens, in series order (NaN stays NaN)."},
        {"Ohlcv.high", "A new list of the bars' highs, in series order."},
        {"Ohlcv.low", "A new list of the bars' lows, in series order."},
        {"Ohlcv.close", "A new list of the bars' closes, in series order."},
        {"Ohlcv.volume", "A new list of the bars' volumes, in series order."},
        {"Ohlcv.bars", "A new list of copies of the bars, in series order; changing one does not change the series."},
        {"Ohlcv.from_bars", "A new independent series of copies of `bars`, in their order, with the Unknown period."},
        {"Ohlcv.__getitem__",
         "A copy of the bar at `index` (a negative index counts from the end), or None out of range. A slice "
         "raises TypeError: use slice()."},
        {"Ohlcv.__len__", "The number of bars."},
        {"Ohlcv.__iter__", "Copies of the bars, in series order."},
        {"Ohlcv.slice",
         "A new independent series of the bars that `slice` selects (None for the ends, negative bounds from the "
         "end), with this period. A step above 1 takes every step-th bar, as list slicing does; a negative step "
         "raises RuntimeError."},
        {"Ohlcv.head", "A new independent series of the first min(count, len) bars, with this period."},
        {"Ohlcv.tail", "A new independent series of the last min(count, len) bars, with this period."},
        {"Ohlcv.copy",
         "A second handle on the same series: no bar is copied, and a change through either is seen through "
         "both. `head(len(o))` makes an independent copy."},
        {"Ohlcv.extend",
         "Appends copies of all of `other`'s bars; this period stays. `o.extend(o)` raises RuntimeError; "
         "`o.extend(o.copy())` doubles the series. Ctrl-C stops it with the series as it was."},
        {"Ohlcv.resample",
         "A new independent series with the bars merged into bars of `timeframe` (open, latest close, "
         "highest high, lowest low, summed volume), labelled with that period; a bucket of bars without close "
         "times takes its last bar's close.\n\nWith `align_utc` the buckets "
         "are the cells of a UTC grid: consecutive bars that open in one cell form a bucket, which opens at the "
         "cell's start with the open of its first bar in series order (bars out of order inside a cell keep "
         "that one's open). Without it, and for Ticks and Ranges, a bucket takes the open time and open of its "
         "earliest-opening bar (the first of equal ones), as OhlcvBar.merge does. Without it a bucket starts at "
         "its first bar and lasts the period's length, and a bar out of order that opens before the bucket's "
         "first bar joins it (a reversed 100-hour series resampled to Days(1) gives one bar spanning five "
         "days). Days count from 1970-01-01, weeks from Monday (several weeks from Monday 1970-01-05), "
         "months and years from January 1970. Hours up to 24, and minutes and seconds up to 60, restart their "
         "grid each day, hour and minute (Minutes(45) opens buckets at :00 and :45, the second one 15 minutes "
         "long); longer counts run from 1970-01-01 00:00 UTC (Minutes(120) at every even hour, Minutes(90) at "
         "00:00, 01:30, ...). A Days or Hours bucket closes at its start plus the period, or at midnight when "
         "an hours grid leaves a shorter last cell in the day (Hours(5) from 20:00); the others keep the "
         "latest close time of their bars. Ticks(n) and Ranges(n) group every n bars. Raises "
         "RuntimeError \"Unknown timeframe\" for Unknown (what Timeframe.from_str gives for a text it does not "
         "read, such as \"1d\"), with or without alignment, and ValueError for a period shorter "
         "than the series' own (a month counts as 30 days, a year as 365): resampling only merges bars. An "
         "aligned bucket that would open or close outside the years 1 to 9999 raises RuntimeError naming its "
         "first bar, and nothing is made."},
        {"Ohlcv.sort",
         "Sorts the bars in place by open time, oldest first when `ascending` (bars without an open time first), "
         "newest first otherwise. Bars with equal open times may change places. Ctrl-C stops it with the series "
         "as it was."},
        {"Ohlcv.reverse", "Reverses the order of the bars in place. Ctrl-C stops it with the series as it was."},
        {"Ohlcv.clear", "Removes every bar; the period stays."},
        {"Ohlcv.pop", "Removes and returns the last bar; None when the series is empty."},
        {"Ohlcv.shift", "Removes and returns the first bar (the others move up); None when the series is empty."},
        {"Ohlcv.push", "Appends a copy of `bar`, unchecked."},
        {"Ohlcv.push_many", "Appends copies of `bars` in order, unchecked; an element that is not an OhlcvBar raises "
                            "TypeError and appends nothing."},
        {"Ohlcv.from_pandas",
         "A new series from a pandas DataFrame, read by the lower-case column "
         "names open, high, low, close, volume, open_time (or time) and close_time; a missing price column "
         "reads as NaN and a missing time column as None. A column named time stands for each of open_time "
         "and close_time that is missing: alone, it gives bars that close when they open. A frame whose "
         "times are in its index or a date, datetime or timestamp column, or whose price or time columns differ from these names only in case, "
         "spaces or underscores, raises ValueError with the rename or reset_index() that fixes it.\n\nTimes must be UTC (a timezone-aware column); naive "
         "times and numbers raise TypeError, times in another zone ValueError \"expected "
         "datetime.timezone.utc\", each with a note on the conversion; a value that does not "
         "convert keeps its error, with a note naming its column and row. A frame that would load "
         "wrong, such as one with rows but none of the columns, one whose columns are a MultiIndex (yfinance's) "
         "or "
         "repeat a name, or one with times and other columns but none of open, high, low, close and volume, "
         "raises ValueError with a note on the fix; a column label is never read as a value. `timeframe` "
         "sets the period, which is never guessed from the times; "
         "None leaves it Unknown."},
        {"Ohlcv.to_pandas",
         "A new pandas DataFrame with the columns open_time, close_time (UTC datetimes or None), open, high, "
         "low, close and volume (float64), one row per bar. Needs pandas."},
        {"Ohlcv.sanity_check",
         "Checks the bars from the first and stops at the first bad one.\n\nReturns (True, None) when every "
         "bar passes, else (False, report): one line naming that bar's index, its open and close times and "
         "everything wrong with it, such as \"bar[3 | Some(2024-01-01T03:00:00Z) | None]: close_time <= "
         "open_time, close_time <= prev_bar.close_time, volume is NaN\"; an empty series gives (False, \"ohlcv is "
         "empty\"). Checked: close time after open time, open and close times after the previous bar's (and "
         "the open time not before its close time), no NaN, prices above 0, volume not "
         "negative, no infinite value, the high not below the low. Not checked: the high and low against the "
         "open and close. Never raises for the bars."},
        {"Ohlcv.ref", "The same as copy(): a second handle on the same series."},

        // ---- Ctx
        {"Ctx",
         "A cursor over a bar series, with the instrument: one position shared by the indicators and the "
         "backtest built on it.\n\nStepping (next(), iteration, an indicator's collect, a backtest's "
         "signal_list) moves it forward; reset() moves it back before the first bar, and skip() puts it on any "
         "bar, an earlier one too. A Ctx stepped to the end has no bars left for the next user: give each "
         "collect and each Backtest a Ctx of its own (`Ctx(bars, sym)` is cheap and shares the bars)."},
        {"Ctx.__new__",
         "A cursor before the first bar of `ohlcv` (shared, not copied; None: an empty series) for the "
         "instrument `sym` (copied; None: an unset Sym, which a backtest refuses)."},
        {"Ctx.bar_index",
         "The index of the current bar: 0 before the first step as on the first bar, or the bar a skip put the "
         "cursor on; the next step, a collect or a Backtest run still starts from bar 0 until the first step."},
        {"Ctx.bar",
         "A copy of the current bar: the bar at bar_index, bar 0 before the first step unless a skip moved the "
         "cursor (an indicator's next() reads that bar too). Raises RuntimeError on an empty series."},
        {"Ctx.is_initialized", "True once the cursor has made its first step."},
        {"Ctx.sym", "A copy of the instrument; changing it does not change the cursor's."},
        {"Ctx.ohlcv", "A handle on the cursor's bar series (shared: a change through it is what the cursor reads)."},
        {"Ctx.annualization_factor",
         "Bars per year: the trading days per year of the instrument's kind (365 for Crypto, 252 otherwise) "
         "times 24 hours, divided by the bar period's length. Intraday bars count 24-hour days: hourly bars of a "
         "stock give 6048, not 252 x 6.5; weekly bars of a stock give 36 and monthly ones 8.4 (a month counts "
         "30 days), not 52 and 12. Raises RuntimeError \"Unknown timeframe\" for a series without a "
         "length of time (Unknown, Ticks, Ranges), and \"Zero-length timeframe 0D\" (naming the period) for "
         "a period of count 0."},
        {"Ctx.copy", "A new, independent cursor on the same bars at the same position."},
        {"Ctx.reset",
         "Moves the cursor back before the first bar. What was built on it keeps its state (an indicator's "
         "state is never reset, and a Backtest appends a second run to the first): a new run over the bars "
         "needs new indicator objects and a new Backtest."},
        {"Ctx.next", "Steps to the next bar and returns its index; None when no bar is left (the cursor stays)."},
        {"Ctx.__len__", "The number of bars of the series (not the number left)."},
        {"Ctx.__next__", "Steps to the next bar and returns its index; StopIteration when no bar is left."},
        {"Ctx.__iter__", "The cursor itself: `for index in ctx` steps it through the remaining bars."},
        {"Ctx.skip",
         "Puts the cursor on the target of `skip` without running anything on the bars passed: forward or "
         "back, clamped to the last bar; an open time that no bar has gives the last bar. On a Ctx not stepped "
         "yet, the next step still goes to bar 0."},
        {"Ctx.ref", "A second Python object on this same cursor: stepping either steps both."},

        // ---- Trade and TradeEvent
        {"Trade",
         "One trade of a backtest: its entry fill, its exit fill once closed, its size and its profit. A copy: "
         "it does not change as the backtest goes on."},
        {"Trade.size", "The units traded: positive for a long trade, negative for a short one."},
        {"Trade.entry", "The fill that opened the trade; set on every trade a backtest lists (typed Optional)."},
        {"Trade.exit", "The fill that closed the trade; None while the trade is open."},
        {"Trade.pnl",
         "The profit in the price's currency: realised once closed, at the last price while open."},
        {"Trade.direction", "TradeDirection.Long or TradeDirection.Short, by the sign of `size`."},
        {"Trade.is_active", "True while the trade is open."},
        {"Trade.is_closed", "True once the trade has an exit."},
        {"Trade.to_dict",
         "The trade as a dict: \"size\", \"pnl\", \"entry\" and \"exit\" (each a TradeEvent's dict, or None)."},
        {"TradeEvent",
         "A fill: the bar the order was made on, the bar it filled on, the price and the order's id."},
        {"TradeEvent.id",
         "The `id` of the signal whose order filled (for EquityPct orders, Long and Short, the index of the bar "
         "the order was made on, as text, when the signal has none); None when the order had none."},
        {"TradeEvent.order_bar_index",
         "The index of the bar on which the order was made, also when its fill waited for a price."},
        {"TradeEvent.fill_bar_index",
         "The index of the bar on which the order filled: the next bar's open, or the same bar's close with "
         "`process_orders_on_close`; later when bars without that price made the order wait. Look up its time "
         "with `bars.open_time[index]`."},
        {"TradeEvent.price", "The fill price, rounded to the instrument's `min_tick`."},
        {"TradeEvent.comment",
         "None: a fill carries no comment, also when the signal that made the order has one."},
        {"TradeEvent.to_dict",
         "The fill as a dict: \"id\", \"order_bar_index\", \"fill_bar_index\", \"price\", \"comment\"."},
        {"TradeDirection",
         "The side of a trade: TradeDirection.Long or TradeDirection.Short. Compared by value (== and !=); "
         "int() gives 1 for Long and -1 for Short."},
        {"TradeDirection.__int__", "1 for Long, -1 for Short."},
        {"TradeDirection.__eq__",
         "True for the same side, and for an int equal to int(self) (TradeDirection.Long == 1; True counts as 1); "
         "False for anything else, a float among them."},
        {"TradeDirection.__ne__", "The opposite of ==."},

        // ---- Backtest
        {"Backtest",
         "Runs orders on the bars of a Ctx and measures the result.\n\nEach bar: the bar-open step fills the "
         "orders made on the bar before at this bar's open and values the position at this bar's close, then "
         "the bar's signal makes an order. With `process_orders_on_close` the bar-close step, after the signal, "
         "fills the orders at the bar's close and values the position instead. The run starts where the Ctx "
         "stands: on a Ctx that indicators (collect) or a loop already stepped to the end, nothing runs and the "
         "results are empty.\n\nAmounts are in the price's "
         "currency; \"_pct\" results are fractions (0.05 is 5 %). Ratios with a zero divisor are NaN."},
        {"Backtest.__new__",
         "A backtest on the cursor of `ctx` (shared: stepping either steps both).\n\n`initial_capital`: the "
         "starting equity (not checked: 0, negative or NaN give meaningless results). "
         "`process_orders_on_close`: fill each order at the close of the bar it was made on instead of the next "
         "bar's open. `debug`: print a line per applied signal. `risk_free_rate`: a per-bar rate subtracted from "
         "the mean return in the ratios; None (or NaN) is 0. "
         "`annualization_factor`: bars per year for the Sharpe and Sortino ratios, which are scaled by its "
         "square root; None (or NaN) takes ctx.annualization_factor (24-hour days and 30-day months, so give it "
         "for intraday stock bars, e.g. 252 * 6.5 * 60 / 5 for 5-minute bars, and for weekly or monthly bars, "
         "which give 36 and 8.4 a year for a stock).\n\nRaises RuntimeError when the Sym has no min_tick or "
         "min_qty, or one rounding cannot use (not finite, negative, or outside 2^-971 to 2^971; a min_tick of 0 "
         "leaves prices unrounded), and when annualization_factor is None (or NaN) and the bars have no length of "
         "time or a period of count 0."},
        {"Backtest.initial_capital", "The starting equity given to the constructor."},
        {"Backtest.process_orders_on_close", "Whether orders fill at the close of the bar they were made on."},
        {"Backtest.ctx", "A new Ctx object on the backtest's cursor: stepping it steps the backtest's bars."},
        {"Backtest.equity",
         "The equity at the last bar run (initial_capital + net_profit + open profit); `initial_capital` before "
         "any. With `process_orders_on_close` it is NaN between a bar's bar-open and bar-close steps."},
        {"Backtest.equity_list",
         "A new list of the equity at each bar run, valued at the bar's close (the last close known when it has "
         "none). With `process_orders_on_close` a bar's equity is NaN until its bar-close step has run."},
        {"Backtest.net_equity",
         "initial_capital + net_profit: the equity counting closed trades only; `initial_capital` before any bar."},
        {"Backtest.net_equity_list", "A new list of the net equity at each bar run."},
        {"Backtest.pnl_list", "A new list of the closed trades' profits, in closing order."},
        {"Backtest.open_profit", "The profit of the open trades at the last price."},
        {"Backtest.net_profit",
         "The profit of the closed trades: their profits summed in closing order (gross_profit - gross_loss up "
         "to rounding)."},
        {"Backtest.net_profit_pct", "net_profit / initial_capital, a fraction."},
        {"Backtest.gross_profit", "The sum of the closed trades' profits above 0."},
        {"Backtest.gross_profit_pct", "gross_profit / initial_capital, a fraction."},
        {"Backtest.gross_loss",
         "The sum of the closed trades' losses, as a positive amount; a trade closed at a profit of 0 counts "
         "as a loss of 0."},
        {"Backtest.gross_loss_pct", "gross_loss / initial_capital, a fraction."},
        {"Backtest.win_rate",
         "The winning closed trades divided by all trades, the open ones included: one winning closed trade "
         "and one open trade give 0.5. A fraction; NaN without any trade. The report's \"% Profitable\" is the "
         "same figure."},
        {"Backtest.profit_factor",
         "gross_profit / gross_loss; NaN when gross_loss is 0 (no losing trade, or only trades closed at 0)."},
        {"Backtest.avg_trade", "net_profit / the number of closed trades; NaN without a closed trade."},
        {"Backtest.avg_winning_trade", "gross_profit / the number of winning trades; NaN without one."},
        {"Backtest.avg_losing_trade",
         "gross_loss / the number of losing trades (positive), a trade closed at 0 counting as losing; NaN "
         "without one."},
        {"Backtest.avg_win_loss_ratio",
         "avg_winning_trade / avg_losing_trade; NaN without a winning trade, without a losing trade, or when "
         "avg_losing_trade is 0."},
        {"Backtest.returns_list",
         "A new list of the per-bar returns of the equity, (e[i] - e[i-1]) / e[i-1], one fewer than the bars run; "
         "NaN where e[i-1] is 0."},
        {"Backtest.position_size", "The units held now: positive long, negative short, 0 flat."},
        {"Backtest.open_trades", "A new list of copies of the open trades, oldest first."},
        {"Backtest.closed_trades", "A new list of copies of the closed trades, in closing order."},
        {"Backtest.trades", "A new list: the open trades (oldest first), then the closed ones (in closing order)."},
        {"Backtest.open_trades_ids", "The entry ids of the open trades that have one, oldest first."},
        {"Backtest.sharpe_ratio",
         "The mean per-bar return less the risk-free rate, over the returns' standard deviation (population), "
         "times the square root of the annualization factor. NaN with fewer than two bars or constant returns."},
        {"Backtest.sortino_ratio",
         "As sharpe_ratio, over the standard deviation of the negative returns around their own mean instead. "
         "NaN with fewer than two negative returns that differ."},
        {"Backtest.expectancy", "expectancy(pnl_list): see the module function; NaN without both a win and a loss."},
        {"Backtest.on_bar_open",
         "Runs the bar-open step on the current bar: fills the waiting orders at its open, or leaves them "
         "waiting when the open is NaN or infinite, and values the position at the bar's close. With "
         "`process_orders_on_close` it fills nothing and leaves the bar's equity NaN for on_bar_close. Iterating "
         "the backtest runs it on each bar; call it only when stepping the Ctx some other way."},
        {"Backtest.on_bar_close",
         "Runs the bar-close step on the current bar: with `process_orders_on_close` fills the waiting orders "
         "at its close and values the position; without, it fills nothing. A loop of your own calls it "
         "after the bar's signal."},
        {"Backtest.signal",
         "Applies `signal` on the current bar without stepping (for a loop of your own). Raises ValueError, "
         "changing nothing, for a size or fraction that is not finite, or a Size that would leave a position "
         "that is not finite."},
        {"Backtest.signal_list",
         "Runs the bars from the cursor on: element i is the signal of the i-th bar stepped (None: no order). "
         "Elements left when the bars run out are dropped; bars after the last element are not run. An "
         "element that is not a Signal or None raises TypeError, and a size or fraction that is not finite or a "
         "Size that would leave a position that is not finite raises ValueError, before anything runs. Ctrl-C "
         "stops the run between bars: the bars run so far stay run (one value each in equity_list), and the Ctx "
         "stands on the last of them (where it stood, when none was run)."},
        {"Backtest.signal_dict",
         "Runs every remaining bar, with the signal under key i applied on the i-th bar stepped (bar i on a "
         "fresh Ctx). Keys past the last bar are ignored; a negative key raises OverflowError. Signals are "
         "checked, and Ctrl-C stops the run, as in signal_list; of two keys naming one bar the later wins. The "
         "dict is read in place: one whose size changes meanwhile (a key's __index__, a signal handler) raises "
         "RuntimeError \"dictionary changed size during iteration\" and runs nothing."},
        {"Backtest.skip",
         "Runs the bars up to the target of `skip` (clamped to the last bar) without signals: each through the "
         "bar-open and bar-close steps. `skip(CtxSkip.end())` runs every remaining bar. Ctrl-C stops it between "
         "bars, as it stops signal_list."},
        {"Backtest.__len__", "The number of bars of the series (not the number left)."},
        {"Backtest.__next__",
         "Steps the cursor and runs the bar-open step; returns the bar index, StopIteration at the end."},
        {"Backtest.__iter__", "The backtest itself: `for index in backtest` steps it bar by bar."},
        {"Backtest.to_pine",
         "The trades as a Pine Script v5 strategy text that replays them on a chart. Pine fills each order on "
         "the backtest's fill bar: it is placed on the bar before (Pine fills at the next open), or with "
         "`process_orders_on_close`, which the strategy then sets too, on the fill bar itself. Without trades "
         "the strategy places nothing. Raises RuntimeError when the bar an order is placed on has no open "
         "time (bars of the series without one are no hindrance otherwise)."},
        {"Backtest.display",
         "Prints the report to standard output: the metrics, a summary of the trades and a chart of the equity."},

        // ---- Signal
        {"Signal",
         "What to do on a bar: an order of a size, a target fraction of the equity, nothing, or close "
         "everything; with an optional `id`, carried to the fills, and `comment`.\n\nMade by Signal.Size(n), "
         "Signal.EquityPct(f), Signal.Long(), Signal.Short(), Signal.Hold() and Signal.CloseAll()."},
        {"Signal.id",
         "The label of the order, and so of the fills it makes (TradeEvent.id); None when unset."},
        {"Signal.comment",
         "Free text kept with the signal (str() and to_dict show it); None when unset. The fills do not carry "
         "it: TradeEvent.comment is None."},
        {"Signal.equity_pct", "The target fraction of an EquityPct signal; None for other signals."},
        {"Signal.size", "The order size of a Size signal; None for other signals."},
        {"Signal.is_hold", "True for Hold."},
        {"Signal.is_close_all", "True for CloseAll."},
        {"Signal.Hold", "No order."},
        {"Signal.Size",
         "An order of `size` units of the instrument, rounded to a whole multiple of min_qty: positive buys, "
         "negative sells."},
        {"Signal.EquityPct",
         "An order that moves the position to the fraction `equity_pct` of the current equity (the position the "
         "orders still waiting for a price will leave): 1.0 fully long, "
         "0.5 half the equity, -1.0 fully short, 0.0 flat. A fraction, not per cent: EquityPct(50) is 50 times "
         "the equity. With the equity at or below 0 it opens nothing: it closes a position of the other "
         "direction (any position for 0.0), counting every order still queued, and leaves one of its own "
         "direction as it is. A fraction within 0.00001 of the last one that made an order is a repeat and makes "
         "none, unless a Size order came in between; a CloseAll counts as a fraction of 0, as the start does."},
        {"Signal.CloseAll",
         "An order that closes the whole position, counting the orders still waiting for a price: after a "
         "waiting CloseAll it adds nothing."},
        {"Signal.Long", "EquityPct(1.0): the whole equity long."},
        {"Signal.Short", "EquityPct(-1.0): the whole equity short."},
        {"Signal.__str__", "A text such as \"Signal { kind: EquityPct(1.0), id: None, comment: None }\"."},
        {"Signal.__repr__", "The same text as str()."},
        {"Signal.to_dict",
         "The signal as a dict: {\"kind\": {\"kind\": \"EquityPct\", \"value\": 1.0}, \"id\": ..., \"comment\": "
         "...}; the value of Hold and CloseAll is ()."},
        {"Signal.from_dict", "The signal that a dict of to_dict's shape describes. Raises ValueError naming what is "
                             "wrong."},

        // ---- OhlcvBar
        {"OhlcvBar",
         "One price bar: its open and close times (UTC datetimes, or None) and its open, high, low, close and "
         "volume (NaN when unset). A plain value: series hand out copies."},
        {"OhlcvBar.__new__",
         "A bar from the given fields; an omitted or None price is NaN, an omitted time None. A naive datetime "
         "(or a number) raises TypeError, and one in another zone than UTC ValueError \"expected "
         "datetime.timezone.utc\", each with a note on the conversion."},
        {"OhlcvBar.open_time", "The time the bar opens, a UTC datetime; None when unset."},
        {"OhlcvBar.close_time", "The time the bar closes, a UTC datetime; None when unset."},
        {"OhlcvBar.open", "The first price of the bar; NaN when unset."},
        {"OhlcvBar.high", "The highest price of the bar; NaN when unset."},
        {"OhlcvBar.low", "The lowest price of the bar; NaN when unset."},
        {"OhlcvBar.close", "The last price of the bar; NaN when unset."},
        {"OhlcvBar.volume", "The volume traded during the bar; NaN when unset."},
        {"OhlcvBar.__str__",
         "A text such as \"OhlcvBar { open_time: Some(2024-01-01T00:00:00Z), ..., volume: 1000.0 }\"."},
        {"OhlcvBar.__repr__", "The same text as str()."},
        {"OhlcvBar.merge",
         "A new bar spanning both: the open time and open of the earlier-opening bar, the close time and close "
         "of the later-closing one, the higher high, the lower low (NaN ignored), the summed volume. A bar "
         "without a time counts as the earliest; on a tie this bar wins."},
        {"OhlcvBar.to_dict",
         "The bar as a dict: \"open_time\", \"close_time\", \"open\", \"high\", \"low\", \"close\", \"volume\"."},
        {"OhlcvBar.from_dict",
         "A bar read from the attributes open_time, ..., volume of `obj` (another OhlcvBar, or any object with "
         "them), not from keys: a dict raises AttributeError."},

        // ---- LineStyle, Position, CtxSkip
        {"LineStyle", "The style of a drawn line: Solid, Dashed or Dotted."},
        {"LineStyle.__str__", "\"solid\", \"dashed\" or \"dotted\"."},
        {"LineStyle.Solid", "A solid line."},
        {"LineStyle.Dashed", "A dashed line."},
        {"LineStyle.Dotted", "A dotted line."},
        {"Position", "Where a label is drawn: TopCenter or BottomCenter."},
        {"Position.__str__", "\"top_center\" or \"bottom_center\"."},
        {"Position.TopCenter", "Above the bar."},
        {"Position.BottomCenter", "Below the bar."},
        {"CtxSkip", "A target for Ctx.skip and Backtest.skip. A target past the last bar is the last bar."},
        {"CtxSkip.end", "The last bar."},
        {"CtxSkip.bars", "`bars` bars after the current one (counted from bar_index, also before the first step)."},
        {"CtxSkip.bar_index", "The bar at index `bar_index`."},
        {"CtxSkip.open_time_eq",
         "The first bar whose open time equals `open_time` (a UTC datetime); the last bar when there is none."},
        {"CtxSkip.open_time_geq",
         "The first bar whose open time is at or after `open_time` (a UTC datetime), in series order."},

        // ---- Functions
        {"_get_core_version", "The library's version, such as \"0.2.9\"."},
        {"expectancy",
         "The expected profit per trade in units of the average loss: (average win x win share + loss share x "
         "average loss) / |average loss|, over every trade of the list: [10, 20, -5] gives (15 x 2/3 + 1/3 x "
         "-5) / 5 = 1.67. A profit of 0 or NaN counts as a loss (a NaN makes the result NaN). NaN for a list "
         "without a win or without a loss; losses that are all 0 give an infinity."},
        {"expectancy_score", "expectancy x opportunity_bars."},
        {"pnl", "The profit of `qty` units bought at `entry_price` and valued at `current_price`: qty x (current - "
                "entry); a negative qty is a short."},
        {"profit_factor", "gross_profit / gross_loss; NaN when gross_loss is 0."},
        {"long_net_profit_ratio", "-long_net_profit / short_net_profit; NaN when short_net_profit is 0."},
        {"win_rate",
         "profitable_trades / total_trades, a fraction; NaN when total_trades is 0. Counts are ints from 0 up "
         "(OverflowError when negative)."},
        {"avg_trade", "net_profit / closed_trades; NaN when closed_trades is 0."},
        {"avg_winning_trade", "gross_profit / winning_trades; NaN when winning_trades is 0."},
        {"avg_losing_trade", "gross_loss / losing_trades, sign kept; NaN when losing_trades is 0."},
        {"avg_win_loss_ratio", "avg_winning_trade / avg_losing_trade, sign kept; NaN when avg_losing_trade is 0."},
        {"sharpe_ratio", "(mean_returns - risk_free_rate) / std_returns; NaN when std_returns is 0. Not annualised."},
        {"sortino_ratio",
         "(mean_returns - risk_free_rate) / negative_returns_stdev; NaN when the latter is 0. Not annualised."},
        {"sharpe_ratio_from_returns",
         "(mean - risk_free_rate) / standard deviation of `returns` (population, divisor n); NaN for an empty "
         "list or zero variance. Per period, not annualised."},
        {"sortino_ratio_from_returns",
         "(mean of all returns - risk_free_rate) / standard deviation of the negative returns around their own "
         "mean (population); NaN without negative returns or when they are all equal. Not annualised."},
        {"omega_ratio_from_returns",
         "(sum of the positive returns - risk_free_rate) / |sum of the negative returns|, so the ratio is "
         "positive for a gain: [0.02, -0.01] gives 2.0. Zeros and NaN count in neither sum; NaN without "
         "negative returns."},
        {"omega_ratio",
         "(positive_returns_sum - risk_free_rate) / |negative_returns_sum|: a sum of losses may be given "
         "negative or positive, and a gain gives a positive ratio. NaN when negative_returns_sum is 0."},
        {"net_profit_pct", "net_profit / initial_capital, a fraction (not per cent)."},
        {"gross_profit_pct", "gross_profit / initial_capital, a fraction."},
        {"gross_loss_pct", "gross_loss / initial_capital, a fraction."},
        {"long_net_profit_pct", "long_net_profit / initial_capital, a fraction."},
        {"short_net_profit_pct", "short_net_profit / initial_capital, a fraction."},
        {"accuracy", "(tp + tn) / (tp + fp + fn + tn), from float counts."},
        {"precision", "tp / (tp + fp); NaN when both are 0."},
        {"recall", "tp / (tp + fn); NaN when both are 0."},
        {"f1", "2 x precision x recall / (precision + recall); NaN when both are 0."},
        {"annualization_factor",
         "Bars of `timeframe` per year: trading_days_per_year x 24 hours over the bar's length (a month is 30 "
         "days, a year 365): Days(1) with 252 gives 252.0, Hours(1) with 252 gives 6048.0 (24-hour days), "
         "Weeks(1) 36.0 and Months(1) 8.4. Raises "
         "RuntimeError \"Unknown timeframe\" for Unknown, Ticks and Ranges, and \"Zero-length timeframe 0D\" "
         "(naming the period) for a period of count 0."},
        {"max_drawdown_from_equity",
         "The largest fall from a running peak, as a fraction of that peak: [100, 120, 90, 130] gives 0.25. 0.0 "
         "for an empty list or one that never falls from a positive peak; NaN and infinite values are skipped."},
    };
    // Returning the static by const reference keeps every text's storage alive for the views that
    // core_docstring returns.
    return docstrings;
}

// Looks a name up by exact, case-sensitive match against the table.
std::string_view core_docstring(std::string_view name) {
    // The search is linear, so each lookup scans up to the whole table. If a name appeared twice,
    // the earlier entry would always win.
    for (const CoreDocstring& entry : core_docstrings()) {
        // The returned view points into the static table, so it stays valid after the call.
        if (entry.name == name) return entry.text;
    }
    // A name the table lacks is reported with the name in the message, so a member bound without a
    // text here is found by name.
    fatal("core_docstrings.cpp has no docstring of " + std::string(name));
}

} // namespace kovalt::stubgen
