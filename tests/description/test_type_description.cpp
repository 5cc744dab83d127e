// The type description of kovalt_core against the interface it must describe,
// class by class and function by function: the records are read from the four
// lists exactly as the stub generator reads them. A class that gains, loses or
// renames a member changes its record, and this list must follow.
#include "cpp/check.hpp"
#include "py/type_description.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

namespace {

using namespace kovalt::py;

// Every record in one text form, a line per member: "class X", then
// "  constructor(...)" or "  no constructor", "  property p: T" in record
// order, and "  method m(a: T, b: U = default) -> R" or "  static ..." in
// record order.
// Ohlcv iterates over copies of its bars, so its binding has __iter__ too.
constexpr std::string_view expected_description = R"(
class Timeframe
  no constructor
  property years: typing.Optional[builtins.int]
  property months: typing.Optional[builtins.int]
  property weeks: typing.Optional[builtins.int]
  property days: typing.Optional[builtins.int]
  property hours: typing.Optional[builtins.int]
  property minutes: typing.Optional[builtins.int]
  property seconds: typing.Optional[builtins.int]
  property ticks: typing.Optional[builtins.int]
  property ranges: typing.Optional[builtins.int]
  property unknown: builtins.bool
  property duration: datetime.timedelta
  method __str__() -> builtins.str
  static from_str(timeframe: builtins.str) -> Timeframe
  method __repr__() -> builtins.str
  static Years(value: builtins.int) -> Timeframe
  static Months(value: builtins.int) -> Timeframe
  static Weeks(value: builtins.int) -> Timeframe
  static Days(value: builtins.int) -> Timeframe
  static Hours(value: builtins.int) -> Timeframe
  static Minutes(value: builtins.int) -> Timeframe
  static Seconds(value: builtins.int) -> Timeframe
  static Ticks(value: builtins.int) -> Timeframe
  static Ranges(value: builtins.int) -> Timeframe
  static Unknown() -> Timeframe
  static from_duration(duration: datetime.timedelta) -> Timeframe
class Sym
  constructor()
  property id: typing.Optional[builtins.str]
  property ticker_id: typing.Optional[builtins.str]
  property kind: SymKind
  property min_tick: builtins.float
  property min_qty: builtins.float
  property prefix: typing.Optional[builtins.str]
  property currency: typing.Optional[builtins.str]
  property base_currency: typing.Optional[builtins.str]
  property ticker: typing.Optional[builtins.str]
  property country: typing.Optional[builtins.str]
  property price_scale: builtins.float
  property point_value: builtins.float
  property metadata: typing.Optional[builtins.str]
  property qty_scale: builtins.float
  method __str__() -> builtins.str
  method __repr__() -> builtins.str
  method py_set_id(id: typing.Optional[builtins.str]) -> None
  method py_set_ticker_id(ticker_id: typing.Optional[builtins.str]) -> None
  method py_set_kind(kind: SymKind) -> None
  method py_set_min_tick(min_tick: builtins.float) -> None
  method py_set_min_qty(min_qty: builtins.float) -> None
  method py_set_prefix(prefix: typing.Optional[builtins.str]) -> None
  method py_set_currency(currency: typing.Optional[builtins.str]) -> None
  method py_set_base_currency(base_currency: typing.Optional[builtins.str]) -> None
  method py_set_ticker(ticker: typing.Optional[builtins.str]) -> None
  method py_set_country(country: typing.Optional[builtins.str]) -> None
  method py_set_price_scale(price_scale: builtins.float) -> None
  method py_set_point_value(point_value: builtins.float) -> None
  method py_set_metadata(metadata: typing.Optional[builtins.str]) -> None
  static from_dict(dict: typing.Any) -> Sym
  method to_dict() -> typing.Any
  static BTC_USD() -> Sym
  static ETH_USD() -> Sym
  static SOL_USD() -> Sym
  static DOGE_USD() -> Sym
class SymKind
  no constructor
  property periods: builtins.float
  method __str__() -> builtins.str
  method __repr__() -> builtins.str
  static from_str(kind: builtins.str) -> SymKind
  static Stock() -> SymKind
  static Future() -> SymKind
  static Option() -> SymKind
  static Forex() -> SymKind
  static Crypto() -> SymKind
  static Unknown() -> SymKind
  static Other(kind: builtins.str) -> SymKind
class Ohlcv
  constructor()
  property timeframe: Timeframe
  property open_time: builtins.list[typing.Optional[datetime.datetime]]
  property close_time: builtins.list[typing.Optional[datetime.datetime]]
  property open: builtins.list[builtins.float]
  property high: builtins.list[builtins.float]
  property low: builtins.list[builtins.float]
  property close: builtins.list[builtins.float]
  property volume: builtins.list[builtins.float]
  property bars: builtins.list[OhlcvBar]
  static from_bars(bars: typing.Sequence[OhlcvBar]) -> Ohlcv
  method py_set_timeframe(timeframe: Timeframe) -> None
  method __getitem__(index: builtins.int) -> typing.Optional[OhlcvBar]
  method __len__() -> builtins.int
  method __iter__() -> typing.Iterator[OhlcvBar]
  method slice(slice: slice) -> Ohlcv
  method head(count: builtins.int) -> Ohlcv
  method tail(count: builtins.int) -> Ohlcv
  method copy() -> Ohlcv
  method extend(other: Ohlcv) -> None
  method resample(timeframe: Timeframe, align_utc: builtins.bool) -> Ohlcv
  method sort(ascending: builtins.bool) -> None
  method reverse() -> None
  method clear() -> None
  method pop() -> typing.Optional[OhlcvBar]
  method shift() -> typing.Optional[OhlcvBar]
  method push(bar: OhlcvBar) -> None
  method push_many(bars: typing.Sequence[OhlcvBar]) -> None
  static from_pandas(df: typing.Any, timeframe: typing.Optional[Timeframe] = None) -> Ohlcv
  method to_pandas() -> pandas.DataFrame
  static read_csv(path: builtins.str, timeframe: typing.Optional[Timeframe] = None) -> Ohlcv
  static read_parquet(path: builtins.str, timeframe: typing.Optional[Timeframe] = None) -> Ohlcv
  method write_csv(path: builtins.str) -> None
  method write_parquet(path: builtins.str) -> None
  method sanity_check() -> tuple[builtins.bool, typing.Optional[builtins.str]]
  method ref() -> Ohlcv
class Ctx
  constructor(ohlcv: typing.Optional[Ohlcv] = None, sym: typing.Optional[Sym] = None)
  property bar_index: builtins.int
  property bar: OhlcvBar
  property is_initialized: builtins.bool
  property sym: Sym
  property ohlcv: Ohlcv
  property annualization_factor: builtins.float
  method copy() -> Ctx
  method reset() -> None
  method next() -> typing.Optional[builtins.int]
  method __len__() -> builtins.int
  method __next__() -> builtins.int
  method __iter__() -> Ctx
  method skip(skip: CtxSkip) -> None
  method ref() -> Ctx
class Trade
  no constructor
  property size: builtins.float
  property entry: typing.Optional[TradeEvent]
  property exit: typing.Optional[TradeEvent]
  property pnl: builtins.float
  property direction: TradeDirection
  property is_active: builtins.bool
  property is_closed: builtins.bool
  method to_dict() -> typing.Any
class TradeEvent
  no constructor
  property id: typing.Optional[builtins.str]
  property order_bar_index: builtins.int
  property fill_bar_index: builtins.int
  property price: builtins.float
  property comment: typing.Optional[builtins.str]
  method to_dict() -> typing.Any
class Backtest
  constructor(ctx: Ctx, initial_capital: builtins.float = 1000.0, process_orders_on_close: builtins.bool = False, debug: builtins.bool = False, risk_free_rate: typing.Optional[builtins.float] = None, annualization_factor: typing.Optional[builtins.float] = None)
  property initial_capital: builtins.float
  property process_orders_on_close: builtins.bool
  property ctx: Ctx
  property equity: builtins.float
  property equity_list: builtins.list[builtins.float]
  property net_equity: builtins.float
  property net_equity_list: builtins.list[builtins.float]
  property pnl_list: builtins.list[builtins.float]
  property open_profit: builtins.float
  property net_profit: builtins.float
  property net_profit_pct: builtins.float
  property gross_profit: builtins.float
  property gross_profit_pct: builtins.float
  property gross_loss: builtins.float
  property gross_loss_pct: builtins.float
  property win_rate: builtins.float
  property profit_factor: builtins.float
  property avg_trade: builtins.float
  property avg_winning_trade: builtins.float
  property avg_losing_trade: builtins.float
  property avg_win_loss_ratio: builtins.float
  property returns_list: builtins.list[builtins.float]
  property position_size: builtins.float
  property open_trades: builtins.list[Trade]
  property closed_trades: builtins.list[Trade]
  property trades: builtins.list[Trade]
  property open_trades_ids: builtins.list[builtins.str]
  method sharpe_ratio() -> builtins.float
  method sortino_ratio() -> builtins.float
  method expectancy() -> builtins.float
  method on_bar_open() -> None
  method on_bar_close() -> None
  method signal(signal: Signal) -> None
  method signal_list(signals: typing.Sequence[typing.Optional[Signal]]) -> None
  method signal_dict(signals: typing.Mapping[builtins.int, Signal]) -> None
  method skip(skip: CtxSkip) -> None
  method __len__() -> builtins.int
  method __next__() -> builtins.int
  method __iter__() -> Backtest
  method to_pine() -> builtins.str
  method display() -> None
class Signal
  no constructor
  property id: typing.Optional[builtins.str]
  property comment: typing.Optional[builtins.str]
  property equity_pct: typing.Optional[builtins.float]
  property size: typing.Optional[builtins.float]
  property is_hold: builtins.bool
  property is_close_all: builtins.bool
  static Hold() -> Signal
  static Size(size: builtins.float) -> Signal
  static EquityPct(equity_pct: builtins.float) -> Signal
  static CloseAll() -> Signal
  static Long() -> Signal
  static Short() -> Signal
  method py_set_id(id: typing.Optional[builtins.str]) -> None
  method py_set_comment(comment: typing.Optional[builtins.str]) -> None
  method __str__() -> builtins.str
  method __repr__() -> builtins.str
  method to_dict() -> typing.Any
  static from_dict(obj: typing.Any) -> Signal
class OhlcvBar
  constructor(open_time: typing.Optional[datetime.datetime] = None, close_time: typing.Optional[datetime.datetime] = None, open: typing.Optional[builtins.float] = None, high: typing.Optional[builtins.float] = None, low: typing.Optional[builtins.float] = None, close: typing.Optional[builtins.float] = None, volume: typing.Optional[builtins.float] = None)
  property open_time: typing.Optional[datetime.datetime]
  property close_time: typing.Optional[datetime.datetime]
  property open: builtins.float
  property high: builtins.float
  property low: builtins.float
  property close: builtins.float
  property volume: builtins.float
  method __str__() -> builtins.str
  method __repr__() -> builtins.str
  method py_set_open_time(open_time: typing.Optional[datetime.datetime]) -> None
  method py_set_close_time(close_time: typing.Optional[datetime.datetime]) -> None
  method py_set_open(open: builtins.float) -> None
  method py_set_high(high: builtins.float) -> None
  method py_set_low(low: builtins.float) -> None
  method py_set_close(close: builtins.float) -> None
  method py_set_volume(volume: builtins.float) -> None
  method merge(other: OhlcvBar) -> OhlcvBar
  method to_dict() -> typing.Any
  static from_dict(obj: typing.Any) -> OhlcvBar
class LineStyle
  no constructor
  method __str__() -> builtins.str
  static Solid() -> LineStyle
  static Dashed() -> LineStyle
  static Dotted() -> LineStyle
class Position
  no constructor
  method __str__() -> builtins.str
  static TopCenter() -> Position
  static BottomCenter() -> Position
class CtxSkip
  no constructor
  static end() -> CtxSkip
  static bars(bars: builtins.int) -> CtxSkip
  static bar_index(bar_index: builtins.int) -> CtxSkip
  static open_time_eq(open_time: datetime.datetime) -> CtxSkip
  static open_time_geq(open_time: datetime.datetime) -> CtxSkip
class Box
  constructor(start_bar_index: typing.Optional[builtins.int] = None, start_value: typing.Optional[builtins.float] = None, end_bar_index: typing.Optional[builtins.int] = None, end_value: typing.Optional[builtins.float] = None, fill_color: typing.Optional[builtins.str] = None, line_color: typing.Optional[builtins.str] = None, line_style: typing.Optional[LineStyle] = None, line_width: typing.Optional[builtins.int] = None)
  property start_bar_index: builtins.int
  property start_value: builtins.float
  property end_bar_index: builtins.int
  property end_value: builtins.float
  property fill_color: typing.Optional[builtins.str]
  property line_color: typing.Optional[builtins.str]
  property line_style: LineStyle
  property line_width: builtins.int
  method py_set_start_bar_index(value: builtins.int) -> None
  method py_set_start_value(value: builtins.float) -> None
  method py_set_end_bar_index(value: builtins.int) -> None
  method py_set_end_value(value: builtins.float) -> None
  method py_set_fill_color(value: typing.Optional[builtins.str]) -> None
  method py_set_line_color(value: typing.Optional[builtins.str]) -> None
  method py_set_line_style(value: LineStyle) -> None
  method py_set_line_width(value: builtins.int) -> None
class Label
  constructor(bar_index: typing.Optional[builtins.int] = None, text: typing.Optional[builtins.str] = None, color: typing.Optional[builtins.str] = None, position: typing.Optional[Position] = None)
  property bar_index: builtins.int
  property text: builtins.str
  property color: typing.Optional[builtins.str]
  property position: Position
  method py_set_bar_index(value: builtins.int) -> None
  method py_set_text(value: builtins.str) -> None
  method py_set_color(value: typing.Optional[builtins.str]) -> None
  method py_set_position(value: Position) -> None
function order_size_for_equity_pct(equity_pct: builtins.float, equity: builtins.float, current_position: builtins.float, instrument_price: builtins.float, point_value: builtins.float, exchange_rate: builtins.float) -> builtins.float
function order_size(equity_pct: builtins.float, equity: builtins.float, exchange_rate: builtins.float, instrument_price: builtins.float, point_value: builtins.float) -> builtins.float
function validate_contracts(size: builtins.float, min_qty: builtins.float) -> builtins.bool
function round_contracts(size: builtins.float, min_qty: builtins.float, qty_scale: builtins.float) -> builtins.float
function round_to_min_tick(value: builtins.float, min_tick: builtins.float) -> builtins.float
function max_drawdown_from_equity(equity: typing.Sequence[builtins.float]) -> builtins.float
function annualization_factor(timeframe: Timeframe, trading_days_per_year: builtins.float) -> builtins.float
function f1(precision: builtins.float, recall: builtins.float) -> builtins.float
function recall(tp_count: builtins.float, fn_count: builtins.float) -> builtins.float
function precision(tp_count: builtins.float, fp_count: builtins.float) -> builtins.float
function accuracy(tp_count: builtins.float, fp_count: builtins.float, fn_count: builtins.float, tn_count: builtins.float) -> builtins.float
function short_net_profit_pct(short_net_profit: builtins.float, initial_capital: builtins.float) -> builtins.float
function long_net_profit_pct(long_net_profit: builtins.float, initial_capital: builtins.float) -> builtins.float
function gross_loss_pct(gross_loss: builtins.float, initial_capital: builtins.float) -> builtins.float
function gross_profit_pct(gross_profit: builtins.float, initial_capital: builtins.float) -> builtins.float
function net_profit_pct(net_profit: builtins.float, initial_capital: builtins.float) -> builtins.float
function omega_ratio_from_returns(returns: typing.Sequence[builtins.float], risk_free_rate: builtins.float) -> builtins.float
function omega_ratio(positive_returns_sum: builtins.float, negative_returns_sum: builtins.float, risk_free_rate: builtins.float) -> builtins.float
function sortino_ratio_from_returns(returns: typing.Sequence[builtins.float], risk_free_rate: builtins.float) -> builtins.float
function sortino_ratio(mean_returns: builtins.float, negative_returns_stdev: builtins.float, risk_free_rate: builtins.float) -> builtins.float
function sharpe_ratio_from_returns(returns: typing.Sequence[builtins.float], risk_free_rate: builtins.float) -> builtins.float
function sharpe_ratio(mean_returns: builtins.float, std_returns: builtins.float, risk_free_rate: builtins.float) -> builtins.float
function avg_win_loss_ratio(avg_winning_trade: builtins.float, avg_losing_trade: builtins.float) -> builtins.float
function avg_losing_trade(gross_loss: builtins.float, losing_trades: builtins.int) -> builtins.float
function avg_winning_trade(gross_profit: builtins.float, winning_trades: builtins.int) -> builtins.float
function avg_trade(net_profit: builtins.float, closed_trades: builtins.int) -> builtins.float
function win_rate(profitable_trades: builtins.int, total_trades: builtins.int) -> builtins.float
function long_net_profit_ratio(long_net_profit: builtins.float, short_net_profit: builtins.float) -> builtins.float
function profit_factor(gross_profit: builtins.float, gross_loss: builtins.float) -> builtins.float
function pnl(qty: builtins.float, entry_price: builtins.float, current_price: builtins.float) -> builtins.float
function expectancy_score(expectancy: builtins.float, opportunity_bars: builtins.float) -> builtins.float
function expectancy(pnl: typing.Sequence[builtins.float]) -> builtins.float
function py_zip_ohlcv_bars(open_time: typing.Optional[typing.Sequence[typing.Optional[datetime.datetime]]] = None, close_time: typing.Optional[typing.Sequence[typing.Optional[datetime.datetime]]] = None, open: typing.Optional[typing.Sequence[builtins.float]] = None, high: typing.Optional[typing.Sequence[builtins.float]] = None, low: typing.Optional[typing.Sequence[builtins.float]] = None, close: typing.Optional[typing.Sequence[builtins.float]] = None, volume: typing.Optional[typing.Sequence[builtins.float]] = None) -> builtins.list[OhlcvBar]
)";

