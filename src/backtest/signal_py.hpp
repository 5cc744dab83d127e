// The Python class Signal with its text and dictionary forms. A Signal
// argument (Backtest.signal, the elements of signal_list and the values of
// signal_dict) is copied out of its object under a shared borrow, so later
// changes to the Python object never reach a signal already handed over.
#pragma once

#include "backtest/signal.hpp"
#include "py/class.hpp"
#include "py/ref.hpp"

template <>
struct kovalt::py::ClassInfo<kovalt::Signal> {
    static constexpr std::string_view name = "Signal";
    static constexpr std::string_view thread_name = {};
    static void describe(ClassBuilder<Signal>& builder);
};

namespace kovalt {

// {"kind": {"kind": <variant name>, "value": <float, or () for Hold and
// CloseAll>}, "id": <str or None>, "comment": <str or None>}, keys in this order.
py::Ref signal_to_dict(const Signal& signal);

// The inverse of signal_to_dict for any mapping; every failure is a ValueError
// (kovalt::Error) with the reader's text, such as "missing field `value`".
Signal signal_from_mapping(PyObject* mapping);

} // namespace kovalt
