#include "py/convert.hpp"

#include <cstring>

namespace kovalt::py {

namespace {

// NumPy's boolean scalar: a type named "bool_" or "bool" in module "numpy".
bool is_numpy_bool(PyObject* object) {
    PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(object));
    Ref module = Ref::steal(PyObject_GetAttrString(type, "__module__"));
    if (!module || !PyUnicode_Check(module.get())) {
        PyErr_Clear();
        return false;
    }
    if (PyUnicode_CompareWithASCIIString(module.get(), "numpy") != 0) return false;
    Ref name = Ref::steal(PyObject_GetAttrString(type, "__name__"));
    if (!name || !PyUnicode_Check(name.get())) {
        PyErr_Clear();
        return false;
    }
    return PyUnicode_CompareWithASCIIString(name.get(), "bool_") == 0 ||
           PyUnicode_CompareWithASCIIString(name.get(), "bool") == 0;
}

} // namespace

bool convert_bool(PyObject* object, bool& out) noexcept {
    if (!is_numpy_bool(object)) {
        set_conversion_error(object, bool_target);
        return false;
    }
    PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(object));
    Ref method = Ref::steal(PyObject_GetAttrString(type, "__bool__"));
    if (!method) {
        PyErr_Clear();
        std::string message = "object of type '" + type_name_of(object) + "' does not define a '__bool__' conversion";
        PyErr_SetString(PyExc_TypeError, message.c_str());
        return false;
    }
    Ref result = Ref::steal(PyObject_CallFunctionObjArgs(method.get(), object, nullptr));
    if (!result) return false;
    if (result.get() == Py_True) {
        out = true;
        return true;
    }
    if (result.get() == Py_False) {
        out = false;
        return true;
    }
    set_conversion_error(result.get(), bool_target);
    return false;
}

} // namespace kovalt::py
