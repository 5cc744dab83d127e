/*
 * Turns a finished ClassTables into a heap type with PyType_FromSpec, and supplies the tp_new used
 * by classes without a constructor. build_type adds to a copy of the class's own slots: either the
 * doc text or the refusing constructor, the dealloc, and null-terminated method and property
 * tables. set_class_attributes runs only once the type exists.
 */
#include "py/class.hpp"

#include "py/ref.hpp"

namespace kovalt::py {

MethodRecord& ClassTables::add_record(std::string display_name, const std::vector<Param>& params) {
    // records is a deque, so this reference stays valid as more records are added; trampolines
    // keep a pointer to it.
    MethodRecord& record = records.emplace_back();
    record.set_params(std::move(display_name), params);
    return record;
}

PyObject* refuse_construction(PyTypeObject* type, PyObject*, PyObject*) {
    LockMarker marker;
    Ref name = Ref::steal(PyObject_GetAttrString(reinterpret_cast<PyObject*>(type), "__name__"));
    std::string text = "?";
    // Any failure to read __name__ leaves "?", and PyErr_Clear drops its error so the TypeError
    // below is the only one set, e.g. "No constructor defined for Ctx".
    if (name && PyUnicode_Check(name.get())) {
        if (const char* utf8 = PyUnicode_AsUTF8AndSize(name.get(), nullptr)) text = utf8;
    }
    PyErr_Clear();
    std::string message = "No constructor defined for " + text;
    PyErr_SetString(PyExc_TypeError, message.c_str());
    return nullptr;
}

PyTypeObject* build_type(ClassTables& tables) {
    // Slots are copied so that a retried build starts from the class's own list again.
    std::vector<PyType_Slot> slots = tables.slots;
    if (tables.has_constructor) {
        // tp_doc is read as a C string, so a nul byte would cut the text short.
        if (tables.doc.find('\0') != std::string::npos) {
            PyErr_SetString(PyExc_ValueError, "class doc cannot contain nul bytes");
            return nullptr;
        }
        slots.push_back({Py_tp_doc, const_cast<char*>(tables.doc.c_str())});
    } else {
        slots.push_back({Py_tp_new, reinterpret_cast<void*>(&refuse_construction)});
    }
    slots.push_back({Py_tp_dealloc, reinterpret_cast<void*>(tables.dealloc)});
    if (!tables.methods.empty()) {
        // The terminator is added only if absent, so a retried build does not add a second one.
        if (tables.methods.back().ml_name != nullptr) tables.methods.push_back({nullptr, nullptr, 0, nullptr});
        slots.push_back({Py_tp_methods, tables.methods.data()});
    }
    if (!tables.getsets.empty()) {
        if (tables.getsets.back().name != nullptr) tables.getsets.push_back({nullptr, nullptr, nullptr, nullptr, nullptr});
        slots.push_back({Py_tp_getset, tables.getsets.data()});
    }
    slots.push_back({0, nullptr});

    // Default flags only: no base-type flag, so the class cannot be
    // subclassed, and no garbage-collector flag, since values hold no Python
    // references.
    PyType_Spec spec{tables.qualified_name.c_str(), static_cast<int>(tables.basic_size), 0, Py_TPFLAGS_DEFAULT,
                     slots.data()};
    return reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&spec));
}

bool set_class_attributes(PyTypeObject* type, const ClassTables& tables) {
    for (const auto& [name, make] : tables.class_attributes) {
        // make returns a new reference, which Ref takes over; a null result counts as failure like
        // a refused setattr.
        Ref value = Ref::steal(make());
        if (!value || PyObject_SetAttrString(reinterpret_cast<PyObject*>(type), name.c_str(), value.get()) != 0) {
            chain_error(PyExc_RuntimeError, "An error occurred while initializing `" + tables.name + ".__dict__`");
            return false;
        }
    }
    return true;
}

} // namespace kovalt::py
