/*
 * Converts a pandas DataFrame into a shared bar series and back. Reading looks up each of the
 * seven columns as an attribute of the frame; a missing or None column stays absent. A
 * NumPy-backed column of numbers, or of zone-aware datetimes with offset zero, is copied in one
 * piece, and any other column falls back to the element-wise conversion of py::FromPython. Writing
 * builds a dict of the seven columns and passes it to pandas.DataFrame.
 */
#include "core/pandas_bridge_py.hpp"

#include "py/datetime.hpp"
#include "py/dict.hpp"

#include <cstring>

namespace kovalt {
namespace {

// The attribute `name` of the frame; null when it has none (AttributeError).
// Any other error of the lookup passes.
py::Ref lookup_column(PyObject* frame, const char* name) {
    // The reference is stolen because PyObject_GetAttrString returns a new one. A missing
    // attribute gives a null Ref with the error cleared, so the caller can treat the column as
    // absent.
    py::Ref value = py::Ref::steal(PyObject_GetAttrString(frame, name));
    if (!value) {
        if (!PyErr_ExceptionMatches(PyExc_AttributeError)) py::throw_python_error();
        PyErr_Clear();
    }
    return value;
}

// The lookup's result is dropped, so read_time_column looks a column up twice: once here and once
// in read_column.
bool has_column(PyObject* frame, const char* name) { return static_cast<bool>(lookup_column(frame, name)); }

// ---- Bulk reading of NumPy-backed columns ------------------------------------
//
// A column backed by a one-dimensional NumPy array of plain numbers is copied
// in one piece instead of one Python object per value. The values are the
// ones the element-wise conversion gives (integers and booleans widen to the
// same doubles), so only the speed differs.

py::Ref attribute_or_null(PyObject* object, const char* name) {
    // Unlike lookup_column, every error of the lookup is cleared, so the bulk paths can give up
    // quietly and let the element-wise path run.
    py::Ref value = py::Ref::steal(PyObject_GetAttrString(object, name));
    if (!value) PyErr_Clear();
    return value;
}

std::string text_attribute(PyObject* object, const char* name) {
    py::Ref value = attribute_or_null(object, name);
    if (!value || !PyUnicode_Check(value.get())) return {};
    const char* text = PyUnicode_AsUTF8AndSize(value.get(), nullptr);
    // A failed UTF-8 conversion reads as an empty text, and no caller's comparison matches an
    // empty text.
    if (text == nullptr) {
        PyErr_Clear();
        return {};
    }
    return text;
}

// The column's NumPy dtype when it is a NumPy array or a pandas Series over
// one, else null.
py::Ref numpy_dtype_of(PyObject* column) {
    py::Ref dtype = attribute_or_null(column, "dtype");
    if (!dtype) return {};
    PyObject* dtype_type = reinterpret_cast<PyObject*>(Py_TYPE(dtype.get()));
    // rfind at position 0 tests for the prefix "numpy". A dtype from another module, such as a
    // pandas extension dtype, leaves the column to the element-wise path.
    if (text_attribute(dtype_type, "__module__").rfind("numpy", 0) != 0) return {};
    return dtype;
}

// Copies the bytes of a one-dimensional array of `element_size`-byte elements.
template <class T>
bool copy_array(PyObject* array, std::vector<T>& out) {
    py::Ref dimensions = attribute_or_null(array, "ndim");
    // PyErr_Clear also drops the error that PyLong_AsLong raises when ndim is not an integer.
    if (!dimensions || PyLong_AsLong(dimensions.get()) != 1) {
        PyErr_Clear();
        return false;
    }
    py::Ref bytes = py::Ref::steal(PyObject_CallMethod(array, "tobytes", nullptr));
    if (!bytes) py::throw_python_error();
    char* data = nullptr;
    Py_ssize_t size = 0;
    if (PyBytes_AsStringAndSize(bytes.get(), &data, &size) != 0) py::throw_python_error();
    // The byte count is cut to whole elements: 800 bytes of doubles give 100 values.
    out.resize(static_cast<std::size_t>(size) / sizeof(T));
    if (!out.empty()) std::memcpy(out.data(), data, out.size() * sizeof(T));
    return true;
}

bool read_numeric_in_bulk(PyObject* column, std::vector<double>& out) {
    py::Ref dtype = numpy_dtype_of(column);
    if (!dtype) return false;
    const std::string kind = text_attribute(dtype.get(), "kind");
    // NumPy's kinds f, i, u and b are floats, signed and unsigned integers and booleans. Any other
    // kind, or a kind that could not be read, takes the element-wise path.
    if (kind.size() != 1 || std::strchr("fiub", kind[0]) == nullptr) return false;
    py::Ref converter = attribute_or_null(column, "to_numpy");
    py::Ref array;
    // A pandas Series converts with to_numpy and a plain array with astype. Both are asked for
    // float64, so the bytes copied are doubles, and a failure in either call is raised rather than
    // falling back.
    if (converter) {
        array = py::Ref::steal(PyObject_CallMethod(column, "to_numpy", "s", "float64"));
    } else {
        array = py::Ref::steal(PyObject_CallMethod(column, "astype", "s", "float64"));
    }
    if (!array) py::throw_python_error();
    return copy_array(array.get(), out);
}

// A pandas column of time-zone-aware datetimes whose zone has offset zero:
// its int64 counts since the epoch, NaT as the smallest int64.
bool read_times_in_bulk(PyObject* column, std::vector<OptionalInstant>& out) {
    py::Ref dtype = attribute_or_null(column, "dtype");
    if (!dtype) return false;
    py::Ref zone = attribute_or_null(dtype.get(), "tz");
    if (!zone || zone.get() == Py_None) return false;
    // The zone's offset is asked for without a date. A zone that gives none, or that gives a
    // nonzero offset, is left to the element-wise path.
    py::Ref offset = py::Ref::steal(PyObject_CallMethod(zone.get(), "utcoffset", "O", Py_None));
    if (!offset) {
        PyErr_Clear();
        return false;
    }
    py::Ref seconds = py::Ref::steal(PyObject_CallMethod(offset.get(), "total_seconds", nullptr));
    if (!seconds || PyFloat_AsDouble(seconds.get()) != 0.0) {
        PyErr_Clear();
        return false;
    }
    const std::string unit = text_attribute(dtype.get(), "unit");
    std::int64_t per_second = 0;
    // Any unit outside these four leaves per_second at zero and gives up the bulk path.
    if (unit == "ns") per_second = 1'000'000'000;
    if (unit == "us") per_second = 1'000'000;
    if (unit == "ms") per_second = 1'000;
    if (unit == "s") per_second = 1;
    if (per_second == 0) return false;
    py::Ref values = attribute_or_null(column, "array");
    py::Ref counts = values ? attribute_or_null(values.get(), "asi8") : py::Ref();
    if (!counts) return false;
    std::vector<std::int64_t> raw;
    if (!copy_array(counts.get(), raw)) return false;
    out.resize(raw.size());
    // For "ms" this is 1'000'000 nanoseconds per count.
    const std::int64_t nanoseconds_per_unit = 1'000'000'000 / per_second;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // pandas stores NaT as the smallest int64.
        if (raw[i] == INT64_MIN) {
            out[i] = std::nullopt; // NaT
            continue;
        }
        std::int64_t whole = raw[i] / per_second;
        std::int64_t rest = raw[i] % per_second;
        // C++ division truncates toward zero, so a negative count is floored here. For example,
        // -1500 ms gives whole -1 and rest -500, which becomes -2 s plus 500'000'000 ns, that is
        // -1.5 s.
        if (rest < 0) {
            rest += per_second;
            whole -= 1;
        }
        out[i] = Instant{whole, static_cast<std::uint32_t>(rest * nanoseconds_per_unit)};
    }
    return true;
}

// ---- The column-reading rule -------------------------------------------------

template <class T>
std::optional<std::vector<T>> read_column(PyObject* frame, const char* name) {
    py::Ref column = lookup_column(frame, name);
    // A column set to None counts as absent, the same as a missing one.
    if (!column || column.get() == Py_None) return std::nullopt;
    std::vector<T> values;
    if constexpr (std::is_same_v<T, double>) {
        if (read_numeric_in_bulk(column.get(), values)) return values;
    } else {
        if (read_times_in_bulk(column.get(), values)) return values;
    }
    // The element-wise path runs only when the bulk path declined, so a column gives the same
    // values either way.
    if (!py::FromPython<std::vector<T>>::convert(column.get(), values)) py::throw_python_error();
    return values;
}

// open_time and close_time fall back to a column named "time".
std::optional<std::vector<OptionalInstant>> read_time_column(PyObject* frame, const char* name) {
    // A column named open_time or close_time is preferred. Without it, both of them read the same
    // "time" column.
    if (has_column(frame, name)) return read_column<OptionalInstant>(frame, name);
    if (has_column(frame, "time")) return read_column<OptionalInstant>(frame, "time");
    return std::nullopt;
}

} // namespace

