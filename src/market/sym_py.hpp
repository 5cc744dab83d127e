// The Python classes Sym and SymKind, and the dictionary form of a Sym.
#pragma once

#include "market/sym.hpp"
#include "py/class.hpp"
#include "py/ref.hpp"

template <>
struct kovalt::py::ClassInfo<kovalt::Sym> {
    static constexpr std::string_view name = "Sym";
    static constexpr std::string_view thread_name = {};
    static void describe(ClassBuilder<Sym>& builder);
};

template <>
struct kovalt::py::ClassInfo<kovalt::SymKind> {
    static constexpr std::string_view name = "SymKind";
    static constexpr std::string_view thread_name = {};
    static void describe(ClassBuilder<SymKind>& builder);
};

namespace kovalt {

// A new dict with the 13 fields in declared order: texts as str or None, the
// kind as its text form, numbers as float.
py::Ref sym_to_dict(const Sym& sym);

// Reads the 13 keys by item access from any object that has it, in declared
// field order, converting each value before the next key is read. Throws
// py::PythonErrorSet with the first error as it stands: the mapping's own
// error for a missing key (KeyError for a dict), the conversion TypeError for a
// text field or a kind that is not a str, the interpreter's float() error for a
// number. Other keys are never read.
Sym sym_from_mapping(PyObject* mapping);

} // namespace kovalt
