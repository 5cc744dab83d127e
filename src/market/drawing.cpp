/*
 * Turns the two drawing enums into lowercase text, and any value outside the named cases falls
 * through to the last name.
 */
#include "market/drawing.hpp"

namespace kovalt {

std::string format_line_style(LineStyle style) {
    switch (style) {
    case LineStyle::solid: return "solid";
    case LineStyle::dashed: return "dashed";
    default: return "dotted";
    }
}

std::string format_position(Position position) {
    return position == Position::bottom_center ? "bottom_center" : "top_center";
}

} // namespace kovalt
