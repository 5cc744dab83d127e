// The type description of kovalt_core: what the stub generator writes
// kovalt_core-stubs from. The classes and the metric functions are read from
// their bindings; written here by hand is only what has no run-time binding:
// the drawing classes Box and Label, the order-sizing and rounding functions,
// py_zip_ohlcv_bars, and the file methods of Ohlcv. These exist in the
// description only, and the generator leaves them out of the stubs.
#include "backtest/backtest_py.hpp"
#include "backtest/metrics_py.hpp"
#include "backtest/signal_py.hpp"
#include "backtest/trade_py.hpp"
#include "market/ctx_py.hpp"
#include "market/drawing_py.hpp"
#include "market/ohlcv_py.hpp"
#include "market/sym_py.hpp"
#include "market/timeframe_py.hpp"
#include "py/datetime.hpp"
#include "py/type_description.hpp"

#include <algorithm>

namespace kovalt {
namespace {

using py::ClassOutline;
using py::MemberKind;
using py::ParamOutline;

// A required parameter whose Python type and default come from the py helpers for T.
template <class T>
ParamOutline param(std::string_view name) {
    return {py::required(name), &py::argument_type<T>, &py::default_value<T>};
}
// T is wrapped in std::optional, so the description shows the parameter as optional, with the type
// and default of std::optional<T>.
template <class T>
ParamOutline optional_param(std::string_view name) {
    return {py::optional(name), &py::argument_type<std::optional<T>>, &py::default_value<std::optional<T>>};
}

// A property with a setter whose parameter is named `value`.
template <class T>
void settable_property(ClassOutline& outline, std::string_view name) {
    // The getter and its setter share one name, so the pair describes a single read-write
    // property; the setter returns nothing.
    outline.members.push_back({MemberKind::getter, std::string(name), {}, &py::result_type<T>});
    outline.members.push_back({MemberKind::setter, std::string(name), {param<T>("value")}, &py::result_type<void>});
}

// ---- Declared only: drawings on a chart

struct Box {};
// Box and Label are empty types. Their only use is as distinct keys through type_identity for the
// records that describe the Box and Label classes.
struct Label {};

// The constructor takes all eight fields as optional parameters. Each field then becomes a
// settable property; fill_color and line_color are typed as optional strings and the rest as plain
// types.
py::MethodSetContent box_methods() {
    ClassOutline outline;
    outline.members.push_back(
        {MemberKind::constructor,
         "__new__",
         {optional_param<std::int64_t>("start_bar_index"), optional_param<double>("start_value"),
          optional_param<std::int64_t>("end_bar_index"), optional_param<double>("end_value"),
          optional_param<std::string>("fill_color"), optional_param<std::string>("line_color"),
          optional_param<LineStyle>("line_style"), optional_param<std::int64_t>("line_width")},
         &py::result_type<void>});
    settable_property<std::int64_t>(outline, "start_bar_index");
    settable_property<double>(outline, "start_value");
    settable_property<std::int64_t>(outline, "end_bar_index");
    settable_property<double>(outline, "end_value");
    settable_property<std::optional<std::string>>(outline, "fill_color");
    settable_property<std::optional<std::string>>(outline, "line_color");
    settable_property<LineStyle>(outline, "line_style");
    settable_property<std::int64_t>(outline, "line_width");
    return py::describe_method_set(outline);
}

// Same pattern as Box: four optional constructor parameters, each also a settable property. Only
// color is typed as optional among the properties.
py::MethodSetContent label_methods() {
    ClassOutline outline;
    outline.members.push_back({MemberKind::constructor,
                               "__new__",
                               {optional_param<std::int64_t>("bar_index"), optional_param<std::string>("text"),
                                optional_param<std::string>("color"), optional_param<Position>("position")},
                               &py::result_type<void>});
    settable_property<std::int64_t>(outline, "bar_index");
    settable_property<std::string>(outline, "text");
    settable_property<std::optional<std::string>>(outline, "color");
    settable_property<Position>(outline, "position");
    return py::describe_method_set(outline);
}

// ---- Ohlcv: its binding, the file methods it declares only, and the type of
// the frame to_pandas makes (the binding knows only "a Python object").

py::PythonType pandas_frame_type() { return py::qualified_type("pandas", "DataFrame"); }

// The description starts from the binding's own method set. It then retypes to_pandas as
// pandas.DataFrame and splices the four declared file methods in right after to_pandas. It stops
// fatally if to_pandas is absent, because both the retyping and the insertion point depend on it.
py::MethodSetContent ohlcv_methods() {
    py::MethodSetContent content = py::method_set_of<ArcOhlcv>();
    std::vector<py::MethodDescription>& methods = content.methods;
    auto to_pandas = std::find_if(methods.begin(), methods.end(),
                                  [](const py::MethodDescription& method) { return method.name == "to_pandas"; });
    if (to_pandas == methods.end()) fatal("the description of Ohlcv expects a method to_pandas");
    to_pandas->result = &pandas_frame_type;

    ClassOutline file_methods;
    // The readers are static methods that take a path and an optional period and return an Ohlcv.
    // The writers below are instance methods that take only a path.
    for (const char* name : {"read_csv", "read_parquet"}) {
        file_methods.members.push_back({MemberKind::static_method,
                                        name,
                                        {param<std::string>("path"), optional_param<Timeframe>("timeframe")},
                                        &py::result_type<ArcOhlcv>});
    }
    for (const char* name : {"write_csv", "write_parquet"}) {
        file_methods.members.push_back(
            {MemberKind::method, name, {param<std::string>("path")}, &py::result_type<void>});
    }
    std::vector<py::MethodDescription> declared = py::describe_method_set(file_methods).methods;
    // The declared methods are moved in directly after to_pandas, keeping the binding's order for
    // everything else.
    methods.insert(to_pandas + 1, std::make_move_iterator(declared.begin()), std::make_move_iterator(declared.end()));
    return content;
}

// ---- Module functions

py::FunctionContent bound_function(std::string_view name) {
    // add_metric_functions runs with no module while the recorder exists, and the outlines it
    // records are read back from recorder.functions. Each call repeats the whole registration and
    // searches the results linearly by name.
    py::FunctionOutlineRecorder recorder;
    add_metric_functions(nullptr);
    for (const py::FunctionOutline& function : recorder.functions) {
        if (function.name == name) return {py::describe_params(function.params), function.result};
    }
    // A record name with no matching binding stops fatally, so the metric_functions table must
    // match the names add_metric_functions declares.
    fatal("the description names a function without a binding: " + std::string(name));
}

// Builds the description of each function that has no binding by branching on its name. The result
// type defaults to double; only validate_contracts returns bool and only py_zip_ohlcv_bars returns
// a list of bars. Any unlisted name is fatal.
py::FunctionContent declared_function(std::string_view name) {
    using Floats = std::vector<double>;
    std::vector<ParamOutline> params;
    py::PythonTypeOf result = &py::result_type<double>;
    // The six doubles are declared in this order. order_size below takes five, with exchange_rate
    // moved to third place, so the two lists are not interchangeable.
    if (name == "order_size_for_equity_pct") {
        for (const char* p : {"equity_pct", "equity", "current_position", "instrument_price", "point_value",
                              "exchange_rate"}) {
            params.push_back(param<double>(p));
        }
    } else if (name == "order_size") {
        for (const char* p : {"equity_pct", "equity", "exchange_rate", "instrument_price", "point_value"}) {
            params.push_back(param<double>(p));
        }
    } else if (name == "validate_contracts") {
        params = {param<double>("size"), param<double>("min_qty")};
        result = &py::result_type<bool>;
    } else if (name == "round_contracts") {
        params = {param<double>("size"), param<double>("min_qty"), param<double>("qty_scale")};
    } else if (name == "round_to_min_tick") {
        params = {param<double>("value"), param<double>("min_tick")};
    } else if (name == "py_zip_ohlcv_bars") {
        // Every column, the two time columns included, is optional.
        params = {optional_param<std::vector<OptionalInstant>>("open_time"),
                  optional_param<std::vector<OptionalInstant>>("close_time"), optional_param<Floats>("open"),
                  optional_param<Floats>("high"), optional_param<Floats>("low"), optional_param<Floats>("close"),
                  optional_param<Floats>("volume")};
        result = &py::result_type<std::vector<OhlcvBar>>;
    } else {
        fatal("no declaration for the function " + std::string(name));
    }
    return {py::describe_params(params), result};
}

// ---- The records

#define KOVALT_DESCRIBED_CLASS(V, methods)                                                                       \
    py::ClassRecord V##_class{&py::type_identity<V>, py::ClassInfo<V>::name};                                    \
    py::MethodSetRecord V##_methods{&py::type_identity<V>, methods};

// The macro defines two records per class, V_class and V_methods, both keyed by type_identity<V>.
// Ohlcv is the only class here whose method set comes from a hand-written function rather than its
// binding.
KOVALT_DESCRIBED_CLASS(Timeframe, &py::method_set_of<Timeframe>)
KOVALT_DESCRIBED_CLASS(Sym, &py::method_set_of<Sym>)
KOVALT_DESCRIBED_CLASS(SymKind, &py::method_set_of<SymKind>)
KOVALT_DESCRIBED_CLASS(ArcOhlcv, &ohlcv_methods)
KOVALT_DESCRIBED_CLASS(PyCtx, &py::method_set_of<PyCtx>)
KOVALT_DESCRIBED_CLASS(Trade, &py::method_set_of<Trade>)
KOVALT_DESCRIBED_CLASS(TradeEvent, &py::method_set_of<TradeEvent>)
KOVALT_DESCRIBED_CLASS(PyBacktest, &py::method_set_of<PyBacktest>)
KOVALT_DESCRIBED_CLASS(Signal, &py::method_set_of<Signal>)
KOVALT_DESCRIBED_CLASS(OhlcvBar, &py::method_set_of<OhlcvBar>)
KOVALT_DESCRIBED_CLASS(LineStyle, &py::method_set_of<LineStyle>)
KOVALT_DESCRIBED_CLASS(Position, &py::method_set_of<Position>)
KOVALT_DESCRIBED_CLASS(CtxSkip, &py::method_set_of<CtxSkip>)
#undef KOVALT_DESCRIBED_CLASS

py::ClassRecord box_class{&py::type_identity<Box>, "Box"};
// Box and Label have no ClassInfo, so their class names are written here directly.
py::MethodSetRecord box_method_set{&py::type_identity<Box>, &box_methods};
py::ClassRecord label_class{&py::type_identity<Label>, "Label"};
py::MethodSetRecord label_method_set{&py::type_identity<Label>, &label_methods};

// TradeDirection is described as an enum with its variants, not through a method set.
py::EnumRecord trade_direction{&py::type_identity<TradeDirection>, py::ClassInfo<TradeDirection>::name,
                               &py::variants_of<TradeDirection>};

// All six records share declared_function, which dispatches on the record's name. Each name here
// must match one of its branches or the call is fatal.
py::FunctionRecord declared_functions[] = {
    {"order_size_for_equity_pct", &declared_function}, {"order_size", &declared_function},
    {"validate_contracts", &declared_function},        {"round_contracts", &declared_function},
    {"round_to_min_tick", &declared_function},         {"py_zip_ohlcv_bars", &declared_function},
};

// The metric functions, one record each; their parameters and results are
// those of their binding.
py::FunctionRecord metric_functions[] = {
    {"max_drawdown_from_equity", &bound_function},
    {"annualization_factor", &bound_function},
    {"f1", &bound_function},
    {"recall", &bound_function},
    {"precision", &bound_function},
    {"accuracy", &bound_function},
    {"short_net_profit_pct", &bound_function},
    {"long_net_profit_pct", &bound_function},
    {"gross_loss_pct", &bound_function},
    {"gross_profit_pct", &bound_function},
    {"net_profit_pct", &bound_function},
    {"omega_ratio_from_returns", &bound_function},
    {"omega_ratio", &bound_function},
    {"sortino_ratio_from_returns", &bound_function},
    {"sortino_ratio", &bound_function},
    {"sharpe_ratio_from_returns", &bound_function},
    {"sharpe_ratio", &bound_function},
    {"avg_win_loss_ratio", &bound_function},
    {"avg_losing_trade", &bound_function},
    {"avg_winning_trade", &bound_function},
    {"avg_trade", &bound_function},
    {"win_rate", &bound_function},
    {"long_net_profit_ratio", &bound_function},
    {"profit_factor", &bound_function},
    {"pnl", &bound_function},
    {"expectancy_score", &bound_function},
    {"expectancy", &bound_function},
};

} // namespace
} // namespace kovalt
