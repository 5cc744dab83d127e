// The text-table renderer: display widths, the two looks, colours, and the
// columns' widths from content and from the terminal's width.
#include <fcntl.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "render/text_table.hpp"

namespace {

using kovalt::ContentArrangement;
using kovalt::TableCell;
using kovalt::TerminalColour;
using kovalt::TerminalInfo;
using kovalt::TextTable;

const TerminalInfo not_a_terminal{};

TerminalInfo terminal_of_width(std::size_t width, bool colours = false) { return TerminalInfo{width, colours}; }

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

} // namespace

TEST(display_width_counts_columns_not_bytes) {
    struct Case {
        std::string_view text;
        std::size_t expected;
    };
    const Case cases[] = {
        {"", 0},
        {"Net Profit", 10},
        {"┌─┬┆╌╞═╪╡┘", 10},                      // box drawing: 3 bytes, 1 column each
        {"⠀⡁⣿", 3},                               // braille
        {"€ £", 3},
        {"\x1b[32m50.00 USD\x1b[39m", 9},         // colour codes take no column
        {"\x1b[1;38;5;208mx\x1b[0m", 1},
        {"\x1b]8;;https://example.org\x1b\\link\x1b]8;;\x1b\\", 4}, // a terminal hyperlink
        {"日本円", 6},                            // wide characters
        {"ｆｕｌｌ", 8},                          // fullwidth forms
        {"📈", 2},
        {"e\xCC\x81", 1},                         // e + combining acute accent
        {"a\xE2\x80\x8B" "b", 2},                 // zero-width space
        {"a\x07" "b", 2},                         // a control character shows nothing
        {"\xFF\xC3", 2},                          // ill-formed bytes: one replacement character each
        {"\xE2\x94", 2},                          // a cut-off box-drawing character
    };
    for (const Case& item : cases) CHECK_EQ(kovalt::display_width(item.text), item.expected);
}

// The metrics table's look. Column widths by hand: column 1 holds "Metric" (6),
// "Net Profit" (10) and "Sharpe Ratio" (12), so 12; column 2 holds "Value" (5),
// "0.00 USD" (8), "0.00%" (5) and "NaN" (3), so 8. Each rule is "+", 12 + 2
// fills, "+", 8 + 2 fills, "+"; "=" under the header, "-" elsewhere; the
// two-line cell makes its row two lines high.
TEST(ascii_look_with_header_and_two_line_cell) {
    TextTable table;
    table.set_header({"Metric", "Value"});
    table.add_row({"Net Profit", "0.00 USD\n0.00%"});
    table.add_row({"Sharpe Ratio", "NaN"});
    CHECK_EQ(table.render(not_a_terminal), "+--------------+----------+\n"
                                           "| Metric       | Value    |\n"
                                           "+==============+==========+\n"
                                           "| Net Profit   | 0.00 USD |\n"
                                           "|              | 0.00%    |\n"
                                           "+--------------+----------+\n"
                                           "| Sharpe Ratio | NaN      |\n"
                                           "+--------------+----------+");
}

// The summary table's look without a header: the label row and the value row
// separated by one dashed line. Widths: "Net Profit" (10) over "1.00 USD" (8)
// gives 10; "Trades" (6) over "5" gives 6; all cells padded on the right.
TEST(box_drawing_look_without_header) {
    TextTable table(kovalt::box_drawing_table_style);
    table.add_row({"Net Profit", "Trades"});
    table.add_row({"1.00 USD", "5"});
    CHECK_EQ(table.render(not_a_terminal), "┌────────────┬────────┐\n"
                                           "│ Net Profit ┆ Trades │\n"
                                           "├╌╌╌╌╌╌╌╌╌╌╌╌┼╌╌╌╌╌╌╌╌┤\n"
                                           "│ 1.00 USD   ┆ 5      │\n"
                                           "└────────────┴────────┘");
}

TEST(box_drawing_look_with_header_and_three_rows) {
    TextTable table(kovalt::box_drawing_table_style);
    table.set_header({"a", "b"});
    table.add_row({"1", "2"});
    table.add_row({"3", "4"});
    CHECK_EQ(table.render(not_a_terminal), "┌───┬───┐\n"
                                           "│ a ┆ b │\n"
                                           "╞═══╪═══╡\n"
                                           "│ 1 ┆ 2 │\n"
                                           "├╌╌╌┼╌╌╌┤\n"
                                           "│ 3 ┆ 4 │\n"
                                           "└───┴───┘");
}

