/*
 * Builds a Python dictionary from one alert: time text and bar index first, then title and message
 * only when they are set.
 */
#include "indicators/alert_py.hpp"

#include "py/dict.hpp"

namespace kovalt::py {

PyObject* alert_to_python(const Alert& alert) {
    try {
        DictBuilder dict;
        dict.set("time", alert_time_text(alert.time)).set("bar_index", alert.bar_index);
        if (alert.title) dict.set("title", *alert.title);
        if (alert.message) dict.set("message", *alert.message);
        return dict.finish().release();
    } catch (...) {
        // Any exception from building goes to translate_exception, and the caller gets nullptr
        // instead of a dictionary.
        translate_exception();
        return nullptr;
    }
}

} // namespace kovalt::py
