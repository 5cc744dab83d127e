// Conversion of arguments from Python and of results to Python, one
// specialisation per C++ type. FromPython<T>::convert leaves the Python error
// set and returns false on failure; the caller adds the "argument '<name>': "
// prefix. FromPython<T>::absent gives the value of an omitted argument.
#pragma once

#include "py/error.hpp"
#include "py/object.hpp"
#include "py/python.hpp"
#include "py/ref.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace kovalt::py {

// What a parameter falls back to when omitted (or None, for optional values).
struct Default {
    const char* text = nullptr; // as shown in the signature; null: required
    double float_value = std::numeric_limits<double>::quiet_NaN();
    std::int64_t int_value = 0;
    bool bool_value = false;
};

// Any Python object, passed through as a borrowed reference.
struct Object {
    PyObject* object = nullptr;
};

// Names of the targets in "'<type>' object cannot be converted to '<target>'".
inline constexpr std::string_view bool_target = "PyBool";
inline constexpr std::string_view text_target = "PyString";
inline constexpr std::string_view list_target = "PyList";
inline constexpr std::string_view dict_target = "PyDict";
inline constexpr std::string_view sequence_target = "Sequence";
inline constexpr std::string_view mapping_target = "Mapping";

inline constexpr const char* str_as_list_message = "Can't extract `str` to `Vec`";

template <class T>
struct FromPython;

template <>
struct FromPython<double> {
    static bool convert(PyObject* object, double& out) {
        out = PyFloat_AsDouble(object);
        return !(out == -1.0 && PyErr_Occurred());
    }
    static double absent(const Default& fallback) noexcept { return fallback.float_value; }
};

template <>
struct FromPython<std::int64_t> {
    static bool convert(PyObject* object, std::int64_t& out) {
        long long value = PyLong_AsLongLong(object);
        if (value == -1 && PyErr_Occurred()) return false;
        out = value;
        return true;
    }
    static std::int64_t absent(const Default& fallback) noexcept { return fallback.int_value; }
};

template <>
struct FromPython<std::int32_t> {
    static bool convert(PyObject* object, std::int32_t& out) {
        long long value = PyLong_AsLongLong(object);
        if (value == -1 && PyErr_Occurred()) return false;
        if (value < INT32_MIN || value > INT32_MAX) {
            PyErr_SetString(PyExc_OverflowError, value < 0 ? "signed integer is less than minimum"
                                                           : "signed integer is greater than maximum");
            return false;
        }
        out = static_cast<std::int32_t>(value);
        return true;
    }
    static std::int32_t absent(const Default& fallback) noexcept {
        return static_cast<std::int32_t>(fallback.int_value);
    }
};

template <>
struct FromPython<std::uint64_t> {
    static bool convert(PyObject* object, std::uint64_t& out) {
        Ref index;
        if (!PyLong_Check(object)) {
            // Objects with __index__ (NumPy integers) count as integers; floats do not.
            index = Ref::steal(PyNumber_Index(object));
            if (!index) return false;
            object = index.get();
        }
        unsigned long long value = PyLong_AsUnsignedLongLong(object);
        if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return false;
        out = value;
        return true;
    }
    static std::uint64_t absent(const Default& fallback) noexcept {
        return static_cast<std::uint64_t>(fallback.int_value);
    }
};

bool convert_bool(PyObject* object, bool& out);

template <>
struct FromPython<bool> {
    static bool convert(PyObject* object, bool& out) {
        if (object == Py_True) {
            out = true;
            return true;
        }
        if (object == Py_False) {
            out = false;
            return true;
        }
        return convert_bool(object, out);
    }
    static bool absent(const Default& fallback) noexcept { return fallback.bool_value; }
};

template <>
struct FromPython<std::string> {
    static bool convert(PyObject* object, std::string& out) {
        if (!PyUnicode_Check(object)) {
            set_conversion_error(object, text_target);
            return false;
        }
        Py_ssize_t size = 0;
        const char* text = PyUnicode_AsUTF8AndSize(object, &size);
        if (text == nullptr) return false;
        out.assign(text, static_cast<std::size_t>(size));
        return true;
    }
    static std::string absent(const Default&) { return {}; }
};

template <>
struct FromPython<Object> {
    static bool convert(PyObject* object, Object& out) noexcept {
        out.object = object;
        return true;
    }
    static Object absent(const Default&) noexcept { return {Py_None}; }
};

// None and an omitted argument both mean "not given".
template <class T>
struct FromPython<std::optional<T>> {
    static bool convert(PyObject* object, std::optional<T>& out) {
        if (object == Py_None) {
            out.reset();
            return true;
        }
        T value{};
        if (!FromPython<T>::convert(object, value)) return false;
        out.emplace(std::move(value));
        return true;
    }
    static std::optional<T> absent(const Default&) { return std::nullopt; }
};

// A one-dimensional NumPy array of float64, int64 or float32 values, read
// through its array interface in one piece; false (nothing read, no error set)
// for anything else. The values are the ones the item-by-item conversion
// gives, so only the speed differs.
bool read_numeric_array(PyObject* object, std::vector<double>& out);
// An exact list of exact floats, read without the iterator protocol; false for
// anything else (nothing read, no error set).
bool read_float_list(PyObject* object, std::vector<double>& out);