// Renders a parameter list the way the expected text writes it: "name: type" pairs joined by ", ".
// An empty list gives an empty string, so a callable without parameters prints as "()".
std::string params_text(const std::vector<ParameterDescription>& params) {
    std::string text;
    for (const ParameterDescription& param : params) {
        if (!text.empty()) text += ", ";
        text += param.name + ": " + param.type().text;
        // default_text is optional, and its text is appended only when present. So "= None"
        // appears only for parameters whose recorded default prints as None.
        if (param.default_text) text += " = " + param.default_text->text();
    }
    return text;
}

// One class in text form. The constructor line is "constructor(...)" or "no constructor", each
// property is "name: type", and each method keeps its "method " or "static " prefix. Properties
// and methods stay in record order, so a reordered member fails the comparison just as a renamed
// one does.
struct ClassText {
    std::string constructor;
    std::vector<std::string> properties;   // in record order
    std::vector<std::string> methods;       // in record order
};

// Classes are keyed by name, so they compare regardless of the order they were recorded in.
// Functions form a set of whole signature lines, so their order does not matter and the same line
// twice counts once.
struct DescriptionText {
    std::map<std::string, ClassText> classes;
    std::set<std::string> functions;
};

// Sorts the expected text by line prefix. Class lines open a class that the following member lines
// attach to, and function lines go straight into the set. Property and method prefixes are tested
// before the bare two-space indent, so only the constructor line reaches the last branch.
DescriptionText parse_expected() {
    DescriptionText made;
    // The raw string starts with a newline, so getline first yields an empty line, which matches
    // no branch.
    std::istringstream in{std::string(expected_description)};
    std::string line;
    // Points into made.classes. std::map keeps element addresses stable while later classes are
    // inserted, so the pointer stays valid for the whole loop.
    ClassText* current = nullptr;
    while (std::getline(in, line)) {
        // substr(6) drops "class " and leaves the name. The map entry is created here, so a class
        // still counts even before any member line is read.
        if (line.starts_with("class ")) {
            current = &made.classes[line.substr(6)];
        } else if (line.starts_with("function ")) {
            // Dropping "function " leaves the name-params-result form that read_records builds for
            // each function.
            made.functions.insert(line.substr(9));
        } else if (line.starts_with("  property ")) {
            current->properties.push_back(line.substr(11));
        } else if (line.starts_with("  method ") || line.starts_with("  static ")) {
            // Only the two-space indent is dropped, keeping the "method " or "static " prefix that
            // read_records also writes.
            current->methods.push_back(line.substr(2));
        } else if (line.starts_with("  ")) {
            current->constructor = line.substr(2);
        }
    }
    return made;
}

