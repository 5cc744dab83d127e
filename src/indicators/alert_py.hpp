// Alerts as Python dictionaries: "time" (RFC 3339 text) and "bar_index"
// always, "title" and "message" when they are set, in that order. A list of
// alerts converts to a list of such dictionaries.
#pragma once

#include "py/convert.hpp"
#include "indicators/alert.hpp"

namespace kovalt::py {

PyObject* alert_to_python(const Alert& alert);

template <>
struct ToPython<Alert> {
    static PyObject* convert(const Alert& alert) { return alert_to_python(alert); }
    static PythonType python_type() { return any_type(); }
};

} // namespace kovalt::py
