// Conversion of arguments from Python and of results to Python, one
// specialisation per C++ type. FromPython<T>::convert leaves the Python error
// set and returns false on failure; the caller adds the "argument '<name>': "
// prefix. FromPython<T>::absent gives the value of an omitted argument.
// python_type() of either side is the Python type the conversion accepts or
// makes; nothing at run time calls it (a type description reads it).
#pragma once

#include "base/interrupt.hpp"
#include "base/kept_buffers.hpp"
#include "py/error.hpp"
#include "py/object.hpp"
#include "py/python.hpp"
#include "py/python_type.hpp"
#include "py/ref.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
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
    static PythonType python_type() { return builtin_type("float"); }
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
    static PythonType python_type() { return builtin_type("int"); }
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
    static PythonType python_type() { return builtin_type("int"); }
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
    static PythonType python_type() { return builtin_type("int"); }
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
    static PythonType python_type() { return builtin_type("bool"); }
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
    static PythonType python_type() { return builtin_type("str"); }
};

template <>
struct FromPython<Object> {
    static bool convert(PyObject* object, Object& out) noexcept {
        out.object = object;
        return true;
    }
    static Object absent(const Default&) noexcept { return {Py_None}; }
    static PythonType python_type() { return any_type(); }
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
    static PythonType python_type() { return optional_type(FromPython<T>::python_type()); }
};

// What NumPy's own array type (numpy.ndarray itself) says about an array
// through its array interface. Only that type is asked: it is defined in C, so
// its interface is NumPy's own, while any other type, a subclass or a class
// that names "numpy" as its module, could hand out a pointer to memory it does
// not own. False, no error set, for anything else or an interface without a
// one-dimensional shape and a data pointer.
struct ArrayInterface {
    PyObject* typestr = nullptr; // borrowed from `interface`
    Ref interface;
    Py_ssize_t size = 0;
    std::optional<Py_ssize_t> stride; // none: contiguous
    char* data = nullptr;
};
bool numpy_array_interface(PyObject* object, ArrayInterface& out);

// Where a one-dimensional NumPy array of float64, int64 or float32 values keeps
// them, from its array interface; false (no error set) for anything else.
// `at` gives the values the item-by-item conversion gives, so only the speed
// differs. The view is valid while the array lives and no Python code runs:
// Python code can resize a NumPy array (with refcheck=False NumPy frees the
// memory whatever refers to it), so no view is kept across Python code.
struct NumericArrayView {
    enum class Kind : std::uint8_t { float64, int64, float32 };
    const char* base = nullptr;
    std::size_t size = 0;
    Py_ssize_t stride = 8;
    Kind kind = Kind::float64;

    double at(std::size_t index) const noexcept {
        // Copied out byte-wise: NumPy does not promise aligned elements.
        const char* element = base + static_cast<Py_ssize_t>(index) * stride;
        switch (kind) {
        case Kind::float64: {
            double value;
            std::memcpy(&value, element, sizeof value);
            return value;
        }
        case Kind::int64: {
            std::int64_t value;
            std::memcpy(&value, element, sizeof value);
            return static_cast<double>(value);
        }
        case Kind::float32: break;
        }
        float value;
        std::memcpy(&value, element, sizeof value);
        return value;
    }
};
bool view_numeric_array(PyObject* object, NumericArrayView& out);

// How a read that only some sequences allow went.
enum class QuickRead : std::uint8_t {
    done,
    not_this_kind, // nothing read, no error set: the general conversion is the one to use
    failed,        // the Python error is set (a Ctrl-C check raised)
};
// The same array's values copied, in runs with a Ctrl-C check between them.
// The signal handlers may resize the array: it is looked at anew after them,
// and one that changed its type or shape is a fatal error.
QuickRead read_numeric_array(PyObject* object, std::vector<double>& out);
QuickRead read_numeric_array(PyObject* object, KeptVector<double>& out);
// An exact list of exact floats, read without the iterator protocol, with a
// Ctrl-C check now and then; a list that the signal handlers changed is read
// on as it stands, and an item that is no exact float (at any point) hands
// over to the general conversion from the start.
QuickRead read_float_list(PyObject* object, std::vector<double>& out);
QuickRead read_float_list(PyObject* object, KeptVector<double>& out);