// Any sequence but a str, item by item.
template <class T>
struct FromPython<std::vector<T>> {
    static bool convert(PyObject* object, std::vector<T>& out) {
        if (PyUnicode_Check(object)) {
            PyErr_SetString(PyExc_TypeError, str_as_list_message);
            return false;
        }
        if (!PySequence_Check(object)) {
            set_conversion_error(object, sequence_target);
            return false;
        }
        if constexpr (std::is_same_v<T, double>) {
            if (read_float_list(object, out) || read_numeric_array(object, out)) return true;
        }
        out.clear();
        // The length is only a hint: a sequence may claim more than it yields,
        // so the room made up front is capped and the items decide.
        Py_ssize_t size_hint = PySequence_Size(object);
        if (size_hint < 0) {
            PyErr_Clear();
        } else {
            out.reserve(std::min<std::size_t>(static_cast<std::size_t>(size_hint), std::size_t{1} << 24));
        }
        Ref iterator = Ref::steal(PyObject_GetIter(object));
        if (!iterator) return false;
        while (PyObject* raw_item = PyIter_Next(iterator.get())) {
            Ref item = Ref::steal(raw_item);
            T value{};
            if (!FromPython<T>::convert(item.get(), value)) return false;
            out.push_back(std::move(value));
        }
        return !PyErr_Occurred();
    }
    static std::vector<T> absent(const Default&) { return {}; }
};

// An object of one of our classes, copied out under a shared borrow that is
// released at once.
template <BoundClass V>
struct FromPython<V> {
    static bool convert(PyObject* object, V& out) {
        SharedBorrow<V> borrow;
        if (!borrow.take(object)) return false;
        out = borrow.value();
        return true;
    }
    static V absent(const Default&) { return V{}; }
};

// An object of one of our classes, borrowed for the length of the call.
template <BoundClass V, bool Exclusive>
struct FromPython<Borrow<V, Exclusive>> {
    static bool convert(PyObject* object, Borrow<V, Exclusive>& out) { return out.take(object); }
    static Borrow<V, Exclusive> absent(const Default&) noexcept { return {}; }
};

// ---------------------------------------------------------------------------
// Results: ToPython<T>::convert gives a new reference, or null with the
// Python error set.

template <class T>
struct ToPython;

template <>
struct ToPython<double> {
    static PyObject* convert(double value) noexcept { return PyFloat_FromDouble(value); }
};
template <>
struct ToPython<bool> {
    static PyObject* convert(bool value) noexcept { return Py_NewRef(value ? Py_True : Py_False); }
};
template <>
struct ToPython<std::int64_t> {
    static PyObject* convert(std::int64_t value) noexcept { return PyLong_FromLongLong(value); }
};
template <>
struct ToPython<std::uint64_t> {
    static PyObject* convert(std::uint64_t value) noexcept { return PyLong_FromUnsignedLongLong(value); }
};
template <>
struct ToPython<std::string> {
    static PyObject* convert(const std::string& value) noexcept {
        return PyUnicode_FromStringAndSize(value.data(), static_cast<Py_ssize_t>(value.size()));
    }
};
template <>
struct ToPython<Ref> {
    static PyObject* convert(Ref&& value) noexcept { return value.release(); }
};
template <class T>
struct ToPython<std::optional<T>> {
    static PyObject* convert(std::optional<T>&& value) {
        if (!value) return Py_NewRef(Py_None);
        return ToPython<T>::convert(std::move(*value));
    }
    static PyObject* convert(const std::optional<T>& value) {
        if (!value) return Py_NewRef(Py_None);
        return ToPython<T>::convert(*value);
    }
};
template <class T>
struct ToPython<std::vector<T>> {
    template <class Values>
    static PyObject* convert(Values&& values) {
        Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(values.size())));
        if (!list) return nullptr;
        Py_ssize_t index = 0;
        for (auto& value : values) {
            PyObject* item = ToPython<T>::convert(std::move(value));
            if (item == nullptr) return nullptr;
            PyList_SetItem(list.get(), index++, item); // steals the item
        }
        return list.release();
    }
};
template <class... T>
struct ToPython<std::tuple<T...>> {
    static PyObject* convert(std::tuple<T...>&& values) {
        Ref tuple = Ref::steal(PyTuple_New(sizeof...(T)));
        if (!tuple) return nullptr;
        bool ok = true;
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            ((ok = ok && set_item(tuple.get(), I, ToPython<T>::convert(std::move(std::get<I>(values))))), ...);
        }(std::index_sequence_for<T...>{});
        return ok ? tuple.release() : nullptr;
    }
    static bool set_item(PyObject* tuple, std::size_t index, PyObject* item) {
        if (item == nullptr) return false;
        PyTuple_SetItem(tuple, static_cast<Py_ssize_t>(index), item); // steals the item
        return true;
    }
};
template <class A, class B>
struct ToPython<std::pair<A, B>> {
    static PyObject* convert(std::pair<A, B>&& value) {
        return ToPython<std::tuple<A, B>>::convert(std::tuple<A, B>(std::move(value.first), std::move(value.second)));
    }
};
template <BoundClass V>
struct ToPython<V> {
    static PyObject* convert(V&& value) { return create_object<V>(std::move(value)); }
    static PyObject* convert(const V& value) { return create_object<V>(value); }
};

template <class T>
PyObject* to_python(T&& value) {
    return ToPython<std::remove_cvref_t<T>>::convert(std::forward<T>(value));
}

} // namespace kovalt::py
