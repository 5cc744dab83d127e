// The Python class Backtest: the engine state behind its handle, and the
// Python context it was built on, handed out again as its `ctx` attribute.
#pragma once

#include "backtest/backtest.hpp"
#include "market/ctx_py.hpp"
#include "py/class.hpp"

namespace kovalt {

struct PyBacktest {
    BacktestHandle backtest;
    PyCtx ctx;
};

} // namespace kovalt

template <>
struct kovalt::py::ClassInfo<kovalt::PyBacktest> {
    static constexpr std::string_view name = "Backtest";
    static constexpr std::string_view thread_name = "kovalt_core::backtest_py::PyBacktest";
    static void describe(ClassBuilder<PyBacktest>& builder);
};
