/*
 * Registers LineStyle and Position as Python classes. In each, str() gives the text from the
 * drawing formatters, and each variant is produced by a static method that returns that enum
 * value.
 */
#include "market/drawing_py.hpp"

namespace kovalt {
namespace {

// Every call makes a new object: the variants are static methods, not class
// attributes.
template <auto Value>
decltype(Value) make_value() {
    // Value is a non-type template argument, so each instantiation is a separate function with its
    // own fixed result, one for each static method.
    return Value;
}

std::string line_style_text(const LineStyle& style) { return format_line_style(style); }
std::string position_text(const Position& position) { return format_position(position); }

} // namespace

void py::ClassInfo<LineStyle>::describe(ClassBuilder<LineStyle>& builder) {
    builder.str<&line_style_text>()
        .static_method<&make_value<LineStyle::solid>>("Solid")
        .static_method<&make_value<LineStyle::dashed>>("Dashed")
        .static_method<&make_value<LineStyle::dotted>>("Dotted");
}

void py::ClassInfo<Position>::describe(ClassBuilder<Position>& builder) {
    builder.str<&position_text>()
        .static_method<&make_value<Position::top_center>>("TopCenter")
        .static_method<&make_value<Position::bottom_center>>("BottomCenter");
}

} // namespace kovalt
