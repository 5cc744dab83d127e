// _lib-stubs/__init__.pyi: one class per row of the indicator table, with the
// parameters, defaults and results its binding declares and the docstring of
// its description. The description of `_lib` has no records: the table is
// where each class's interface is written.
#include "base/error.hpp"
#include "indicator_descriptions.hpp"
#include "indicators/indicator_list.hpp"
#include "py/type_description.hpp"
#include "stub_text.hpp"
#include "stubgen.hpp"

#include <cctype>

namespace kovalt::stubgen {
namespace {

const py::MemberOutline& member_named(const py::ClassOutline& outline, std::string_view name) {
    for (const py::MemberOutline& member : outline.members) {
        if (member.name == name) return member;
    }
    fatal("an indicator class without " + std::string(name));
}

} // namespace

const IndicatorDescription& description_of(const IndicatorClass& indicator) {
    for (const IndicatorDescription& description : indicator_descriptions()) {
        if (description.class_name != indicator.name) continue;
        bool same = description.arguments.size() == indicator.next.params.size();
        for (std::size_t i = 0; same && i < description.arguments.size(); ++i) {
            same = description.arguments[i].name == short_argument_name(indicator.next.params[i].param.name);
        }
        if (!same) fatal("the description of " + indicator.name + " does not name its arguments in order");
        return description;
    }
    fatal("no description of " + indicator.name);
}

namespace {

// The docstring of a class: its description in the stub's own words.
std::string indicator_docstring(const IndicatorDescription& description, bool takes_lists) {
    std::string text = std::string(description.title) + ": " + std::string(description.computes) + "\n";
    if (!description.arguments.empty()) {
        text += takes_lists ? "\nArguments (collect takes each float argument as a list indexed by bar number):\n"
                            : "\nArguments:\n";
        for (const ArgumentDescription& argument : description.arguments) {
            text += "    " + std::string(argument.name) + ": " + std::string(argument.meaning) + "\n";
        }
    }
    text += "\nResult: " + std::string(description.result) + "\n";
    text += "First value: " + std::string(description.first_value) + "\n";
    if (!description.talib.empty()) text += "Compared with TA-Lib: " + std::string(description.talib) + "\n";
    return text;
}

bool takes_lists(const IndicatorClass& indicator) {
    for (const py::ParamOutline& param : indicator.collect.params) {
        const std::string type = param.type().text;
        if (type.starts_with("typing.Sequence[") || type == py::float_column_type().text) return true;
    }
    return false;
}

} // namespace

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
    std::string write(const LiveModule& module) {
        const std::vector<IndicatorClass> classes = indicator_classes();
        std::string body;
        std::vector<std::string> names = module.all();
        std::size_t next_class = 0;
        for (const std::string& name : names) {
            body += "\n";
            if (name == "get_core_version") {
                // The version functions have no records.
                imports_.need(py::builtin_type("str"));
                body += def_line("", name, Receiver::none, {}, "builtins.str");
                continue;
            }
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
                           docstring(indicator_docstring(description, takes_lists(indicator)));
        text += def_line("    ", "__new__", Receiver::cls, params_of(indicator.constructor.params), indicator.name);
        for (const py::MemberOutline* method : {&indicator.next, &indicator.collect}) {
            text += def_line("    ", method->name, Receiver::self, params_of(method->params),
                             type_text(method->result()));
        }
        return text;
    }

    Imports imports_;
    std::set<std::string> core_names_;
};

} // namespace

std::string lib_stub(const LiveModule& module) { return LibStubWriter().write(module); }

} // namespace kovalt::stubgen
