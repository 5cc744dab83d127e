/*
 * Exposes the shared bar series ArcOhlcv to Python as the class Ohlcv. Small free functions adapt
 * each ArcOhlcv operation to the form the class builder registers, so every read or change goes
 * through the series lock inside ArcOhlcv. Two FromPython specializations convert a call argument
 * into a Python slice object or a signed bar index. Methods that give a range or a resampled
 * series (slice, head, tail, resample) wrap a new independent series, while copy and ref return
 * another handle on the same series, so changes made through one are seen through the other.
 */
#include "market/ohlcv_py.hpp"

#include "market/pandas_bridge_py.hpp"
#include "market/timeframe_py.hpp"
#include "py/datetime.hpp"

namespace kovalt {
namespace {

// A Python slice object, taken as it is and resolved against the series.
struct SliceArgument {
    // No reference is taken here, so the pointer lives only as long as the argument it came from.
    PyObject* slice = nullptr;
};

// The index of o[index]: a signed 32-bit int, counted from the end when negative.
struct BarIndex {
    std::int32_t value = 0;
};

} // namespace
} // namespace kovalt

template <>
struct kovalt::py::FromPython<kovalt::SliceArgument> {
    static bool convert(PyObject* object, SliceArgument& out) {
        // Only a real slice object is accepted; a range or a list fails with a conversion error.
        if (!PySlice_Check(object)) {
            set_conversion_error(object, "PySlice");
            return false;
        }
        out.slice = object;
        return true;
    }
    static SliceArgument absent(const Default&) { return {}; }
    static PythonType python_type() { return {"slice", {}}; }
};

template <>
struct kovalt::py::FromPython<kovalt::BarIndex> {
    static bool convert(PyObject* object, BarIndex& out) {
        // Any value the 32-bit int conversion accepts is taken as it is; when that fails on a
        // slice, the note points to the range methods, and every other failure keeps the int
        // conversion's own error.
        if (FromPython<std::int32_t>::convert(object, out.value)) return true;
        if (PySlice_Check(object)) {
            add_note("an Ohlcv takes one bar index; for a range of bars use bars.slice(slice(start, stop)), "
                     "bars.head(count) or bars.tail(count), which give a new Ohlcv");
        }
        return false;
    }
    static BarIndex absent(const Default&) { return {}; }
    // Signatures show this argument as an int, so the note is the only place a slice is mentioned.
    static PythonType python_type() { return FromPython<std::int32_t>::python_type(); }
};