// Joins a class record to its method set by type identity. A null result means no set matched.
const MethodSetRecord* method_set_of(const ClassRecord& record) {
    const MethodSetRecord* found = nullptr;
    // The whole list is walked rather than stopping at the first match, so the CHECK catches a
    // second set claiming the same class.
    for (const MethodSetRecord* set = method_set_records().first(); set != nullptr; set = set->next) {
        if (set->type_identity() == record.type_identity) {
            CHECK(found == nullptr);
            found = set;
        }
    }
    return found;
}

// Builds the same text form from the recorded lists, so the tests can compare it entry by entry
// with the parsed expected text.
DescriptionText read_records() {
    DescriptionText made;
    // Each class record is entered by name first, so it appears in the result even when its method
    // set is missing.
    for (const ClassRecord* record = class_records().first(); record != nullptr; record = record->next) {
        ClassText& text = made.classes[std::string(record->name)];
        const MethodSetRecord* set = method_set_of(*record);
        // A class without a method set keeps an empty constructor line. The class count still
        // matches, but the constructor comparison fails, since every expected class has a
        // constructor line.
        if (set == nullptr) continue;
        // A present but empty parameter list prints as "constructor()", as for Sym and Ohlcv. Only
        // a missing constructor prints "no constructor".
        text.constructor = set->constructor() ? "constructor(" + params_text(*set->constructor()) + ")"
                                              : "no constructor";
        for (const PropertyDescription& property : set->properties()) {
            // Properties carry no prefix here, matching the expected lines once "  property " has
            // been stripped from them.
            text.properties.push_back(property.name + ": " + property.type().text);
        }
        for (const MethodDescription& method : set->methods()) {
            // Any method kind other than static_method is written with the "method " prefix.
            text.methods.push_back((method.kind == MethodKind::static_method ? "static " : "method ") + method.name +
                                "(" + params_text(method.params) + ") -> " + method.result().text);
        }
    }
    // Functions belong to no class, so each one becomes a single full signature line in the set.
    for (const FunctionRecord* record = function_records().first(); record != nullptr; record = record->next) {
        made.functions.insert(std::string(record->name()) + "(" + params_text(record->params()) + ") -> " +
                              record->result()().text);
    }
    return made;
}