// Whether `object` is taken as a list: any sequence but a str. Otherwise sets
// the TypeError that says why.
inline bool check_list_argument(PyObject* object) {
    if (PyUnicode_Check(object)) {
        PyErr_SetString(PyExc_TypeError, str_as_list_message);
        return false;
    }
    if (!PySequence_Check(object)) {
        set_conversion_error(object, sequence_target);
        return false;
    }
    return true;
}

// The first `limit` items of a sequence (all when it has fewer), as its
// iterator gives them, through `convert_item(item, value)`, which leaves the
// Python error set and returns false to stop. Converting items is C code that
// runs no signal handler, so a long sequence is checked for Ctrl-C as it goes.
template <class T, class Allocator, class ConvertItem>
bool convert_items_up_to(PyObject* object, std::vector<T, Allocator>& out, std::size_t limit,
                         ConvertItem&& convert_item) {
    Ref iterator = Ref::steal(PyObject_GetIter(object));
    if (!iterator) return false;
    std::uint32_t countdown = interrupt_poll_interval;
    try {
        while (out.size() < limit) {
            PyObject* raw_item = PyIter_Next(iterator.get());
            if (raw_item == nullptr) break;
            Ref item = Ref::steal(raw_item);
            T value{};
            if (!convert_item(item.get(), value)) return false;
            emplace_back_checked(out, std::move(value));
            if (--countdown == 0) {
                countdown = interrupt_poll_interval;
                check_interrupt();
            }
        }
    } catch (const PythonErrorSet&) {
        return false;
    }
    return !PyErr_Occurred();
}

// The items of a sequence already taken as a list (as above, all of them).
template <class T, class Allocator, class ConvertItem>
bool convert_items(PyObject* object, std::vector<T, Allocator>& out, ConvertItem&& convert_item) {
    out.clear();
    // The length is only a hint: a sequence may claim more than it yields,
    // so the room made up front is capped and the items decide.
    Py_ssize_t size_hint = PySequence_Size(object);
    if (size_hint < 0) {
        PyErr_Clear();
    } else {
        out.reserve(std::min<std::size_t>(static_cast<std::size_t>(size_hint), std::size_t{1} << 24));
    }
    return convert_items_up_to(object, out, std::numeric_limits<std::size_t>::max(),
                               std::forward<ConvertItem>(convert_item));
}

// Any sequence but a str, item by item through `convert_item` (as above).
template <class T, class Allocator, class ConvertItem>
bool convert_sequence(PyObject* object, std::vector<T, Allocator>& out, ConvertItem&& convert_item) {
    if (!check_list_argument(object)) return false;
    if constexpr (std::is_same_v<T, double>) {
        QuickRead read = read_float_list(object, out);
        if (read == QuickRead::not_this_kind) read = read_numeric_array(object, out);
        if (read != QuickRead::not_this_kind) return read == QuickRead::done;
    }
    return convert_items(object, out, std::forward<ConvertItem>(convert_item));
}

template <class T>
bool convert_item(PyObject* item, T& value) {
    return FromPython<T>::convert(item, value);
}

template <class T, class Allocator>
struct FromPython<std::vector<T, Allocator>> {
    static bool convert(PyObject* object, std::vector<T, Allocator>& out) {
        return convert_sequence(object, out, &convert_item<T>);
    }
    static std::vector<T, Allocator> absent(const Default&) { return {}; }
    static PythonType python_type() { return sequence_type(FromPython<T>::python_type()); }
};

