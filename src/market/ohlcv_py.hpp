// The Python classes OhlcvBar and Ohlcv. An Ohlcv object holds one handle on a
// shared series, so every object made by copy(), ref() or Ctx.ohlcv sees the
// changes made through the others.
#pragma once

#include "market/ohlcv.hpp"
#include "market/ohlcv_reader.hpp"
#include "py/class.hpp"

template <>
struct kovalt::py::ClassInfo<kovalt::OhlcvBar> {
    static constexpr std::string_view name = "OhlcvBar";
    static constexpr std::string_view thread_name = {};
    static void describe(ClassBuilder<OhlcvBar>& builder);
};

template <>
struct kovalt::py::ClassInfo<kovalt::ArcOhlcv> {
    static constexpr std::string_view name = "Ohlcv";
    static constexpr std::string_view thread_name = {};
    static void describe(ClassBuilder<ArcOhlcv>& builder);
};