ArcOhlcv ohlcv_from_pandas(py::Object frame, std::optional<Timeframe> timeframe) {
    PyObject* source = frame.object;
    OptionalOhlcvColumns columns;
    columns.open = read_column<double>(source, "open");
    columns.high = read_column<double>(source, "high");
    columns.low = read_column<double>(source, "low");
    columns.close = read_column<double>(source, "close");
    columns.volume = read_column<double>(source, "volume");
    columns.open_time = read_time_column(source, "open_time");
    columns.close_time = read_time_column(source, "close_time");
    ArcOhlcv series(Ohlcv(bars_from_columns(columns)));
    // The timeframe is set only when one is given.
    if (timeframe) series.set_timeframe(*timeframe);
    return series;
}

py::Ref ohlcv_to_pandas(const ArcOhlcv& series) {
    // Each of the series' column vectors becomes a value of the dict under the column's name.
    py::Ref columns = py::DictBuilder()
                          .set("open_time", series.open_time())
                          .set("close_time", series.close_time())
                          .set("open", series.open())
                          .set("high", series.high())
                          .set("low", series.low())
                          .set("close", series.close())
                          .set("volume", series.volume())
                          .finish();
    // pandas is imported on every call, so a process that never writes a frame never has to load
    // it.
    py::Ref pandas = py::Ref::steal(py::check(PyImport_ImportModule("pandas")));
    py::Ref frame_class = py::Ref::steal(py::check(PyObject_GetAttrString(pandas.get(), "DataFrame")));
    return py::Ref::steal(py::check(PyObject_CallFunctionObjArgs(frame_class.get(), columns.get(), nullptr)));
}

} // namespace kovalt
