// A small extension built only for the tests: classes that exercise every
// argument kind, borrow rule and thread rule of the binding layer, so that the
// layer is tested on its own and not only through the library's classes.
#include "py/module.hpp"
#include "indicators/alert_py.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace probe {

// Holds the state the probe methods change: add accumulates into value and counts one step per
// call, and steps is what str, repr and len report.
struct Counter {
    double value = 0.0;
    std::int64_t steps = 0;
};

// Carries only a tag; it is passed by value into Counter.tag_of and built through the static
// method make, since its class declares no constructor.
struct Plain {
    std::int64_t tag = 0;
};

} // namespace probe

// Counter gets a non-empty thread_name while Plain gets an empty one, so between them the probe
// classes cover both settings of that field.
template <>
struct kovalt::py::ClassInfo<probe::Counter> {
    static constexpr std::string_view name = "Counter";
    static constexpr std::string_view thread_name = "kovalt_probe::Counter";
    static void describe(ClassBuilder<probe::Counter>& builder);
};

template <>
struct kovalt::py::ClassInfo<probe::Plain> {
    static constexpr std::string_view name = "Plain";
    static constexpr std::string_view thread_name = {};
    static void describe(ClassBuilder<probe::Plain>& builder);
};

namespace probe {
namespace {

using kovalt::py::defaulted;
using kovalt::py::optional;
using kovalt::py::required;
using kovalt::py::unset;

// An omitted steps argument arrives as an empty optional and becomes 0, so Counter(2.5) starts
// with value 2.5 and 0 steps.
Counter make_counter(double value, std::optional<std::int64_t> steps) {
    return Counter{value, steps.value_or(0)};
}

// Adds x to the value; every argument kind's result comes back for checking.
double add_to_counter(Counter& self, double x, std::optional<std::int64_t> times) {
    // Adds x once per repetition, one repetition by default; times of 0 or less adds nothing. For
    // example, value 1.0, x 2.0 and times 3 give 7.0.
    for (std::int64_t i = 0; i < times.value_or(1); ++i) self.value += x;
    // Incremented once per call whatever times is, so steps counts calls and not additions.
    ++self.steps;
    return self.value;
}

// Echoes every argument unchanged, so a test can compare each scalar kind, plain and optional,
// after its trip into C++ and back.
std::tuple<double, std::optional<double>, std::int64_t, std::uint64_t, bool, std::optional<bool>, std::string,
           std::optional<std::string>>
scalars(const Counter&, double f, std::optional<double> of, std::int64_t i, std::uint64_t u, bool b,
        std::optional<bool> ob, std::string s, std::optional<std::string> os) {
    return {f, of, i, u, b, ob, s, os};
}

// Echoes both lists, covering a list of floats and a list whose elements may be None.
std::tuple<std::vector<double>, std::vector<std::optional<bool>>> lists(const Counter&, std::vector<double> floats,
                                                                        std::vector<std::optional<bool>> flags) {
    return {floats, flags};
}

// Takes a Plain by value, so a bound object of one probe class is converted as an argument of
// another class's method.
std::int64_t tag_of(const Counter&, Plain plain) { return plain.tag; }

// A missing d counts as 0: three(1, 2, 3) gives "6", and three(1, 2, 3, 4) gives "10".
std::string three(const Counter&, std::int64_t a, std::int64_t b, std::int64_t c, std::optional<std::int64_t> d) {
    return std::to_string(a + b + c + d.value_or(0));
}

// For the call-overhead benchmark: as little work as the builtins it is compared with.
double pair(const Counter&, double x, std::int64_t n) { return x + static_cast<double>(n); }
// A free function with no object argument, bound below as a static method of Plain.
double twice(double x) { return x + x; }

double value_of(const Counter& self) { return self.value; }
void set_value(Counter& self, double value) { self.value = value; }
std::int64_t steps_of(const Counter& self) { return self.steps; }
std::string counter_text(const Counter& self) { return "Counter(" + std::to_string(self.steps) + ")"; }
// Bound as len(), which reports the number of add calls.
std::uint64_t counter_length(const Counter& self) { return static_cast<std::uint64_t>(self.steps); }
// Both failure helpers exist only so tests can see how each kind of error from the library
// surfaces in Python.
void fail_value(const Counter&) { kovalt::value_error("Invalid probe"); }
void fail_fatal(const Counter&) { kovalt::fatal("probe precondition failed"); }

Plain make_plain(std::int64_t tag) { return Plain{tag}; }
std::int64_t plain_tag(const Plain& self) { return self.tag; }

double scale(double x, double y) { return x * y; }

// One alert in its dictionary form, for the tests of that form.
std::vector<kovalt::Alert> alerts(std::optional<std::string> title, std::optional<std::string> message,
                                  std::uint64_t bar_index, std::int64_t seconds, std::int64_t nanoseconds) {
    // Wraps the one alert in a vector, so the result is a list with a single element. The
    // nanoseconds are cast to the unsigned 32-bit field of Instant.
    return {kovalt::Alert{title, message, bar_index,
                          kovalt::Instant{seconds, static_cast<std::uint32_t>(nanoseconds)}}};
}
// greet("bob", True) gives "bob!"; with loud left at its default of False it gives "bob".
std::string greet(std::string name, bool loud) { return loud ? name + "!" : name; }

// The && chain stops at the first registration that fails and returns false, so the later classes
// and functions are not added after a failure.
bool populate(PyObject* module) {
    return kovalt::py::add_class<Counter>(module) && kovalt::py::add_class<Plain>(module) &&
           kovalt::py::add_function<&scale>(module, "scale", {required("x"), required("y")}) &&
           kovalt::py::add_function<&greet>(module, "greet", {required("name"), defaulted("loud", false)}) &&
           kovalt::py::add_function<&alerts>(module, "alerts",
                                             {optional("title"), optional("message"), required("bar_index"),
                                              required("seconds"), required("nanoseconds")});
}

// The module is named kovalt_probe, has an empty docstring, a state size of 0 and no method table;
// all of its contents come from populate.
kovalt::py::ModuleDefinition probe_module{&populate, {PyModuleDef_HEAD_INIT, "kovalt_probe", "", 0, nullptr}};

} // namespace
} // namespace probe