// The codes wrap the text of each line of a coloured cell only: the padding and
// the frame stay uncoloured, a cell's empty lines get no codes, and the widths
// are the same as without colours.
TEST(foreground_colours_only_when_asked) {
    TextTable table(kovalt::box_drawing_table_style);
    table.add_row({"Net Profit", "% Profitable"});
    table.add_row({TableCell("50.00 USD\n5.00%", TerminalColour::green), TableCell("40.00%", TerminalColour::red)});
    table.add_row({TableCell("", TerminalColour::white), "x"});
    CHECK_EQ(table.render(TerminalInfo{std::nullopt, true}),
             "┌────────────┬──────────────┐\n"
             "│ Net Profit ┆ % Profitable │\n"
             "├╌╌╌╌╌╌╌╌╌╌╌╌┼╌╌╌╌╌╌╌╌╌╌╌╌╌╌┤\n"
             "│ \x1b[32m50.00 USD\x1b[39m  ┆ \x1b[31m40.00%\x1b[39m       │\n"
             "│ \x1b[32m5.00%\x1b[39m      ┆              │\n"
             "├╌╌╌╌╌╌╌╌╌╌╌╌┼╌╌╌╌╌╌╌╌╌╌╌╌╌╌┤\n"
             "│            ┆ x            │\n"
             "└────────────┴──────────────┘");
    CHECK_EQ(table.render(not_a_terminal).find('\x1b'), std::string::npos);
    const TerminalColour colours[] = {TerminalColour::black, TerminalColour::red,     TerminalColour::green,
                                      TerminalColour::yellow, TerminalColour::blue,   TerminalColour::magenta,
                                      TerminalColour::cyan,  TerminalColour::white};
    for (int index = 0; index < 8; ++index) {
        TextTable one;
        one.add_row({TableCell("x", colours[index])});
        CHECK_EQ(one.render(TerminalInfo{std::nullopt, true}),
                 "+---+\n| \x1b[3" + std::to_string(index) + "mx\x1b[39m |\n+---+");
    }
}

// Text that a terminal shows in fewer or more columns than it has bytes.
TEST(columns_sized_by_display_width) {
    TextTable table;
    table.add_row({"日本", "\x1b[1mB\x1b[0m"});
    table.add_row({"abcde", "a\tb"}); // the tab stops at column 4
    CHECK_EQ(table.render(not_a_terminal), "+-------+-------+\n"
                                           "| 日本  | \x1b[1mB\x1b[0m     |\n"
                                           "+-------+-------+\n"
                                           "| abcde | a   b |\n"
                                           "+-------+-------+");
}

TEST(ragged_rows_empty_cells_and_empty_tables) {
    TextTable ragged;
    ragged.add_row({"a", "b", "c"});
    ragged.add_row({"d"});
    ragged.add_row({});
    CHECK_EQ(ragged.render(not_a_terminal), "+---+---+---+\n"
                                            "| a | b | c |\n"
                                            "+---+---+---+\n"
                                            "| d |   |   |\n"
                                            "+---+---+---+\n"
                                            "|   |   |   |\n"
                                            "+---+---+---+");
    CHECK_EQ(TextTable().render(not_a_terminal), "");
    CHECK_EQ(TextTable().add_row({}).render(terminal_of_width(80)), "");
    TextTable only_header;
    only_header.set_header({"Metric", "Value"});
    CHECK_EQ(only_header.render(not_a_terminal), "+--------+-------+\n"
                                                 "| Metric | Value |\n"
                                                 "+--------+-------+");
    TextTable blank;
    blank.add_row({""});
    CHECK_EQ(blank.render(not_a_terminal), "+--+\n|  |\n+--+");
}

// Without dynamic full width the terminal's width changes nothing; with it
// but no terminal, columns keep their content width.
TEST(content_width_unless_dynamic_on_a_terminal) {
    TextTable fixed;
    fixed.add_row({"a", "alpha beta gamma"});
    CHECK_EQ(fixed.render(terminal_of_width(10)), fixed.render(not_a_terminal));
    CHECK_EQ(fixed.render(terminal_of_width(200)), fixed.render(not_a_terminal));
    TextTable dynamic = fixed;
    dynamic.set_content_arrangement(ContentArrangement::dynamic_full_width);
    CHECK_EQ(dynamic.render(not_a_terminal), fixed.render(not_a_terminal));
}

