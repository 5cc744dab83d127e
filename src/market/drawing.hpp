// Value types for drawings on a chart: the style of a line and the position of
// a text label. Nothing in the library draws with them yet; Python programs can
// make them and turn them into text.
#pragma once

#include <cstdint>
#include <string>

namespace kovalt {

enum class LineStyle : std::uint8_t { solid = 0, dashed = 1, dotted = 2 };

enum class Position : std::uint8_t { top_center = 0, bottom_center = 1 };

// "solid", "dashed", or "dotted" for every other value.
std::string format_line_style(LineStyle style);

// "bottom_center", or "top_center" for every other value.
std::string format_position(Position position);

} // namespace kovalt