template <class Record>
std::size_t count(const RecordList<Record>& list) {
    std::size_t found = 0;
    // For an empty list, first() gives null and the count stays 0.
    for (const Record* record = list.first(); record != nullptr; record = record->next) ++found;
    return found;
}

// Finds the first method of that name in the first class of that name, and returns null when there
// is none. The class must have a method set, because the result of method_set_of is used without a
// check.
const MethodDescription* method_named(std::string_view class_name, std::string_view method_name) {
    for (const ClassRecord* record = class_records().first(); record != nullptr; record = record->next) {
        if (record->name != class_name) continue;
        for (const MethodDescription& method : method_set_of(*record)->methods()) {
            if (method.name == method_name) return &method;
        }
    }
    return nullptr;
}

// Returns the constructor parameters of the named class, or throws when no class has that name.
// The class must have both a method set and a constructor, as Backtest does, since both are
// dereferenced without a check.
const std::vector<ParameterDescription>& constructor_of(std::string_view class_name) {
    for (const ClassRecord* record = class_records().first(); record != nullptr; record = record->next) {
        if (record->name == class_name) return *method_set_of(*record)->constructor();
    }
    throw std::runtime_error("no class " + std::string(class_name));
}

} // namespace

// The four lists hold 15 classes, 15 method sets, one enumeration and 33 functions, 64 records in
// all. Each class must find its own method set and carry no doc, no members and no module.
TEST(description_has_64_records_in_four_lists) {
    CHECK_EQ(count(class_records()), 15u);
    CHECK_EQ(count(method_set_records()), 15u);
    CHECK_EQ(count(enum_records()), 1u);
    CHECK_EQ(count(function_records()), 33u);
    for (const ClassRecord* record = class_records().first(); record != nullptr; record = record->next) {
        CHECK(method_set_of(*record) != nullptr);
        CHECK(record->doc.empty() && record->members.empty() && !record->module);
    }
}

