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
    // Room without zeroing it first: every element is written once below.
    out.clear();
    out.reserve(static_cast<std::size_t>(size));
    for (Py_ssize_t i = 0; i < size; ++i) {
        PyObject* item = PyList_GetItem(object, i);
        if (!PyFloat_CheckExact(item)) {
            // Other items may run Python code when converted: the general
            // conversion takes over from the start.
            out.clear();
            return false;
        }
        out.push_back(PyFloat_AsDouble(item));
    }
    return true;
}

namespace {

PyObject* interface_item(PyObject* interface, const char* key) { return PyDict_GetItemString(interface, key); }

} // namespace

bool view_numeric_array(PyObject* object, NumericArrayView& out) {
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
    NumericArrayView view;
    std::size_t element_size = 0;
    if (PyUnicode_CompareWithASCIIString(typestr, "<f8") == 0) {
        element_size = 8;
        view.kind = NumericArrayView::Kind::float64;
    } else if (PyUnicode_CompareWithASCIIString(typestr, "<i8") == 0) {
        element_size = 8;
        view.kind = NumericArrayView::Kind::int64;
    } else if (PyUnicode_CompareWithASCIIString(typestr, "<f4") == 0) {
        element_size = 4;
        view.kind = NumericArrayView::Kind::float32;
    } else {
        return false;
    }
    const Py_ssize_t size = PyLong_AsSsize_t(PyTuple_GetItem(shape, 0));
    view.stride = static_cast<Py_ssize_t>(element_size);
    if (strides != nullptr && strides != Py_None) {
        if (!PyTuple_Check(strides) || PyTuple_Size(strides) != 1) return false;
        view.stride = PyLong_AsSsize_t(PyTuple_GetItem(strides, 0));
    }
    view.base = static_cast<const char*>(PyLong_AsVoidPtr(PyTuple_GetItem(data, 0)));
    if (size < 0 || PyErr_Occurred() || (view.base == nullptr && size > 0)) {
        PyErr_Clear();
        return false;
    }
    view.size = static_cast<std::size_t>(size);
    out = view;
    return true;
}

bool read_numeric_array(PyObject* object, std::vector<double>& out) {
    NumericArrayView view;
    if (!view_numeric_array(object, view)) return false;
    out.clear();
    out.reserve(view.size);
    for (std::size_t i = 0; i < view.size; ++i) out.push_back(view.at(i));
    return true;
}

bool FromPython<FloatColumn>::convert(PyObject* object, FloatColumn& out) {
    // The steps and their order are those of std::vector<double>; only a
    // NumPy array is kept as it is instead of being copied.
    if (!check_list_argument(object)) return false;
    out.array_ = Ref();
    if (read_float_list(object, out.values_)) return true;
    NumericArrayView view;
    if (view_numeric_array(object, view)) {
        out.array_ = Ref::borrow(object);
        out.array_view_ = view;
        out.plain_ = view.kind == NumericArrayView::Kind::float64 && view.stride == sizeof(double);
        out.values_.clear();
        return true;
    }
    return convert_items(object, out.values_, &convert_item<double>);
}

} // namespace kovalt::py
