// _lib-stubs/__init__.pyi: one class per row of the indicator table, with the
// parameters, defaults and results its binding declares and the docstring of
// its description. The description of `_lib` has no records: the table is
// where each class's interface is written.
#include "base/error.hpp"
#include "core_docstrings.hpp"
#include "indicator_descriptions.hpp"
#include "indicators/indicator_list.hpp"
#include "py/type_description.hpp"
#include "stub_text.hpp"
#include "stubgen.hpp"

#include <cctype>

namespace kovalt::stubgen {
namespace {

// A linear search by name, with a fatal error when the outline lacks the member.
const py::MemberOutline& member_named(const py::ClassOutline& outline, std::string_view name) {
    for (const py::MemberOutline& member : outline.members) {
        if (member.name == name) return member;
    }
    fatal("an indicator class without " + std::string(name));
}

} // namespace

// The returned reference points into the vector of `indicator_descriptions()`. `indicator_page`
// compares its address to detect duplicate descriptions.
const IndicatorDescription& description_of(const IndicatorClass& indicator) {
    for (const IndicatorDescription& description : indicator_descriptions()) {
        if (description.class_name != indicator.name) continue;
        // The description must list exactly the `next` parameters, in order and by their short
        // names. Otherwise the index pairing used by the page and the docstrings would attach
        // meanings to the wrong parameters.
        bool same = description.arguments.size() == indicator.next.params.size();
        for (std::size_t i = 0; same && i < description.arguments.size(); ++i) {
            same = description.arguments[i].name == short_argument_name(indicator.next.params[i].param.name);
        }
        if (!same) fatal("the description of " + indicator.name + " does not name its arguments in order");
        return description;
    }
    fatal("no description of " + indicator.name);
}

bool read_by_bar(const py::ParamOutline& collect_param) {
    const std::string type = collect_param.type().text;
    // Only a `collect` parameter typed as a sequence, or as the float column type, counts as read
    // bar by bar. Lengths, multipliers and flags stay scalar.
    return type.starts_with("typing.Sequence[") || type == py::float_column_type().text;
}

namespace {

// The docstrings of a class and of its methods: an editor shows a method's
// own docstring, so each method says what its arguments and result are.

// "src", "high and low", "high, low and close".
std::string listed(const std::vector<std::string_view>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Every name after the first is preceded by ", ", except the last, which gets " and ". For
        // example, {"high", "low", "close"} becomes "high, low and close". One name has no
        // separator, and no names give "".
        if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

// The short names of the arguments that collect reads bar by bar.
std::vector<std::string_view> by_bar_arguments(const IndicatorClass& indicator,
                                               const IndicatorDescription& description) {
    std::vector<std::string_view> names;
    // Description names are paired by index with `collect` parameters, so this depends on
    // `collect` taking the arguments in the same order as `next`.
    for (std::size_t i = 0; i < description.arguments.size(); ++i) {
        if (read_by_bar(indicator.collect.params[i])) names.push_back(description.arguments[i].name);
    }
    return names;
}

// "\nArguments (heading):\n    src: ...\n", or nothing for a class without arguments.
std::string arguments_text(const IndicatorDescription& description, std::string_view heading) {
    if (description.arguments.empty()) return "";
    std::string text = "\nArguments";
    // The class docstring passes a heading about by-bar reading, and the method docstrings pass
    // none.
    if (!heading.empty()) text += " (" + std::string(heading) + ")";
    text += ":\n";
    for (const ArgumentDescription& argument : description.arguments) {
        text += "    " + std::string(argument.name) + ": " + std::string(argument.meaning) + "\n";
    }
    return text;
}

std::string class_docstring(const IndicatorClass& indicator, const IndicatorDescription& description) {
    const std::vector<std::string_view> by_bar = by_bar_arguments(indicator, description);
    std::string heading;
    // For a single by-bar source `src`, the heading reads "in collect, src is a list indexed by
    // bar number". With no by-bar arguments, the Arguments block has no heading.
    if (!by_bar.empty()) {
        heading = "in collect, " + listed(by_bar) + (by_bar.size() == 1 ? " is a list" : " are lists") +
                  " indexed by bar number";
    }
    std::string text = std::string(description.title) + ": " + std::string(description.computes) + "\n";
    text += arguments_text(description, heading);
    text += "\nResult: " + std::string(description.result) + "\n";
    text += "First value: " + std::string(description.first_value) + "\n";
    if (!description.talib.empty()) text += "Compared with TA-Lib: " + std::string(description.talib) + "\n";
    return text;
}

constexpr std::string_view constructor_docstring =
    "A new object bound to `ctx`: each step reads the bar the context stands on, and collect moves the "
    "context. Building it reads no bar.";

std::string next_docstring(const IndicatorDescription& description) {
    std::string text = "One step on the bar the context stands on, and its value. It does not move the context: "
                       "step it first (ctx.next() or a loop over ctx). Each call is a step, so two calls on one "
                       "bar step the indicator twice.\n";
    text += arguments_text(description, "");
    text += "\nResult: " + std::string(description.result) + "\n";
    return text;
}

std::string collect_docstring(const IndicatorClass& indicator, const IndicatorDescription& description) {
    // A `collect` whose result is not a list is described only by the result sentence, and gets no
    // "First value" line.
    const bool gives_list = indicator.collect.result().text.starts_with("builtins.list[");
    std::string text = "Steps the context through every bar left, one step a bar, and returns ";
    text += gives_list ? "a list of their values, one per bar stepped ([] when no bar is left)."
                       : "the result below.";
    const std::vector<std::string_view> by_bar = by_bar_arguments(indicator, description);
    if (!by_bar.empty()) {
        // A condition is a sequence of bools, whose missing value is None.
        bool conditions = false;
        bool numbers = false;
        // The conditional expression picks which flag to set. A by-bar parameter typed as a
        // sequence of optional bools marks a condition, and any other by-bar parameter marks a
        // number.
        for (const py::ParamOutline& param : indicator.collect.params) {
            if (!read_by_bar(param)) continue;
            (param.type().text.starts_with("typing.Sequence[typing.Optional[builtins.bool]") ? conditions : numbers) =
                true;
        }
        // Only numbers gives "NaN", only conditions gives "None", and a mix names both.
        const std::string_view missing = !conditions ? "NaN" : !numbers ? "None" : "NaN (None for a condition)";
        text += " " + listed(by_bar) + (by_bar.size() == 1 ? " is" : " are") +
                " read by bar number: a list, a tuple, a NumPy array or a pandas Series whose element i is bar "
                "i's value, whichever bar the context starts from, and " + std::string(missing) +
                " past its end.";
        // This sentence is added only when some arguments are scalar.
        if (by_bar.size() < description.arguments.size()) text += " The other arguments are one value for all bars.";
    }
    text += "\n" + arguments_text(description, "");
    text += gives_list ? "\nEach value: " : "\nResult: ";
    text += std::string(description.result) + "\n";
    if (gives_list) text += "First value: " + std::string(description.first_value) + "\n";
    return text;
}

} // namespace

// Classes are listed in the visiting order of `IndicatorClasses`. `write` relies on this order
// matching the run-time order of `_lib`.
std::vector<IndicatorClass> indicator_classes() {
    std::vector<IndicatorClass> classes;
    IndicatorClasses::visit([&]<class Definition>() {
        const py::ClassOutline outline = py::class_outline<IndicatorObject<Definition>>();
        classes.push_back({std::string(Definition::name), member_named(outline, "__new__"),
                           member_named(outline, "next"), member_named(outline, "collect")});
        return true;
    });
    return classes;
}

// A leading "_" is optional. It is followed by digits, and the name is cut after the "_" that ends
// them, provided at least two characters precede that "_". For example, "_14947_src" gives "src",
// "_1_x" gives "x", and "length", "_src" and "1_x" are returned unchanged.
std::string_view short_argument_name(std::string_view name) {
    std::size_t start = 0;
    if (start < name.size() && name[start] == '_') ++start;
    while (start < name.size() && std::isdigit(static_cast<unsigned char>(name[start]))) ++start;
    if (start > 1 && start < name.size() && name[start] == '_') return name.substr(start + 1);
    return name;
}

namespace {

class LibStubWriter {
public:
    // The header is assembled only after the body. Writing the body is what records the needed
    // imports in `imports_` and the kovalt_core names in `core_names_`.
    std::string write(const LiveModule& module) {
        const std::vector<IndicatorClass> classes = indicator_classes();
        std::string body;
        std::vector<std::string> names = module.all();
        std::size_t next_class = 0;
        for (const std::string& name : names) {
            body += "\n";
            // This name is written as a plain function rather than a class, and it does not
            // consume a table row.
            if (name == "get_core_version") {
                // The version functions have no records; this one is kovalt_core's under another name.
                imports_.need(py::builtin_type("str"));
                body += documented_def("", name, Receiver::none, {}, "builtins.str",
                                       core_docstring("_get_core_version"));
                continue;
            }
            // Run-time names and table classes must appear in the same order. A name out of step,
            // or one missing from the table, stops generation.
            if (next_class >= classes.size() || classes[next_class].name != name) {
                fatal("_lib has " + name + " at run time where the indicator table has another class");
            }
            body += class_text(classes[next_class++]);
        }
        if (next_class != classes.size()) fatal("the indicator table has classes that _lib lacks at run time");
        std::string header = std::string(generated_note) + "\n" + imports_.lines() + "\n";
        for (const std::string& name : core_names_) header += "from kovalt_core import " + name + "\n";
        return header + "\n" + imports_.declarations() + all_list(names) + body;
    }

private:
    std::string type_text(const py::PythonType& type) {
        imports_.need(type);
        // Classes of kovalt_core go by their bare names, imported from it.
        if (type.modules.contains(std::string(py::described_module))) core_names_.insert(type.text);
        return type.text;
    }