// The value argument carries both its default and the text "0.0" for it. The add and lists methods
// declare their arguments with unset rather than required, so every argument kind appears at least
// once on this class.
void kovalt::py::ClassInfo<probe::Counter>::describe(ClassBuilder<probe::Counter>& builder) {
    using namespace probe;
    // str and repr share counter_text, so after two add calls both give "Counter(2)".
    builder.constructor<&make_counter>({defaulted("value", 0.0, "0.0"), optional("steps")})
        .method<&add_to_counter>("add", {unset("x"), optional("times")})
        .method<&scalars>("scalars", {required("f"), optional("of"), required("i"), required("u"), required("b"),
                                      optional("ob"), required("s"), optional("os")})
        .method<&lists>("lists", {unset("floats"), unset("flags")})
        .method<&tag_of>("tag_of", {required("plain")})
        .method<&three>("three", {required("a"), required("b"), required("c"), optional("d")})
        .method<&pair>("pair", {required("x"), required("n")})
        .method<&fail_value>("fail_value")
        .method<&fail_fatal>("fail_fatal")
        .property<&value_of, &set_value>("value")
        .getter<&steps_of>("steps")
        .str<&counter_text>()
        .repr<&counter_text>()
        .length<&counter_length>();
}

// Plain has no constructor entry, so make is the way a test builds one with a tag.
void kovalt::py::ClassInfo<probe::Plain>::describe(ClassBuilder<probe::Plain>& builder) {
    using namespace probe;
    builder.static_method<&make_plain>("make", {required("tag")})
        .static_method<&twice>("twice", {required("x")})
        .getter<&plain_tag>("tag");
}

// The function name follows the PyInit_<module> rule, so it must match the "kovalt_probe" name in
// probe_module for the import to find it.
PyMODINIT_FUNC PyInit_kovalt_probe() { return kovalt::py::initialise_module(probe::probe_module); }
