// A terminal line chart drawn with Unicode braille characters: each character
// is a block of 2 x 4 dots, so a canvas of 120 x 60 dots takes 60 columns by
// 15 lines. The backtest report draws its equity curve with it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kovalt {

struct ChartPoint {
    float x;
    float y;
};

class BrailleLineChart {
public:
    // A canvas of `width` x `height` dots over the x range from x_min (left
    // edge) to x_max (right edge); x_min > x_max mirrors the chart. Fatal
    // error "width should be at least 32" or "height should be at least 3"
    // for a smaller canvas.
    BrailleLineChart(std::uint32_t width, std::uint32_t height, float x_min, float x_max);

    // One series drawn as straight lines joining consecutive points. A point
    // whose x or y is NaN or infinite is missing: it is not drawn and leaves a
    // gap, so the lines on either side of it do not join; a finite point with
    // missing neighbours on both sides is drawn as a single dot. Parts of lines
    // outside the x range are cut off at the canvas edge.
    void add_lines(std::span<const ChartPoint> points);

    // The chart as text lines joined by "\n", without a final newline:
    // - the canvas rows, each ceil(width / 2) braille characters (U+2800 where
    //   no dot is set, so every row has the same width in any font), with a
    //   frame of single dots every third dot along the four edges;
    // - after the first row one blank and the upper bound of the y range,
    //   after the last row one blank and the lower bound ("min..max" on a
    //   one-row canvas);
    // - a last line with x_min under the left edge and x_max ending under the
    //   right edge (one blank between them when they do not fit).
    // Labels have one decimal ("1000.0", "-2.5", "NaN", "inf").
    // The y range runs from the smallest to the largest finite y of all
    // series; the top dot row is its maximum and the bottom one its minimum.
    // Degenerate input still draws a chart:
    // - no finite point (no series, empty series, only NaN or infinite
    //   values): the frame alone, with the x labels and no y labels;
    // - a flat series (one distinct y, a single point among them): its dots on
    //   the middle dot row, both y labels that value;
    // - x_min == x_max: every point on the middle dot column;
    // - x_min or x_max NaN or infinite: the x range of the finite points
    //   instead (the given bounds as labels when there are none);
    // - any range a 32-bit float can span: the arithmetic is in doubles, so
    //   it neither overflows nor divides by zero.
    std::string render() const;

private:
    std::uint32_t width_;
    std::uint32_t height_;
    float x_min_;
    float x_max_;
    std::vector<std::vector<ChartPoint>> series_;
};

} // namespace kovalt
