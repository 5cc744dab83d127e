// Conversion of UTC instants and durations to and from Python's datetime and
// timedelta. The stable C interface has no datetime API, so the conversions go
// through the objects' attributes and the cached classes of the datetime
// module.
#pragma once

#include "base/datetime.hpp"
#include "py/convert.hpp"

namespace kovalt::py {

inline constexpr std::string_view datetime_target = "PyDateTime";
inline constexpr std::string_view timedelta_target = "PyDelta";

// A datetime (subclasses included) in a time zone whose offset is zero at
// every instant (tzinfo.utcoffset(None) is zero): datetime.timezone.utc,
// zoneinfo's UTC and Etc/UTC, pytz's UTC alike. A naive datetime is refused
// with TypeError "expected a datetime with non-None tzinfo", any other zone,
// one with daylight saving at every date, with ValueError "expected
// datetime.timezone.utc". Sets the error without a note.
bool instant_from_python(PyObject* object, Instant& out);
// Adds to the pending refusal of `refused` a note on how to make it a UTC
// datetime: for a single value, or, with `column`, for the frame column it
// came from, with the pandas call that fixes the whole column, followed by
// `where` (the row it stands in).
void add_time_note(PyObject* refused, std::string_view column = {}, std::string_view where = {});
// A new datetime with tzinfo datetime.timezone.utc; nanoseconds are truncated
// to microseconds. Null with the interpreter's error for a year it cannot hold.
PyObject* instant_to_python(Instant instant);

bool duration_from_python(PyObject* object, Duration& out);
PyObject* duration_to_python(Duration duration);

// Whether `object` is a datetime.datetime (or a subclass).
bool is_datetime(PyObject* object);

template <>
struct FromPython<Instant> {
    static bool convert(PyObject* object, Instant& out) {
        if (instant_from_python(object, out)) return true;
        add_time_note(object);
        return false;
    }
    static Instant absent(const Default&) { return Instant{}; }
    static PythonType python_type() { return qualified_type("datetime", "datetime"); }
};
template <>
struct ToPython<Instant> {
    static PyObject* convert(Instant instant) { return instant_to_python(instant); }
    static PythonType python_type() { return qualified_type("datetime", "datetime"); }
};
// An optional time: None, and pandas' NaT ("not a time"), mean no time, so a
// frame made by to_pandas() reads back.
bool is_not_a_time(PyObject* object);

// None or NaT as no time, else a time by instant_from_python (no note).
inline bool optional_instant_from_python(PyObject* object, std::optional<Instant>& out) {
    if (object == Py_None || is_not_a_time(object)) {
        out.reset();
        return true;
    }
    Instant instant;
    if (!instant_from_python(object, instant)) return false;
    out = instant;
    return true;
}

template <>
struct FromPython<std::optional<Instant>> {
    static bool convert(PyObject* object, std::optional<Instant>& out) {
        if (optional_instant_from_python(object, out)) return true;
        add_time_note(object);
        return false;
    }
    static std::optional<Instant> absent(const Default&) { return std::nullopt; }
    static PythonType python_type() { return optional_type(FromPython<Instant>::python_type()); }
};

template <>
struct FromPython<Duration> {
    static bool convert(PyObject* object, Duration& out) { return duration_from_python(object, out); }
    static Duration absent(const Default&) { return Duration{}; }
    static PythonType python_type() { return qualified_type("datetime", "timedelta"); }
};
template <>
struct ToPython<Duration> {
    static PyObject* convert(Duration duration) { return duration_to_python(duration); }
    static PythonType python_type() { return qualified_type("datetime", "timedelta"); }
};

} // namespace kovalt::py
