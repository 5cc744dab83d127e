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

bool convert_bool(PyObject* object, bool& out) {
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

bool read_float_list(PyObject* object, std::vector<double>& out) {
    if (!PyList_CheckExact(object)) return false;
    const Py_ssize_t size = PyList_Size(object);
    out.resize(static_cast<std::size_t>(size));
    for (Py_ssize_t i = 0; i < size; ++i) {
        PyObject* item = PyList_GetItem(object, i);
        if (!PyFloat_CheckExact(item)) {
            // Other items may run Python code when converted: the general
            // conversion takes over from the start.
            out.clear();
            return false;
        }
        out[static_cast<std::size_t>(i)] = PyFloat_AsDouble(item);
    }
    return true;
}

namespace {

PyObject* interface_item(PyObject* interface, const char* key) { return PyDict_GetItemString(interface, key); }

} // namespace

bool read_numeric_array(PyObject* object, std::vector<double>& out) {
    // Only NumPy's own arrays: another type could answer differently item by item.
    PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(object));
    Ref module = Ref::steal(PyObject_GetAttrString(type, "__module__"));
    if (!module || !PyUnicode_Check(module.get()) || PyUnicode_CompareWithASCIIString(module.get(), "numpy") != 0) {
        PyErr_Clear();
        return false;
    }
    Ref interface = Ref::steal(PyObject_GetAttrString(object, "__array_interface__"));
    if (!interface || !PyDict_Check(interface.get())) {
        PyErr_Clear();
        return false;
    }
    PyObject* typestr = interface_item(interface.get(), "typestr");
    PyObject* shape = interface_item(interface.get(), "shape");
    PyObject* strides = interface_item(interface.get(), "strides");
    PyObject* data = interface_item(interface.get(), "data");
    if (typestr == nullptr || shape == nullptr || data == nullptr || !PyUnicode_Check(typestr) ||
        !PyTuple_Check(shape) || PyTuple_Size(shape) != 1 || !PyTuple_Check(data) || PyTuple_Size(data) < 1) {
        return false;
    }
    std::size_t element_size = 0;
    char kind = 0;
    if (PyUnicode_CompareWithASCIIString(typestr, "<f8") == 0) {
        element_size = 8;
        kind = 'd';
    } else if (PyUnicode_CompareWithASCIIString(typestr, "<i8") == 0) {
        element_size = 8;
        kind = 'q';
    } else if (PyUnicode_CompareWithASCIIString(typestr, "<f4") == 0) {
        element_size = 4;
        kind = 'f';
    } else {
        return false;
    }
    const Py_ssize_t size = PyLong_AsSsize_t(PyTuple_GetItem(shape, 0));
    Py_ssize_t stride = static_cast<Py_ssize_t>(element_size);
    if (strides != nullptr && strides != Py_None) {
        if (!PyTuple_Check(strides) || PyTuple_Size(strides) != 1) return false;
        stride = PyLong_AsSsize_t(PyTuple_GetItem(strides, 0));
    }
    const char* base = static_cast<const char*>(PyLong_AsVoidPtr(PyTuple_GetItem(data, 0)));
    if (size < 0 || PyErr_Occurred() || (base == nullptr && size > 0)) {
        PyErr_Clear();
        return false;
    }
    out.resize(static_cast<std::size_t>(size));
    for (Py_ssize_t i = 0; i < size; ++i) {
        const char* element = base + i * stride;
        double value = 0.0;
        if (kind == 'd') {
            std::memcpy(&value, element, 8);
        } else if (kind == 'q') {
            std::int64_t integer;
            std::memcpy(&integer, element, 8);
            value = static_cast<double>(integer);
        } else {
            float single;
            std::memcpy(&single, element, 4);
            value = single;
        }
        out[static_cast<std::size_t>(i)] = value;
    }
    return true;
}

} // namespace kovalt::py
