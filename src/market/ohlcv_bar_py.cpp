/*
 * Exposes OhlcvBar to Python as a class: a constructor whose seven fields are all optional, the
 * debug text as both str and repr, a read-write property per field, and the merge, to_dict and
 * from_dict methods. Each binding is a small free function handed to
 * ClassInfo<OhlcvBar>::describe, which wires them into the class.
 */
#include "market/ohlcv_py.hpp"

#include "py/datetime.hpp"
#include "py/dict.hpp"

namespace kovalt {
namespace {

// The constructor takes None for every field; the price setters do not.
OhlcvBar make_bar(OptionalInstant open_time, OptionalInstant close_time, std::optional<double> open,
                  std::optional<double> high, std::optional<double> low, std::optional<double> close,
                  std::optional<double> volume) {
    // A price left as None becomes missing_price (NaN), as in a default bar, so OhlcvBar(open=1.0)
    // has NaN high, low, close and volume.
    return OhlcvBar(open_time, close_time, open.value_or(missing_price), high.value_or(missing_price),
                    low.value_or(missing_price), close.value_or(missing_price), volume.value_or(missing_price));
}

// Free functions wrap the member accessors so that describe can pass each getter and setter to
// property by address.
OptionalInstant open_time_of(const OhlcvBar& bar) { return bar.open_time(); }
OptionalInstant close_time_of(const OhlcvBar& bar) { return bar.close_time(); }
void set_open_time(OhlcvBar& bar, OptionalInstant time) { bar.set_open_time(time); }
void set_close_time(OhlcvBar& bar, OptionalInstant time) { bar.set_close_time(time); }

// One instantiation per price field: price_of<&OhlcvBar::high> reads bar.high, and the same
// pointer-to-member passed to set_price writes it.
template <double OhlcvBar::*Field>
double price_of(const OhlcvBar& bar) {
    return bar.*Field;
}
template <double OhlcvBar::*Field>
void set_price(OhlcvBar& bar, double value) {
    bar.*Field = value;
}

// The receiver is held exclusively for the call, so bar.merge(bar) is refused
// when `other` is borrowed.
OhlcvBar merge(OhlcvBar& self, OhlcvBar other) { return self.merge(other); }

// Builds a new dict keyed by the seven property names, times first and then the prices in field
// order.
py::Ref to_dict(const OhlcvBar& bar) {
    return py::DictBuilder()
        .set("open_time", bar.open_time())
        .set("close_time", bar.close_time())
        .set("open", bar.open)
        .set("high", bar.high)
        .set("low", bar.low)
        .set("close", bar.close)
        .set("volume", bar.volume)
        .finish();
}

// Reads the seven fields as attributes, not keys: any row object with those
// attributes (an OhlcvBar among them) is accepted, a plain dict is not.
OhlcvBar from_dict(py::Object object) {
    PyObject* source = object.object;
    const OptionalInstant open_time = py::attribute_as<OptionalInstant>(source, "open_time");
    const OptionalInstant close_time = py::attribute_as<OptionalInstant>(source, "close_time");
    const double open = py::attribute_as<double>(source, "open");
    const double high = py::attribute_as<double>(source, "high");
    const double low = py::attribute_as<double>(source, "low");
    const double close = py::attribute_as<double>(source, "close");
    const double volume = py::attribute_as<double>(source, "volume");
    // No check is made here; sanity_check_bars reports bad values.
    return OhlcvBar(open_time, close_time, open, high, low, close, volume);
}

// Serves both str and repr, so both give the "OhlcvBar { open_time: ..., volume: ... }" form.
std::string debug_of(const OhlcvBar& bar) { return bar.debug_text(); }

} // namespace

// Every constructor keyword is optional; merge requires `other` and from_dict requires `obj`, with
// from_dict bound as a static method.
void py::ClassInfo<OhlcvBar>::describe(ClassBuilder<OhlcvBar>& builder) {
    builder
        .constructor<&make_bar>({py::optional("open_time"), py::optional("close_time"), py::optional("open"),
                                 py::optional("high"), py::optional("low"), py::optional("close"),
                                 py::optional("volume")})
        .str<&debug_of>()
        .repr<&debug_of>()
        .property<&open_time_of, &set_open_time>("open_time")
        .property<&close_time_of, &set_close_time>("close_time")
        .property<&price_of<&OhlcvBar::open>, &set_price<&OhlcvBar::open>>("open")
        .property<&price_of<&OhlcvBar::high>, &set_price<&OhlcvBar::high>>("high")
        .property<&price_of<&OhlcvBar::low>, &set_price<&OhlcvBar::low>>("low")
        .property<&price_of<&OhlcvBar::close>, &set_price<&OhlcvBar::close>>("close")
        .property<&price_of<&OhlcvBar::volume>, &set_price<&OhlcvBar::volume>>("volume")
        .method<&merge>("merge", {py::required("other")})
        .method<&to_dict>("to_dict")
        .static_method<&from_dict>("from_dict", {py::required("obj")});
}

} // namespace kovalt