namespace kovalt {
namespace {

ArcOhlcv make_series() { return ArcOhlcv(); }
std::uint64_t length(const ArcOhlcv& series) { return series.len(); }
// Index -1 gives the last bar, and an index past either end gives None.
std::optional<OhlcvBar> item(const ArcOhlcv& series, BarIndex index) { return series.bar_signed(index.value); }

// The converted bars are taken by reference, and moved or read where they
// lie: a copy of millions of bars would be a pause with no Ctrl-C check.
ArcOhlcv from_bars(std::vector<OhlcvBar>& bars) { return ArcOhlcv(Ohlcv(std::move(bars))); }

// Python's own slice resolution; a positive step takes every step-th bar, as
// list slicing does.
ArcOhlcv slice_of(const ArcOhlcv& series, SliceArgument slice) {
    // PySlice_Unpack fills in defaults for missing bounds but does not clamp them to the series
    // length; slice_with_step resolves them against the bars.
    Py_ssize_t start = 0, stop = 0, step = 0;
    // Unpacking fails for a zero step or a bound that is not an integer.
    if (PySlice_Unpack(slice.slice, &start, &stop, &step) != 0) {
        std::string message = "slice could not be resolved";
        PyObject *type, *value, *traceback;
        // The pending Python error is taken out and cleared, so its text can become the fatal
        // message without a second exception left set.
        PyErr_Fetch(&type, &value, &traceback);
        if (value != nullptr) {
            py::Ref text = py::Ref::steal(PyObject_Str(value));
            if (text) {
                // If str() or the UTF-8 conversion fails, the generic message is kept; the clear
                // below also drops any error those calls raised.
                if (const char* utf8 = PyUnicode_AsUTF8AndSize(text.get(), nullptr)) message = utf8;
            }
        }
        Py_XDECREF(type);
        Py_XDECREF(value);
        Py_XDECREF(traceback);
        PyErr_Clear();
        fatal(message);
    }
    // Reads under the shared lock and wraps an independent copy, so later changes to either series
    // are not shared.
    return ArcOhlcv(series.slice_with_step(start, stop, step));
}

ArcOhlcv head(const ArcOhlcv& series, std::uint64_t count) { return ArcOhlcv(series.head(count)); }
ArcOhlcv tail(const ArcOhlcv& series, std::uint64_t count) { return ArcOhlcv(series.tail(count)); }
// copy() and ref() are one operation: another handle on the same series.
ArcOhlcv copy_handle(const ArcOhlcv& series) { return series; }
ArcOhlcv ref_handle(const ArcOhlcv& series) { return series; }

// Extending a series by a handle on itself appends the bars it had when the call began, so it
// doubles.
void extend(ArcOhlcv& series, const py::SharedBorrow<ArcOhlcv>& other) { series.extend(other.value()); }
ArcOhlcv resample(const ArcOhlcv& series, Timeframe timeframe, bool align_utc) {
    // Built once, on the first call, and paired with unknown_timeframe_message for with_notes.
    static const std::string unknown_note =
        "resampling without align_utc takes buckets of the period's length, and with it the cells of the period's "
        "UTC calendar grid; an Unknown period has neither. " +
        std::string(timeframe_forms_note);
    return with_notes({{unknown_timeframe_message, unknown_note}},
                      [&] { return ArcOhlcv(series.resample(timeframe, align_utc)); });
}
void sort(ArcOhlcv& series, bool ascending) { series.sort(ascending); }
void reverse(ArcOhlcv& series) { series.reverse(); }
void clear(ArcOhlcv& series) { series.clear(); }
std::optional<OhlcvBar> pop(ArcOhlcv& series) { return series.pop(); }
std::optional<OhlcvBar> shift(ArcOhlcv& series) { return series.shift(); }
void push(ArcOhlcv& series, OhlcvBar bar) { series.push(bar); }
void push_many(ArcOhlcv& series, const std::vector<OhlcvBar>& bars) { series.push_many(bars); }

std::tuple<bool, std::optional<std::string>> sanity_check(const ArcOhlcv& series) {
    std::optional<std::string> report = series.sanity_check();
    // Gives (True, None) when every check passes, or (False, report) for the first failing bar.
    return {!report.has_value(), std::move(report)};
}

Timeframe timeframe_of(const ArcOhlcv& series) { return series.timeframe(); }
void set_timeframe(ArcOhlcv& series, Timeframe timeframe) { series.set_timeframe(timeframe); }
TimeColumn open_times(const ArcOhlcv& series) { return series.open_time(); }
TimeColumn close_times(const ArcOhlcv& series) { return series.close_time(); }
PriceColumn opens(const ArcOhlcv& series) { return series.open(); }
PriceColumn highs(const ArcOhlcv& series) { return series.high(); }
PriceColumn lows(const ArcOhlcv& series) { return series.low(); }
PriceColumn closes(const ArcOhlcv& series) { return series.close(); }
PriceColumn volumes(const ArcOhlcv& series) { return series.volume(); }
// Copies every bar. Both the bars getter and iteration use it, so an iteration does not see
// changes made while it runs.
std::vector<OhlcvBar> bars_of(const ArcOhlcv& series) { return series.bars(); }

} // namespace

void py::ClassInfo<ArcOhlcv>::describe(ClassBuilder<ArcOhlcv>& builder) {
    // Each name given here becomes the Python attribute. Arguments marked required must be passed;
    // from_pandas alone takes an optional timeframe.
    builder.constructor<&make_series>()
        .static_method<&from_bars>("from_bars", {py::required("bars")})
        .property<&timeframe_of, &set_timeframe>("timeframe")
        .getter<&open_times>("open_time")
        .getter<&close_times>("close_time")
        .getter<&opens>("open")
        .getter<&highs>("high")
        .getter<&lows>("low")
        .getter<&closes>("close")
        .getter<&volumes>("volume")
        .getter<&bars_of>("bars")
        .subscript<&item>(py::required("index"))
        .length<&length>()
        // Iteration goes over copies of the bars taken when it starts: indexing
        // past the end gives None rather than IndexError, so the interpreter's
        // fallback iteration through __getitem__ would never stop.
        .iter_over<&bars_of>()
        .method<&slice_of>("slice", {py::required("slice")})
        .method<&head>("head", {py::required("count")})
        .method<&tail>("tail", {py::required("count")})
        .method<&copy_handle>("copy")
        .method<&extend>("extend", {py::required("other")})
        .method<&resample>("resample", {py::required("timeframe"), py::required("align_utc")})
        .method<&sort>("sort", {py::required("ascending")})
        .method<&reverse>("reverse")
        .method<&clear>("clear")
        .method<&pop>("pop")
        .method<&shift>("shift")
        .method<&push>("push", {py::required("bar")})
        .method<&push_many>("push_many", {py::required("bars")})
        .static_method<&ohlcv_from_pandas>("from_pandas", {py::required("df"), py::optional("timeframe")})
        .method<&ohlcv_to_pandas>("to_pandas")
        .method<&sanity_check>("sanity_check")
        .method<&ref_handle>("ref");
}

} // namespace kovalt
