/*
 * Exposes trades to Python: getters read single fields of TradeEvent and Trade, each returning its
 * value by copy, and to_dict builds a dict with fixed keys, nesting the event dicts or None inside
 * a trade's dict. TradeDirection gets Long and Short class attributes, a repr, int conversion and
 * an equality comparison. Both of those slots read the enum through a shared borrow of the object
 * and return null when taking the borrow fails.
 */
#include "backtest/trade_py.hpp"

#include "py/dict.hpp"

namespace kovalt {
namespace {

// ---- TradeEvent

std::optional<std::string> event_id(const TradeEvent& event) { return event.id; }
std::uint64_t event_order_bar_index(const TradeEvent& event) { return event.order_bar_index; }
std::uint64_t event_fill_bar_index(const TradeEvent& event) { return event.fill_bar_index; }
double event_price(const TradeEvent& event) { return event.price; }
std::optional<std::string> event_comment(const TradeEvent& event) { return event.comment; }

py::Ref event_dict(const TradeEvent& event) {
    return py::DictBuilder()
        .set("id", event.id)
        .set("order_bar_index", event.order_bar_index)
        .set("fill_bar_index", event.fill_bar_index)
        .set("price", event.price)
        .set("comment", event.comment)
        .finish();
}

// ---- Trade

double trade_size(const Trade& trade) { return trade.size; }
std::optional<TradeEvent> trade_entry(const Trade& trade) { return trade.entry; }
std::optional<TradeEvent> trade_exit(const Trade& trade) { return trade.exit; }
double trade_pnl(const Trade& trade) { return trade.pnl; }
TradeDirection direction_of(const Trade& trade) { return trade_direction(trade); }
bool trade_is_active(const Trade& trade) { return trade.is_active(); }
bool trade_is_closed(const Trade& trade) { return trade.is_closed(); }

// Gives None for an absent event, otherwise the event's own dict; a Python error while building it
// is cleared and ended through fatal, so trade_dict never receives a failed value.
py::Ref optional_event_dict(const std::optional<TradeEvent>& event) {
    if (!event) return py::Ref::borrow(Py_None);
    try {
        return event_dict(*event);
    } catch (const py::PythonErrorSet&) {
        PyErr_Clear();
        fatal("failed to build the dict of a trade event");
    }
}

// Keys in this order: size, pnl, entry, exit (not the field order).
py::Ref trade_dict(const Trade& trade) {
    return py::DictBuilder()
        .set("size", trade.size)
        .set("pnl", trade.pnl)
        .set("entry", optional_event_dict(trade.entry))
        .set("exit", optional_event_dict(trade.exit))
        .finish();
}

constexpr const char* size_doc =
    "the direction and the number of contracts traded in the closed trade. If the value is > 0, the market position "
    "was long. If the value is < 0, the market position was short.";

// ---- TradeDirection

std::string direction_text(const TradeDirection& direction) {
    // Any value that is not Long prints as Short.
    return direction == TradeDirection::Long ? "TradeDirection.Long" : "TradeDirection.Short";
}

PyObject* make_long() { return py::create_object<TradeDirection>(TradeDirection::Long); }
PyObject* make_short() { return py::create_object<TradeDirection>(TradeDirection::Short); }

// int(direction) is the enum's underlying value, 1 for Long and -1 for Short.
PyObject* direction_int(PyObject* self) {
    py::LockMarker marker;
    py::SharedBorrow<TradeDirection> borrow;
    if (!borrow.take(self)) return nullptr;
    return PyLong_FromLong(static_cast<long>(borrow.value()));
}

// == and != against another TradeDirection or anything that converts to an
// integer through __index__ (a float does not); everything else, and every
// ordering, is left to the interpreter.
PyObject* direction_compare(PyObject* self, PyObject* other, int operation) {
    py::LockMarker marker;
    // Orderings return NotImplemented before any borrow is taken.
    if (operation != Py_EQ && operation != Py_NE) Py_RETURN_NOTIMPLEMENTED;
    py::SharedBorrow<TradeDirection> borrow;
    if (!borrow.take(self)) return nullptr;
    const long long value = static_cast<long long>(borrow.value());
    long long other_value = 0;
    PyTypeObject* type = Py_TYPE(self);
    // Only an object of exactly self's type is read as a direction; everything else, subclasses
    // included, goes through __index__.
    if (Py_TYPE(other) == type) {
        py::SharedBorrow<TradeDirection> other_borrow;
        if (!other_borrow.take(other)) return nullptr;
        other_value = static_cast<long long>(other_borrow.value());
    } else {
        // A float, str or None has no __index__, so the error is cleared and NotImplemented lets
        // the interpreter fall back; Long == 1.0 then ends as an identity test and is False, while
        // Long == True is True since True indexes to 1.
        py::Ref index = py::Ref::steal(PyNumber_Index(other));
        if (!index) {
            PyErr_Clear();
            Py_RETURN_NOTIMPLEMENTED;
        }
        other_value = PyLong_AsLongLong(index.get());
        // An int beyond long long sets an overflow error and is treated like a non-integer; a real
        // -1 passes because no error is pending, so Short == -1 is True.
        if (other_value == -1 && PyErr_Occurred()) {
            PyErr_Clear();
            Py_RETURN_NOTIMPLEMENTED;
        }
    }
    const bool equal = value == other_value;
    // For != the result flips, so unequal values give True.
    return Py_NewRef((operation == Py_EQ) == equal ? Py_True : Py_False);
}

} // namespace

void py::ClassInfo<TradeEvent>::describe(ClassBuilder<TradeEvent>& builder) {
    builder.getter<&event_id>("id")
        .getter<&event_order_bar_index>("order_bar_index")
        .getter<&event_fill_bar_index>("fill_bar_index")
        .getter<&event_price>("price")
        .getter<&event_comment>("comment")
        .method<&event_dict>("to_dict");
}

// direction, is_active and is_closed are read-only properties derived from size, entry and exit
// rather than stored.
void py::ClassInfo<Trade>::describe(ClassBuilder<Trade>& builder) {
    builder.getter<&trade_size>("size", size_doc)
        .getter<&trade_entry>("entry")
        .getter<&trade_exit>("exit")
        .getter<&trade_pnl>("pnl")
        .getter<&direction_of>("direction")
        .getter<&trade_is_active>("is_active")
        .getter<&trade_is_closed>("is_closed")
        .method<&trade_dict>("to_dict");
}

// No hash slot: with a comparison of its own the interpreter makes the class
// unhashable.
void py::ClassInfo<TradeDirection>::describe(ClassBuilder<TradeDirection>& builder) {
    // Long and Short become class attributes made by the factory functions; nb_int and richcompare
    // are set as raw slots.
    builder.class_attribute("Long", &make_long)
        .class_attribute("Short", &make_short)
        .repr<&direction_text>()
        .slot(Py_nb_int, reinterpret_cast<void*>(&direction_int))
        .slot(Py_tp_richcompare, reinterpret_cast<void*>(&direction_compare));
}

} // namespace kovalt
