// The two module initialisers and the order in which each module is filled.
// Both live in one shared library, so the modules share one copy of the code,
// the type objects and every static.
#include "backtest/backtest_py.hpp"
#include "market/ctx_py.hpp"
#include "market/drawing_py.hpp"
#include "backtest/metrics_py.hpp"
#include "market/ohlcv_py.hpp"
#include "backtest/signal_py.hpp"
#include "market/sym_py.hpp"
#include "market/timeframe_py.hpp"
#include "backtest/trade_py.hpp"
#include "indicators/indicator_table.hpp"
#include "modules/version.hpp"
#include "py/module.hpp"

namespace kovalt {
namespace {

// Each module function is bound to one function of its own.
std::string lib_version() { return core_version(); }
std::string core_module_version() { return core_version(); }

bool populate_lib_module(PyObject* module) {
    return py::add_function<&lib_version>(module, "get_core_version") && register_indicator_classes(module);
}

bool populate_core_module(PyObject* module) {
    return py::add_class<Timeframe>(module) && py::add_class<Sym>(module) && py::add_class<SymKind>(module) &&
           py::add_class<ArcOhlcv>(module) && py::add_class<PyCtx>(module) && py::add_class<Trade>(module) &&
           py::add_class<TradeEvent>(module) && py::add_class<TradeDirection>(module) &&
           py::add_class<PyBacktest>(module) && py::add_class<Signal>(module) && py::add_class<OhlcvBar>(module) &&
           py::add_class<LineStyle>(module) && py::add_class<Position>(module) && py::add_class<CtxSkip>(module) &&
           py::add_function<&core_module_version>(module, "_get_core_version") &&
           add_metric_functions(module);
}

py::ModuleDefinition lib_module{&populate_lib_module, {PyModuleDef_HEAD_INIT, "_lib", "", 0, nullptr}};
py::ModuleDefinition core_module{&populate_core_module, {PyModuleDef_HEAD_INIT, "kovalt_core", "", 0, nullptr}};

} // namespace
} // namespace kovalt

extern "C" {

PyMODINIT_FUNC PyInit__lib() { return kovalt::py::initialise_module(kovalt::lib_module); }

PyMODINIT_FUNC PyInit_kovalt_core() { return kovalt::py::initialise_module(kovalt::core_module); }

}