// The items of a sequence by position, as `collect` reads a source that is no
// NumPy array: a list or a tuple is converted whole when the argument is
// converted; any other sequence (a range, a lazy sequence) only as far as the
// bars go, when the call knows how far that is (read_up_to).
template <class T>
class ItemColumn {
public:
    // Takes a sequence already taken as a list.
    bool take(PyObject* object) {
        unread_ = Ref();
        if (PyList_Check(object) || PyTuple_Check(object)) return convert_items(object, values_, &convert_item<T>);
        values_.clear();
        unread_ = Ref::borrow(object);
        return true;
    }
    // Converts a sequence of the lazy kind up to `count` items; false with the
    // Python error set when an item fails (the call's own prefix is added by
    // the caller).
    bool read_up_to(std::size_t count) {
        if (!unread_) return true;
        const Ref sequence = std::move(unread_);
        values_.reserve(std::min<std::size_t>(count, std::size_t{1} << 24));
        return convert_items_up_to(sequence.get(), values_, count, &convert_item<T>);
    }
    KeptVector<T>& values() noexcept { return values_; }
    const KeptVector<T>& values() const noexcept { return values_; }

private:
    Ref unread_;
    // As long as the bars: its room is kept for the next call when this one
    // ends (base/kept_buffers.hpp).
    KeptVector<T> values_;
};

template <class T>
struct FromPython<ItemColumn<T>> {
    static bool convert(PyObject* object, ItemColumn<T>& out) { return check_list_argument(object) && out.take(object); }
    static ItemColumn<T> absent(const Default&) { return {}; }
    static PythonType python_type() { return sequence_type(FromPython<T>::python_type()); }
};

// A sequence of floats read by position, as `collect` reads its sources: the
// values std::vector<double> would hold, NaN past the end. A call that reads
// a column says how far it reads before it starts (read_up_to) and which bars
// come next (load_block). A NumPy array is read in place, so a long source is
// not copied before the loop that reads it once, through a fresh look at the
// array for every block: Python code that ran before the block (the
// conversion of a later argument, a signal handler between blocks) may have
// resized or freed the array. The caller runs no Python code within a block
// (see CollectorPause). Anything else is an ItemColumn.
class FloatColumn {
public:
    bool read_up_to(std::size_t count) { return items_.read_up_to(count); }
    void load_block();
    double at(std::size_t index) const noexcept {
        if (!array_) {
            const KeptVector<double>& values = items_.values();
            return index < values.size() ? values[index] : std::numeric_limits<double>::quiet_NaN();
        }
        if (index >= view_.size) return std::numeric_limits<double>::quiet_NaN();
        if (plain_) {
            // The common array: float64 values side by side.
            double value;
            std::memcpy(&value, view_.base + index * sizeof value, sizeof value);
            return value;
        }
        return view_.at(index);
    }

private:
    friend struct FromPython<FloatColumn>;
    Ref array_; // read in place
    NumericArrayView view_;
    bool plain_ = false; // float64 with a stride of 8
    ItemColumn<double> items_;
};

template <>
struct FromPython<FloatColumn> {
    static bool convert(PyObject* object, FloatColumn& out);
    static FloatColumn absent(const Default&) { return {}; }
    static PythonType python_type() { return float_column_type(); }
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
    static PythonType python_type() { return class_type(ClassInfo<V>::name); }
};

// An object of one of our classes, borrowed for the length of the call.
template <BoundClass V, bool Exclusive>
struct FromPython<Borrow<V, Exclusive>> {
    static bool convert(PyObject* object, Borrow<V, Exclusive>& out) { return out.take(object); }
    static Borrow<V, Exclusive> absent(const Default&) noexcept { return {}; }
    static PythonType python_type() { return class_type(ClassInfo<V>::name); }
};

// ---------------------------------------------------------------------------
// Results: ToPython<T>::convert gives a new reference, or null with the
// Python error set.

template <class T>
struct ToPython;