TEST(every_class_matches_its_interface) {
    // Each test builds both sides afresh: the expected text is parsed, and the records are read
    // into the same text form.
    const DescriptionText expected = parse_expected();
    const DescriptionText described = read_records();
    // Class counts are compared first, because the loop below walks only the expected classes and
    // would not notice an extra described one.
    CHECK_EQ(described.classes.size(), expected.classes.size());
    for (const auto& [name, text] : expected.classes) {
        auto found = described.classes.find(name);
        // A missing class fails by comparing its name with a fixed text, so the report shows which
        // class is missing. The loop then goes on to the next class.
        if (found == described.classes.end()) {
            CHECK_EQ(name, "a described class");
            continue;
        }
        // Constructor lines must match exactly, including every parameter type and default text.
        CHECK_EQ(found->second.constructor, text.constructor);
        // Sizes are checked apart from the entries, and the entries only up to the shorter list. A
        // missing or extra property is thus reported without indexing past either list.
        CHECK_EQ(found->second.properties.size(), text.properties.size());
        for (std::size_t i = 0; i < std::min(text.properties.size(), found->second.properties.size()); ++i) {
            CHECK_EQ(found->second.properties[i], text.properties[i]);
        }
        CHECK_EQ(found->second.methods.size(), text.methods.size());
        for (std::size_t i = 0; i < std::min(text.methods.size(), found->second.methods.size()); ++i) {
            // The class name is prefixed to both sides, so a failing method line shows which class
            // it belongs to.
            CHECK_EQ(name + "." + found->second.methods[i], name + "." + text.methods[i]);
        }
    }
}

