/*
 * Moves errors between C++ and the interpreter: C++ exceptions become pending Python exceptions,
 * and helpers rewrite the pending exception by adding notes, prefixing an argument name or
 * chaining a new error onto it. Each rewriter takes the pending error into a PendingError, makes
 * its interpreter calls with the indicator clear, and then restores the original or sets a
 * replacement.
 */
#include "py/error.hpp"

#include "py/ref.hpp"

#include <new>

namespace kovalt::py {

namespace {

// Fetches the pending error as a normalised exception instance.
struct PendingError {
    // Owned references taken from the indicator; restore() hands them back and nulls them.
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* traceback = nullptr;

    PendingError() {
        PyErr_Fetch(&type, &value, &traceback);
        // Normalising makes value an exception instance, so notes can be attached to it and its
        // type can be compared by identity.
        PyErr_NormalizeException(&type, &value, &traceback);
        if (traceback && value) PyException_SetTraceback(value, traceback);
    }
    void restore() {
        PyErr_Restore(type, value, traceback);
        type = value = traceback = nullptr;
    }
    // Releases whatever was not restored, but only when may_release_references() allows it;
    // otherwise the references are left unreleased.
    ~PendingError() noexcept(false) {
        if (!may_release_references()) return;
        Py_XDECREF(type);
        Py_XDECREF(value);
        Py_XDECREF(traceback);
    }
};

} // namespace

void throw_python_error() {
    if (!PyErr_Occurred()) {
        PyErr_SetString(PyExc_SystemError, "attempted to fetch exception but none was set");
    }
    throw PythonErrorSet{};
}

void add_note(std::string_view note) {
    if (!PyErr_Occurred()) return;
    PendingError pending;
    // With no value there is nothing to attach a note to, and the error goes back unchanged.
    if (pending.value != nullptr) {
        Ref text = Ref::steal(PyUnicode_FromStringAndSize(note.data(), static_cast<Py_ssize_t>(note.size())));
        Ref added = text ? Ref::steal(PyObject_CallMethod(pending.value, "add_note", "O", text.get())) : Ref();
        // An AttributeError from the call means there is no add_note method, so the note goes on
        // __notes__ directly, and the list is created when absent; a __notes__ that is not a list
        // gets no note.
        if (text && !added && PyErr_ExceptionMatches(PyExc_AttributeError)) {
            PyErr_Clear(); // before 3.11: the list itself
            Ref notes = Ref::steal(PyObject_GetAttrString(pending.value, "__notes__"));
            if (!notes) {
                PyErr_Clear();
                notes = Ref::steal(PyList_New(0));
                if (notes && PyObject_SetAttrString(pending.value, "__notes__", notes.get()) != 0) notes = Ref();
            }
            if (notes && PyList_Check(notes.get())) PyList_Append(notes.get(), text.get());
        }
        // Whatever adding the note raised is dropped before the original is restored.
        PyErr_Clear();
    }
    pending.restore();
}

void set_error(const Error& error) {
    // RuntimeError stays for any kind the switch does not name.
    PyObject* type = PyExc_RuntimeError;
    switch (error.kind()) {
    case ErrorKind::value: type = PyExc_ValueError; break;
    case ErrorKind::type: type = PyExc_TypeError; break;
    case ErrorKind::overflow: type = PyExc_OverflowError; break;
    case ErrorKind::index: type = PyExc_IndexError; break;
    case ErrorKind::stop_iteration: type = PyExc_StopIteration; break;
    case ErrorKind::runtime:
    case ErrorKind::fatal: type = PyExc_RuntimeError; break;
    }
    PyErr_SetString(type, error.message().c_str());
    // Notes are added after the exception is set, because add_note needs a pending error.
    for (const std::string& note : error.notes()) add_note(note);
}

void translate_exception() {
    rethrow_forced_unwind();
    try {
        // Rethrows the exception being handled, so this works only inside a catch block.
        throw;
    } catch (const PythonErrorSet&) {
        if (!PyErr_Occurred()) {
            PyErr_SetString(PyExc_SystemError, "attempted to fetch exception but none was set");
        }
    } catch (const Error& error) {
        set_error(error);
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    } catch (const std::exception& error) {
        PyErr_SetString(PyExc_RuntimeError, error.what());
    } catch (...) {
        PyErr_SetString(PyExc_RuntimeError, "unknown C++ exception");
    }
}

std::string repr_for_note(PyObject* object) {
    constexpr std::size_t longest = 60;
    // The pending error is set aside so repr runs with a clear indicator, and it is restored at
    // the end.
    PendingError pending;
    std::string text = "?";
    Ref repr = Ref::steal(PyObject_Repr(object));
    Py_ssize_t size = 0;
    if (const char* utf8 = repr ? PyUnicode_AsUTF8AndSize(repr.get(), &size) : nullptr) {
        text.assign(utf8, static_cast<std::size_t>(size));
    }
    PyErr_Clear(); // what the repr raised
    // A 70-byte repr is cut at byte 57, or earlier if byte 57 continues a multi-byte character,
    // and then gains three dots, for at most 60 bytes.
    if (text.size() > longest) {
        // Cut before a character, never inside the bytes of one.
        std::size_t cut = longest - 3;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text.resize(cut);
        text += "...";
    }
    pending.restore();
    return text;
}

std::string type_name_of(PyObject* object) {
    Ref name = Ref::steal(PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(object)), "__qualname__"));
    if (name && PyUnicode_Check(name.get())) {
        Py_ssize_t size = 0;
        if (const char* text = PyUnicode_AsUTF8AndSize(name.get(), &size)) {
            return std::string(text, static_cast<std::size_t>(size));
        }
    }
    // Clears the lookup's error, if any, so the fallback name never leaves an error pending.
    PyErr_Clear();
    return "<failed to extract type name>";
}

