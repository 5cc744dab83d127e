// Small helpers for the dictionary forms of records.
#pragma once

#include "py/convert.hpp"
#include "py/error.hpp"
#include "py/ref.hpp"

namespace kovalt::py {

// Builds a dict key by key, in insertion order; throws PythonErrorSet when the
// interpreter fails.
class DictBuilder {
public:
    DictBuilder() : dict_(Ref::steal(check(PyDict_New()))) {}

    template <class T>
    DictBuilder& set(const char* key, T&& value) {
        Ref item = Ref::steal(check(to_python(std::forward<T>(value))));
        if (PyDict_SetItemString(dict_.get(), key, item.get()) != 0) throw_python_error();
        return *this;
    }
    Ref finish() { return std::move(dict_); }

private:
    Ref dict_;
};

// Reads the attribute `name` of `object` and converts it like an argument, but
// without the argument prefix: the error of the lookup or of the conversion
// passes as it is.
template <class T>
T attribute_as(PyObject* object, const char* name) {
    Ref value = Ref::steal(check(PyObject_GetAttrString(object, name)));
    T out{};
    if (!FromPython<T>::convert(value.get(), out)) throw_python_error();
    return out;
}

} // namespace kovalt::py
