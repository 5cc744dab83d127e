#include "render/text_table.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "base/unicode_tables.hpp"

namespace kovalt {
namespace {

// ---------------------------------------------------------------------------
// Display width

struct CodePointRange {
    char32_t first;
    char32_t last;
};

// East Asian Wide and Fullwidth characters and the emoji that terminals draw
// two columns wide, in ascending order.
constexpr CodePointRange wide_ranges[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},
    {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},
    {0x2693, 0x2693},   {0x26A1, 0x26A1},   {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},
    {0x26CE, 0x26CE},   {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},
    {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},
    {0x27B0, 0x27B0},   {0x27BF, 0x27BF},   {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},
    {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
    {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},
    {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4}, {0x17000, 0x18AFF}, {0x1B000, 0x1B2FF},
    {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F251},
    {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF}, {0x1F7E0, 0x1F7EB}, {0x1F900, 0x1F9FF}, {0x1FA70, 0x1FAFF},
    {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

bool is_wide(char32_t code_point) {
    const auto after = std::upper_bound(std::begin(wide_ranges), std::end(wide_ranges), code_point,
                                        [](char32_t value, const CodePointRange& range) { return value < range.first; });
    return after != std::begin(wide_ranges) && code_point <= std::prev(after)->last;
}

bool is_zero_width(char32_t code_point) {
    return code_point < 0xA0                               // C1 controls (C0 ones never get here)
           || (code_point >= 0x1160 && code_point <= 0x11FF) // Hangul vowels and finals join the syllable
           || (code_point >= 0x200B && code_point <= 0x200F) // zero-width space, joiners, direction marks
           || (code_point >= 0x2028 && code_point <= 0x202E) || (code_point >= 0x2060 && code_point <= 0x2064)
           || code_point == 0xFEFF || unicode::is_grapheme_extender(code_point);
}

// One thing a terminal handles as a whole: a character or an escape sequence.
struct TextUnit {
    std::size_t length; // bytes
    std::size_t width;  // columns
};

std::size_t escape_sequence_length(std::string_view text, std::size_t position) {
    std::size_t end = position + 1;
    if (end >= text.size()) return end - position;
    if (text[end] == '[') { // CSI: parameters and intermediates up to one final byte @ to ~
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) < 0x40 ||
                                     static_cast<unsigned char>(text[end]) > 0x7E)) {
            ++end;
        }
        return std::min(end + 1, text.size()) - position;
    }
    if (text[end] == ']') { // OSC (hyperlinks, titles): up to BEL or ESC backslash
        ++end;
        while (end < text.size() && text[end] != '\a' && !(text[end] == '\x1b' && end + 1 < text.size() && text[end + 1] == '\\')) {
            ++end;
        }
        if (end < text.size()) end += text[end] == '\a' ? 1 : 2;
        return end - position;
    }
    return 2; // a two-byte escape
}

// A well-formed UTF-8 sequence at text[position], or 0 bytes.
std::size_t utf8_sequence(std::string_view text, std::size_t position, char32_t& code_point) {
    const auto byte_at = [&](std::size_t index) { return static_cast<unsigned char>(text[index]); };
    const unsigned char lead = byte_at(position);
    std::size_t length = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code_point = lead & 0x1Fu;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code_point = lead & 0x0Fu;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code_point = lead & 0x07u;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (position + length > text.size()) return 0;
    for (std::size_t index = 1; index < length; ++index) {
        const unsigned char continuation = byte_at(position + index);
        if ((continuation & 0xC0u) != 0x80u) return 0;
        code_point = (code_point << 6) | (continuation & 0x3Fu);
    }
    if (code_point < minimum || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) return 0;
    return length;
}

TextUnit next_unit(std::string_view text, std::size_t position) {
    const unsigned char lead = static_cast<unsigned char>(text[position]);
    if (lead == 0x1B) return {escape_sequence_length(text, position), 0};
    if (lead < 0x20 || lead == 0x7F) return {1, 0};
    if (lead < 0x80) return {1, 1};
    char32_t code_point = 0;
    const std::size_t length = utf8_sequence(text, position, code_point);
    if (length == 0) return {1, 1}; // shown as one replacement character
    if (is_zero_width(code_point)) return {length, 0};
    return {length, is_wide(code_point) ? std::size_t{2} : std::size_t{1}};
}

// ---------------------------------------------------------------------------
// Cell text

constexpr std::size_t tab_stop = 4;

// A cell's text as lines, with "\r\n" read as a line break and tabs expanded
// to blanks up to the next multiple of four columns, so that every column
// the terminal will use is counted.
std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::string expanded;
        std::size_t column = 0;
        for (std::size_t position = 0; position < line.size();) {
            if (line[position] == '\t') {
                const std::size_t blanks = tab_stop - column % tab_stop;
                expanded.append(blanks, ' ');
                column += blanks;
                ++position;
                continue;
            }
            const TextUnit unit = next_unit(line, position);
            expanded.append(line.substr(position, unit.length));
            column += unit.width;
            position += unit.length;
        }
        lines.push_back(std::move(expanded));
        if (end == text.size()) break;
        start = end + 1;
    }
    return lines;
}

