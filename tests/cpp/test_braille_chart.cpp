// The braille line chart: canvas sizes, frame, scaling, lines, labels, and
// the degenerate series that must still draw a sensible chart.
//
// How the expected canvases below were worked out. A braille character is
// U+2800 plus one bit per raised dot of its 2 x 4 block:
//     left column   right column
//     0x01          0x08          dot row 0
//     0x02          0x10          dot row 1
//     0x04          0x20          dot row 2
//     0x40          0x80          dot row 3
// Character column c holds dot columns 2c (left) and 2c + 1 (right). The frame
// sets the dots whose x is a multiple of 3 on the top and bottom dot rows, the
// dots whose y is a multiple of 3 on the left and right dot columns.
//
// On the 32 x 4 canvas (16 characters, one line) used most below, dot rows 0
// and 3 are the top and bottom edges, so a left dot column with x % 3 == 0
// carries 0x01 + 0x40 = 0x41 and a right one 0x08 + 0x80 = 0x88. Over the
// dot columns x = 0, 1, 2, ... the multiples of 3 fall left, right, neither,
// repeating every three characters: 0x41, 0x88, 0x00. The last character has
// x = 30 (a multiple of 3, 0x41) and x = 31, the right edge, whose rows 0 and 3
// are multiples of 3 (0x88): 0xC9. So the bare frame is
//     41 88 00 41 88 00 41 88 00 41 88 00 41 88 00 C9  = "⡁⢈⠀⡁⢈⠀⡁⢈⠀⡁⢈⠀⡁⢈⠀⣉"
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "check.hpp"
#include "render/braille_chart.hpp"
#include "base/error.hpp"

