// kovalt_core-stubs/__init__.pyi from the type description: one class per
// class record (an enumeration from its record), one function per module
// function record, in the order of the module's __all__. A setter
// ("py_set_<name>") becomes the setter of its property; a name that the
// description declares but the module lacks at run time is left out, since a
// stub that promised it would let a type checker accept a call that fails.
// Every class, member and function carries its docstring from
// core_docstrings.cpp.
#include "stubgen.hpp"

#include "base/error.hpp"
#include "core_docstrings.hpp"
#include "py/type_description.hpp"
#include "stub_text.hpp"

#include <map>

namespace kovalt::stubgen {
namespace {

// Record lookups built once per stub: classes, enums and functions by their Python name, method
// sets by the type identity pointer that a class record also carries, which is how class_text
// pairs a class with its members.
struct Description {
    std::map<std::string, const py::ClassRecord*> classes;
    std::map<const void*, const py::MethodSetRecord*> method_sets; // by type identity
    std::map<std::string, const py::EnumRecord*> enums;
    std::map<std::string, const py::FunctionRecord*> functions;
};

// Walks each of the four linked record lists to its null end; since operator[] assigns, a later
// record with the same name or identity replaces an earlier one.
Description read_description() {
    Description description;
    for (auto* r = py::class_records().first(); r != nullptr; r = r->next) {
        description.classes[std::string(r->name)] = r;
    }
    for (auto* r = py::method_set_records().first(); r != nullptr; r = r->next) {
        description.method_sets[r->type_identity()()] = r;
    }
    for (auto* r = py::enum_records().first(); r != nullptr; r = r->next) description.enums[std::string(r->name())] = r;
    for (auto* r = py::function_records().first(); r != nullptr; r = r->next) {
        description.functions[std::string(r->name())] = r;
    }
    return description;
}

// The docstrings by name; each is taken once, and one left over names
// nothing in the module.
class Docstrings {
public:
    // emplace reports false when the name is already a key, so a name listed twice in
    // core_docstrings() stops generation instead of one text silently winning.
    Docstrings() {
        for (const CoreDocstring& entry : core_docstrings()) {
            if (!unused_.emplace(entry.name, entry.text).second) fatal("two docstrings of " + std::string(entry.name));
        }
    }

    // Erasing on take makes each entry usable once: asking for the same name a second time fails
    // with the "has no docstring" message, even though an entry existed.
    std::string_view take(const std::string& name) {
        auto found = unused_.find(name);
        if (found == unused_.end()) fatal("kovalt_core's " + name + " has no docstring in core_docstrings.cpp");
        const std::string_view text = found->second;
        unused_.erase(found);
        return text;
    }

    // Reports only the first leftover in map order, which is alphabetical by name, so fixing one
    // may reveal the next on the following run.
    void check_all_taken() const {
        if (unused_.empty()) return;
        fatal("core_docstrings.cpp documents " + unused_.begin()->first + ", which the stub lacks");
    }

private:
    std::map<std::string, std::string_view> unused_;
};

class CoreStubWriter {
public:
    // Holds a reference to the module, so the module must outlive the writer, as it does in
    // core_stub; the description is read once, here.
    explicit CoreStubWriter(const LiveModule& module) : module_(module), description_(read_description()) {}

    // Entries follow the module's __all__ order; a name is tried as a class, then an enum, then a
    // function, so a name present in several maps is written as the first kind found.
    std::string write() {
        std::string body;
        const std::vector<std::string> names = module_.all();
        for (const std::string& name : names) {
            body += "\n";
            if (auto found = description_.classes.find(name); found != description_.classes.end()) {
                body += class_text(*found->second);
            } else if (auto found_enum = description_.enums.find(name); found_enum != description_.enums.end()) {
                body += enum_text(*found_enum->second);
            } else if (auto function = description_.functions.find(name); function != description_.functions.end()) {
                body += function_text(name, function->second->params(), function->second->result());
            } else if (name == "_get_core_version") {
                // The version functions have no records.
                imports_.need(py::builtin_type("str"));
                // A parameterless function returning builtins.str, documented under its own name
                // like any other function.
                body += documented_def("", name, Receiver::none, {}, "builtins.str", docstrings_.take(name));
            } else {
                fatal("kovalt_core has " + name + " at run time, but its description has no record of it");
            }
        }
        // Runs only after every name has been written, since entries are consumed while the body
        // is built; anything left documents something the stub never emitted.
        docstrings_.check_all_taken();
        // The body is built first because imports_ fills up as types are written; reading imports_
        // before the loop would miss them.
        return std::string(generated_note) + "\n" + imports_.lines() + "\n" + imports_.declarations() +
               all_list(names) + body;
    }

private:
    // Each type written into the stub registers what it needs to import, so the import lines cover
    // exactly the types used.
    std::string type_text(py::PythonTypeOf type) {
        py::PythonType made = type();
        imports_.need(made);
        return made.text;
    }

    std::vector<StubParam> params_of(const std::vector<py::ParameterDescription>& params) {
        std::vector<StubParam> made;
        for (const py::ParameterDescription& param : params) {
            StubParam& stub = made.emplace_back();
            stub.name = param.name;
            stub.type = type_text(param.type);
            // Only parameters of kind with_default get a default; the others keep the default_text
            // that emplace_back gave them.
            if (param.kind == py::SignatureKind::with_default) stub.default_text = param.default_text->text();
        }
        return made;
    }

    std::string function_text(const std::string& name, const std::vector<py::ParameterDescription>& params,
                              py::PythonTypeOf result) {
        return documented_def("", name, Receiver::none, params_of(params), type_text(result), docstrings_.take(name));
    }