// Widening: on 20 columns the frame takes 7 (three bars and four blanks), so the
// text areas share 13; the content needs 1 + 1, and the 11 extra columns go
// 6 to the first column and 5 to the second (the odd one to the left).
TEST(dynamic_full_width_widens_to_the_terminal) {
    TextTable table;
    table.set_content_arrangement(ContentArrangement::dynamic_full_width);
    table.set_header({"a", "b"});
    table.add_row({"1", "2"});
    CHECK_EQ(table.render(terminal_of_width(20)), "+---------+--------+\n"
                                                  "| a       | b      |\n"
                                                  "+=========+========+\n"
                                                  "| 1       | 2      |\n"
                                                  "+---------+--------+");
    for (const std::size_t width : {7u, 8u, 21u, 80u, 133u}) {
        for (const std::string& line : lines_of(table.render(terminal_of_width(width)))) {
            CHECK_EQ(kovalt::display_width(line), std::max<std::size_t>(width, 9));
        }
    }
}

// Narrowing: on 20 columns the text areas share 13. The label (5) fits in an
// even share (6) and keeps its width; the other column gets the remaining 8,
// and "alpha beta gamma" wraps at blanks into "alpha", "beta", "gamma".
TEST(dynamic_full_width_wraps_at_blanks) {
    TextTable table;
    table.set_content_arrangement(ContentArrangement::dynamic_full_width);
    table.add_row({"Label", TableCell("alpha beta gamma", TerminalColour::green)});
    CHECK_EQ(table.render(terminal_of_width(20)), "+-------+----------+\n"
                                                  "| Label | alpha    |\n"
                                                  "|       | beta     |\n"
                                                  "|       | gamma    |\n"
                                                  "+-------+----------+");
    CHECK_EQ(table.render(terminal_of_width(20, true)), "+-------+----------+\n"
                                                        "| Label | \x1b[32malpha\x1b[39m    |\n"
                                                        "|       | \x1b[32mbeta\x1b[39m     |\n"
                                                        "|       | \x1b[32mgamma\x1b[39m    |\n"
                                                        "+-------+----------+");
}

// On 25 columns the text areas share 18. An even share gives each column 9
// and would cut "Profitable" (10); the second column takes one from the first,
// whose longest word "Profit" (6) still fits in the 8 left to it.
TEST(dynamic_full_width_keeps_words_whole_when_it_can) {
    TextTable table(kovalt::box_drawing_table_style);
    table.set_content_arrangement(ContentArrangement::dynamic_full_width);
    table.add_row({"Net Profit", "% Profitable"});
    CHECK_EQ(table.render(terminal_of_width(25)), "┌──────────┬────────────┐\n"
                                                  "│ Net      ┆ %          │\n"
                                                  "│ Profit   ┆ Profitable │\n"
                                                  "└──────────┴────────────┘");
}

// A word longer than its column is cut by display columns; wide characters
// are never split, and combining marks stay with their letter.
TEST(dynamic_full_width_cuts_long_words) {
    struct Case {
        std::string cell;
        std::size_t terminal_width;
        std::string expected;
    };
    const Case cases[] = {
        {"abcdefghij", 10, "+--------+\n| abcdef |\n| ghij   |\n+--------+"},
        {"日本円です", 9, "+-------+\n| 日本  |\n| 円で  |\n| す    |\n+-------+"},
        {"e\xCC\x81" "e\xCC\x81" "e\xCC\x81", 6, "+----+\n| e\xCC\x81" "e\xCC\x81 |\n| e\xCC\x81  |\n+----+"},
    };
    for (const Case& item : cases) {
        TextTable table;
        table.set_content_arrangement(ContentArrangement::dynamic_full_width);
        table.add_row({item.cell});
        CHECK_EQ(table.render(terminal_of_width(item.terminal_width)), item.expected);
    }
}

// A terminal narrower than the frame itself: every column keeps one column of
// text, so the table sticks out but stays whole and aligned.
TEST(dynamic_full_width_on_a_tiny_terminal) {
    TextTable table;
    table.set_content_arrangement(ContentArrangement::dynamic_full_width);
    table.add_row({"ab", "c"});
    for (const std::size_t width : {0u, 1u, 5u, 8u}) {
        CHECK_EQ(table.render(terminal_of_width(width)), "+---+---+\n| a | c |\n| b |   |\n+---+---+");
    }
}

// With the standard output sent to /dev/null nothing is a terminal.
TEST(stdout_that_is_not_a_terminal) {
    const int saved = dup(STDOUT_FILENO);
    const int null_device = open("/dev/null", O_WRONLY);
    CHECK(saved >= 0 && null_device >= 0);
    if (saved < 0 || null_device < 0) return;
    dup2(null_device, STDOUT_FILENO);
    const TerminalInfo info = kovalt::stdout_terminal_info();
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(null_device);
    CHECK(!info.width.has_value());
    CHECK(!info.colours);
}
