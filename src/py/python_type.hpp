// The Python type of a value as a type checker should see it: a text such as
// "typing.Optional[builtins.float]" and the modules that text needs imported.
// Each conversion of convert.hpp says the type it accepts or makes, so a
// method's parameter and result types follow from the C++ types it is bound
// with, the way its arguments and result are converted.
#pragma once

#include <initializer_list>
#include <set>
#include <string>
#include <string_view>

namespace kovalt::py {

struct PythonType {
    std::string text;
    // "builtins", "typing", "datetime", "pandas"; `described_module` for a
    // class of the module being described.
    std::set<std::string> modules;

    bool operator==(const PythonType&) const = default;
};

using PythonTypeOf = PythonType (*)();

// Stands for the module whose classes a type names by their bare name.
inline constexpr std::string_view described_module = "";

inline PythonType qualified_type(std::string_view module, std::string_view name) {
    return {std::string(module) + "." + std::string(name), {std::string(module)}};
}
inline PythonType builtin_type(std::string_view name) { return qualified_type("builtins", name); }
inline PythonType any_type() { return {"typing.Any", {"typing"}}; }
inline PythonType none_type() { return {"None", {}}; }
inline PythonType class_type(std::string_view name) { return {std::string(name), {std::string(described_module)}}; }

// "<head>[<a>, <b>]" with the modules of the head and of every argument.
inline PythonType generic_type(std::string_view head, std::initializer_list<PythonType> arguments,
                               std::initializer_list<std::string_view> head_modules) {
    PythonType made{std::string(head) + "[", {}};
    for (std::string_view module : head_modules) made.modules.emplace(module);
    bool first = true;
    for (const PythonType& argument : arguments) {
        if (!first) made.text += ", ";
        first = false;
        made.text += argument.text;
        made.modules.insert(argument.modules.begin(), argument.modules.end());
    }
    made.text += "]";
    return made;
}
inline PythonType optional_type(const PythonType& item) { return generic_type("typing.Optional", {item}, {"typing"}); }
inline PythonType sequence_type(const PythonType& item) { return generic_type("typing.Sequence", {item}, {"typing"}); }
inline PythonType list_type(const PythonType& item) { return generic_type("builtins.list", {item}, {"builtins"}); }
// What `collect` reads as a column of floats: a sequence of floats, or an
// array of numbers (a NumPy array, a pandas Series) through a protocol that
// the stubs declare themselves, so that no stub imports NumPy.
inline constexpr std::string_view float_array_protocol = "_FloatArray";
inline constexpr std::string_view stub_protocol_module = "<declared in the stub>";
inline PythonType float_column_type() {
    return generic_type("typing.Union",
                        {sequence_type(builtin_type("float")),
                         {std::string(float_array_protocol), {std::string(stub_protocol_module)}}},
                        {"typing"});
}
inline PythonType iterator_type(const PythonType& item) { return generic_type("typing.Iterator", {item}, {"typing"}); }
inline PythonType mapping_type(const PythonType& key, const PythonType& value) {
    return generic_type("typing.Mapping", {key, value}, {"typing"});
}

} // namespace kovalt::py