template <>
struct ToPython<double> {
    static PyObject* convert(double value) noexcept { return PyFloat_FromDouble(value); }
    static PythonType python_type() { return builtin_type("float"); }
};
template <>
struct ToPython<bool> {
    static PyObject* convert(bool value) noexcept { return Py_NewRef(value ? Py_True : Py_False); }
    static PythonType python_type() { return builtin_type("bool"); }
};
template <>
struct ToPython<std::int64_t> {
    static PyObject* convert(std::int64_t value) noexcept { return PyLong_FromLongLong(value); }
    static PythonType python_type() { return builtin_type("int"); }
};
template <>
struct ToPython<std::uint64_t> {
    static PyObject* convert(std::uint64_t value) noexcept { return PyLong_FromUnsignedLongLong(value); }
    static PythonType python_type() { return builtin_type("int"); }
};
template <>
struct ToPython<std::string> {
    static PyObject* convert(const std::string& value) noexcept {
        return PyUnicode_FromStringAndSize(value.data(), static_cast<Py_ssize_t>(value.size()));
    }
    static PythonType python_type() { return builtin_type("str"); }
};
template <>
struct ToPython<Ref> {
    static PyObject* convert(Ref&& value) noexcept { return value.release(); }
    // Dictionary forms and other objects made by the body: any object.
    static PythonType python_type() { return any_type(); }
};
// A list the body has already filled with items converted as T: handed on as
// it is, and typed as a list of T.
template <class T>
struct ListOf {
    Ref list;
};
template <class T>
struct ToPython<ListOf<T>> {
    static PyObject* convert(ListOf<T>&& value) noexcept { return value.list.release(); }
    static PythonType python_type() { return list_type(ToPython<T>::python_type()); }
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
    static PythonType python_type() { return optional_type(ToPython<T>::python_type()); }
};
template <class T, class Allocator>
struct ToPython<std::vector<T, Allocator>> {
    // A long list checks for Ctrl-C as it is filled: making millions of
    // objects (datetimes above all) takes seconds.
    template <class Values>
    static PyObject* convert(Values&& values) {
        ListUnderConstruction list(static_cast<Py_ssize_t>(values.size()));
        if (!list.made()) return nullptr;
        Py_ssize_t index = 0;
        std::uint32_t countdown = interrupt_poll_interval;
        for (auto& value : values) {
            PyObject* item = ToPython<T>::convert(std::move(value));
            if (item == nullptr) return nullptr;
            list.set(index++, item);
            if (--countdown == 0) {
                countdown = interrupt_poll_interval;
                if (PyErr_CheckSignals() != 0) return nullptr;
            }
        }
        return list.finish().release();
    }
    static PythonType python_type() { return list_type(ToPython<T>::python_type()); }
};
template <class... T>
struct ToPython<std::tuple<T...>> {
    // Every item is made before the tuple: making one can run Python code (a
    // collection's finalizers), which must not find the tuple with a slot
    // still empty. Filling it runs none.
    static PyObject* convert(std::tuple<T...>&& values) {
        std::array<Ref, sizeof...(T)> items;
        bool ok = true;
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            ((ok = ok && (items[I] = Ref::steal(ToPython<T>::convert(std::move(std::get<I>(values)))))), ...);
        }(std::index_sequence_for<T...>{});
        if (!ok) return nullptr;
        PyObject* tuple = PyTuple_New(sizeof...(T));
        if (tuple == nullptr) return nullptr;
        for (std::size_t i = 0; i < sizeof...(T); ++i) {
            PyTuple_SetItem(tuple, static_cast<Py_ssize_t>(i), items[i].release()); // steals the item
        }
        return tuple;
    }
    static PythonType python_type() { return generic_type("tuple", {ToPython<T>::python_type()...}, {}); }
};
template <class A, class B>
struct ToPython<std::pair<A, B>> {
    static PyObject* convert(std::pair<A, B>&& value) {
        return ToPython<std::tuple<A, B>>::convert(std::tuple<A, B>(std::move(value.first), std::move(value.second)));
    }
    static PythonType python_type() { return ToPython<std::tuple<A, B>>::python_type(); }
};
template <BoundClass V>
struct ToPython<V> {
    static PyObject* convert(V&& value) { return create_object<V>(std::move(value)); }
    static PyObject* convert(const V& value) { return create_object<V>(value); }
    static PythonType python_type() { return class_type(ClassInfo<V>::name); }
};

template <class T>
PyObject* to_python(T&& value) {
    return ToPython<std::remove_cvref_t<T>>::convert(std::forward<T>(value));
}

} // namespace kovalt::py
