// An owned reference to a Python object, released on every exit path.
#pragma once

#include "py/python.hpp"
#include "py/thread.hpp"

#include <utility>

namespace kovalt::py {

class Ref {
public:
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    Ref& operator=(Ref&& other) {
        if (this != &other) {
            Py_XDECREF(object_);
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }
    // Releasing a reference can run any Python code (a finalizer), which can
    // end the thread with a forced unwind: so not noexcept. During such an
    // unwind the reference is left alone (may_release_references).
    ~Ref() noexcept(false) {
        if (object_ != nullptr && may_release_references()) Py_DECREF(object_);
    }

    // Takes over a new reference (the result of most API calls); may be null.
    static Ref steal(PyObject* object) noexcept { return Ref(object); }
    // Takes a reference of its own on a borrowed object.
    static Ref borrow(PyObject* object) noexcept {
        Py_XINCREF(object);
        return Ref(object);
    }

    PyObject* get() const noexcept { return object_; }
    PyObject* release() noexcept { return std::exchange(object_, nullptr); }
    explicit operator bool() const noexcept { return object_ != nullptr; }

private:
    explicit Ref(PyObject* object) noexcept : object_(object) {}
    PyObject* object_ = nullptr;
};

// A new list whose slots are filled one by one while Python code may run in
// between: making an item can start a collection (finalizers, callbacks), and
// a long fill checks for Ctrl-C, which runs the signal handlers. A slot not yet
// filled is null, which no Python code may ever read, and such code can reach
// any object the collector tracks (gc.get_objects()). So the list is made
// untracked and only tracked once full; until then nothing but its builder
// refers to it. Costs nothing per item. Dropped unfinished, it releases the
// items it holds.
class ListUnderConstruction {
public:
    ListUnderConstruction() = default;
    // Null (made() false, the Python error set) when the list cannot be made.
    explicit ListUnderConstruction(Py_ssize_t size) : list_(Ref::steal(PyList_New(size))) {
        if (list_) PyObject_GC_UnTrack(list_.get());
    }
    bool made() const noexcept { return static_cast<bool>(list_); }
    // Puts `item`, a new reference that the list takes over, into slot `index`.
    void set(Py_ssize_t index, PyObject* item) noexcept { PyList_SetItem(list_.get(), index, item); }
    // The list, tracked again; every slot must have been set.
    Ref finish() noexcept {
        PyObject_GC_Track(list_.get());
        return std::move(list_);
    }

private:
    Ref list_;
};

// Holds the cyclic garbage collector off for its scope. A collection can
// start at any allocation of a tracked object (a tuple, a dict) and runs
// finalizers and callbacks: Python code, which may free memory the scope
// reads in place (resize a NumPy array). Within the scope no allocation runs
// any. No Python code may run within it either (no Ctrl-C check): such code
// would find the collector off, and its own gc.disable() would be undone when
// the scope ends.
class CollectorPause {
public:
    CollectorPause() noexcept : was_enabled_(PyGC_Disable() != 0) {}
    ~CollectorPause() {
        if (was_enabled_) PyGC_Enable();
    }
    CollectorPause(const CollectorPause&) = delete;
    CollectorPause& operator=(const CollectorPause&) = delete;

private:
    bool was_enabled_;
};

} // namespace kovalt::py
