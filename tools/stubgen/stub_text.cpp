/*
 * Builds the text pieces of a .pyi stub: def lines, import lines, a protocol declaration, wrapped
 * docstrings and an __all__ list. def_line is the base, and documented_def reuses it, swapping the
 * trailing " ..." for a docstring. docstring breaks text on newlines and wraps each line through
 * wrapped so no row passes 100 columns. Imports keeps module names in a std::set, so each import
 * is written once, in sorted order.
 */
#include "stub_text.hpp"

namespace kovalt::stubgen {

bool is_special_method(std::string_view name) {
    // The size check rejects "__" and "____", whose prefix and suffix overlap; "__x__" (size 5)
    // passes.
    return name.size() > 4 && name.starts_with("__") && name.ends_with("__");
}

std::string def_line(std::string_view indent, std::string_view name, Receiver receiver,
                     const std::vector<StubParam>& params, std::string_view result) {
    std::string line = std::string(indent) + "def " + std::string(name) + "(";
    std::vector<std::string> parts;
    if (receiver == Receiver::self) parts.emplace_back("self");
    if (receiver == Receiver::cls) parts.emplace_back("cls");
    for (const StubParam& param : params) {
        std::string part = param.name + ": " + param.type;
        if (param.default_text) part += " = " + *param.default_text;
        parts.push_back(std::move(part));
    }
    // The "/" makes the parameters positional-only. For example, __add__ with parameter other
    // gives "def __add__(self, other: T, /) -> R: ...". No marker is written when there are no
    // parameters.
    if (is_special_method(name) && name != "__new__" && !params.empty()) parts.emplace_back("/");
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) line += ", ";
        line += parts[i];
    }
    line += ") -> " + std::string(result) + ": ...\n";
    return line;
}

std::string Imports::lines() const {
    std::string text;
    for (const std::string& module : modules_) {
        // declarations() writes the protocol class into the stub itself, so its module is not
        // imported. The described module is skipped as well.
        if (module == py::described_module || module == py::stub_protocol_module) continue;
        text += "import " + module;
        // pandas ships no type information: a checker without pandas-stubs
        // takes its types as Any rather than failing on the import.
        if (module == "pandas") text += "  # type: ignore";
        text += "\n";
    }
    return text;
}

std::string Imports::declarations() const {
    // The protocol class is written only when some needed type named the protocol module.
    if (!modules_.contains(std::string(py::stub_protocol_module))) return "";
    // A private name: stubtest leaves alone what the module lacks at run time
    // only when it is private.
    return "class " + std::string(py::float_array_protocol) + "(typing.Protocol):\n" +
           docstring("An array of numbers read in place of a list of floats: a NumPy array, a pandas Series.") +
           documented_def("    ", "__array__", Receiver::self, {}, "typing.Any",
                          "The values as a NumPy array, which collect reads in place.") +
           documented_def("    ", "__len__", Receiver::self, {}, "builtins.int", "The number of values.") + "\n";
}

namespace {

// One line of text wrapped at `width` columns; the continuation lines of an
// indented line (an argument) hang four spaces deeper.
std::string wrapped(std::string_view line, std::size_t width) {
    // A line of only spaces is treated as unindented.
    const std::size_t indent = line.find_first_not_of(' ') == std::string_view::npos ? 0 : line.find_first_not_of(' ');
    std::string made(line.substr(0, indent));
    // An argument line indented 2 continues at column 6; an unindented line continues at column 0.
    const std::size_t hanging = indent > 0 ? indent + 4 : 0;
    std::size_t column = indent;
    bool line_start = true;
    std::size_t start = indent;
    while (start < line.size()) {
        std::size_t end = line.find(' ', start);
        if (end == std::string_view::npos) end = line.size();
        const std::string_view word = line.substr(start, end - start);
        // A word that would pass width moves to a new row, except as a row's first word, so an
        // overlong word stays whole. With width 10, column 8 and word "abc": 8+1+3=12>10, so it
        // breaks.
        if (!line_start && column + 1 + word.size() > width) {
            made += '\n';
            made.append(hanging, ' ');
            column = hanging;
            line_start = true;
        }
        if (!line_start) {
            made += ' ';
            ++column;
        }
        made += word;
        column += word.size();
        line_start = false;
        start = end + 1;
    }
    return made;
}

} // namespace

std::string docstring(std::string_view text, std::size_t indent) {
    while (text.ends_with('\n')) text.remove_suffix(1);
    const std::string margin(indent, ' ');
    // A single line that fits keeps its quotes on it.
    if (text.find('\n') == std::string_view::npos && indent + text.size() + 6 <= 100) {
        return margin + "\"\"\"" + std::string(text) + "\"\"\"\n";
    }
    std::string made = margin + "\"\"\"";
    std::size_t start = 0;
    bool first = true;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        // The first line shares its row with the opening quotes, so it gets 3 fewer columns. The
        // margin is added outside wrapped, hence 100 - indent.
        std::string body = wrapped(line, first ? 100 - indent - 3 : 100 - indent);
        // Every line of the body sits under the quotes.
        for (std::size_t at = body.find('\n'); at != std::string::npos; at = body.find('\n', at + 1)) {
            // Each wrapped continuation row is indented to line up under the quotes.
            body.insert(at + 1, margin);
        }
        // The first line already follows the quotes, and blank lines get no margin, so no row ends
        // in trailing spaces.
        if (!first && !line.empty()) made += margin;
        made += body + "\n";
        first = false;
        start = end + 1;
    }
    made += margin + "\"\"\"\n";
    return made;
}

std::string documented_def(std::string_view indent, std::string_view name, Receiver receiver,
                           const std::vector<StubParam>& params, std::string_view result, std::string_view text) {
    std::string line = def_line(indent, name, receiver, params, result);
    // Cutting " ...\n" leaves the line ending at "-> R:", and the docstring becomes the body, four
    // spaces deeper than the def.
    line.resize(line.size() - std::string_view(" ...\n").size());
    return line + "\n" + docstring(text, indent.size() + 4);
}

std::string all_list(const std::vector<std::string>& names) {
    std::string text = "__all__ = [\n";
    // Every entry, the last included, ends with a comma.
    for (const std::string& name : names) text += "    \"" + name + "\",\n";
    text += "]\n";
    return text;
}

} // namespace kovalt::stubgen