TEST(every_function_matches_its_interface) {
    const DescriptionText expected = parse_expected();
    const DescriptionText described = read_records();
    // Both directions are checked. A function the records lack and one they add are each reported
    // by name, through a comparison with an empty text that cannot pass.
    for (const std::string& function : expected.functions) {
        if (!described.functions.contains(function)) CHECK_EQ("missing " + function, "");
    }
    // Because sets ignore order and repeats, a function that moves in the list, or is listed
    // twice, is not reported.
    for (const std::string& function : described.functions) {
        if (!expected.functions.contains(function)) CHECK_EQ("unexpected " + function, "");
    }
}

TEST(trade_direction_is_an_enumeration_of_long_and_short) {
    // The enumeration list holds one record, so the first one is the only one.
    const EnumRecord* record = enum_records().first();
    CHECK_EQ(record->name(), "TradeDirection");
    // Variants compare as a list, so their order matters as well as their names.
    CHECK(record->variants() == (std::vector<std::string>{"Long", "Short"}));
    CHECK(record->doc().empty() && !record->module());
    for (const ClassRecord* c = class_records().first(); c != nullptr; c = c->next) {
        // No class record may share the enumeration's type identity.
        CHECK(c->type_identity != record->type_identity());
    }
}

TEST(backtest_constructor_defaults_and_signature_kinds) {
    // ctx is a required parameter of the plain kind with no default. The defaults after it are
    // kept as text: 1000.0 for initial_capital, False for process_orders_on_close and debug, and
    // None for risk_free_rate. at() throws if the list is shorter than expected.
    const std::vector<ParameterDescription>& params = constructor_of("Backtest");
    CHECK_EQ(params.at(0).name, "ctx");
    CHECK(params.at(0).kind == SignatureKind::plain && !params.at(0).default_text);
    CHECK_EQ(params.at(1).name, "initial_capital");
    // with_default is the kind of a defaulted parameter. The test below checks that this kind
    // always goes with a default text.
    CHECK(params.at(1).kind == SignatureKind::with_default);
    CHECK_EQ(params.at(1).default_text->text(), "1000.0");
    CHECK_EQ(params.at(2).default_text->text(), "False");
    CHECK_EQ(params.at(3).default_text->text(), "False");
    CHECK_EQ(params.at(4).default_text->text(), "None");
}

