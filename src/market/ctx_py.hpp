// The Python classes Ctx and CtxSkip. A Python Ctx holds the shared context and
// a handle on the series it reads; indicator objects and backtests take the
// same context from it.
#pragma once

#include "market/ctx.hpp"
#include "py/class.hpp"

namespace kovalt {

struct PyCtx {
    CtxHandle ctx;
    ArcOhlcv ohlcv;
};

} // namespace kovalt

template <>
struct kovalt::py::ClassInfo<kovalt::PyCtx> {
    static constexpr std::string_view name = "Ctx";
    static constexpr std::string_view thread_name = "kovalt_core::ctx_py::PyCtx";
    static void describe(ClassBuilder<PyCtx>& builder);
};

template <>
struct kovalt::py::ClassInfo<kovalt::CtxSkip> {
    static constexpr std::string_view name = "CtxSkip";
    static constexpr std::string_view thread_name = {};
    static void describe(ClassBuilder<CtxSkip>& builder);
};
