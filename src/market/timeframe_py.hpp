// The Python class Timeframe.
#pragma once

#include "market/timeframe.hpp"
#include "py/class.hpp"

template <>
struct kovalt::py::ClassInfo<kovalt::Timeframe> {
    static constexpr std::string_view name = "Timeframe";
    static constexpr std::string_view thread_name = {};
    static void describe(ClassBuilder<Timeframe>& builder);
    // A text given for a Timeframe ("1d") gets the ways to make one.
    static void add_conversion_note(PyObject* refused);
};
