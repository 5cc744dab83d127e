// What each indicator class of `_lib` computes, in words: the one place that
// the docstrings of _lib-stubs and the page docs/indicators.md are written
// from. The run-time __doc__ of the classes stays as it is.
#pragma once

#include <string_view>
#include <vector>

namespace kovalt::stubgen {

struct ArgumentDescription {
    std::string_view name;    // without the numeric prefix: "src", "length"
    std::string_view meaning; // what it is, and what an omitted one stands for
};

struct IndicatorDescription {
    std::string_view class_name;
    std::string_view family;
    std::string_view title;    // "Simple moving average"
    std::string_view computes; // what the value is
    std::vector<ArgumentDescription> arguments; // in the order of the class's parameters
    std::string_view result;      // the meaning of the result; for a tuple, its items in order
    std::string_view first_value; // when the first value (not NaN or None) comes
    std::string_view talib;       // where it differs from TA-Lib on purpose; empty when it does not
};

// The families in the order of the page.
const std::vector<std::string_view>& indicator_families();

// One description per class of `_lib`.
const std::vector<IndicatorDescription>& indicator_descriptions();

} // namespace kovalt::stubgen
