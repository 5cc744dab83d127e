// Binding of Python calls to plain C++ functions. One record per method says
// its name, its parameters and their defaults; the trampolines below are
// generated from the C++ signature of the bound function, so binding,
// conversion, the "argument '<name>': " prefix, borrows of `self` and result
// conversion are written once for every class and module function.
#pragma once

#include "py/convert.hpp"
#include "py/error.hpp"
#include "py/object.hpp"
#include "py/python.hpp"
#include "py/thread.hpp"

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace kovalt::py {

// One parameter: every parameter can be given by position or by keyword.
struct Param {
    std::string_view name;
    Default fallback;

    bool is_required() const noexcept { return fallback.text == nullptr; }
};

inline Param required(std::string_view name) { return {name, {}}; }
// Omitted or None: "not given" (std::optional parameters).
inline Param optional(std::string_view name) { return {name, {.text = "None"}}; }
// Omitted: NaN for a float, an empty list for a list; shown as "=...".
inline Param unset(std::string_view name) { return {name, {.text = "..."}}; }
inline Param defaulted(std::string_view name, double value, const char* text) {
    return {name, {.text = text, .float_value = value}};
}
inline Param defaulted(std::string_view name, bool value) {
    return {name, {.text = value ? "True" : "False", .bool_value = value}};
}

// Everything the binding of one method or function needs at run time.
struct MethodRecord {
    std::string display_name;          // "Ctx.skip()", "get_core_version()"
    std::vector<Param> params;
    std::vector<PyObject*> interned;   // the parameter names as interned str
    std::size_t required_count = 0;

    void set_params(std::string display, const std::vector<Param>& list);
};

// "(<self, >a, b=None)" from the parameters.
std::string signature_text(const std::vector<Param>& params, bool with_self);

// Binds a fast call's arguments to slots (borrowed references, null when
// omitted). False with TypeError set when the count, a keyword or a required
// parameter does not fit.
bool bind_fast_slow_path(const MethodRecord& record, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                         PyObject** slots);

// The common call, positional arguments only and no required one missing, is
// bound inline (required parameters come first); keywords and errors take the
// full path.
inline bool bind_fast(const MethodRecord& record, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                      PyObject** slots) {
    const std::size_t count = record.params.size();
    const std::size_t given = static_cast<std::size_t>(nargs);
    if (kwnames == nullptr && given <= count && given >= record.required_count) {
        for (std::size_t i = 0; i < given; ++i) slots[i] = args[i];
        for (std::size_t i = given; i < count; ++i) slots[i] = nullptr;
        return true;
    }
    return bind_fast_slow_path(record, args, nargs, kwnames, slots);
}
// The same for a positional tuple and a keyword dict (constructors).
bool bind_tuple(const MethodRecord& record, PyObject* args, PyObject* kwargs, PyObject** slots);

// ---------------------------------------------------------------------------
// Signatures of bound functions.

template <class F>
struct Signature;

template <class R, class... A>
struct Signature<R (*)(A...)> {
    using Result = R;
    using Args = std::tuple<A...>;
};
template <class R, class... A>
struct Signature<R (*)(A...) noexcept> : Signature<R (*)(A...)> {};

// Instance methods: a member function of the value, or a free function whose
// first parameter is the value; `const V&` takes a shared borrow of the
// object, `V&` an exclusive one.
template <class F>
struct InstanceSignature;

template <class R, class V, class... A>
struct InstanceSignature<R (V::*)(A...)> {
    using Result = R;
    using Value = V;
    static constexpr bool exclusive = true;
    using Args = std::tuple<A...>;
};
template <class R, class V, class... A>
struct InstanceSignature<R (V::*)(A...) const> {
    using Result = R;
    using Value = V;
    static constexpr bool exclusive = false;
    using Args = std::tuple<A...>;
};
template <class R, class V, class... A>
struct InstanceSignature<R (V::*)(A...) noexcept> : InstanceSignature<R (V::*)(A...)> {};
template <class R, class V, class... A>
struct InstanceSignature<R (V::*)(A...) const noexcept> : InstanceSignature<R (V::*)(A...) const> {};
template <class R, class S, class... A>
struct InstanceSignature<R (*)(S, A...)> {
    using Result = R;
    using Value = std::remove_cvref_t<S>;
    static constexpr bool exclusive = !std::is_const_v<std::remove_reference_t<S>>;
    using Args = std::tuple<A...>;
};
template <class R, class S, class... A>
struct InstanceSignature<R (*)(S, A...) noexcept> : InstanceSignature<R (*)(S, A...)> {};

template <class Tuple>
struct DecayedTuple;
template <class... A>
struct DecayedTuple<std::tuple<A...>> {
    using type = std::tuple<std::remove_cvref_t<A>...>;
};

// ---------------------------------------------------------------------------
// Conversion of bound slots into C++ values, in parameter order.

// Inlined into each trampoline, so that the converted values need not go
// through memory on their way to the bound function.
template <class T>
[[gnu::always_inline]] inline bool convert_argument(PyObject* slot, const Param& param, T& out) {
    if (slot == nullptr) {
        out = FromPython<T>::absent(param.fallback);
        return true;
    }
    if (FromPython<T>::convert(slot, out)) return true;
    prefix_argument_error(param.name);
    return false;
}

template <class Values, std::size_t... I>
[[gnu::always_inline]] inline bool convert_arguments_in_order(const MethodRecord& record, PyObject* const* slots,
                                                              Values& values, std::index_sequence<I...>) {
    return (convert_argument(slots[I], record.params[I], std::get<I>(values)) && ...);
}

template <class Values>
[[gnu::always_inline]] inline bool convert_arguments(const MethodRecord& record, PyObject* const* slots,
                                                     Values& values) {
    return convert_arguments_in_order(record, slots, values, std::make_index_sequence<std::tuple_size_v<Values>>{});
}

// A converted argument as the bound function receives it: as it is, but an
// optional is handed on rebuilt from its two fields. Copied whole, it would be
// read back 16 bytes at once just after the conversion wrote it in two
// narrower pieces, and such a read waits until those writes have landed
// (several nanoseconds on a call that costs a few dozen).
template <class T>
T& pass_on(T& value) noexcept {
    return value;
}
template <class T>
std::optional<T> pass_on(std::optional<T>& value) {
    if (!value.has_value()) return std::nullopt;
    return std::optional<T>(*value);
}

// Runs the body and converts its result; C++ exceptions become Python errors
// here, once. No trampoline is noexcept: any call into the interpreter can run
// Python code, and a thread that the interpreter ends at exit is unwound
// through these frames (see rethrow_forced_unwind).
template <class Body>
PyObject* run_body(Body&& body) {
    try {
        using R = decltype(body());
        if constexpr (std::is_void_v<R>) {
            body();
            return Py_NewRef(Py_None);
        } else {
            PyObject* result = to_python(body());
            if (result == nullptr) set_result_failure();
            return result;
        }
    } catch (...) {
        translate_exception();
        return nullptr;
    }
}

// ---------------------------------------------------------------------------
// Trampolines. Each bound function F has one record, set when its class or
// module is described.

template <auto F>
struct InstanceMethod {
    using S = InstanceSignature<decltype(F)>;
    using V = typename S::Value;
    using Values = typename DecayedTuple<typename S::Args>::type;
    static constexpr std::size_t arity = std::tuple_size_v<Values>;
    static inline const MethodRecord* record = nullptr;

    static PyObject* call(Borrow<V, S::exclusive>& self, PyObject* const* slots) {
        Values values;
        try {
            if (!convert_arguments(*record, slots, values)) return nullptr;
        } catch (...) {
            translate_exception();
            return nullptr;
        }
        return run_body([&]() -> decltype(auto) {
            return std::apply(
                [&](auto&... args) -> decltype(auto) { return std::invoke(F, self.value(), pass_on(args)...); },
                              values);
        });
    }

    static PyObject* fast(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
        LockMarker marker;
        PyObject* slots[arity + 1];
        if (!bind_fast(*record, args, nargs, kwnames, slots)) return nullptr;
        Borrow<V, S::exclusive> borrow;
        if (!borrow.take(self)) return nullptr;
        return call(borrow, slots);
    }

    static PyObject* noargs(PyObject* self, PyObject*) {
        LockMarker marker;
        Borrow<V, S::exclusive> borrow;
        if (!borrow.take(self)) return nullptr;
        return call(borrow, nullptr);
    }
};

// Static methods and module functions.
template <auto F>
struct FreeFunction {
    using S = Signature<decltype(F)>;
    using Values = typename DecayedTuple<typename S::Args>::type;
    static constexpr std::size_t arity = std::tuple_size_v<Values>;
    static inline const MethodRecord* record = nullptr;

    static PyObject* call(PyObject* const* slots) {
        Values values;
        try {
            if (!convert_arguments(*record, slots, values)) return nullptr;
        } catch (...) {
            translate_exception();
            return nullptr;
        }
        return run_body([&]() -> decltype(auto) {
            return std::apply([](auto&... args) -> decltype(auto) { return std::invoke(F, pass_on(args)...); }, values);
        });
    }

    static PyObject* fast(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
        LockMarker marker;
        PyObject* slots[arity + 1];
        if (!bind_fast(*record, args, nargs, kwnames, slots)) return nullptr;
        return call(slots);
    }

    static PyObject* noargs(PyObject*, PyObject*) {
        LockMarker marker;
        return call(nullptr);
    }
};

// The constructor slot: F builds the value from the converted arguments.
template <auto F>
struct Constructor {
    using S = Signature<decltype(F)>;
    using V = std::remove_cvref_t<typename S::Result>;
    using Values = typename DecayedTuple<typename S::Args>::type;
    static constexpr std::size_t arity = std::tuple_size_v<Values>;
    static inline const MethodRecord* record = nullptr;

    static PyObject* tp_new(PyTypeObject* subtype, PyObject* args, PyObject* kwargs) {
        LockMarker marker;
        PyObject* slots[arity + 1];
        if (!bind_tuple(*record, args, kwargs, slots)) return nullptr;
        Values values;
        try {
            if (!convert_arguments(*record, slots, values)) return nullptr;
            V value = std::apply([](auto&... a) { return std::invoke(F, a...); }, values);
            return create_object<V>(std::move(value), subtype);
        } catch (...) {
            translate_exception();
            return nullptr;
        }
    }
};

// Properties: reading takes a shared borrow; assigning refuses a deletion,
// converts the value as an argument named after the property, then takes the
// object exclusively.
template <auto F>
struct Getter {
    using S = InstanceSignature<decltype(F)>;
    using V = typename S::Value;

    static PyObject* get(PyObject* self, void*) {
        LockMarker marker;
        SharedBorrow<V> borrow;
        if (!borrow.take(self)) return nullptr;
        return run_body([&]() -> decltype(auto) { return std::invoke(F, borrow.value()); });
    }
};

template <auto F>
struct Setter {
    using S = InstanceSignature<decltype(F)>;
    using V = typename S::Value;
    using T = std::remove_cvref_t<std::tuple_element_t<0, typename S::Args>>;

    static int set(PyObject* self, PyObject* value, void* closure) {
        LockMarker marker;
        if (value == nullptr) {
            PyErr_SetString(PyExc_AttributeError, "can't delete attribute");
            return -1;
        }
        const Param& param = *static_cast<const Param*>(closure);
        try {
            T converted{};
            if (!convert_argument(value, param, converted)) return -1;
            ExclusiveBorrow<V> borrow;
            if (!borrow.take(self)) return -1;
            std::invoke(F, borrow.value(), std::move(converted));
            return 0;
        } catch (...) {
            translate_exception();
            return -1;
        }
    }
};

// __str__ and __repr__: the body gives the text under a shared borrow.
template <auto F>
struct TextSlot {
    using V = typename InstanceSignature<decltype(F)>::Value;

    static PyObject* call(PyObject* self) {
        LockMarker marker;
        SharedBorrow<V> borrow;
        if (!borrow.take(self)) return nullptr;
        return run_body([&]() -> decltype(auto) { return std::invoke(F, borrow.value()); });
    }
};

// __len__ (mapping length).
template <auto F>
struct LengthSlot {
    using V = typename InstanceSignature<decltype(F)>::Value;

    static Py_ssize_t call(PyObject* self) {
        LockMarker marker;
        SharedBorrow<V> borrow;
        if (!borrow.take(self)) return -1;
        try {
            auto length = std::invoke(F, borrow.value());
            if (static_cast<unsigned long long>(length) > static_cast<unsigned long long>(PY_SSIZE_T_MAX)) {
                PyErr_SetString(PyExc_OverflowError, "length does not fit a Python integer");
                return -1;
            }
            return static_cast<Py_ssize_t>(length);
        } catch (...) {
            translate_exception();
            return -1;
        }
    }
};

// __getitem__ (mapping subscript): the key is converted like an argument.
template <auto F>
struct SubscriptSlot {
    using S = InstanceSignature<decltype(F)>;
    using V = typename S::Value;
    using Values = typename DecayedTuple<typename S::Args>::type;
    static inline const MethodRecord* record = nullptr;

    static PyObject* call(PyObject* self, PyObject* key) {
        LockMarker marker;
        Borrow<V, S::exclusive> borrow;
        if (!borrow.take(self)) return nullptr;
        PyObject* slots[1] = {key};
        Values values;
        try {
            if (!convert_arguments(*record, slots, values)) return nullptr;
        } catch (...) {
            translate_exception();
            return nullptr;
        }
        return run_body([&]() -> decltype(auto) { return std::invoke(F, borrow.value(), std::get<0>(values)); });
    }
};

// __iter__ over a list the body gives under a shared borrow: the iterator goes
// over copies taken when iteration starts.
template <auto F>
struct IterSlot {
    using V = typename InstanceSignature<decltype(F)>::Value;

    static PyObject* call(PyObject* self) {
        LockMarker marker;
        SharedBorrow<V> borrow;
        if (!borrow.take(self)) return nullptr;
        try {
            Ref list = Ref::steal(check(to_python(std::invoke(F, borrow.value()))));
            return PyObject_GetIter(list.get());
        } catch (...) {
            translate_exception();
            return nullptr;
        }
    }
};

// __next__: the body gives an optional result; an empty one ends the iteration
// with StopIteration "No more items".
template <auto F>
struct NextSlot {
    using S = InstanceSignature<decltype(F)>;
    using V = typename S::Value;

    static PyObject* call(PyObject* self) {
        LockMarker marker;
        Borrow<V, S::exclusive> borrow;
        if (!borrow.take(self)) return nullptr;
        try {
            auto item = std::invoke(F, borrow.value());
            if (!item) {
                PyErr_SetString(PyExc_StopIteration, "No more items");
                return nullptr;
            }
            PyObject* result = to_python(std::move(*item));
            if (result == nullptr) set_result_failure();
            return result;
        } catch (...) {
            translate_exception();
            return nullptr;
        }
    }
};

// __iter__ of an object that is its own iterator: checks the object like any
// method does and gives it back.
template <BoundClass V, bool Exclusive>
PyObject* iter_self(PyObject* self) {
    LockMarker marker;
    Borrow<V, Exclusive> borrow;
    if (!borrow.take(self)) return nullptr;
    return Py_NewRef(self);
}

} // namespace kovalt::py
