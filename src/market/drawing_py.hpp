// The Python classes LineStyle and Position.
#pragma once

#include "market/drawing.hpp"
#include "py/class.hpp"

template <>
struct kovalt::py::ClassInfo<kovalt::LineStyle> {
    // The class name Python sees; its values come from the static methods Solid, Dashed and Dotted
    // registered in describe.
    static constexpr std::string_view name = "LineStyle";
    static constexpr std::string_view thread_name = {};
    static void describe(ClassBuilder<LineStyle>& builder);
};

template <>
struct kovalt::py::ClassInfo<kovalt::Position> {
    // The class name Python sees; its values come from TopCenter and BottomCenter.
    static constexpr std::string_view name = "Position";
    static constexpr std::string_view thread_name = {};
    static void describe(ClassBuilder<Position>& builder);
};
