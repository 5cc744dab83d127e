// The module frame: each module is made once per process, filled in a fixed
// order through add_to_module (which keeps __all__ in that order), and bound to
// the first interpreter that imports it.
#pragma once

#include "py/class.hpp"
#include "py/outline.hpp"
#include "py/python.hpp"

#include <atomic>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>

namespace kovalt::py {

struct ModuleDefinition {
    using Populate = bool (*)(PyObject* module); // false with the Python error set
    Populate populate;
    PyModuleDef definition;
    std::atomic<std::int64_t> interpreter_id{-1};
    PyObject* cached_module = nullptr;
};

// The steps of PyInit_<name>: interpreter check, cached module, creation,
// populate, cache. A new reference, or null with the Python error set.
PyObject* initialise_module(ModuleDefinition& module);

// Appends `name` to the module's __all__ (made on first use) and sets the
// attribute. False with the Python error set.
bool add_to_module(PyObject* module, PyObject* name, PyObject* value);

// Registers class V under its class name.
template <BoundClass V>
bool add_class(PyObject* module) {
    PyTypeObject* type = request_type<V>();
    if (type == nullptr) return false;
    std::string name(ClassInfo<V>::name);
    Ref text = Ref::steal(PyUnicode_FromStringAndSize(name.data(), static_cast<Py_ssize_t>(name.size())));
    if (!text) {
        set_result_failure();
        return false;
    }
    return add_to_module(module, text.get(), reinterpret_cast<PyObject*>(type));
}

// A module function's definition; lives for the process, like the function
// objects made from it.
struct FunctionDefinition {
    MethodRecord record;
    std::string name;
    std::string doc;
    PyMethodDef method{};
};

FunctionDefinition& new_function_definition();

// Makes the built-in function object bound to the module and adds it under
// its __name__.
bool add_function_object(PyObject* module, PyMethodDef* method);

template <auto F>
bool add_function(PyObject* module, std::string_view name, std::initializer_list<Param> params = {}) {
    using M = FreeFunction<F>;
    if (FunctionOutlineRecorder* recorder = FunctionOutlineRecorder::active()) {
        try {
            recorder->functions.push_back({std::string(name), outline_params<typename M::Values>(params),
                                           &result_type<typename M::S::Result>});
            return true;
        } catch (...) {
            translate_exception();
            return false;
        }
    }
    static FunctionDefinition* definition = nullptr;
    if (definition == nullptr) {
        try {
            FunctionDefinition& made = new_function_definition();
            made.name = std::string(name);
            made.record.set_params(made.name + "()", std::vector<Param>(params));
            made.doc = made.name + signature_text(made.record.params, false) + "\n--\n\n";
            const bool no_arguments = M::arity == 0;
            made.method = {made.name.c_str(),
                           no_arguments ? reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&M::noargs))
                                        : reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&M::fast)),
                           no_arguments ? METH_NOARGS : (METH_FASTCALL | METH_KEYWORDS), made.doc.c_str()};
            M::record = &made.record;
            definition = &made;
        } catch (...) {
            translate_exception();
            return false;
        }
    }
    return add_function_object(module, &definition->method);
}

} // namespace kovalt::py