// Cuts a word into chunks of at most `width` columns. A character wider than
// the whole column still gets a chunk of its own, the one place where a row
// can stick out.
void cut_word(std::string_view word, std::size_t width, std::vector<std::string>& chunks, std::string& current,
              std::size_t& current_width) {
    for (std::size_t position = 0; position < word.size();) {
        const TextUnit unit = next_unit(word, position);
        if (unit.width > 0 && current_width > 0 && current_width + unit.width > width) {
            chunks.push_back(std::move(current));
            current.clear();
            current_width = 0;
        }
        current.append(word.substr(position, unit.length));
        current_width += unit.width;
        position += unit.length;
    }
}

// Greedy word wrap of one line to `width` columns. A line that fits is kept
// as it is, blanks included; a wrapped one is broken at blanks, which are
// dropped at the breaks.
void wrap_line(const std::string& line, std::size_t width, std::vector<std::string>& out) {
    if (display_width(line) <= width) {
        out.push_back(line);
        return;
    }
    std::string current;
    std::size_t current_width = 0;
    std::size_t start = 0;
    while (start <= line.size()) {
        const std::size_t end = std::min(line.find(' ', start), line.size());
        const std::string_view word = std::string_view(line).substr(start, end - start);
        start = end + 1;
        if (word.empty()) continue;
        const std::size_t word_width = display_width(word);
        if (current_width > 0 && current_width + 1 + word_width <= width) {
            current += ' ';
            current += word;
            current_width += 1 + word_width;
            continue;
        }
        if (!current.empty()) {
            out.push_back(std::move(current));
            current.clear();
            current_width = 0;
        }
        cut_word(word, width, out, current, current_width);
    }
    out.push_back(std::move(current));
}

// ---------------------------------------------------------------------------
// Column widths

// Widths that make the columns' text areas take exactly `available` columns
// (each at least one). Narrow content is widened evenly, leftmost columns
// first with the remainder. Wide content is fitted fairly: a column that fits
// in an even share of what is left keeps its width, repeatedly, and the
// columns still too wide share the rest evenly. Then a column narrower than
// its longest word takes columns, one at a time, from the column with the
// most to spare above its own longest word, so words are cut only when the
// terminal is too narrow for all of them.
std::vector<std::size_t> fit_widths(const std::vector<std::size_t>& natural, const std::vector<std::size_t>& longest_word,
                                    std::size_t available) {
    const std::size_t count = natural.size();
    std::size_t total = 0;
    for (const std::size_t width : natural) total += width;
    std::vector<std::size_t> widths = natural;
    if (total <= available) {
        const std::size_t extra = available - total;
        for (std::size_t column = 0; column < count; ++column) {
            widths[column] += extra / count + (column < extra % count ? 1 : 0);
        }
        return widths;
    }
    std::vector<bool> settled(count, false);
    std::size_t remaining = available;
    std::size_t open = count;
    bool changed = true;
    while (changed && open > 0) {
        changed = false;
        const std::size_t share = remaining / open;
        for (std::size_t column = 0; column < count; ++column) {
            if (settled[column] || natural[column] > share) continue;
            settled[column] = true;
            remaining -= natural[column];
            --open;
            changed = true;
        }
    }
    // open > 0 here: had every column fitted, the content would not be too wide.
    std::size_t index = 0;
    for (std::size_t column = 0; column < count; ++column) {
        if (settled[column]) continue;
        const std::size_t share = remaining / open + (index < remaining % open ? 1 : 0);
        widths[column] = std::max<std::size_t>(share, 1);
        ++index;
    }
    for (std::size_t needy = 0; needy < count; ++needy) {
        while (widths[needy] < longest_word[needy]) {
            std::size_t donor = count;
            std::size_t most_spare = 0;
            for (std::size_t column = 0; column < count; ++column) {
                const std::size_t keep = std::max<std::size_t>(longest_word[column], 1);
                const std::size_t spare = widths[column] > keep ? widths[column] - keep : 0;
                if (column != needy && spare > most_spare) {
                    donor = column;
                    most_spare = spare;
                }
            }
            if (donor == count) break;
            --widths[donor];
            ++widths[needy];
        }
    }
    return widths;
}