void set_conversion_error(PyObject* object, std::string_view target) {
    std::string message = "'";
    message += type_name_of(object);
    message += "' object cannot be converted to '";
    message.append(target);
    message += "'";
    PyErr_SetString(PyExc_TypeError, message.c_str());
}


void prefix_argument_error(std::string_view name) {
    if (!PyErr_Occurred()) return;
    PendingError pending;
    // Pointer comparison, valid after normalising: only an exact TypeError is rewritten.
    if (pending.type != PyExc_TypeError || pending.value == nullptr) {
        pending.restore();
        return;
    }
    std::string message = "argument '";
    message.append(name);
    message += "': ";
    Ref text = Ref::steal(PyObject_Str(pending.value));
    // If the old text cannot be read, the message is the prefix alone.
    if (!text) {
        PyErr_Clear();
    } else if (const char* utf8 = PyUnicode_AsUTF8AndSize(text.get(), nullptr)) {
        message += utf8;
    } else {
        PyErr_Clear();
    }
    Ref replacement = Ref::steal(PyObject_CallFunction(PyExc_TypeError, "s", message.c_str()));
    if (!replacement) return; // the failure to build it is the pending error now
    // GetCause returns a new reference, which SetCause takes over.
    if (PyObject* cause = PyException_GetCause(pending.value)) {
        PyException_SetCause(replacement.get(), cause); // steals the reference
    }
    if (Ref notes = Ref::steal(PyObject_GetAttrString(pending.value, "__notes__"))) {
        if (PyObject_SetAttrString(replacement.get(), "__notes__", notes.get()) != 0) PyErr_Clear();
    } else {
        PyErr_Clear();
    }
    Py_INCREF(PyExc_TypeError);
    // The replacement is restored without a traceback; the original exception is released by
    // pending's destructor.
    PyErr_Restore(PyExc_TypeError, replacement.release(), nullptr);
}

void chain_error(PyObject* type, const std::string& message) {
    PendingError pending;
    Ref replacement = Ref::steal(PyObject_CallFunction(type, "s", message.c_str()));
    // If the new exception cannot be built, the failure to build it is pending and the old error
    // is released.
    if (!replacement) return;
    if (pending.value) {
        // value is nulled once the cause owns it, so the destructor does not release it a second
        // time.
        PyException_SetCause(replacement.get(), pending.value); // steals the reference
        pending.value = nullptr;
    }
    Py_INCREF(type);
    PyErr_Restore(type, replacement.release(), nullptr);
}

void set_result_failure() {
    // Any pending error other than MemoryError belongs to the value and passes unchanged.
    if (PyErr_Occurred() && !PyErr_ExceptionMatches(PyExc_MemoryError)) return;
    // PyErr_Print reports and clears the MemoryError before the RuntimeError replaces it.
    if (PyErr_Occurred()) PyErr_Print();
    PyErr_SetString(PyExc_RuntimeError, "Python API call failed");
}

} // namespace kovalt::py
