/*
 * Makes Timeframe a Python class. describe registers constructors, parsers, getters and the str
 * and repr forms, each a small free wrapper that forwards to the C++ functions declared in
 * timeframe.hpp. The duration getter turns a period with no length into a ValueError; only Unknown
 * gets a note on how to build a period. add_conversion_note runs after a Python str was refused
 * where a Timeframe was wanted. It reads that text with timeframe_from_str and appends a note that
 * either suggests the from_str call or shows that the text gives Unknown, while the original
 * refusal stays pending.
 */
#include "market/timeframe_py.hpp"

#include "py/datetime.hpp"

namespace kovalt {
namespace {

using Kind = Timeframe::Kind;

// There is one instantiation per Kind, so each Python constructor is bound to a distinct function
// pointer. The count is stored as given, 0 included.
template <Kind K>
Timeframe make(std::uint64_t value) {
    return Timeframe{K, value};
}
Timeframe make_unknown() { return Timeframe::Unknown(); }
Timeframe from_str(std::string timeframe) { return timeframe_from_str(timeframe); }
Timeframe from_duration(Duration duration) { return timeframe_from_duration(duration); }

// count_if gives None for every other kind and for Unknown. For example, Days(3).days is 3 and
// Days(3).hours is None.
template <Kind K>
std::optional<std::uint64_t> count_of(const Timeframe& timeframe) {
    return timeframe.count_if(K);
}
bool is_unknown(const Timeframe& timeframe) { return timeframe.is_unknown(); }

// Python callers get ValueError here, where internal callers treat a period
// without a length as a fatal error.
Duration duration_of(const Timeframe& timeframe) {
    // timeframe_to_duration gives no length for Ticks, Ranges and Unknown. All three raise
    // "Invalid timeframe", but only Unknown gets the note, because it is what from_str returns for
    // text it cannot read.
    std::optional<Duration> length = timeframe_to_duration(timeframe);
    if (length) return *length;
    Error error(ErrorKind::value, "Invalid timeframe");
    if (timeframe.is_unknown()) {
        error.add_note("an Unknown period has no length; it is what Timeframe.from_str gives for a text it does not "
                       "read. " + std::string(timeframe_forms_note));
    }
    throw error;
}

std::string text_of(const Timeframe& timeframe) { return timeframe_text(timeframe); }
std::string debug_of(const Timeframe& timeframe) { return timeframe_debug(timeframe); }

} // namespace

// Only a refused str gets a note; a refused object of any other type is left as it was.
void py::ClassInfo<Timeframe>::add_conversion_note(PyObject* refused) {
    if (!PyUnicode_Check(refused)) return;
    std::string note = "a period is a Timeframe, not a text";
    const auto code_of = [](Timeframe timeframe) {
        return timeframe.is_unknown() ? std::string("Timeframe.Unknown()") : "Timeframe." + timeframe_debug(timeframe);
    };
    // The refusal stays pending while the text is read.
    PyObject *type, *value, *traceback;
    // The pending refusal is taken out so that a failed UTF-8 read can raise and be cleared
    // without replacing it. PyErr_Restore puts the refusal back before add_note runs.
    PyErr_Fetch(&type, &value, &traceback);
    Py_ssize_t size = 0;
    const char* text = PyUnicode_AsUTF8AndSize(refused, &size);
    PyErr_Clear(); // a text that UTF-8 cannot hold: no reading shown
    PyErr_Restore(type, value, traceback);
    if (text != nullptr) {
        const Timeframe read = timeframe_from_str(std::string_view(text, static_cast<std::size_t>(size)));
        const std::string call = "Timeframe.from_str(" + py::repr_for_note(refused) + ")";
        // A text that reads as a period, such as "4h" giving Hours(4), gets ": pass
        // Timeframe.from_str(...), which is Timeframe.Hours(4)". A text like "1d" reads as Unknown
        // and gets ", and Timeframe.from_str(...) is Timeframe.Unknown()".
        note += read.is_unknown() ? ", and " + call + " is " + code_of(read)
                                  : ": pass " + call + ", which is " + code_of(read);
    }
    py::add_note(note + ". " + std::string(timeframe_forms_note));
}

// Each static method names its single parameter so Python callers can pass it by keyword. All nine
// count getters share count_of, so a value has a non-None count under exactly one getter, or none
// when it is Unknown.
void py::ClassInfo<Timeframe>::describe(ClassBuilder<Timeframe>& builder) {
    builder.str<&text_of>()
        .static_method<&from_str>("from_str", {py::required("timeframe")})
        .repr<&debug_of>()
        .static_method<&make<Kind::Years>>("Years", {py::required("value")})
        .static_method<&make<Kind::Months>>("Months", {py::required("value")})
        .static_method<&make<Kind::Weeks>>("Weeks", {py::required("value")})
        .static_method<&make<Kind::Days>>("Days", {py::required("value")})
        .static_method<&make<Kind::Hours>>("Hours", {py::required("value")})
        .static_method<&make<Kind::Minutes>>("Minutes", {py::required("value")})
        .static_method<&make<Kind::Seconds>>("Seconds", {py::required("value")})
        .static_method<&make<Kind::Ticks>>("Ticks", {py::required("value")})
        .static_method<&make<Kind::Ranges>>("Ranges", {py::required("value")})
        .static_method<&make_unknown>("Unknown")
        .static_method<&from_duration>("from_duration", {py::required("duration")})
        .getter<&count_of<Kind::Years>>("years")
        .getter<&count_of<Kind::Months>>("months")
        .getter<&count_of<Kind::Weeks>>("weeks")
        .getter<&count_of<Kind::Days>>("days")
        .getter<&count_of<Kind::Hours>>("hours")
        .getter<&count_of<Kind::Minutes>>("minutes")
        .getter<&count_of<Kind::Seconds>>("seconds")
        .getter<&count_of<Kind::Ticks>>("ticks")
        .getter<&count_of<Kind::Ranges>>("ranges")
        .getter<&is_unknown>("unknown")
        .getter<&duration_of>("duration");
}

} // namespace kovalt