const char* colour_code(TerminalColour colour) {
    switch (colour) {
    case TerminalColour::black: return "\x1b[30m";
    case TerminalColour::red: return "\x1b[31m";
    case TerminalColour::green: return "\x1b[32m";
    case TerminalColour::yellow: return "\x1b[33m";
    case TerminalColour::blue: return "\x1b[34m";
    case TerminalColour::magenta: return "\x1b[35m";
    case TerminalColour::cyan: return "\x1b[36m";
    case TerminalColour::white: return "\x1b[37m";
    }
    return "";
}

// Back to the terminal's own foreground, leaving any other attribute alone.
constexpr std::string_view default_foreground = "\x1b[39m";

void append_repeated(std::string& out, std::string_view glyph, std::size_t count) {
    for (std::size_t index = 0; index < count; ++index) out += glyph;
}

// One rule of the frame: left glyph, a run of fill per column (cell plus its
// two blanks) with the joint between columns, right glyph.
void append_rule(std::string& out, const std::vector<std::size_t>& widths, std::string_view left,
                 std::string_view fill, std::string_view joint, std::string_view right) {
    out += left;
    for (std::size_t column = 0; column < widths.size(); ++column) {
        if (column > 0) out += joint;
        append_repeated(out, fill, widths[column] + 2);
    }
    out += right;
    out += '\n';
}

struct PreparedCell {
    std::vector<std::string> lines;
    std::optional<TerminalColour> foreground;
};

using PreparedRow = std::vector<PreparedCell>;

void append_row(std::string& out, const PreparedRow& row, const std::vector<std::size_t>& widths,
                const TableStyle& style, bool colours) {
    std::size_t height = 1;
    for (const PreparedCell& cell : row) height = std::max(height, cell.lines.size());
    for (std::size_t line_index = 0; line_index < height; ++line_index) {
        out += style.left_border;
        for (std::size_t column = 0; column < widths.size(); ++column) {
            if (column > 0) out += style.column_line;
            const PreparedCell& cell = row[column];
            const std::string_view line = line_index < cell.lines.size() ? cell.lines[line_index] : std::string_view{};
            out += ' ';
            // The codes wrap the text only, so blanks and frame keep the
            // terminal's colour and every line of a cell is coloured alone.
            const bool coloured = colours && cell.foreground && !line.empty();
            if (coloured) out += colour_code(*cell.foreground);
            out += line;
            if (coloured) out += default_foreground;
            const std::size_t width = display_width(line);
            if (width < widths[column]) out.append(widths[column] - width, ' ');
            out += ' ';
        }
        out += style.right_border;
        out += '\n';
    }
}

} // namespace

std::size_t display_width(std::string_view line) {
    std::size_t width = 0;
    for (std::size_t position = 0; position < line.size();) {
        const TextUnit unit = next_unit(line, position);
        width += unit.width;
        position += unit.length;
    }
    return width;
}