// Plain: a required parameter of a callable with an explicit signature (one
// that gives some parameter a default): Backtest's ctx, from_pandas's df and
// the path of the two file readers. Every other required parameter is of
// kind none; every defaulted one has its default.
TEST(only_four_required_parameters_are_of_the_plain_kind) {
    // A multiset keeps duplicates, so the same owner and name reported twice would make the
    // comparison fail.
    std::multiset<std::string> plain;
    // Constructors are filed under their class name, while methods and functions are filed under
    // their own name. That is why the expected entries read "Backtest.ctx" but "from_pandas.df".
    auto visit = [&](std::string_view owner, const std::vector<ParameterDescription>& params) {
        for (const ParameterDescription& param : params) {
            // A parameter has a default text exactly when it is of the with_default kind.
            CHECK((param.kind == SignatureKind::with_default) == param.default_text.has_value());
            if (param.kind == SignatureKind::plain) plain.insert(std::string(owner) + "." + param.name);
        }
    };
    // Visits every class constructor and method and then every function, so each parameter list in
    // the description is checked.
    for (const ClassRecord* record = class_records().first(); record != nullptr; record = record->next) {
        const MethodSetRecord* set = method_set_of(*record);
        if (set->constructor()) visit(record->name, *set->constructor());
        // The method set is used without a null check, relying on the record test that every class
        // has one.
        for (const MethodDescription& method : set->methods()) visit(method.name, method.params);
    }
    for (const FunctionRecord* record = function_records().first(); record != nullptr; record = record->next) {
        visit(record->name(), record->params());
    }
    // Exactly these four parameters are of the plain kind, and each appears once.
    CHECK(plain ==
          (std::multiset<std::string>{"Backtest.ctx", "from_pandas.df", "read_csv.path", "read_parquet.path"}));
}

