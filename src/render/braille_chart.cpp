#include "render/braille_chart.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string_view>

#include "base/error.hpp"

namespace kovalt {
namespace {

// The bit of each dot in a braille character, by dot row (0 at the top) and
// dot column: U+2800 + the bits of the raised dots. Dots 1-3 and 4-6 fill the
// two columns downwards; dots 7 and 8, added later to the standard, are the
// bottom row.
constexpr std::uint8_t dot_bits[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

class DotCanvas {
public:
    DotCanvas(std::size_t width, std::size_t height)
        : width_(width), height_(height), columns_((width + 1) / 2), rows_((height + 3) / 4),
          cells_(columns_ * rows_, 0) {}

    std::size_t columns() const { return columns_; }
    std::size_t rows() const { return rows_; }

    void set(std::size_t x, std::size_t y) {
        if (x >= width_ || y >= height_) return;
        cells_[(y / 4) * columns_ + x / 2] |= dot_bits[y % 4][x % 2];
    }

    void append_row(std::string& out, std::size_t row) const {
        for (std::size_t column = 0; column < columns_; ++column) {
            const std::uint8_t bits = cells_[row * columns_ + column];
            // U+2800 + bits in UTF-8: E2, A0 + the top two bits, 80 + the low six.
            out += static_cast<char>(0xE2);
            out += static_cast<char>(0xA0 | (bits >> 6));
            out += static_cast<char>(0x80 | (bits & 0x3F));
        }
    }

private:
    std::size_t width_;
    std::size_t height_;
    std::size_t columns_;
    std::size_t rows_;
    std::vector<std::uint8_t> cells_;
};

// A point in dot coordinates: x from 0 (left) to width - 1, y from 0 (top)
// to height - 1; finite, but possibly outside the canvas.
struct DotPoint {
    double x;
    double y;
};

// Cuts the segment to the canvas rectangle [0, x_limit] x [0, y_limit]
// (Liang-Barsky); false when no part of it is inside. Everything stays in
// doubles, so points far outside never reach an integer conversion.
bool clip_segment(DotPoint& from, DotPoint& to, double x_limit, double y_limit) {
    const double delta_x = to.x - from.x;
    const double delta_y = to.y - from.y;
    double enter = 0.0;
    double leave = 1.0;
    const double directions[4] = {-delta_x, delta_x, -delta_y, delta_y};
    const double distances[4] = {from.x, x_limit - from.x, from.y, y_limit - from.y};
    for (int edge = 0; edge < 4; ++edge) {
        if (directions[edge] == 0.0) {
            if (distances[edge] < 0.0) return false; // parallel to this edge and outside it
            continue;
        }
        const double ratio = distances[edge] / directions[edge];
        if (directions[edge] < 0.0) {
            if (ratio > leave) return false;
            enter = std::max(enter, ratio);
        } else {
            if (ratio < enter) return false;
            leave = std::min(leave, ratio);
        }
    }
    const DotPoint start = from;
    from = {start.x + enter * delta_x, start.y + enter * delta_y};
    to = {start.x + leave * delta_x, start.y + leave * delta_y};
    return true;
}

// The nearest dot index, halves rounded up; the value is inside [0, limit]
// (up to the rounding of the clipping), and clamped to it before the cast.
std::size_t nearest_dot(double value, double limit) {
    return static_cast<std::size_t>(std::floor(std::clamp(value, 0.0, limit) + 0.5));
}

// numerator / denominator rounded to the nearest, halves up; numerator is
// below 2^64 for any pair of 32-bit distances.
std::uint64_t divide_rounded(std::uint64_t numerator, std::uint64_t denominator) {
    const std::uint64_t quotient = numerator / denominator;
    const std::uint64_t remainder = numerator % denominator;
    return quotient + (2 * remainder >= denominator ? 1 : 0);
}

// From one dot to the other one dot per step along the longer axis; the
// other coordinate is the nearest dot to the exact line (halves away from the
// start). Both ends are drawn.
void draw_line(DotCanvas& canvas, std::size_t x0, std::size_t y0, std::size_t x1, std::size_t y1) {
    const std::uint64_t distance_x = x1 > x0 ? x1 - x0 : x0 - x1;
    const std::uint64_t distance_y = y1 > y0 ? y1 - y0 : y0 - y1;
    const std::uint64_t steps = std::max(distance_x, distance_y);
    if (steps == 0) {
        canvas.set(x0, y0);
        return;
    }
    for (std::uint64_t step = 0; step <= steps; ++step) {
        const std::uint64_t along_x = divide_rounded(distance_x * step, steps);
        const std::uint64_t along_y = divide_rounded(distance_y * step, steps);
        canvas.set(x1 >= x0 ? x0 + along_x : x0 - along_x, y1 >= y0 ? y0 + along_y : y0 - along_y);
    }
}

// One decimal, as the axis labels show it; "NaN", "inf", "-inf" like every
// other number text of the library.
std::string label(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[64]; // the largest float has 39 integer digits
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    return std::string(buffer, result.ptr);
}

bool is_finite_point(const ChartPoint& point) { return std::isfinite(point.x) && std::isfinite(point.y); }

// Where a coordinate falls between the two bounds, as a dot index from 0 to
// `last`; the middle when the bounds are equal, as there is no scale then.
double scale(double value, double lower, double upper, double last) {
    if (lower == upper) return last / 2.0;
    return (value - lower) / (upper - lower) * last;
}

} // namespace

BrailleLineChart::BrailleLineChart(std::uint32_t width, std::uint32_t height, float x_min, float x_max)
    : width_(width), height_(height), x_min_(x_min), x_max_(x_max) {
    if (width < 32) fatal("width should be at least 32");
    if (height < 3) fatal("height should be at least 3");
}

void BrailleLineChart::add_lines(std::span<const ChartPoint> points) {
    series_.emplace_back(points.begin(), points.end());
}

std::string BrailleLineChart::render() const {
    // The ranges, from finite values only.
    std::optional<float> y_low, y_high, points_x_low, points_x_high;
    for (const auto& series : series_) {
        for (const ChartPoint& point : series) {
            if (!is_finite_point(point)) continue;
            y_low = y_low ? std::min(*y_low, point.y) : point.y;
            y_high = y_high ? std::max(*y_high, point.y) : point.y;
            points_x_low = points_x_low ? std::min(*points_x_low, point.x) : point.x;
            points_x_high = points_x_high ? std::max(*points_x_high, point.x) : point.x;
        }
    }
    float x_left = x_min_;
    float x_right = x_max_;
    if (!(std::isfinite(x_left) && std::isfinite(x_right)) && points_x_low) {
        x_left = *points_x_low;
        x_right = *points_x_high;
    }

    DotCanvas canvas(width_, height_);
    const std::size_t right_edge = width_ - 1;
    const std::size_t bottom_edge = height_ - 1;
    for (std::size_t x = 0; x < width_; x += 3) {
        canvas.set(x, 0);
        canvas.set(x, bottom_edge);
    }
    for (std::size_t y = 0; y < height_; y += 3) {
        canvas.set(0, y);
        canvas.set(right_edge, y);
    }

    if (y_low) { // there is a finite point, so the x range is finite too
        const double x_limit = static_cast<double>(right_edge);
        const double y_limit = static_cast<double>(bottom_edge);
        const auto to_dots = [&](const ChartPoint& point) {
            // Top row for the maximum: y counts downwards on the canvas.
            return DotPoint{scale(point.x, x_left, x_right, x_limit), scale(point.y, *y_high, *y_low, y_limit)};
        };
        const auto draw_segment = [&](DotPoint from, DotPoint to) {
            if (!clip_segment(from, to, x_limit, y_limit)) return;
            draw_line(canvas, nearest_dot(from.x, x_limit), nearest_dot(from.y, y_limit), nearest_dot(to.x, x_limit),
                      nearest_dot(to.y, y_limit));
        };
        for (const auto& series : series_) {
            for (std::size_t index = 0; index < series.size(); ++index) {
                if (!is_finite_point(series[index])) continue;
                const DotPoint here = to_dots(series[index]);
                const bool joins_next = index + 1 < series.size() && is_finite_point(series[index + 1]);
                // A segment draws both its ends; a point that starts none is drawn
                // alone, which is harmless when the previous segment already did.
                draw_segment(here, joins_next ? to_dots(series[index + 1]) : here);
            }
        }
    }

    std::string out;
    const std::size_t rows = canvas.rows();
    for (std::size_t row = 0; row < rows; ++row) {
        canvas.append_row(out, row);
        if (y_low) {
            if (rows == 1) {
                out += ' ' + label(*y_low) + ".." + label(*y_high);
            } else if (row == 0) {
                out += ' ' + label(*y_high);
            } else if (row == rows - 1) {
                out += ' ' + label(*y_low);
            }
        }
        out += '\n';
    }
    const std::string left = label(x_left);
    const std::string right = label(x_right);
    out += left;
    const std::size_t used = left.size() + right.size();
    out.append(used < canvas.columns() ? canvas.columns() - used : 1, ' ');
    out += right;
    return out;
}

} // namespace kovalt