TerminalInfo stdout_terminal_info() {
    TerminalInfo info;
    if (isatty(STDOUT_FILENO) != 1) return info;
    std::size_t width = 0;
    winsize window{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) == 0) width = window.ws_col;
    if (width == 0) {
        if (const char* columns = std::getenv("COLUMNS")) {
            const char* const end = columns + std::strlen(columns);
            const auto result = std::from_chars(columns, end, width);
            if (result.ec != std::errc{} || result.ptr != end) width = 0;
        }
    }
    info.width = width > 0 ? width : 80;
    const char* no_colour = std::getenv("NO_COLOR");
    const char* terminal = std::getenv("TERM");
    info.colours = !(no_colour != nullptr && *no_colour != '\0') &&
                   !(terminal != nullptr && std::string_view(terminal) == "dumb");
    return info;
}

TextTable& TextTable::set_content_arrangement(ContentArrangement arrangement) {
    arrangement_ = arrangement;
    return *this;
}

TextTable& TextTable::set_header(std::vector<TableCell> header) {
    header_ = std::move(header);
    return *this;
}

TextTable& TextTable::add_row(std::vector<TableCell> row) {
    rows_.push_back(std::move(row));
    return *this;
}

std::string TextTable::render(const TerminalInfo& terminal) const {
    std::size_t column_count = header_ ? header_->size() : 0;
    for (const auto& row : rows_) column_count = std::max(column_count, row.size());
    if (column_count == 0) return {};

    // Split every cell into lines and measure the columns.
    std::vector<PreparedRow> prepared;
    std::vector<std::size_t> widths(column_count, 0);
    std::vector<std::size_t> longest_word(column_count, 0);
    const auto prepare = [&](const std::vector<TableCell>& row) {
        PreparedRow cells(column_count);
        for (std::size_t column = 0; column < row.size(); ++column) {
            cells[column].lines = split_lines(row[column].text);
            cells[column].foreground = row[column].foreground;
            for (const std::string& line : cells[column].lines) {
                widths[column] = std::max(widths[column], display_width(line));
                for (std::size_t start = 0; start <= line.size();) {
                    const std::size_t end = std::min(line.find(' ', start), line.size());
                    longest_word[column] = std::max(longest_word[column],
                                                    display_width(std::string_view(line).substr(start, end - start)));
                    start = end + 1;
                }
            }
        }
        prepared.push_back(std::move(cells));
    };
    if (header_) prepare(*header_);
    for (const auto& row : rows_) prepare(row);

    if (arrangement_ == ContentArrangement::dynamic_full_width && terminal.width) {
        // Frame and blanks: a border glyph on each side, one between columns,
        // one blank on each side of every cell.
        const std::size_t frame = 2 + (column_count - 1) + 2 * column_count;
        const std::size_t available = *terminal.width > frame ? *terminal.width - frame : 0;
        const std::vector<std::size_t> natural = widths;
        widths = fit_widths(natural, longest_word, available);
        for (PreparedRow& row : prepared) {
            for (std::size_t column = 0; column < column_count; ++column) {
                if (widths[column] >= natural[column]) continue;
                std::vector<std::string> wrapped;
                for (const std::string& line : row[column].lines) wrap_line(line, widths[column], wrapped);
                row[column].lines = std::move(wrapped);
            }
        }
    }

    const TableStyle& style = style_;
    std::string out;
    append_rule(out, widths, style.top_left, style.top_border, style.top_intersection, style.top_right);
    for (std::size_t index = 0; index < prepared.size(); ++index) {
        const bool after_header = header_ && index == 1;
        if (after_header) {
            append_rule(out, widths, style.header_line_left, style.header_line, style.header_line_middle,
                        style.header_line_right);
        } else if (index > 0) {
            append_rule(out, widths, style.row_line_left, style.row_line, style.row_line_middle, style.row_line_right);
        }
        append_row(out, prepared[index], widths, style, terminal.colours);
    }
    append_rule(out, widths, style.bottom_left, style.bottom_border, style.bottom_intersection, style.bottom_right);
    out.pop_back(); // the final newline is the caller's
    return out;
}

} // namespace kovalt
