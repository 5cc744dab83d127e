// The object model every Python class of both modules shares: a ClassObject
// holds the class's value inline, a borrow flag and, for thread-bound classes,
// the number of the thread that made it.
#pragma once

#include "py/error.hpp"
#include "py/python.hpp"
#include "py/thread.hpp"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace kovalt::py {

// 0 free, n > 0 for n shared borrows, -1 for one exclusive borrow. Every
// access happens with the interpreter lock held, and calls interleave only
// where Python code runs (an argument's conversion), never inside one of these
// steps; so plain atomic loads and stores suffice and no locked
// read-modify-write is paid on each call.
class BorrowFlag {
public:
    bool try_shared() noexcept {
        const std::int64_t current = value_.load(std::memory_order_relaxed);
        if (current == -1) return false;
        value_.store(current + 1, std::memory_order_relaxed);
        return true;
    }
    void release_shared() noexcept { value_.store(value_.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed); }

    bool try_exclusive() noexcept {
        if (value_.load(std::memory_order_relaxed) != 0) return false;
        value_.store(-1, std::memory_order_relaxed);
        return true;
    }
    void release_exclusive() noexcept { value_.store(0, std::memory_order_relaxed); }

    void reset() noexcept { value_.store(0, std::memory_order_relaxed); }

private:
    std::atomic<std::int64_t> value_{0};
};

// Specialised once per bound value type, in the header of its *_py file:
//   static constexpr std::string_view name = "Ctx";
//   static constexpr std::string_view thread_name = "kovalt_core::ctx_py::PyCtx"; // empty: not thread-bound
//   static void describe(ClassBuilder<V>&);   // members, slots, constructor
// and, where a value of another type is a likely mistake, optionally
//   static void add_conversion_note(PyObject* refused); // a note on its refusal
template <class V>
struct ClassInfo;

template <class V>
concept BoundClass = requires {
    { ClassInfo<V>::name } -> std::convertible_to<std::string_view>;
};

template <class V>
inline constexpr bool is_thread_bound = !ClassInfo<V>::thread_name.empty();

template <bool ThreadBound>
struct OwnerSlot {
    void set(ThreadId) noexcept {}
};
template <>
struct OwnerSlot<true> {
    ThreadId id = 0;
    void set(ThreadId thread) noexcept { id = thread; }
};

template <class V>
struct ClassObject {
    PyObject header;
    V value;
    BorrowFlag borrow;
    [[no_unique_address]] OwnerSlot<is_thread_bound<V>> owner;
};

template <class V>
ClassObject<V>* as_object(PyObject* object) noexcept {
    return reinterpret_cast<ClassObject<V>*>(object);
}

// The type object of a class, made once per process on first need and kept.
struct TypeCell {
    PyTypeObject* type = nullptr;
    allocfunc alloc = nullptr;
};

template <class V>
inline TypeCell type_cell;

// The type object, building it on first need. On failure: null, with
// RuntimeError "An error occurred while initializing class <Name>" whose cause
// is the error that occurred. Defined in class.hpp.
template <BoundClass V>
PyTypeObject* request_type();

// The type object for creating or extracting an object: a type that cannot be
// made here is printed and reported as "failed to create type object for <Name>".
template <BoundClass V>
PyTypeObject* type_for_use() {
    if (PyTypeObject* type = type_cell<V>.type) return type;
    if (PyTypeObject* type = request_type<V>()) return type;
    PyErr_Print();
    std::string message = "failed to create type object for ";
    message.append(ClassInfo<V>::name);
    PyErr_SetString(PyExc_RuntimeError, message.c_str());
    return nullptr;
}

void set_unsendable_error(std::string_view thread_name, const char* what);

// Moves a value into a new object of its class (or of `type`, a subtype).
// Null with the Python error set when the object cannot be made; the value is
// then released by its owner.
template <BoundClass V>
PyObject* create_object(V&& value, PyTypeObject* type = nullptr) {
    if (type == nullptr) {
        type = type_for_use<V>();
        if (type == nullptr) return nullptr;
    }
    allocfunc alloc = type == type_cell<V>.type ? type_cell<V>.alloc
                                               : reinterpret_cast<allocfunc>(PyType_GetSlot(type, Py_tp_alloc));
    if (alloc == nullptr) alloc = PyType_GenericAlloc;
    PyObject* object = alloc(type, 0);
    if (object == nullptr) {
        if (!PyErr_Occurred()) {
            PyErr_SetString(PyExc_SystemError, "attempted to fetch exception but none was set");
        }
        return nullptr;
    }
    ClassObject<V>* instance = as_object<V>(object);
    new (&instance->value) V(std::move(value));
    new (&instance->borrow) BorrowFlag();
    instance->owner.set(current_thread_id());
    return object;
}

