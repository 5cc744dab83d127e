/*
 * Converts between the library's UTC Instant and Duration values and Python's datetime and
 * timedelta objects by reading attributes of existing objects and calling the datetime module's
 * classes, which datetime_module() imports once and keeps. instant_from_python accepts only a
 * datetime whose zone has a zero offset, then reads its civil fields and maps them to an Instant;
 * instant_to_python builds a datetime with the cached UTC zone. When a conversion fails,
 * add_time_note classifies the refused value and attaches a note on how to turn it, or its frame
 * column, into UTC datetimes. is_not_a_time recognises pandas' NaT by its type name and remembers
 * that type.
 */
#include "py/datetime.hpp"

#include "py/ref.hpp"

namespace kovalt::py {

namespace {

// The datetime module's classes and constants, looked up once. The library
// serves one interpreter per process, so the cache never crosses interpreters.
struct DatetimeModule {
    // Each field is a reference owned by the cache and never released; datetime_class also serves
    // as the flag that the cache is filled.
    PyObject* datetime_class = nullptr;
    PyObject* timedelta_class = nullptr;
    PyObject* utc = nullptr;
    PyObject* zero_offset = nullptr;
};

const DatetimeModule& datetime_module() {
    static DatetimeModule cached;
    if (cached.datetime_class != nullptr) return cached;
    Ref module = Ref::steal(PyImport_ImportModule("datetime"));
    if (!module) throw_python_error();
    // The lookups fill a local copy that is assigned to the cache only after all four succeed, so
    // a failure part way, which throws, leaves datetime_class null and the next call tries again.
    DatetimeModule made;
    made.datetime_class = check(PyObject_GetAttrString(module.get(), "datetime"));
    made.timedelta_class = check(PyObject_GetAttrString(module.get(), "timedelta"));
    Ref timezone = Ref::steal(check(PyObject_GetAttrString(module.get(), "timezone")));
    made.utc = check(PyObject_GetAttrString(timezone.get(), "utc"));
    // The zero timedelta that instant_from_python compares offsets against.
    made.zero_offset = check(PyObject_CallFunction(made.timedelta_class, "i", 0));
    cached = made; // kept for the life of the process
    return cached;
}

// Returns false with the interpreter's error set when the lookup fails or the value is not an int
// that fits a long long.
bool read_int(PyObject* object, const char* name, long long& out) {
    Ref value = Ref::steal(PyObject_GetAttrString(object, name));
    if (!value) return false;
    out = PyLong_AsLongLong(value.get());
    // -1 is also a valid value, so only -1 together with a pending error means failure.
    return !(out == -1 && PyErr_Occurred());
}

} // namespace

bool is_not_a_time(PyObject* object) {
    // pandas' NaT is the one instance of its type; remember the type once seen.
    static PyTypeObject* not_a_time_type = nullptr;
    // Until the NaT type is known, this holds the type of the last value that was not NaT, so a
    // run of values of one type, such as a column of floats, looks up __name__ only once.
    static PyTypeObject* last_other_type = nullptr;
    PyTypeObject* type = Py_TYPE(object);
    if (type == not_a_time_type) return true;
    // Once the NaT type is known, every other type is answered without a lookup.
    if (not_a_time_type != nullptr || type == last_other_type) return false;
    Ref name = Ref::steal(PyObject_GetAttrString(reinterpret_cast<PyObject*>(type), "__name__"));
    // A type without a readable __name__ counts as not NaT, and the lookup's error is dropped.
    if (!name) {
        PyErr_Clear();
        return false;
    }
    if (PyUnicode_Check(name.get()) && PyUnicode_CompareWithASCIIString(name.get(), "NaTType") == 0) {
        not_a_time_type = type;
        return true;
    }
    last_other_type = type;
    return false;
}

bool is_datetime(PyObject* object) {
    const int result = PyObject_IsInstance(object, datetime_module().datetime_class);
    // A failed instance check throws PythonErrorSet rather than returning false.
    if (result < 0) throw_python_error();
    return result == 1;
}

bool instant_from_python(PyObject* object, Instant& out) {
    const DatetimeModule& module = datetime_module();
    if (!is_datetime(object)) {
        set_conversion_error(object, datetime_target);
        return false;
    }
    Ref tzinfo = Ref::steal(PyObject_GetAttrString(object, "tzinfo"));
    if (!tzinfo) return false;
    // datetime.timezone.utc itself skips the offset checks; any other tzinfo must pass them.
    if (tzinfo.get() != module.utc) {
        Ref offset;
        if (tzinfo.get() != Py_None) {
            // The datetime's own offset, which its tzinfo computes for this moment.
            offset = Ref::steal(PyObject_CallMethod(object, "utcoffset", nullptr));
            if (!offset) return false;
        }
        // A naive datetime, or a tzinfo that gives no offset for this moment, is refused with
        // TypeError.
        if (tzinfo.get() == Py_None || offset.get() == Py_None) {
            PyErr_SetString(PyExc_TypeError, "expected a datetime with non-None tzinfo");
            return false;
        }
        // A zone is UTC when its offset is zero at every instant, which is
        // when it gives zero without an instant, as the bulk pandas path
        // decides. A zone with daylight saving (Europe/London) gives none, so
        // it is refused in winter too, not first at a series' first summer bar.
        Ref zone_offset = Ref::steal(PyObject_CallMethod(tzinfo.get(), "utcoffset", "O", Py_None));
        if (!zone_offset) return false;
        bool zero = zone_offset.get() != Py_None;
        // Both the zone's instant-free offset and this datetime's offset must equal the cached
        // zero timedelta; the first that is None or non-zero stops the loop with zero false. A
        // fixed +02:00 zone gives two hours and is refused with ValueError.
        for (PyObject* value : {zone_offset.get(), offset.get()}) {
            if (!zero) break;
            const int equal = PyObject_RichCompareBool(value, module.zero_offset, Py_EQ);
            // A comparison that raises ends the conversion with that error.
            if (equal < 0) return false;
            zero = equal == 1;
        }
        if (!zero) {
            PyErr_SetString(PyExc_ValueError, "expected datetime.timezone.utc");
            return false;
        }
    }
    // The first field read that fails returns at once with its error pending.
    long long year, month, day, hour, minute, second, microsecond;
    if (!read_int(object, "year", year) || !read_int(object, "month", month) || !read_int(object, "day", day) ||
        !read_int(object, "hour", hour) || !read_int(object, "minute", minute) ||
        !read_int(object, "second", second) || !read_int(object, "microsecond", microsecond)) {
        return false;
    }
    // Microseconds become nanoseconds, so 250000 µs is 250000000 ns; fields that name no moment
    // are left to instant_from_civil, whose empty result is refused below.
    const CivilDateTime civil{year,
                              static_cast<unsigned>(month),
                              static_cast<unsigned>(day),
                              static_cast<unsigned>(hour),
                              static_cast<unsigned>(minute),
                              static_cast<unsigned>(second),
                              static_cast<std::uint32_t>(microsecond * 1000)};
    std::optional<Instant> instant = instant_from_civil(civil);
    if (!instant) {
        PyErr_SetString(PyExc_ValueError, "datetime fields do not name a moment");
        return false;
    }
    out = *instant;
    return true;
}

namespace {

// What a refused time is, for the note on how to make it a UTC datetime.
enum class TimeRefusal { naive, other_zone, number, other };

// Classifies a refused value. A datetime is naive when it has no tzinfo, its tzinfo lookup fails,
// or its offset is missing or None; a datetime with an offset is other_zone, and the zone's str()
// goes to zone_name when it can be read. An int, a float or an object with __index__ is a number,
// and anything else is other. Errors raised here stay pending for the caller to clear.
TimeRefusal refusal_of(PyObject* refused, std::string& zone_name) {
    const int datetime = PyObject_IsInstance(refused, datetime_module().datetime_class);
    if (datetime == 1) {
        Ref tzinfo = Ref::steal(PyObject_GetAttrString(refused, "tzinfo"));
        Ref offset = tzinfo && tzinfo.get() != Py_None
                         ? Ref::steal(PyObject_CallMethod(refused, "utcoffset", nullptr))
                         : Ref();
        if (!offset || offset.get() == Py_None) return TimeRefusal::naive;
        Ref name = Ref::steal(PyObject_Str(tzinfo.get()));
        const char* text = name ? PyUnicode_AsUTF8AndSize(name.get(), nullptr) : nullptr;
        if (text != nullptr) zone_name = text;
        return TimeRefusal::other_zone;
    }
    // datetime == 0 leaves out a failed instance check (-1), which falls through to other.
    if (datetime == 0 && (PyLong_Check(refused) || PyFloat_Check(refused) || PyIndex_Check(refused))) {
        return TimeRefusal::number;
    }
    return TimeRefusal::other;
}

// Advice for a lone value; other gives an empty note, so no note is added for it.
std::string single_time_note(TimeRefusal refusal, const std::string& zone_name) {
    switch (refusal) {
    case TimeRefusal::naive:
        return "a datetime without a time zone is not taken as UTC on a guess: if it is UTC, "
               "value.replace(tzinfo=datetime.timezone.utc); if it is local time, "
               "value.astimezone(datetime.timezone.utc)";
    case TimeRefusal::other_zone:
        return "times are UTC, and this datetime is in " + zone_name +
               " (only a zone whose offset is zero at every date counts as UTC): convert it with "
               "value.astimezone(datetime.timezone.utc)";
    case TimeRefusal::number:
        return "times are UTC datetimes, not numbers: from epoch seconds, "
               "datetime.datetime.fromtimestamp(seconds, datetime.timezone.utc); "
               "from epoch milliseconds, divide by 1000 first";
    case TimeRefusal::other: break;
    }
    return {};
}

// Advice for a frame column, written as df["..."] assignments that fix the whole column; every
// refusal, other included, gives a note.
std::string column_time_note(TimeRefusal refusal, const std::string& zone_name, std::string_view column) {
    const std::string name(column);
    const std::string target = "df[\"" + name + "\"]";
    const std::string head = "column '" + name + "' of the frame ";
    switch (refusal) {
    case TimeRefusal::naive:
        return head + "holds times without a time zone; if they are UTC: " + target + " = " + target +
               ".dt.tz_localize(\"UTC\"); if they are an exchange's local times: " + target + " = " + target +
               ".dt.tz_localize(\"America/New_York\").dt.tz_convert(\"UTC\") (with the exchange's zone)";
    case TimeRefusal::other_zone:
        return head + "holds times in " + zone_name + "; convert them: " + target + " = " + target +
               ".dt.tz_convert(\"UTC\")";
    case TimeRefusal::number:
        return head + "holds numbers; from epoch milliseconds: " + target + " = pd.to_datetime(" + target +
               ", unit=\"ms\", utc=True) (unit=\"s\" for seconds)";
    case TimeRefusal::other:
        return head + "must hold UTC datetimes: " + target + " = pd.to_datetime(" + target + ", utc=True)";
    }
    return {};
}

} // namespace

void add_time_note(PyObject* refused, std::string_view column, std::string_view where) {
    if (!PyErr_Occurred()) return;
    PyObject *type, *value, *traceback;
    // The refusal is taken off the indicator so the interpreter calls in refusal_of run with no
    // error pending, and it is put back afterward.
    PyErr_Fetch(&type, &value, &traceback);
    std::string note;
    try {
        std::string zone_name;
        const TimeRefusal refusal = refusal_of(refused, zone_name);
        note = column.empty() ? single_time_note(refusal, zone_name) : column_time_note(refusal, zone_name, column);
        // The location is appended only to a non-empty note.
        if (!note.empty() && !where.empty()) note.append("; ").append(where);
    } catch (...) {
        // A forced unwind must keep going, so it is rethrown before any other exception is
        // swallowed.
        rethrow_forced_unwind();
        note.clear(); // no note rather than a second error
    }
    PyErr_Clear(); // what looking at the refused value raised
    // The original refusal goes back before the note is added, because add_note works on the
    // pending error.
    PyErr_Restore(type, value, traceback);
    if (!note.empty()) add_note(note);
}

PyObject* instant_to_python(Instant instant) {
    const DatetimeModule& module = datetime_module();
    const CivilDateTime civil = civil_from_instant(instant);
    Ref arguments = Ref::steal(Py_BuildValue("(LIIIIII)", static_cast<long long>(civil.year), civil.month, civil.day,
                                             civil.hour, civil.minute, civil.second,
                                             static_cast<unsigned>(civil.nanosecond / 1000)));
    if (!arguments) return nullptr;
    Ref keywords = Ref::steal(PyDict_New());
    if (!keywords || PyDict_SetItemString(keywords.get(), "tzinfo", module.utc) != 0) return nullptr;
    return PyObject_Call(module.datetime_class, arguments.get(), keywords.get());
}

bool duration_from_python(PyObject* object, Duration& out) {
    // Unlike is_datetime, a failed instance check returns false with its error instead of
    // throwing.
    const int result = PyObject_IsInstance(object, datetime_module().timedelta_class);
    if (result < 0) return false;
    if (result == 0) {
        set_conversion_error(object, timedelta_target);
        return false;
    }
    // A timedelta is kept normalised, with the sign carried by days, seconds in 0..86399 and
    // microseconds in 0..999999; minus one second reads as days -1, seconds 86399, microseconds 0.
    long long days, seconds, microseconds;
    if (!read_int(object, "days", days) || !read_int(object, "seconds", seconds) ||
        !read_int(object, "microseconds", microseconds)) {
        return false;
    }
    out = Duration::from_timedelta(days, seconds, microseconds);
    return true;
}

PyObject* duration_to_python(Duration duration) {
    const Duration::TimedeltaParts parts = duration.timedelta_parts();
    // The parts go to the timedelta constructor as days (long long), seconds and microseconds
    // (int), and the constructor normalises them.
    return PyObject_CallFunction(datetime_module().timedelta_class, "Lii", static_cast<long long>(parts.days),
                                 parts.seconds, parts.microseconds);
}

} // namespace kovalt::py