    std::vector<StubParam> params_of(const std::vector<py::ParamOutline>& params) {
        std::vector<StubParam> made;
        for (const py::ParamOutline& param : params) {
            StubParam& stub = made.emplace_back();
            stub.name = std::string(param.param.name);
            stub.type = type_text(param.type());
            // As the run-time text signature shows it: "..." for a float or a
            // list whose omission stands for NaN or an empty list.
            if (!param.param.is_required()) stub.default_text = param.param.fallback.text;
        }
        return made;
    }

    std::string class_text(const IndicatorClass& indicator) {
        const IndicatorDescription& description = description_of(indicator);
        imports_.need("typing");
        std::string text = "@typing.final\nclass " + indicator.name + ":\n" +
                           docstring(class_docstring(indicator, description));
        // `__new__` is declared to return the class itself, by name.
        text += documented_def("    ", "__new__", Receiver::cls, params_of(indicator.constructor.params),
                               indicator.name, constructor_docstring);
        text += documented_def("    ", indicator.next.name, Receiver::self, params_of(indicator.next.params),
                               type_text(indicator.next.result()), next_docstring(description));
        text += documented_def("    ", indicator.collect.name, Receiver::self, params_of(indicator.collect.params),
                               type_text(indicator.collect.result()), collect_docstring(indicator, description));
        return text;
    }

    Imports imports_;
    std::set<std::string> core_names_;
};

} // namespace

// A fresh writer on each call keeps imports and kovalt_core names from carrying over between
// stubs.
std::string lib_stub(const LiveModule& module) { return LibStubWriter().write(module); }

} // namespace kovalt::stubgen