template <BoundClass V>
PyObject* create_object(const V& value) {
    V copy(value);
    return create_object<V>(std::move(copy));
}

// Checks that `object` is of class V (or a subtype) and, for a thread-bound
// class, that it is used on the thread that made it. Null with the Python
// error set otherwise.
template <BoundClass V>
ClassObject<V>* checked_object(PyObject* object) {
    PyTypeObject* type = type_for_use<V>();
    if (type == nullptr) return nullptr;
    if (Py_TYPE(object) != type && !PyType_IsSubtype(Py_TYPE(object), type)) {
        set_conversion_error(object, ClassInfo<V>::name);
        if constexpr (requires { ClassInfo<V>::add_conversion_note(object); }) ClassInfo<V>::add_conversion_note(object);
        return nullptr;
    }
    ClassObject<V>* instance = as_object<V>(object);
    if constexpr (is_thread_bound<V>) {
        if (instance->owner.id != current_thread_id()) {
            set_unsendable_error(ClassInfo<V>::thread_name, "sent to another thread");
            return nullptr;
        }
    }
    return instance;
}

// A borrow of an object's value for the length of a call: shared (const V&)
// or exclusive (V&), with a reference on the object; both released on every
// exit path.
template <BoundClass V, bool Exclusive>
class Borrow {
public:
    Borrow() = default;
    Borrow(const Borrow&) = delete;
    Borrow& operator=(const Borrow&) = delete;
    Borrow(Borrow&& other) noexcept : instance_(std::exchange(other.instance_, nullptr)) {}
    Borrow& operator=(Borrow&& other) {
        if (this != &other) {
            release();
            instance_ = std::exchange(other.instance_, nullptr);
        }
        return *this;
    }
    // Not noexcept: releasing the reference can run Python code (see Ref).
    ~Borrow() noexcept(false) { release(); }

    // False with the Python error set: wrong type, foreign thread, or
    // RuntimeError "Already borrowed" / "Already mutably borrowed".
    bool take(PyObject* object) {
        ClassObject<V>* instance = checked_object<V>(object);
        if (instance == nullptr) return false;
        if constexpr (Exclusive) {
            if (!instance->borrow.try_exclusive()) {
                PyErr_SetString(PyExc_RuntimeError, "Already borrowed");
                return false;
            }
        } else {
            if (!instance->borrow.try_shared()) {
                PyErr_SetString(PyExc_RuntimeError, "Already mutably borrowed");
                return false;
            }
        }
        Py_INCREF(object);
        instance_ = instance;
        return true;
    }

    std::conditional_t<Exclusive, V&, const V&> value() const noexcept { return instance_->value; }
    PyObject* object() const noexcept { return reinterpret_cast<PyObject*>(instance_); }
    explicit operator bool() const noexcept { return instance_ != nullptr; }

    void release() {
        if (instance_ == nullptr) return;
        if constexpr (Exclusive) {
            instance_->borrow.release_exclusive();
        } else {
            instance_->borrow.release_shared();
        }
        PyObject* object = reinterpret_cast<PyObject*>(std::exchange(instance_, nullptr));
        if (may_release_references()) Py_DECREF(object);
    }

private:
    ClassObject<V>* instance_ = nullptr;
};

template <BoundClass V>
using SharedBorrow = Borrow<V, false>;
template <BoundClass V>
using ExclusiveBorrow = Borrow<V, true>;

// The destruction slot of every class. A thread-bound object dropped on a
// foreign thread keeps its value (its handles are never given back) and the
// drop is reported as an unraisable RuntimeError; the object's memory is freed
// either way.
void free_object(PyObject* object);

template <BoundClass V>
void dealloc_object(PyObject* object) {
    LockMarker marker;
    ClassObject<V>* instance = as_object<V>(object);
    bool keep_value = false;
    if constexpr (is_thread_bound<V>) {
        if (instance->owner.id != marker.thread_id()) {
            PyObject *type, *value, *traceback;
            PyErr_Fetch(&type, &value, &traceback);
            set_unsendable_error(ClassInfo<V>::thread_name, "is being dropped on another thread");
            PyErr_WriteUnraisable(nullptr);
            PyErr_Restore(type, value, traceback);
            keep_value = true;
        }
    }
    if (!keep_value) instance->value.~V();
    free_object(object);
}

} // namespace kovalt::py