namespace {

using kovalt::BrailleLineChart;
using kovalt::ChartPoint;

constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

const std::string bare_frame_32x4 = "⡁⢈⠀⡁⢈⠀⡁⢈⠀⡁⢈⠀⡁⢈⠀⣉";

// Dots of the line from (0, 3) to (31, 0), one per dot column: the dot row is
// 3 - round(3x / 31), halves up, so 3 for x = 0..5, 2 for 6..15, 1 for 16..25,
// 0 for 26..31. Added to the frame, character by character:
//   c0 41 | 80 = C1; c1 40 | 88 = C8; c2 40 | 80 = C0; c3 45 | 20 = 65;
//   c4 04 | A8 = AC; c5 04 | 20 = 24; c6 45 | 20 = 65; c7 04 | A8 = AC;
//   c8 02 | 10 = 12; c9 43 | 10 = 53; c10 02 | 98 = 9A; c11 02 | 10 = 12;
//   c12 43 | 10 = 53; c13 01 | 88 = 89; c14 01 | 08 = 09; c15 41 | 88 = C9
// (left dots | right dots, frame included).
const std::string rising_line_32x4 = "⣁⣈⣀⡥⢬⠤⡥⢬⠒⡓⢚⠒⡓⢉⠉⣉";

std::string render(std::uint32_t width, std::uint32_t height, float x_min, float x_max,
                   const std::vector<std::vector<ChartPoint>>& series) {
    BrailleLineChart chart(width, height, x_min, x_max);
    for (const auto& points : series) chart.add_lines(points);
    return chart.render();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// Every braille character is three bytes in UTF-8.
std::size_t braille_count(const std::string& canvas_part) { return canvas_part.size() / 3; }

} // namespace

TEST(chart_refuses_a_small_canvas) {
    struct Case {
        std::uint32_t width;
        std::uint32_t height;
        const char* message; // nullptr: accepted
    };
    const Case cases[] = {
        {31, 60, "width should be at least 32"},
        {0, 0, "width should be at least 32"},
        {32, 2, "height should be at least 3"},
        {120, 0, "height should be at least 3"},
        {32, 3, nullptr},
        {120, 60, nullptr},
    };
    for (const Case& item : cases) {
        std::string message;
        try {
            BrailleLineChart chart(item.width, item.height, 1.0f, 2.0f);
            (void)chart.render();
        } catch (const kovalt::Error& error) {
            CHECK(error.kind() == kovalt::ErrorKind::fatal);
            message = error.message();
        }
        CHECK_EQ(message, item.message ? item.message : "");
    }
}

// No finite point: the frame alone, no y labels, and the x bounds as given
// (the report's chart of a backtest without equity: 1.0 to 0.0).
TEST(chart_without_values_draws_the_frame) {
    const std::string expected = bare_frame_32x4 + "\n1.0          0.0";
    CHECK_EQ(render(32, 4, 1.0f, 0.0f, {}), expected);
    CHECK_EQ(render(32, 4, 1.0f, 0.0f, {{}}), expected);
    CHECK_EQ(render(32, 4, 1.0f, 0.0f, {{{1.0f, nan_value}, {2.0f, infinity}, {nan_value, 5.0f}}}), expected);
    CHECK_EQ(render(32, 4, nan_value, -infinity, {}), bare_frame_32x4 + "\nNaN         -inf");
}

// One text line: both y bounds follow it as "min..max"; x labels under the
// left edge and ending under the right edge (16 columns: "1.0", 9 blanks, "32.0").
TEST(chart_draws_a_line_between_two_points) {
    CHECK_EQ(render(32, 4, 1.0f, 32.0f, {{{1.0f, 0.0f}, {32.0f, 3.0f}}}),
             rising_line_32x4 + " 0.0..3.0\n1.0         32.0");
    // The same line drawn from its other end sets the same dots.
    CHECK_EQ(render(32, 4, 1.0f, 32.0f, {{{32.0f, 3.0f}, {1.0f, 0.0f}}}),
             rising_line_32x4 + " 0.0..3.0\n1.0         32.0");
    // A range that does not fit in 32-bit integers scales the same way.
    const float lowest = std::numeric_limits<float>::lowest();
    const float highest = std::numeric_limits<float>::max();
    CHECK_EQ(render(32, 4, 1.0f, 32.0f, {{{1.0f, lowest}, {32.0f, highest}}}),
             rising_line_32x4 + " -340282346638528859811704183484516925440.0..340282346638528859811704183484516925440.0" +
                 "\n1.0         32.0");
    // So does the smallest range there is: one step of a float.
    CHECK_EQ(render(32, 4, 1.0f, 32.0f, {{{1.0f, 1.0f}, {32.0f, std::nextafter(1.0f, 2.0f)}}}),
             rising_line_32x4 + " 1.0..1.0\n1.0         32.0");
    // An x range that is not finite is taken from the points.
    CHECK_EQ(render(32, 4, nan_value, infinity, {{{1.0f, 0.0f}, {32.0f, 3.0f}}}),
             rising_line_32x4 + " 0.0..3.0\n1.0         32.0");
}

// A segment whose dots fall exactly half way between two dot rows: from dot
// (0, 3) to dot (30, 0) (x = 31 of 1 to 32; y 0 to 1) each step along x goes
// 3 / 30 of a dot row, so x = 5, 15 and 25 are half way. Halves go away from
// the start: the row is 3 - round(x / 10), halves up, so 3 for x = 0..4, 2 for
// 5..14, 1 for 15..24, 0 for 25..30. Added to the frame:
//   c0 41 | 80 = C1; c1 40 | 88 = C8; c2 40 | 20 = 60; c3 45 | 20 = 65;
//   c4 04 | A8 = AC; c5 04 | 20 = 24; c6 45 | 20 = 65; c7 04 | 98 = 9C;
//   c8 02 | 10 = 12; c9 43 | 10 = 53; c10 02 | 98 = 9A; c11 02 | 10 = 12;
//   c12 43 | 08 = 4B; c13 01 | 88 = 89; c14 01 | 08 = 09; c15 41 | 88 = C9.
// Drawn from its other end the halves go the other way, to the dots of the
// rising line (rows 3 for x = 0..5, 2 for 6..15, 1 for 16..25, 0 for 26..31).
TEST(chart_rounds_half_a_dot_away_from_the_start_of_a_segment) {
    CHECK_EQ(render(32, 4, 1.0f, 32.0f, {{{1.0f, 0.0f}, {31.0f, 1.0f}}}),
             "⣁⣈⡠⡥⢬⠤⡥⢜⠒⡓⢚⠒⡋⢉⠉⣉ 0.0..1.0\n1.0         32.0");
    CHECK_EQ(render(32, 4, 1.0f, 32.0f, {{{31.0f, 1.0f}, {1.0f, 0.0f}}}),
             rising_line_32x4 + " 0.0..1.0\n1.0         32.0");
}

// A flat series on a 32 x 8 canvas (two lines): with no y scale its dots go to
// the middle dot row, (8 - 1) / 2 = 3.5, rounded up to 4, the top dot row of
// the second line (0x01 left, 0x08 right in every character).
//   Line 1 (dot rows 0-3): top edge 0x01 / 0x08 where x % 3 == 0, left edge
//   rows 0 and 3 (0x41 in c0), right edge rows 0 and 3 (0x88 in c15):
//     41 08 00, then 01 08 00 four times, then 01 | 88 = 89.
//   Line 2 (dot rows 4-7): the series (0x01 | 0x08 = 0x09 everywhere), the
//   bottom edge (row 7: 0x40 / 0x80 where x % 3 == 0), the left edge at row 6
//   (0x04 in c0) and the right edge at row 6 (0x20 in c15):
//     c0 45 | 08 = 4D, c1 01 | 88 = 89, c2 09, then 49 89 09 four times,
//     c15 41 | 28 = 69.
TEST(chart_of_a_flat_series_runs_through_the_middle) {
    const std::string expected = "⡁⠈⠀⠁⠈⠀⠁⠈⠀⠁⠈⠀⠁⠈⠀⢉ 5.0\n"
                                 "⡍⢉⠉⡉⢉⠉⡉⢉⠉⡉⢉⠉⡉⢉⠉⡩ 5.0\n"
                                 "1.0         32.0";
    CHECK_EQ(render(32, 8, 1.0f, 32.0f, {{{1.0f, 5.0f}, {32.0f, 5.0f}}}), expected);
    CHECK_EQ(render(32, 8, 1.0f, 32.0f, {{{1.0f, 5.0f}, {16.0f, 5.0f}, {32.0f, 5.0f}}}), expected);
}

// With x_min == x_max every point is on the middle dot column, 31 / 2 = 15.5
// rounded up to 16: the left dot column of c8, where the frame has no dot. A
// single point there sits on the middle dot row too, 1.5 rounded up to 2
// (0x04); two points at different heights make a vertical line, rows 0 to 3
// (0x01 | 0x02 | 0x04 | 0x40 = 0x47).
TEST(chart_of_a_single_x_value) {
    std::string single = bare_frame_32x4;
    single.replace(8 * 3, 3, "⠄");
    CHECK_EQ(render(32, 4, 1.0f, 1.0f, {{{1.0f, 7.0f}}}), single + " 7.0..7.0\n1.0          1.0");
    std::string vertical = bare_frame_32x4;
    vertical.replace(8 * 3, 3, "⡇");
    CHECK_EQ(render(32, 4, 1.0f, 1.0f, {{{1.0f, 0.0f}, {1.0f, 3.0f}}}), vertical + " 0.0..3.0\n1.0          1.0");
}

// A NaN or infinite point leaves a gap: its neighbours are drawn as dots of
// their own, not joined, and the y range comes from the finite values only.
// Here the dots are (0, 3) and (31, 0) of the rising line, both on the frame
// already, so the canvas is the bare frame.
TEST(chart_leaves_gaps_at_missing_values) {
    for (const float missing : {nan_value, infinity, -infinity}) {
        CHECK_EQ(render(32, 4, 1.0f, 32.0f, {{{1.0f, 0.0f}, {16.0f, missing}, {32.0f, 3.0f}}}),
                 bare_frame_32x4 + " 0.0..3.0\n1.0         32.0");
        CHECK_EQ(render(32, 4, 1.0f, 32.0f, {{{1.0f, 0.0f}, {missing, 1.0f}, {32.0f, 3.0f}}}),
                 bare_frame_32x4 + " 0.0..3.0\n1.0         32.0");
    }
    // Either side of a gap the lines are drawn: splitting a series at a NaN
    // gives the same chart as two series.
    const std::vector<ChartPoint> first = {{1.0f, 0.0f}, {10.0f, 3.0f}};
    const std::vector<ChartPoint> second = {{20.0f, 1.0f}, {32.0f, 2.0f}};
    const std::vector<ChartPoint> joined_by_gap = {{1.0f, 0.0f}, {10.0f, 3.0f}, {15.0f, nan_value}, {20.0f, 1.0f},
                                                   {32.0f, 2.0f}};
    CHECK_EQ(render(32, 8, 1.0f, 32.0f, {joined_by_gap}), render(32, 8, 1.0f, 32.0f, {first, second}));
    CHECK(render(32, 8, 1.0f, 32.0f, {joined_by_gap}) != render(32, 8, 1.0f, 32.0f, {{{1.0f, 0.0f}, {10.0f, 3.0f},
                                                                                        {20.0f, 1.0f}, {32.0f, 2.0f}}}));
}

// Lines are cut at the edges of the x range; points far outside it, or
// entirely outside, never reach an integer conversion.
TEST(chart_cuts_lines_at_the_x_range) {
    CHECK_EQ(render(32, 4, 1.0f, 32.0f, {{{100.0f, 0.0f}, {200.0f, 3.0f}}}),
             bare_frame_32x4 + " 0.0..3.0\n1.0         32.0");
    // From (1, 0) to (63, 6) the line runs from dot (0, 3) to dot (62, 0) and
    // leaves the canvas at x = 31, half way, at y = 1.5, rounded up to 2. The
    // part drawn goes from (0, 3) to (31, 2): row 3 - round(x / 31), so row 3
    // (0xC0 in a character) for x = 0..15 and row 2 (0x24) for x = 16..31:
    //   frame | C0 for c0-c7: C1 C8 C0 C1 C8 C0 C1 C8;
    //   frame | 24 for c8-c15: 24 65 AC 24 65 AC 24 ED.
    CHECK_EQ(render(32, 4, 1.0f, 32.0f, {{{1.0f, 0.0f}, {63.0f, 6.0f}}}),
             "⣁⣈⣀⣁⣈⣀⣁⣈⠤⡥⢬⠤⡥⢬⠤⣭ 0.0..6.0\n1.0         32.0");
    const float huge = std::numeric_limits<float>::max();
    for (const auto& points : std::vector<std::vector<ChartPoint>>{{{-huge, 0.0f}, {huge, 3.0f}},
                                                                   {{1.0f, -huge}, {huge, huge}},
                                                                   {{-huge, -huge}, {-huge, huge}}}) {
        const auto lines = lines_of(render(32, 4, 1.0f, 32.0f, {points}));
        CHECK_EQ(lines.size(), 2u);
        CHECK_EQ(lines[0].substr(0, 16 * 3).size(), 16u * 3);
    }
}

// The report's canvas: 120 x 60 dots make 15 lines of 60 characters, the top
// one labelled with the largest value, the bottom one with the smallest, and
// a last line with the x bounds at both ends.
TEST(chart_of_the_report_size) {
    std::vector<ChartPoint> equity;
    for (int bar = 0; bar < 250; ++bar) {
        equity.push_back({static_cast<float>(bar + 1), static_cast<float>(1000.0 + 2.5 * (bar % 40) - bar * 0.1)});
    }
    const auto lines = lines_of(render(120, 60, 1.0f, 250.0f, {equity}));
    CHECK_EQ(lines.size(), 16u);
    for (std::size_t row = 0; row < 15; ++row) {
        const std::size_t canvas_end = lines[row].find(' ');
        CHECK_EQ(braille_count(lines[row].substr(0, canvas_end)), 60u);
        CHECK_EQ(canvas_end == std::string::npos, row != 0 && row != 14);
    }
    CHECK_EQ(lines[0].substr(60 * 3), " 1093.6"); // 1000 + 2.5 * 39 - 39 * 0.1 at bar 39
    CHECK_EQ(lines[14].substr(60 * 3), " 976.0"); // 1000 - 240 * 0.1 at bar 240
    CHECK_EQ(lines[15], "1.0" + std::string(52, ' ') + "250.0");
}

// Odd sizes round up to whole characters: 33 x 5 dots take 17 x 2 characters.
TEST(chart_of_an_odd_size) {
    const auto lines = lines_of(render(33, 5, 0.0f, 1.0f, {{{0.0f, 0.0f}, {1.0f, 1.0f}}}));
    CHECK_EQ(lines.size(), 3u);
    CHECK_EQ(lines[0], lines[0].substr(0, 17 * 3) + " 1.0");
    CHECK_EQ(lines[1], lines[1].substr(0, 17 * 3) + " 0.0");
    CHECK_EQ(lines[2], "0.0" + std::string(11, ' ') + "1.0");
}
