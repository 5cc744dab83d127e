// Every class of `_lib`, in registration order: a class is one row here plus
// its definition (state and step) in its family file.
#include "lib/indicator_table.hpp"

#include "lib/moving_averages.hpp"
#include "lib/oscillators.hpp"
#include "lib/script.hpp"

namespace kovalt {

namespace {

using Registration = bool (*)(PyObject* module);

constexpr Registration registration_order[] = {
    &add_indicator<Sma>,
    &add_indicator<Rsi>,
    &add_indicator<ScriptMain>,
};

} // namespace

bool register_indicator_classes(PyObject* module) {
    for (Registration add : registration_order) {
        if (!add(module)) return false;
    }
    return true;
}

} // namespace kovalt
