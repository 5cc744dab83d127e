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

namespace {

template <class Vector>
QuickRead read_float_list_into(PyObject* object, Vector& out) {
    if (!PyList_CheckExact(object)) return QuickRead::not_this_kind;
    Py_ssize_t size = PyList_Size(object);
    // Room without zeroing it first: every element is written once below.
    out.clear();
    out.reserve(static_cast<std::size_t>(size));
    // In runs, with a Ctrl-C check after each full one, and the length read
    // again after it: the signal handlers may have changed the list. A run
    // reads its items with nothing else in between, so an item costs no
    // count of its own.
    constexpr Py_ssize_t full_run = interrupt_poll_interval;
    for (Py_ssize_t first = 0; first < size;) {
        const Py_ssize_t run = std::min(size - first, full_run);
        for (Py_ssize_t i = first; i < first + run; ++i) {
            PyObject* item = PyList_GetItem(object, i);
            if (!PyFloat_CheckExact(item)) {
                // Other items may run Python code when converted: the general
                // conversion takes over from the start.
                out.clear();
                return QuickRead::not_this_kind;
            }
            out.push_back(PyFloat_AsDouble(item));
        }
        first += run;
        if (run == full_run) {
            if (PyErr_CheckSignals() != 0) return QuickRead::failed;
            size = PyList_Size(object);
        }
    }
    return QuickRead::done;
}

} // namespace

QuickRead read_float_list(PyObject* object, std::vector<double>& out) { return read_float_list_into(object, out); }
QuickRead read_float_list(PyObject* object, KeptVector<double>& out) { return read_float_list_into(object, out); }

namespace {

// numpy.ndarray itself: a type defined in C (no class statement makes one),
// named ndarray in module numpy.
bool is_numpy_array_type(PyTypeObject* type) {
    if ((PyType_GetFlags(type) & Py_TPFLAGS_HEAPTYPE) != 0) return false;
    PyObject* type_object = reinterpret_cast<PyObject*>(type);
    Ref module = Ref::steal(PyObject_GetAttrString(type_object, "__module__"));
    Ref name = module ? Ref::steal(PyObject_GetAttrString(type_object, "__name__")) : Ref();
    if (!module || !name || !PyUnicode_Check(module.get()) || !PyUnicode_Check(name.get())) {
        PyErr_Clear();
        return false;
    }
    return PyUnicode_CompareWithASCIIString(module.get(), "numpy") == 0 &&
           PyUnicode_CompareWithASCIIString(name.get(), "ndarray") == 0;
}

} // namespace

bool numpy_array_interface(PyObject* object, ArrayInterface& out) {
    // NumPy builds the interface one entry after another, each an allocation
    // that could start a collection whose Python code resizes the array: the
    // data pointer would then be older than the shape.
    const CollectorPause pause;
    // One type object answers for every array: the answer is kept per type.
    static PyTypeObject* known_array_type = nullptr;
    PyTypeObject* type = Py_TYPE(object);
    if (type != known_array_type) {
        if (!is_numpy_array_type(type)) return false;
        known_array_type = type; // a static type: it lives as long as the process
    }
    Ref interface = Ref::steal(PyObject_GetAttrString(object, "__array_interface__"));
    if (!interface || !PyDict_Check(interface.get())) {
        PyErr_Clear();
        return false;
    }
    PyObject* typestr = PyDict_GetItemString(interface.get(), "typestr");
    PyObject* shape = PyDict_GetItemString(interface.get(), "shape");
    PyObject* strides = PyDict_GetItemString(interface.get(), "strides");
    PyObject* data = PyDict_GetItemString(interface.get(), "data");
    if (typestr == nullptr || shape == nullptr || data == nullptr || !PyUnicode_Check(typestr) ||
        !PyTuple_Check(shape) || PyTuple_Size(shape) != 1 || !PyTuple_Check(data) || PyTuple_Size(data) < 1) {
        return false;
    }
    ArrayInterface read;
    if (strides != nullptr && strides != Py_None) {
        if (!PyTuple_Check(strides) || PyTuple_Size(strides) != 1) return false;
        read.stride = PyLong_AsSsize_t(PyTuple_GetItem(strides, 0));
    }
    read.size = PyLong_AsSsize_t(PyTuple_GetItem(shape, 0));
    read.data = static_cast<char*>(PyLong_AsVoidPtr(PyTuple_GetItem(data, 0)));
    if (read.size < 0 || PyErr_Occurred() || (read.data == nullptr && read.size > 0)) {
        PyErr_Clear();
        return false;
    }
    read.typestr = typestr;
    read.interface = std::move(interface);
    out = std::move(read);
    return true;
}

