#include "py/object.hpp"

namespace kovalt::py {

void set_unsendable_error(std::string_view thread_name, const char* what) {
    std::string message(thread_name);
    message += " is unsendable, but ";
    message += what;
    PyErr_SetString(PyExc_RuntimeError, message.c_str());
}

void free_object(PyObject* object) {
    PyTypeObject* type = Py_TYPE(object);
    auto free_slot = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
    if (free_slot == nullptr) {
        // Nothing can be raised from a destruction slot: report it instead.
        PyErr_SetString(PyExc_RuntimeError, "PyBaseObject_Type should have tp_free");
        PyErr_WriteUnraisable(nullptr);
        return;
    }
    free_slot(object);
    // Instances of heap types hold a reference to their type.
    Py_DECREF(reinterpret_cast<PyObject*>(type));
}

} // namespace kovalt::py
