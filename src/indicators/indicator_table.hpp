#pragma once

#include "py/python.hpp"

namespace kovalt {

// Adds the indicator classes to module `_lib` in registration order; false
// with the Python error set at the first failure.
bool register_indicator_classes(PyObject* module);

} // namespace kovalt