bool view_numeric_array(PyObject* object, NumericArrayView& out) {
    ArrayInterface interface;
    if (!numpy_array_interface(object, interface)) return false;
    NumericArrayView view;
    std::size_t element_size = 0;
    if (PyUnicode_CompareWithASCIIString(interface.typestr, "<f8") == 0) {
        element_size = 8;
        view.kind = NumericArrayView::Kind::float64;
    } else if (PyUnicode_CompareWithASCIIString(interface.typestr, "<i8") == 0) {
        element_size = 8;
        view.kind = NumericArrayView::Kind::int64;
    } else if (PyUnicode_CompareWithASCIIString(interface.typestr, "<f4") == 0) {
        element_size = 4;
        view.kind = NumericArrayView::Kind::float32;
    } else {
        return false;
    }
    view.base = interface.data;
    view.size = static_cast<std::size_t>(interface.size);
    view.stride = interface.stride.value_or(static_cast<Py_ssize_t>(element_size));
    out = view;
    return true;
}

namespace {

// Views an array again after Python code ran, which may have resized it (its
// data moved) or made it unreadable (its dtype or shape set anew).
void look_again(PyObject* array, NumericArrayView& view, std::optional<std::size_t> size = std::nullopt) {
    if (!view_numeric_array(array, view) || (size && view.size != *size)) {
        fatal("a source array changed its type or shape during the call");
    }
}

template <class Vector>
QuickRead read_numeric_array_into(PyObject* object, Vector& out) {
    NumericArrayView view;
    if (!view_numeric_array(object, view)) return QuickRead::not_this_kind;
    out.clear();
    out.reserve(view.size);
    const Ref array = Ref::borrow(object);
    try {
        const std::size_t size = view.size;
        for_each_run(size, [&](std::uint64_t first, std::uint64_t end) {
            if (first > 0) look_again(array.get(), view, size);
            for (std::uint64_t i = first; i < end; ++i) out.push_back(view.at(i));
        });
    } catch (const PythonErrorSet&) {
        return QuickRead::failed;
    }
    return QuickRead::done;
}

} // namespace

QuickRead read_numeric_array(PyObject* object, std::vector<double>& out) {
    return read_numeric_array_into(object, out);
}
QuickRead read_numeric_array(PyObject* object, KeptVector<double>& out) {
    return read_numeric_array_into(object, out);
}

bool FromPython<FloatColumn>::convert(PyObject* object, FloatColumn& out) {
    // The checks and their order are those of std::vector<double>.
    if (!check_list_argument(object)) return false;
    out.array_ = Ref();
    switch (read_float_list(object, out.items_.values())) {
    case QuickRead::done: return true;
    case QuickRead::failed: return false;
    case QuickRead::not_this_kind: break;
    }
    NumericArrayView view;
    if (view_numeric_array(object, view)) {
        out.items_ = {};
        out.array_ = Ref::borrow(object);
        return true;
    }
    return out.items_.take(object);
}

void FloatColumn::load_block() {
    if (!array_) return;
    look_again(array_.get(), view_);
    plain_ = view_.kind == NumericArrayView::Kind::float64 && view_.stride == sizeof(double);
}

} // namespace kovalt::py
