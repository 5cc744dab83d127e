// The 27 metric functions as module functions of kovalt_core.
#pragma once

#include "py/python.hpp"

namespace kovalt {

// Adds the functions in their documented order; false with the Python error set.
bool add_metric_functions(PyObject* module);

} // namespace kovalt
