// A text-table renderer for the terminal: box-drawing looks, columns sized to
// their content or to the terminal's width, and cell foreground colours. The
// backtest report draws its metrics and summary tables with it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kovalt {

// The number of terminal columns a line of UTF-8 text takes: one for most
// characters (box-drawing and braille ones too), two for East Asian wide and
// fullwidth characters and emoji, none for combining marks, zero-width format
// characters, control characters and ANSI escape sequences ("\x1b[32m"). A
// byte that does not begin a well-formed UTF-8 sequence counts as one column,
// as the terminal shows a replacement character for it.
std::size_t display_width(std::string_view line);

// The glyph of every part of a table's frame. Each glyph is one column wide
// and outlives the tables drawn with it (the presets below are literals).
struct TableStyle {
    std::string_view top_left, top_right, bottom_left, bottom_right;
    std::string_view top_border, bottom_border, left_border, right_border;
    std::string_view top_intersection, bottom_intersection; // where a column line meets the top or bottom border
    std::string_view column_line;                           // between two cells of a row
    std::string_view row_line;                              // between two rows
    std::string_view row_line_left, row_line_middle, row_line_right;
    std::string_view header_line; // under the header row, drawn only when there is one
    std::string_view header_line_left, header_line_middle, header_line_right;
};

// The default look, ASCII only:
//   +-----+-----+
//   | a   | b   |
//   +=====+=====+
//   | 1   | 2   |
//   +-----+-----+
inline constexpr TableStyle ascii_table_style{
    "+", "+", "+", "+", "-", "-", "|", "|", "+", "+", "|", "-", "+", "+", "+", "=", "+", "+", "+"};

// The full box-drawing look, with a dotted line between columns and a dashed
// line between rows:
//   ┌─────┬─────┐
//   │ a   ┆ b   │
//   ╞═════╪═════╡
//   │ 1   ┆ 2   │
//   ├╌╌╌╌╌┼╌╌╌╌╌┤
//   │ 3   ┆ 4   │
//   └─────┴─────┘
inline constexpr TableStyle box_drawing_table_style{
    "┌", "┐", "└", "┘", "─", "─", "│", "│", "┬", "┴", "┆", "╌", "├", "┼", "┤", "═", "╞", "╪", "╡"};

// The eight basic terminal colours (foreground codes 30 to 37).
enum class TerminalColour { black, red, green, yellow, blue, magenta, cyan, white };

struct TableCell {
    std::string text; // may hold newlines: the cell is then as many lines high
    std::optional<TerminalColour> foreground;

    TableCell(std::string text_ = {}) : text(std::move(text_)) {}
    TableCell(const char* text_) : text(text_) {}
    TableCell(std::string text_, TerminalColour colour) : text(std::move(text_)), foreground(colour) {}
};

enum class ContentArrangement {
    content_width,      // every column exactly as wide as its widest line
    dynamic_full_width, // on a terminal: exactly the terminal's width, wrapping cells when too narrow
};

// Where a rendered table goes: the width of the terminal (none when the output
// is not a terminal) and whether colour codes are written.
struct TerminalInfo {
    std::optional<std::size_t> width;
    bool colours = false;
};

// The standard output of the process: a terminal's width (its window size, or
// the COLUMNS variable, or 80 when neither is known) only when it is a
// terminal, and colours only on a terminal, unless NO_COLOR is set to a
// non-empty value or TERM is "dumb".
TerminalInfo stdout_terminal_info();

class TextTable {
public:
    explicit TextTable(const TableStyle& style = ascii_table_style) : style_(style) {}

    TextTable& set_content_arrangement(ContentArrangement arrangement);
    TextTable& set_header(std::vector<TableCell> header);
    TextTable& add_row(std::vector<TableCell> row);

    // The table's lines joined by "\n", without a final newline; the empty
    // text for a table without a header and rows. Rows shorter than the
    // widest one get empty cells. Every cell has one blank on each side and is
    // aligned to the left. Under dynamic full width on a terminal the columns
    // share the terminal's width: when the content is narrower, the extra
    // columns are shared out evenly; when wider, the columns that fit in an
    // even share keep their width, the others share the rest and their cells
    // wrap at blanks (a word longer than its column is cut).
    std::string render(const TerminalInfo& terminal) const;

private:
    TableStyle style_;
    ContentArrangement arrangement_ = ContentArrangement::content_width;
    std::optional<std::vector<TableCell>> header_;
    std::vector<std::vector<TableCell>> rows_;
};

} // namespace kovalt
