// How errors reach Python. Plain code throws kovalt::Error; code that called
// the interpreter and found its error indicator set throws PythonErrorSet.
// Every entry point catches once, at the boundary, with translate_exception().
#pragma once

#include "base/error.hpp"
#include "py/python.hpp"

#include <string>
#include <string_view>

namespace kovalt::py {

// Thrown after an interpreter call failed and left its error indicator set.
struct PythonErrorSet {};

// Throws PythonErrorSet when the indicator is set; a failed call that set no
// error becomes SystemError, as the interpreter reports it.
[[noreturn]] void throw_python_error();

// Returns the new reference, or throws when the interpreter call failed.
inline PyObject* check(PyObject* result) {
    if (result == nullptr) throw_python_error();
    return result;
}

// Sets the Python error for the exception being handled; call first thing
// inside catch (...). A forced unwind is rethrown untouched.
void translate_exception();

// Sets the Python exception of a plain error's kind, with its notes.
void set_error(const Error& error);

// Adds a note (PEP 678) to the pending exception: through add_note() where the
// interpreter has it (3.11 on), else appended to its __notes__ list, which
// 3.10's tools and pytest read the same way. The pending error is never lost:
// a note that cannot be added is dropped.
void add_note(std::string_view note);

// The repr of a value for a note, at most 60 bytes of UTF-8: a longer one is
// cut before a character and ends in "..."; "?" when it has none. A pending
// error is kept as it is.
std::string repr_for_note(PyObject* object);

// The __qualname__ of an object's type, or "<failed to extract type name>".
std::string type_name_of(PyObject* object);

// TypeError "'<type>' object cannot be converted to '<target>'".
void set_conversion_error(PyObject* object, std::string_view target);

// Replaces a pending TypeError (exactly TypeError, not a subclass) by one whose
// text is "argument '<name>': " followed by the first text, with the same
// cause and notes. Every other pending error is left as it is.
void prefix_argument_error(std::string_view name);

// Replaces the pending error by `type(message)` whose __cause__ is the error
// that was pending.
void chain_error(PyObject* type, const std::string& message);

// The interpreter could not make a result object. An error of the value itself
// (a datetime whose year Python cannot hold, a timedelta beyond its range)
// passes as it is; running out of memory (or no error at all) is printed and
// becomes RuntimeError "Python API call failed".
void set_result_failure();

} // namespace kovalt::py
