#include "py/module.hpp"

#include "base/interrupt.hpp"
#include "py/ref.hpp"

namespace kovalt::py {

namespace {

// The check that long loops of plain code poll: the interpreter's signal
// handlers run (on the main thread; elsewhere it returns at once), and an
// exception one of them raised ends the loop.
void check_signals() {
    if (PyErr_CheckSignals() != 0) throw PythonErrorSet{};
}

PyObject* note_interpreter_exit(PyObject*, PyObject*) {
    detail::exiting_thread.store(current_thread_id(), std::memory_order_relaxed);
    return Py_NewRef(Py_None);
}

// Registers note_interpreter_exit with atexit, once per process. The
// interpreter runs exit hooks on the thread that shuts it down, before it
// ends its daemon threads (may_release_references).
bool watch_interpreter_exit() {
    static bool watching = false;
    if (watching) return true;
    static PyMethodDef hook{"_note_interpreter_exit", &note_interpreter_exit, METH_NOARGS, nullptr};
    Ref function = Ref::steal(PyCFunction_NewEx(&hook, nullptr, nullptr));
    if (!function) return false;
    Ref atexit = Ref::steal(PyImport_ImportModule("atexit"));
    if (!atexit) return false;
    Ref registered = Ref::steal(PyObject_CallMethod(atexit.get(), "register", "O", function.get()));
    if (!registered) return false;
    watching = true;
    return true;
}

} // namespace

PyObject* initialise_module(ModuleDefinition& module) {
    LockMarker marker;
    PyInterpreterState* interpreter = PyInterpreterState_Get();
    const std::int64_t current = PyInterpreterState_GetID(interpreter);
    if (current == -1) return nullptr;

    // The first import of the process binds the module to its interpreter,
    // whether or not that import succeeds.
    std::int64_t expected = -1;
    if (!module.interpreter_id.compare_exchange_strong(expected, current) && expected != current) {
        std::string message = std::string(module.definition.m_name) +
                              " does not support sub-interpreters: it is already in use by another interpreter "
                              "of this process";
        PyErr_SetString(PyExc_ImportError, message.c_str());
        return nullptr;
    }

    if (module.cached_module != nullptr) return Py_NewRef(module.cached_module);
    if (!watch_interpreter_exit()) return nullptr;
    installed_interrupt_check = &check_signals;

    Ref made = Ref::steal(PyModule_Create2(&module.definition, 3));
    if (!made) return nullptr;
    if (!module.populate(made.get())) return nullptr; // the new module is dropped with its names

    if (module.cached_module == nullptr) module.cached_module = made.release();
    return Py_NewRef(module.cached_module);
}

bool add_to_module(PyObject* module, PyObject* name, PyObject* value) {
    Ref all = Ref::steal(PyObject_GetAttrString(module, "__all__"));
    if (!all) {
        if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return false;
        PyErr_Clear();
        all = Ref::steal(PyList_New(0));
        if (!all || PyObject_SetAttrString(module, "__all__", all.get()) != 0) return false;
    } else if (!PyList_Check(all.get())) {
        set_conversion_error(all.get(), list_target);
        return false;
    }
    if (PyList_Append(all.get(), name) != 0) {
        std::string message = "could not append __name__ to __all__";
        Ref text;
        {
            PyObject *type, *error, *traceback;
            PyErr_Fetch(&type, &error, &traceback);
            if (error) text = Ref::steal(PyObject_Str(error));
            Py_XDECREF(type);
            Py_XDECREF(error);
            Py_XDECREF(traceback);
            PyErr_Clear();
        }
        if (text) {
            if (const char* utf8 = PyUnicode_AsUTF8AndSize(text.get(), nullptr)) message += std::string(": ") + utf8;
            PyErr_Clear();
        }
        PyErr_SetString(PyExc_RuntimeError, message.c_str());
        return false;
    }
    return PyObject_SetAttr(module, name, value) == 0;
}

FunctionDefinition& new_function_definition() {
    static std::deque<FunctionDefinition> definitions;
    return definitions.emplace_back();
}

bool add_function_object(PyObject* module, PyMethodDef* method) {
    Ref module_name = Ref::steal(PyModule_GetNameObject(module));
    if (!module_name) return false;
    Ref function = Ref::steal(PyCFunction_NewEx(method, module, module_name.get()));
    if (!function) return false;
    Ref name = Ref::steal(PyObject_GetAttrString(function.get(), "__name__"));
    if (!name) return false;
    if (!PyUnicode_Check(name.get())) {
        set_conversion_error(name.get(), text_target);
        return false;
    }
    return add_to_module(module, name.get(), function.get());
}

} // namespace kovalt::py
