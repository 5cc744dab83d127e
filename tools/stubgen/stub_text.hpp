// Pieces of a stub file: signatures, imports and docstrings.
#pragma once

#include "py/python_type.hpp"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kovalt::stubgen {

struct StubParam {
    std::string name;
    std::string type;
    std::optional<std::string> default_text;
};

enum class Receiver { none, self, cls };

// "def name(self, a: T, b: U = None) -> R: ..." with the given indent; a
// special method takes its parameters positionally only, as its slot does.
std::string def_line(std::string_view indent, std::string_view name, Receiver receiver,
                     const std::vector<StubParam>& params, std::string_view result);

bool is_special_method(std::string_view name);

// The modules the types name, as import lines, sorted; the described module
// itself is left out.
class Imports {
public:
    void need(const py::PythonType& type) { modules_.insert(type.modules.begin(), type.modules.end()); }
    void need(std::string_view module) { modules_.emplace(module); }
    std::string lines() const;
    // The protocols that the types name and the stub declares itself, each
    // followed by a blank line.
    std::string declarations() const;

private:
    std::set<std::string> modules_;
};

// A docstring indented by `indent` spaces (four in a class body, eight in a
// method's), wrapped to lines of at most 100 columns.
std::string docstring(std::string_view text, std::size_t indent = 4);

// A def line whose body is a docstring instead of "...".
std::string documented_def(std::string_view indent, std::string_view name, Receiver receiver,
                           const std::vector<StubParam>& params, std::string_view result, std::string_view text);

// "__all__ = [...]", one name a line.
std::string all_list(const std::vector<std::string>& names);

inline constexpr std::string_view generated_note =
    "# Written by tools/stubgen from the library's own description of its interface;\n"
    "# `make stubs` writes it anew. Do not edit.\n";

} // namespace kovalt::stubgen
