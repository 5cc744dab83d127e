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

// Holds the cyclic garbage collector off for its scope. A collection can
// start at any allocation of a tracked object (a tuple, a dict) and runs
// finalizers and callbacks: Python code, which may free memory the scope
// reads in place (resize a NumPy array). Within the scope no allocation runs
// any.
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