    std::string class_text(const py::ClassRecord& record) {
        const std::string name(record.name);
        auto set = description_.method_sets.find(record.type_identity());
        // Every class record needs a method set with the same type identity; a class without one
        // cannot be written.
        if (set == description_.method_sets.end()) fatal("class " + name + " has no method set");
        const py::MethodSetRecord& methods = *set->second;
        // Checked before any text is written, so a run-time member missing from the description
        // stops generation rather than disappearing from the stub.
        check_members_described(name, methods);

        // No class of the module can be subclassed.
        imports_.need("typing");
        std::string text = "@typing.final\nclass " + name + ":\n" + docstring(docstrings_.take(name));
        std::string members;
        // The constructor is optional; when present it becomes __new__ with a cls receiver
        // returning the class itself.
        if (methods.constructor()) {
            members += documented_def("    ", "__new__", Receiver::cls, params_of(*methods.constructor()), name,
                                      member_docstring(name, "__new__"));
        }
        for (const py::PropertyDescription& property : methods.properties()) {
            members += "    @property\n" + documented_def("    ", property.name, Receiver::self, {},
                                                          type_text(property.type),
                                                          member_docstring(name, property.name));
            if (const py::MethodDescription* setter = find_method(methods, "py_set_" + property.name)) {
                // The setter uses def_line, not documented_def, and takes no docstring, since the
                // property's entry covers both.
                members += "    @" + property.name + ".setter\n" +
                           def_line("    ", property.name, Receiver::self, params_of(setter->params), "None");
            }
        }
        for (const py::MethodDescription& method : methods.methods()) {
            // Only py_set_ methods whose rest names a property are dropped here; a py_set_ method
            // without such a property is written as an ordinary method.
            if (is_setter(methods, method.name)) continue;
            // A skipped method also leaves its docstring untaken, so an entry written for it makes
            // check_all_taken fail.
            if (!module_.has_member(name, method.name)) continue; // declared only
            // Static methods get @staticmethod and no receiver; every other method kind gets self.
            const bool is_static = method.kind == py::MethodKind::static_method;
            if (is_static) members += "    @staticmethod\n";
            members += documented_def("    ", method.name, is_static ? Receiver::none : Receiver::self,
                                      params_of(method.params), type_text(method.result),
                                      member_docstring(name, method.name));
        }
        return text + members;
    }

    // An enumeration: its variants are objects of the class, compared by
    // value (== and != only, so objects are unhashable) and turned into int.
    std::string enum_text(const py::EnumRecord& record) {
        const std::string name(record.name());
        imports_.need("builtins");
        imports_.need("typing");
        std::string text = "@typing.final\nclass " + name + ":\n" + docstring(docstrings_.take(name));
        for (const std::string& variant : record.variants()) {
            text += "    " + variant + ": typing.ClassVar[" + name + "]\n";
        }
        // Each enumeration needs entries for __int__, __eq__ and __ne__ besides its class entry,
        // for example "Side.__int__" if an enum named Side existed.
        text += documented_def("    ", "__int__", Receiver::self, {}, "builtins.int", member_docstring(name, "__int__"));
        const std::vector<StubParam> other{{"other", "builtins.object", std::nullopt}};
        for (const std::string_view comparison : {"__eq__", "__ne__"}) {
            text += documented_def("    ", comparison, Receiver::self, other, "builtins.bool",
                                   member_docstring(name, std::string(comparison)));
        }
        // Declaring __hash__ as None marks objects unhashable to a type checker; the ignore
        // comment silences the clash with object's callable __hash__.
        text += "    __hash__: typing.ClassVar[None]  # type: ignore[assignment]\n";
        return text;
    }

    static const py::MethodDescription* find_method(const py::MethodSetRecord& methods, const std::string& name) {
        for (const py::MethodDescription& method : methods.methods()) {
            if (method.name == name) return &method;
        }
        return nullptr;
    }

    static bool is_setter(const py::MethodSetRecord& methods, const std::string& name) {
        if (!name.starts_with("py_set_")) return false;
        // Seven is the length of "py_set_": "py_set_window" yields "window", which must match a
        // property name to count as a setter.
        const std::string property = name.substr(7);
        for (const py::PropertyDescription& described : methods.properties()) {
            if (described.name == property) return true;
        }
        return false;
    }

    // Every public member the class has at run time is in its description.
    void check_members_described(const std::string& name, const py::MethodSetRecord& methods) {
        // A run-time member passes when it matches either a method or a property by name; the loop
        // keeps found true once any property matches.
        for (const std::string& member : module_.public_members(name)) {
            bool found = find_method(methods, member) != nullptr;
            for (const py::PropertyDescription& property : methods.properties()) {
                found = found || property.name == member;
            }
            if (!found) fatal(name + "." + member + " exists at run time, but its description has no record of it");
        }
    }

    // Builds the key that core_docstrings uses for members, owner and member joined by a dot, as
    // in "Ohlcv.resample".
    std::string_view member_docstring(const std::string& owner, const std::string& member) {
        return docstrings_.take(owner + "." + member);
    }

    const LiveModule& module_;
    Description description_;
    Docstrings docstrings_;
    // Collects every module and type the written text refers to.
    Imports imports_;
};

} // namespace

// A fresh writer per call means a fresh pool of docstrings, so each stub consumes all entries
// anew.
std::string core_stub(const LiveModule& module) { return CoreStubWriter(module).write(); }

} // namespace kovalt::stubgen
