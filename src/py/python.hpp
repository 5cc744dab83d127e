// The one place that includes the interpreter's headers: the stable C interface
// of CPython 3.10, so that one build serves every later version.
#pragma once

#ifndef Py_LIMITED_API
#define Py_LIMITED_API 0x030A0000
#endif
#define PY_SSIZE_T_CLEAN
#include <Python.h>
