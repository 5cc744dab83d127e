#include "py/datetime.hpp"

#include "py/ref.hpp"

namespace kovalt::py {

namespace {

// The datetime module's classes and constants, looked up once. The library
// serves one interpreter per process, so the cache never crosses interpreters.
struct DatetimeModule {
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
    DatetimeModule made;
    made.datetime_class = check(PyObject_GetAttrString(module.get(), "datetime"));
    made.timedelta_class = check(PyObject_GetAttrString(module.get(), "timedelta"));
    Ref timezone = Ref::steal(check(PyObject_GetAttrString(module.get(), "timezone")));
    made.utc = check(PyObject_GetAttrString(timezone.get(), "utc"));
    made.zero_offset = check(PyObject_CallFunction(made.timedelta_class, "i", 0));
    cached = made; // kept for the life of the process
    return cached;
}

bool read_int(PyObject* object, const char* name, long long& out) {
    Ref value = Ref::steal(PyObject_GetAttrString(object, name));
    if (!value) return false;
    out = PyLong_AsLongLong(value.get());
    return !(out == -1 && PyErr_Occurred());
}

} // namespace

bool is_not_a_time(PyObject* object) {
    // pandas' NaT is the one instance of its type; remember the type once seen.
    static PyTypeObject* not_a_time_type = nullptr;
    static PyTypeObject* last_other_type = nullptr;
    PyTypeObject* type = Py_TYPE(object);
    if (type == not_a_time_type) return true;
    if (not_a_time_type != nullptr || type == last_other_type) return false;
    Ref name = Ref::steal(PyObject_GetAttrString(reinterpret_cast<PyObject*>(type), "__name__"));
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
    Ref offset;
    if (tzinfo.get() != Py_None) {
        offset = Ref::steal(PyObject_CallMethod(object, "utcoffset", nullptr));
        if (!offset) return false;
    }
    if (tzinfo.get() == Py_None || offset.get() == Py_None) {
        PyErr_SetString(PyExc_TypeError, "expected a datetime with non-None tzinfo");
        return false;
    }
    if (tzinfo.get() != module.utc) {
        const int zero = PyObject_RichCompareBool(offset.get(), module.zero_offset, Py_EQ);
        if (zero < 0) return false;
        if (zero == 0) {
            PyErr_SetString(PyExc_ValueError, "expected datetime.timezone.utc");
            return false;
        }
    }
    long long year, month, day, hour, minute, second, microsecond;
    if (!read_int(object, "year", year) || !read_int(object, "month", month) || !read_int(object, "day", day) ||
        !read_int(object, "hour", hour) || !read_int(object, "minute", minute) ||
        !read_int(object, "second", second) || !read_int(object, "microsecond", microsecond)) {
        return false;
    }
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
    const int result = PyObject_IsInstance(object, datetime_module().timedelta_class);
    if (result < 0) return false;
    if (result == 0) {
        set_conversion_error(object, timedelta_target);
        return false;
    }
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
    return PyObject_CallFunction(datetime_module().timedelta_class, "Lii", static_cast<long long>(parts.days),
                                 parts.seconds, parts.microseconds);
}

} // namespace kovalt::py