TEST(slice_and_sanity_check_types) {
    // The slice parameter's type is the bare builtin name slice, which carries no module.
    const MethodDescription* slice = method_named("Ohlcv", "slice");
    CHECK_EQ(slice->params.at(0).name, "slice");
    CHECK(slice->params.at(0).type() == (PythonType{"slice", {}}));
    const MethodDescription* sanity = method_named("Ohlcv", "sanity_check");
    // The result text names both builtins and typing, and both must appear among its modules.
    CHECK(sanity->result() ==
          (PythonType{"tuple[builtins.bool, typing.Optional[builtins.str]]", {"builtins", "typing"}}));
}

TEST(types_name_the_modules_they_need) {
    // Each type carries the modules its text refers to: pandas for a DataFrame, the described
    // module for the module's own classes, and none for None.
    CHECK(method_named("Ohlcv", "to_pandas")->result() == (PythonType{"pandas.DataFrame", {"pandas"}}));
    CHECK(method_named("Ohlcv", "copy")->result() == (PythonType{"Ohlcv", {std::string(described_module)}}));
    CHECK(method_named("Ohlcv", "clear")->result() == (PythonType{"None", {}}));
    // typing.Any needs only typing.
    CHECK(method_named("OhlcvBar", "to_dict")->result() == (PythonType{"typing.Any", {"typing"}}));
    // An optional datetime needs both typing and datetime.
    CHECK(method_named("OhlcvBar", "py_set_open_time")->params.at(0).type() ==
          (PythonType{"typing.Optional[datetime.datetime]", {"typing", "datetime"}}));
    // A container type gathers the modules of its parts: typing for Mapping, builtins for int, and
    // the described module for Signal.
    CHECK(method_named("Backtest", "signal_dict")->params.at(0).type() ==
          (PythonType{"typing.Mapping[builtins.int, Signal]", {"typing", "builtins", std::string(described_module)}}));
    // Only the text is compared here, so its modules are not checked.
    CHECK(method_named("Backtest", "signal_list")->params.at(0).type().text ==
          "typing.Sequence[typing.Optional[Signal]]");
    // A timedelta parameter needs only the datetime module.
    CHECK(method_named("Timeframe", "from_duration")->params.at(0).type() ==
          (PythonType{"datetime.timedelta", {"datetime"}}));
}

TEST(every_method_has_an_empty_doc) {
    for (const ClassRecord* record = class_records().first(); record != nullptr; record = record->next) {
        // Every method of every class must carry an empty doc.
        for (const MethodDescription& method : method_set_of(*record)->methods()) CHECK(method.doc.empty());
    }
    for (const FunctionRecord* record = function_records().first(); record != nullptr; record = record->next) {
        // Free functions must also have an empty doc and no module of their own.
        CHECK(record->doc().empty() && !record->module());
    }
}
