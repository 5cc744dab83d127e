#include "market/pandas_bridge_py.hpp"

#include "base/interrupt.hpp"
#include "py/datetime.hpp"
#include "py/dict.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>

namespace kovalt {
namespace {

// The attribute `name` of the frame; null when it has none (AttributeError).
// Any other error of the lookup passes.
py::Ref lookup_column(PyObject* frame, const char* name) {
    py::Ref value = py::Ref::steal(PyObject_GetAttrString(frame, name));
    if (!value) {
        if (!PyErr_ExceptionMatches(PyExc_AttributeError)) py::throw_python_error();
        PyErr_Clear();
    }
    return value;
}

bool has_column(PyObject* frame, const char* name) { return static_cast<bool>(lookup_column(frame, name)); }

// ---- Reading NumPy-backed columns in place -----------------------------------
//
// A column backed by a one-dimensional NumPy array of plain numbers is read
// where it lies, through the array interface, instead of one Python object per
// value. The values are the ones the element-wise conversion gives (integers
// and booleans widen to the same doubles), so only the speed differs.

py::Ref attribute_or_null(PyObject* object, const char* name) {
    py::Ref value = py::Ref::steal(PyObject_GetAttrString(object, name));
    if (!value) PyErr_Clear();
    return value;
}

std::string text_attribute(PyObject* object, const char* name) {
    py::Ref value = attribute_or_null(object, name);
    if (!value || !PyUnicode_Check(value.get())) return {};
    const char* text = PyUnicode_AsUTF8AndSize(value.get(), nullptr);
    if (text == nullptr) {
        PyErr_Clear();
        return {};
    }
    return text;
}

// The elements of a contiguous one-dimensional NumPy array of `typestr`
// ("<f8", "<i8") as they lie in memory; nothing when the array is anything
// else. Valid until Python code runs.
template <class T>
std::optional<std::span<const T>> array_elements(PyObject* array, const char* typestr) {
    py::ArrayInterface interface;
    if (!py::numpy_array_interface(array, interface)) return std::nullopt;
    if (PyUnicode_CompareWithASCIIString(interface.typestr, typestr) != 0) return std::nullopt;
    if (interface.stride && *interface.stride != static_cast<Py_ssize_t>(sizeof(T))) return std::nullopt;
    return std::span<const T>(reinterpret_cast<const T*>(interface.data), static_cast<std::size_t>(interface.size));
}

// The column's NumPy dtype when it is a NumPy array or a pandas Series over
// one, else null.
py::Ref numpy_dtype_of(PyObject* column) {
    py::Ref dtype = attribute_or_null(column, "dtype");
    if (!dtype) return {};
    PyObject* dtype_type = reinterpret_cast<PyObject*>(Py_TYPE(dtype.get()));
    if (text_attribute(dtype_type, "__module__").rfind("numpy", 0) != 0) return {};
    return dtype;
}

// A price column as read: in place in the array `owner`, or converted value
// by value. The place of an array is taken by view_in_place, once every column
// is read: reading a column runs Python code (attribute lookups, to_numpy,
// item conversions), which may resize an array read before.
struct PriceColumnRead {
    PriceColumnView view;
    py::Ref owner;
    std::vector<double> converted;
};

struct TimeColumnRead {
    TimeColumnView view;
    py::Ref owner;
    std::vector<OptionalInstant> converted;
};

[[noreturn]] void column_changed(const char* name) {
    fatal(std::string("the ") + name + " column changed while from_pandas read the other columns");
}

void view_in_place(PriceColumnRead& read, const char* name) {
    if (!read.owner) return;
    const std::optional<std::span<const double>> elements = array_elements<double>(read.owner.get(), "<f8");
    if (!elements) column_changed(name);
    read.view.values = *elements;
}

void view_in_place(TimeColumnRead& read, const char* name) {
    if (!read.owner) return;
    const std::optional<std::span<const std::int64_t>> elements =
        array_elements<std::int64_t>(read.owner.get(), "<i8");
    if (!elements) column_changed(name);
    read.view.counts = *elements;
}

bool read_prices_in_place(PyObject* column, PriceColumnRead& read) {
    py::Ref dtype = numpy_dtype_of(column);
    if (!dtype) return false;
    const std::string kind = text_attribute(dtype.get(), "kind");
    if (kind.size() != 1 || std::strchr("fiub", kind[0]) == nullptr) return false;
    const bool is_series = static_cast<bool>(attribute_or_null(column, "to_numpy"));
    py::Ref array = py::Ref::steal(is_series ? PyObject_CallMethod(column, "to_numpy", "s", "float64")
                                             : PyObject_CallMethod(column, "astype", "s", "float64"));
    if (!array) {
        PyErr_Clear();
        return false;
    }
    if (!array_elements<double>(array.get(), "<f8")) return false;
    read.view = PriceColumnView{true, {}};
    read.owner = std::move(array);
    return true;
}

// A pandas column of time-zone-aware datetimes whose zone has offset zero:
// its int64 counts since the epoch, NaT as the smallest int64.
bool read_times_in_place(PyObject* column, TimeColumnRead& read) {
    py::Ref dtype = attribute_or_null(column, "dtype");
    if (!dtype) return false;
    py::Ref zone = attribute_or_null(dtype.get(), "tz");
    if (!zone || zone.get() == Py_None) return false;
    py::Ref offset = py::Ref::steal(PyObject_CallMethod(zone.get(), "utcoffset", "O", Py_None));
    py::Ref seconds = offset ? py::Ref::steal(PyObject_CallMethod(offset.get(), "total_seconds", nullptr)) : py::Ref();
    if (!seconds || PyFloat_AsDouble(seconds.get()) != 0.0) {
        PyErr_Clear();
        return false;
    }
    const std::string unit = text_attribute(dtype.get(), "unit");
    std::int64_t per_second = 0;
    if (unit == "ns") per_second = 1'000'000'000;
    if (unit == "us") per_second = 1'000'000;
    if (unit == "ms") per_second = 1'000;
    if (unit == "s") per_second = 1;
    if (per_second == 0) return false;
    py::Ref values = attribute_or_null(column, "array");
    py::Ref counts = values ? attribute_or_null(values.get(), "asi8") : py::Ref();
    if (!counts) return false;
    if (!array_elements<std::int64_t>(counts.get(), "<i8")) return false;
    read.view.form = TimeColumnView::Form::counts;
    read.view.counts_per_second = per_second;
    read.owner = std::move(counts);
    return true;
}

// ---- Frames refused whole -----------------------------------------------------

// A ValueError with its note on the fix.
[[noreturn]] void refuse_frame(const std::string& message, std::string_view note) {
    PyErr_SetString(PyExc_ValueError, message.c_str());
    py::add_note(note);
    py::throw_python_error();
}

// The reprs of the first few labels of the frame's columns that `listed`
// accepts, joined by ", " and followed by ", ..." when more are left; empty
// when the frame has no `columns` or none is listed.
std::string listed_labels(PyObject* frame, const std::function<bool(PyObject*)>& listed = {}) {
    constexpr Py_ssize_t shown = 6;
    py::Ref columns = attribute_or_null(frame, "columns");
    py::Ref iterator = columns ? py::Ref::steal(PyObject_GetIter(columns.get())) : py::Ref();
    std::string found;
    Py_ssize_t count = 0;
    while (iterator) {
        py::Ref label = py::Ref::steal(PyIter_Next(iterator.get()));
        if (!label) break;
        if (listed && !listed(label.get())) continue;
        if (count++ == shown) {
            found += ", ...";
            break;
        }
        py::Ref text = py::Ref::steal(PyObject_Repr(label.get()));
        const char* utf8 = text ? PyUnicode_AsUTF8AndSize(text.get(), nullptr) : nullptr;
        if (utf8 == nullptr) break;
        found += (found.empty() ? "" : ", ") + std::string(utf8);
    }
    PyErr_Clear();
    return found;
}

// ---- Labels that would be read as values -------------------------------------
//
// A column is read as an attribute of the frame, and pandas answers `df.close`
// with a frame when the name stands for several columns: those under it in a
// MultiIndex (yfinance's frames, ('Close', 'AAPL')) or a repeated name. Read as
// a column, that frame gives its column labels, which would load as the
// values: silently when there are as many labels as rows, with an error about
// a label otherwise. Such a frame is refused before any column is read.

constexpr std::array<const char*, 8> names_read = {"open",      "high",       "low",  "close", "volume",
                                                   "open_time", "close_time", "time"};

constexpr std::string_view repeated_name_note =
    "each name is read from one column: rename the repeat (df.columns = [...] with the name once), or keep the "
    "first column of each name with df = df.loc[:, ~df.columns.duplicated()]";

void refuse_labels_read_as_values(PyObject* frame) {
    py::Ref columns = attribute_or_null(frame, "columns");
    if (!columns) return;
    py::Ref levels = attribute_or_null(columns.get(), "nlevels");
    const long level_count = levels && PyLong_Check(levels.get()) ? PyLong_AsLong(levels.get()) : 1;
    PyErr_Clear();
    if (level_count > 1) {
        refuse_frame("from_pandas reads columns of one level of names, and the frame's columns are a MultiIndex of " +
                         std::to_string(level_count) + " levels: " + listed_labels(frame),
                     "keep one ticker's columns with df = df.xs(ticker, axis=1, level=1), or drop the ticker level "
                     "with df = df.droplevel(1, axis=1) when the frame holds one ticker (level=0 where the tickers "
                     "are the first level); yfinance's names then need df = df.rename(columns=str.lower)");
    }
    std::array<std::size_t, names_read.size()> counts{};
    py::Ref iterator = py::Ref::steal(PyObject_GetIter(columns.get()));
    while (iterator) {
        py::Ref label = py::Ref::steal(PyIter_Next(iterator.get()));
        if (!label) break;
        if (!PyUnicode_Check(label.get())) continue;
        for (std::size_t n = 0; n < names_read.size(); ++n) {
            if (PyUnicode_CompareWithASCIIString(label.get(), names_read[n]) == 0) ++counts[n];
        }
    }
    PyErr_Clear();
    for (std::size_t n = 0; n < names_read.size(); ++n) {
        if (counts[n] < 2) continue;
        refuse_frame("from_pandas reads each name from one column, and the frame has " + std::to_string(counts[n]) +
                         " columns named '" + names_read[n] + "'",
                     repeated_name_note);
    }
}

// Any other column that is a frame (two-dimensional, with columns of its own)
// is refused as well, whatever the object that gave it. A Series answers
// `columns` too when its index holds that label; its ndim is 1.
void refuse_frame_as_column(PyObject* column, const char* name) {
    py::Ref dimensions = attribute_or_null(column, "ndim");
    const bool two_dimensional = dimensions && PyLong_Check(dimensions.get()) && PyLong_AsLong(dimensions.get()) == 2;
    PyErr_Clear();
    if (!two_dimensional || !attribute_or_null(column, "columns")) return;
    refuse_frame(std::string("column '") + name + "' of the frame is a frame of the columns " +
                     listed_labels(column) + ", whose labels would be read as its values",
                 repeated_name_note);
}

// ---- The column-reading rule -------------------------------------------------

// Where a refused value stands, for its note: rows count from 0, as iloc does.
std::string refused_value_place(const char* name, std::size_t row, PyObject* value) {
    const std::string index = std::to_string(row);
    return "the value at row " + index + " of column '" + name + "' (df[\"" + name + "\"].iloc[" + index + "]) is " +
           py::repr_for_note(value);
}

// The values of a column by `convert_value(item, value, row)`, which adds the
// note on a refused value; a column refused as a whole (a str, an object that
// is no sequence) gets a note naming it.
template <class T, class ConvertValue>
void convert_column(PyObject* column, const char* name, std::vector<T>& out, ConvertValue&& convert_value) {
    std::size_t row = 0;
    bool value_refused = false;
    const bool converted = py::convert_sequence(column, out, [&](PyObject* item, T& value) {
        if (convert_value(item, value, row)) {
            ++row;
            return true;
        }
        value_refused = true;
        return false;
    });
    if (converted) return;
    if (!value_refused && row == 0) {
        py::add_note(std::string("column '") + name +
                     "' of the frame must be a sequence of values (a pandas Series, a list or a NumPy array)");
    }
    py::throw_python_error();
}

PriceColumnRead read_price_column(PyObject* frame, const char* name) {
    PriceColumnRead read;
    py::Ref column = lookup_column(frame, name);
    if (!column || column.get() == Py_None) return read;
    refuse_frame_as_column(column.get(), name);
    if (read_prices_in_place(column.get(), read)) return read;
    convert_column(column.get(), name, read.converted, [&](PyObject* item, double& value, std::size_t row) {
        if (py::convert_item(item, value)) return true;
        py::add_note(refused_value_place(name, row, item));
        return false;
    });
    read.view = PriceColumnView{true, read.converted};
    return read;
}

TimeColumnRead read_time_column_named(PyObject* frame, const char* name) {
    TimeColumnRead read;
    py::Ref column = lookup_column(frame, name);
    if (!column || column.get() == Py_None) return read;
    refuse_frame_as_column(column.get(), name);
    if (read_times_in_place(column.get(), read)) return read;
    // A refused time gets a note naming this column and the pandas call that
    // fixes all of it.
    convert_column(column.get(), name, read.converted, [&](PyObject* item, OptionalInstant& value, std::size_t row) {
        if (py::optional_instant_from_python(item, value)) return true;
        py::add_time_note(item, name, refused_value_place(name, row, item));
        return false;
    });
    read.view.form = TimeColumnView::Form::instants;
    read.view.instants = read.converted;
    return read;
}

// open_time and close_time fall back to a column named "time".
TimeColumnRead read_time_column(PyObject* frame, const char* name) {
    if (has_column(frame, name)) return read_time_column_named(frame, name);
    if (has_column(frame, "time")) return read_time_column_named(frame, "time");
    return TimeColumnRead{};
}

// An object with rows but none of the columns would give an empty series and
// lose every row without a word, as a frame with capitalised names does. An
// object without a length (or with none) has no rows to lose.
void refuse_rows_without_columns(PyObject* frame) {
    const Py_ssize_t rows = PyObject_Size(frame);
    if (rows <= 0) {
        PyErr_Clear();
        return;
    }
    std::string message = "from_pandas found none of the columns 'open_time', 'close_time', 'time', 'open', 'high', "
                          "'low', 'close', 'volume' (lower-case names) in an object of length " +
                          std::to_string(rows);
    const std::string found = listed_labels(frame);
    if (!found.empty()) message += "; its columns begin " + found;
    refuse_frame(message, "rename the columns to the lower-case names: df = df.rename(columns=str.lower); a time "
                          "index becomes the open_time column with df = df.rename_axis(\"open_time\").reset_index()");
}

// ---- Columns that would be lost ----------------------------------------------
//
// Columns are read by exact name, so a frame that keeps its times in its index
// or in a 'Date' column, or a price under 'Close' or 'close ', would load with
// no times or an all-NaN column and nothing said. Such a frame is refused
// before the series is made, with the statement that renames it. Columns of
// other names are left alone.

// A label as compared with the names read: lower-case ASCII, without
// whitespace and underscores ('Close_', ' close' and 'Open Time' match 'close'
// and 'open_time').
std::string comparable_name(std::string_view label) {
    std::string key;
    for (const char character : label) {
        if (character == '_' || character == ' ' || (character >= '\t' && character <= '\r')) continue;
        key += character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
    }
    return key;
}

struct ColumnLabel {
    py::Ref label;
    std::string key; // comparable_name of the label
};

// The str labels of the frame's columns; none when it has no `columns`.
std::vector<ColumnLabel> column_labels(PyObject* frame) {
    std::vector<ColumnLabel> labels;
    py::Ref columns = attribute_or_null(frame, "columns");
    py::Ref iterator = columns ? py::Ref::steal(PyObject_GetIter(columns.get())) : py::Ref();
    while (iterator) {
        py::Ref label = py::Ref::steal(PyIter_Next(iterator.get()));
        if (!label) break;
        if (!PyUnicode_Check(label.get())) continue;
        const char* text = PyUnicode_AsUTF8AndSize(label.get(), nullptr);
        if (text == nullptr) {
            PyErr_Clear(); // a label that UTF-8 cannot hold is no name read
            continue;
        }
        std::string key = comparable_name(text);
        labels.push_back({std::move(label), std::move(key)});
    }
    PyErr_Clear();
    return labels;
}

// A pandas index of datetimes (DatetimeIndex, zoned or not).
bool index_holds_times(PyObject* frame) {
    py::Ref index = attribute_or_null(frame, "index");
    py::Ref dtype = index ? attribute_or_null(index.get(), "dtype") : py::Ref();
    return dtype && text_attribute(dtype.get(), "kind") == "M";
}

constexpr std::string_view names_read_note =
    "columns are read by these exact names: open, high, low, close, volume, open_time (or time) and close_time";

// Called once some column was read: a frame with none is
// refuse_rows_without_columns' case.
void refuse_lost_columns(PyObject* frame, const OhlcvColumnViews& columns) {
    const std::pair<const char*, bool> value_columns[] = {
        {"open", columns.open.present},   {"high", columns.high.present},
        {"low", columns.low.present},     {"close", columns.close.present},
        {"volume", columns.volume.present}, {"close_time", columns.close_time.form != TimeColumnView::Form::missing},
    };
    const bool has_times = columns.open_time.form != TimeColumnView::Form::missing;
    const bool all_values = std::all_of(std::begin(value_columns), std::end(value_columns),
                                        [](const auto& column) { return column.second; });
    if (has_times && all_values) return;

    const std::vector<ColumnLabel> labels = column_labels(frame);
    const auto label_for = [&](std::initializer_list<std::string_view> keys) -> const ColumnLabel* {
        for (const ColumnLabel& label : labels) {
            if (std::find(keys.begin(), keys.end(), label.key) != keys.end()) return &label;
        }
        return nullptr;
    };
    std::vector<std::string> lost;    // parts of the message
    std::vector<std::string> renames; // 'Close': 'close'
    const auto rename = [&](const ColumnLabel& label, std::string_view name, bool times_renamed) {
        const std::string shown = py::repr_for_note(label.label.get());
        lost.push_back(times_renamed ? "the times in column " + shown +
                                           " would not be read (the names read are 'open_time' or 'time', and "
                                           "'close_time')"
                                     : "column " + shown + " would not be read (the name read is '" +
                                           std::string(name) + "')");
        renames.push_back(shown + ": '" + std::string(name) + "'");
    };
    for (const auto& [name, present] : value_columns) {
        if (present) continue;
        if (const ColumnLabel* label = label_for({comparable_name(name)})) rename(*label, name, false);
    }
    bool times_in_index = false;
    bool times_in_date_column = false;
    if (!has_times) {
        if (const ColumnLabel* label = label_for({"opentime"})) {
            rename(*label, "open_time", false);
        } else if (const ColumnLabel* time_label = label_for({"time"})) {
            rename(*time_label, "time", false);
        } else if (const ColumnLabel* date_label = label_for({"date", "datetime", "timestamp"})) {
            times_in_date_column = true;
            rename(*date_label, "open_time", true);
        } else if (index_holds_times(frame)) {
            times_in_index = true;
            lost.push_back("the times in the frame's index would not be read (only columns are: 'open_time' or "
                           "'time', and 'close_time')");
        }
    }
    if (lost.empty()) return;

    std::string message = "from_pandas would lose data: ";
    std::string fix = "df = df";
    if (times_in_index) fix += ".rename_axis(\"open_time\").reset_index()";
    for (std::size_t i = 0; i < lost.size(); ++i) message += (i == 0 ? "" : "; ") + lost[i];
    for (std::size_t i = 0; i < renames.size(); ++i) {
        fix += (i == 0 ? ".rename(columns={" : ", ") + renames[i] + (i + 1 == renames.size() ? "})" : "");
    }
    std::string note = std::string(names_read_note) + "; rename them: " + fix;
    if (times_in_date_column) note += " ('close_time' instead where the times are the bars' closing times)";
    refuse_frame(message, note);
}

// A frame with times and columns of other names but none of the five values
// ('o', 'c', 'price') would load as bars whose every price and volume is NaN.
// A frame of times alone is read as it is.
void refuse_frame_without_values(PyObject* frame, const OhlcvColumnViews& columns) {
    if (columns.open.present || columns.high.present || columns.low.present || columns.close.present ||
        columns.volume.present) {
        return;
    }
    const std::string others = listed_labels(frame, [](PyObject* label) {
        return !PyUnicode_Check(label) || (PyUnicode_CompareWithASCIIString(label, "open_time") != 0 &&
                                           PyUnicode_CompareWithASCIIString(label, "close_time") != 0 &&
                                           PyUnicode_CompareWithASCIIString(label, "time") != 0);
    });
    if (others.empty()) return;
    refuse_frame("from_pandas found none of the columns 'open', 'high', 'low', 'close', 'volume' (lower-case names) "
                 "beside the times: every price and volume would load as NaN",
                 std::string(names_read_note) + "; the frame's other columns are " + others +
                     ": rename those that hold prices or volumes, as in df = df.rename(columns={'c': 'close'})");
}

bool any_column(const OhlcvColumnViews& columns) {
    return columns.open_time.form != TimeColumnView::Form::missing ||
           columns.close_time.form != TimeColumnView::Form::missing || columns.open.present || columns.high.present ||
           columns.low.present || columns.close.present || columns.volume.present;
}

} // namespace

ArcOhlcv ohlcv_from_pandas(py::Object frame, std::optional<Timeframe> timeframe) {
    PyObject* source = frame.object;
    refuse_labels_read_as_values(source);
    // Every column is read before any bar is made; the reads hold the arrays
    // they view until the bars are built.
    PriceColumnRead open = read_price_column(source, "open");
    PriceColumnRead high = read_price_column(source, "high");
    PriceColumnRead low = read_price_column(source, "low");
    PriceColumnRead close = read_price_column(source, "close");
    PriceColumnRead volume = read_price_column(source, "volume");
    TimeColumnRead open_time = read_time_column(source, "open_time");
    TimeColumnRead close_time = read_time_column(source, "close_time");
    const OhlcvColumnViews read_columns{open_time.view, close_time.view, open.view, high.view,
                                        low.view,       close.view,      volume.view};
    if (!any_column(read_columns)) {
        refuse_rows_without_columns(source);
    } else {
        refuse_lost_columns(source, read_columns);
        refuse_frame_without_values(source, read_columns);
    }
    // From here on Python code runs only between runs of rows, where Ctrl-C
    // is checked; the arrays are viewed anew after it.
    const auto view_columns = [&] {
        view_in_place(open, "open");
        view_in_place(high, "high");
        view_in_place(low, "low");
        view_in_place(close, "close");
        view_in_place(volume, "volume");
        view_in_place(open_time, "open_time");
        view_in_place(close_time, "close_time");
        return OhlcvColumnViews{open_time.view, close_time.view, open.view, high.view,
                                low.view,       close.view,      volume.view};
    };
    ArcOhlcv series(Ohlcv(bars_from_column_views(view_columns(), [&] {
        check_interrupt();
        return view_columns();
    })));
    if (timeframe) series.set_timeframe(*timeframe);
    return series;
}

namespace {

// ---- Writing columns as NumPy arrays ------------------------------------------
//
// pandas infers the same column types from a list of floats and from a float64
// array, and from a list of UTC datetimes (None among them) and from an array
// of datetimes of the unit and zone it infers; the arrays just skip a Python
// object per value. Columns where the two could differ take the list: an empty
// series, a time column without any time, and times outside the years every
// unit holds (the list then also raises the interpreter's error for years a
// datetime cannot hold).

struct PandasModules {
    py::Ref pandas;
    py::Ref numpy;
    py::Ref frame_class;
    // The dtype pandas infers for a list of datetimes in datetime.timezone.utc,
    // with its unit's counts per second; none when arrays cannot match it.
    py::Ref time_dtype;
    py::Ref time_zone;
    std::string time_unit;
    std::int64_t time_counts_per_second = 0;
};

PandasModules import_pandas() {
    PandasModules modules;
    modules.pandas = py::Ref::steal(py::check(PyImport_ImportModule("pandas")));
    modules.frame_class = py::Ref::steal(py::check(PyObject_GetAttrString(modules.pandas.get(), "DataFrame")));
    modules.numpy = py::Ref::steal(PyImport_ImportModule("numpy"));
    if (!modules.numpy) PyErr_Clear();
    return modules;
}

void learn_time_dtype(PandasModules& modules) {
    // The datetime first: making it can run Python code (a collection),
    // which must not find the list with its slot still empty.
    py::Ref instant = py::Ref::steal(py::instant_to_python(utc(2000, 1, 1)));
    py::Ref sample = instant ? py::Ref::steal(PyList_New(1)) : py::Ref();
    if (!sample) {
        PyErr_Clear();
        return;
    }
    PyList_SetItem(sample.get(), 0, instant.release());
    py::Ref series_class = attribute_or_null(modules.pandas.get(), "Series");
    py::Ref inferred =
        series_class ? py::Ref::steal(PyObject_CallFunctionObjArgs(series_class.get(), sample.get(), nullptr)) : py::Ref();
    py::Ref dtype = inferred ? attribute_or_null(inferred.get(), "dtype") : py::Ref();
    py::Ref zone = dtype ? attribute_or_null(dtype.get(), "tz") : py::Ref();
    const std::string unit = dtype ? text_attribute(dtype.get(), "unit") : std::string();
    PyErr_Clear();
    std::int64_t per_second = 0;
    if (unit == "ns") per_second = 1'000'000'000;
    if (unit == "us") per_second = 1'000'000;
    if (!zone || zone.get() == Py_None || per_second == 0) return;
    modules.time_dtype = std::move(dtype);
    modules.time_zone = std::move(zone);
    modules.time_unit = unit;
    modules.time_counts_per_second = per_second;
}

// A time column as a list of datetimes and None, as pandas infers it from a list.
py::Ref list_column(const std::vector<OptionalInstant>& values) {
    return py::Ref::steal(py::check(py::to_python(values)));
}

// A time column without a single time: the object column of None that pandas
// makes of a list of None, handed over as an object Series, which pandas
// takes as it is. A list would cost pandas most of a second per ten million
// bars to look at, in code of its own where Ctrl-C is not checked; numpy
// fills the array with None in a tenth of that.
py::Ref none_column(const PandasModules& modules, std::uint64_t count) {
    py::Ref array = py::Ref::steal(py::check(
        PyObject_CallMethod(modules.numpy.get(), "empty", "Ks", static_cast<unsigned long long>(count), "object")));
    py::Ref series_class = py::Ref::steal(py::check(PyObject_GetAttrString(modules.pandas.get(), "Series")));
    py::Ref arguments = py::Ref::steal(py::check(PyTuple_Pack(1, array.get())));
    py::Ref keywords = py::Ref::steal(py::check(Py_BuildValue("{sssO}", "dtype", "object", "copy", Py_False)));
    return py::Ref::steal(py::check(PyObject_Call(series_class.get(), arguments.get(), keywords.get())));
}

// Years that datetime64 holds in every unit pandas infers (nanoseconds reach
// 1677 to 2262).
bool within_array_years(const Instant& instant) {
    static const Instant earliest = utc(1700, 1, 1);
    static const Instant latest = utc(2200, 1, 1);
    return earliest <= instant && instant < latest;
}

// Where the elements of a one-dimensional NumPy array of `length` elements
// lie, side by side. The pointer comes from NumPy's own array type only:
// numpy.empty may have been replaced by something that hands out another (and
// keeps it, to resize it while the array is filled).
template <class T>
T* array_data(PyObject* array, std::uint64_t length) {
    py::ArrayInterface interface;
    if (!py::numpy_array_interface(array, interface) || static_cast<std::uint64_t>(interface.size) != length ||
        interface.stride) {
        fatal("numpy.empty made no NumPy array of the length asked for");
    }
    return reinterpret_cast<T*>(interface.data);
}

// A new one-dimensional NumPy array of `length` elements of `dtype`, and where
// its elements lie.
template <class T>
std::pair<py::Ref, T*> new_array(const PandasModules& modules, std::uint64_t length, const char* dtype) {
    py::Ref array = py::Ref::steal(py::check(
        PyObject_CallMethod(modules.numpy.get(), "empty", "Ks", static_cast<unsigned long long>(length), dtype)));
    T* data = array_data<T>(array.get(), length);
    return {std::move(array), data};
}

// A time column as pandas' own datetime array of the inferred unit and zone.
py::Ref time_array(const PandasModules& modules, const py::Ref& counts) {
    const std::string datetime_type = "M8[" + modules.time_unit + "]";
    py::Ref typed = py::Ref::steal(py::check(PyObject_CallMethod(counts.get(), "view", "s", datetime_type.c_str())));
    py::Ref make_array = py::Ref::steal(py::check(PyObject_GetAttrString(modules.pandas.get(), "array")));
    py::Ref arguments = py::Ref::steal(py::check(PyTuple_Pack(1, typed.get())));
    py::Ref keywords = py::Ref::steal(py::check(PyDict_New()));
    if (PyDict_SetItemString(keywords.get(), "dtype", modules.time_dtype.get()) != 0) py::throw_python_error();
    // The counts are this call's own: a copy of them would be a pause of a
    // tenth of a second per ten million bars in pandas' code, where Ctrl-C
    // is not checked.
    if (PyDict_SetItemString(keywords.get(), "copy", Py_False) != 0) py::throw_python_error();
    return py::Ref::steal(py::check(PyObject_Call(make_array.get(), arguments.get(), keywords.get())));
}

// Every column of the series in one pass under the read lock: the prices into
// the rows of one float64 block (the layout a frame keeps them in), each time
// column into datetime counts when an array can stand for the list, else into
// instants for the list. The pass goes in runs of bars with a Ctrl-C check
// between them, after which the arrays are looked at anew.
struct FrameColumns {
    std::uint64_t count = 0;
    py::Ref price_block; // 5 rows: open, high, low, close, volume
    std::array<py::Ref, 2> time_counts;
    std::array<bool, 2> times_as_array{};
    std::array<bool, 2> no_times{}; // the column holds no time at all
    std::array<std::vector<OptionalInstant>, 2> time_lists;
};

std::optional<FrameColumns> read_frame_columns(const PandasModules& modules, const ArcOhlcv& series) {
    const std::uint64_t count = series.len();
    FrameColumns columns;
    columns.count = count;
    // Plain variables, not a structured binding: the lambdas below capture
    // them (clang before 16 cannot capture a structured binding).
    auto made_block = new_array<double>(modules, 5 * count, "float64");
    const py::Ref block = std::move(made_block.first);
    double* prices = made_block.second;
    columns.price_block = py::Ref::steal(
        py::check(PyObject_CallMethod(block.get(), "reshape", "iK", 5, static_cast<unsigned long long>(count))));
    std::array<std::int64_t*, 2> counts{};
    for (std::size_t c = 0; c < 2; ++c) {
        auto [array, data] = new_array<std::int64_t>(modules, count, "int64");
        columns.time_counts[c] = std::move(array);
        counts[c] = data;
    }
    const auto view_arrays = [&] {
        prices = array_data<double>(block.get(), 5 * count);
        for (std::size_t c = 0; c < 2; ++c) counts[c] = array_data<std::int64_t>(columns.time_counts[c].get(), count);
    };
    bool consistent = false;
    series.visit_bars([&](std::span<const OhlcvBar> bars) {
        if (bars.size() != count) return; // changed since it was measured
        consistent = true;
        // Python datetimes hold microseconds: the nanoseconds below them go,
        // as they do when a datetime is made.
        const std::int64_t per_second = modules.time_counts_per_second;
        const std::int64_t per_microsecond = per_second / 1'000'000;
        // Only times within the array's years are counted: beyond them the
        // product can overflow 64 bits, and such a column is a list anyway.
        const auto count_of = [&](const OptionalInstant& time) -> std::int64_t {
            if (!time || !within_array_years(*time)) return INT64_MIN; // NaT
            return time->seconds * per_second + static_cast<std::int64_t>(time->nanoseconds / 1000) * per_microsecond;
        };
        std::array<bool, 2> any_time{};
        std::array<bool, 2> all_within{true, true};
        // One pass over the bars; the rare columns that need the list are
        // read again below.
        for_each_run(bars.size(), [&](std::uint64_t first, std::uint64_t end) {
            if (first > 0) view_arrays(); // the signal handlers ran
            double* open = prices;
            double* high = open + count;
            double* low = high + count;
            double* close = low + count;
            double* volume = close + count;
            for (std::uint64_t i = first; i < end; ++i) {
                const OhlcvBar& bar = bars[i];
                open[i] = bar.open;
                high[i] = bar.high;
                low[i] = bar.low;
                close[i] = bar.close;
                volume[i] = bar.volume;
                const OptionalInstant open_time = bar.open_time();
                const OptionalInstant close_time = bar.close_time();
                counts[0][i] = count_of(open_time);
                counts[1][i] = count_of(close_time);
                if (open_time) {
                    any_time[0] = true;
                    all_within[0] = all_within[0] && within_array_years(*open_time);
                }
                if (close_time) {
                    any_time[1] = true;
                    all_within[1] = all_within[1] && within_array_years(*close_time);
                }
            }
        });
        for (std::size_t c = 0; c < 2; ++c) {
            columns.times_as_array[c] = modules.time_dtype && any_time[c] && all_within[c];
            columns.no_times[c] = !any_time[c];
            if (columns.times_as_array[c] || columns.no_times[c]) continue;
            std::vector<OptionalInstant>& list = columns.time_lists[c];
            list.reserve(bars.size());
            for_each_run(bars.size(), [&](std::uint64_t first, std::uint64_t end) {
                for (std::uint64_t i = first; i < end; ++i) list.push_back(c == 0 ? bars[i].open_time() : bars[i].close_time());
            });
        }
    });
    if (!consistent) return std::nullopt;
    return columns;
}

// The frame of a read: the price block as it is, then the two time columns in
// front, which gives the same frame as the dict of lists would.
py::Ref frame_from(const PandasModules& modules, FrameColumns& read) {
    py::Ref names = py::Ref::steal(py::check(Py_BuildValue("[sssss]", "open", "high", "low", "close", "volume")));
    py::Ref transposed = py::Ref::steal(py::check(PyObject_GetAttrString(read.price_block.get(), "T")));
    py::Ref arguments = py::Ref::steal(py::check(PyTuple_Pack(1, transposed.get())));
    py::Ref keywords = py::Ref::steal(py::check(Py_BuildValue("{sOsO}", "columns", names.get(), "copy", Py_False)));
    py::Ref frame = py::Ref::steal(py::check(PyObject_Call(modules.frame_class.get(), arguments.get(), keywords.get())));
    static constexpr const char* time_keys[2] = {"open_time", "close_time"};
    for (int c = 0; c < 2; ++c) {
        py::Ref column = read.times_as_array[c] ? time_array(modules, read.time_counts[c])
                         : read.no_times[c]     ? none_column(modules, read.count)
                                                : list_column(read.time_lists[c]);
        py::Ref done = py::Ref::steal(
            py::check(PyObject_CallMethod(frame.get(), "insert", "isO", c, time_keys[c], column.get())));
    }
    return frame;
}

// The pandas objects, made once per process and kept for its life (never
// released at exit, after the interpreter). Importing pandas and learning its
// time type run Python code, during which other threads run and may ask too:
// each asker that finds none builds a complete set of its own, and the first
// complete one is published with the interpreter lock held from the check to
// the store, so no thread ever reads a set still being filled.
const PandasModules& pandas_modules() {
    static const PandasModules* published = nullptr;
    if (published == nullptr) {
        auto made = std::make_unique<PandasModules>(import_pandas());
        if (made->numpy) learn_time_dtype(*made);
        if (published == nullptr) published = made.release();
    }
    return *published;
}

} // namespace

py::Ref ohlcv_to_pandas(const ArcOhlcv& series) {
    const PandasModules& modules = pandas_modules();
    std::optional<FrameColumns> read;
    if (modules.numpy && series.len() > 0) read = read_frame_columns(modules, series);
    if (read) return frame_from(modules, *read);

    // One consistent copy of the columns, made before any Python code runs.
    const OhlcvColumns columns = series.columns();
    py::Ref frame_columns = py::DictBuilder()
                                .set("open_time", columns.open_time)
                                .set("close_time", columns.close_time)
                                .set("open", columns.open)
                                .set("high", columns.high)
                                .set("low", columns.low)
                                .set("close", columns.close)
                                .set("volume", columns.volume)
                                .finish();
    return py::Ref::steal(
        py::check(PyObject_CallFunctionObjArgs(modules.frame_class.get(), frame_columns.get(), nullptr)));
}

} // namespace kovalt
