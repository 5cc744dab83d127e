/*
 * Exposes Sym and SymKind as Python classes and converts a Sym to and from a dict. visit_fields
 * lists the thirteen keys once. sym_to_dict walks that list with insert_item and sym_from_mapping
 * walks it with read_item, so both directions share the same keys and order, and a field left out
 * of visit_fields appears in neither. The kind travels as its text form in both directions. The
 * two describe functions register each Python-visible member, and every property getter hands back
 * a copy of the field.
 */
#include "market/sym_py.hpp"

#include <string>
#include <type_traits>
#include <utility>

namespace kovalt {
namespace {

// The dictionary form's keys and their order, written once for both
// directions: `visit(key, field)` for each field in declared order.
template <class Record, class Visit>
void visit_fields(Record& sym, Visit&& visit) {
    // The order is observable: it is the dict's key order, and sym_from_mapping reads in it and
    // stops at the first failing key.
    visit("id", sym.id);
    visit("ticker_id", sym.ticker_id);
    visit("kind", sym.kind);
    visit("min_tick", sym.min_tick);
    visit("min_qty", sym.min_qty);
    visit("prefix", sym.prefix);
    visit("currency", sym.currency);
    visit("base_currency", sym.base_currency);
    visit("ticker", sym.ticker);
    visit("country", sym.country);
    visit("price_scale", sym.price_scale);
    visit("point_value", sym.point_value);
    visit("metadata", sym.metadata);
}

template <class T>
void insert_item(PyObject* dict, const char* key, T value) {
    // item owns the converted value; PyDict_SetItemString adds its own reference, so the dict
    // keeps the value after item is released.
    py::Ref item = py::Ref::steal(py::check(py::to_python(std::move(value))));
    // A nonzero return leaves a Python error set, which is rethrown as is.
    if (PyDict_SetItemString(dict, key, item.get()) != 0) py::throw_python_error();
}

// The item's own conversion error stands as it is: no argument prefix; a note
// names the key and shows the value.
template <class T>
void read_item(PyObject* mapping, const char* key, T& out) {
    // The key is passed as a str object through PyObject_GetItem, so any object with item access
    // works, not only a dict; a missing key raises that object's own error.
    py::Ref key_text = py::Ref::steal(py::check(PyUnicode_FromString(key)));
    py::Ref item = py::Ref::steal(py::check(PyObject_GetItem(mapping, key_text.get())));
    // When conversion fails, a Python error is pending; the note is attached to it before it is
    // rethrown.
    if (py::FromPython<T>::convert(item.get(), out)) return;
    py::add_note(std::string("key '") + key + "' of the mapping holds " + py::repr_for_note(item.get()));
    py::throw_python_error();
}

// Properties: one getter and one setter per field. Getters return copies, so
// each read of `kind` makes a new SymKind object.
template <auto Field>
auto get_field(const Sym& sym) {
    return sym.*Field;
}

template <auto Field>
void set_field(Sym& sym, std::remove_cvref_t<decltype(std::declval<Sym&>().*Field)> value) {
    // The value is stored without any check, so Python can set min_tick to NaN or a negative
    // number; only check_sym_steps refuses it later.
    sym.*Field = std::move(value);
}

// The no-argument constructor gives NaN steps, empty texts and kind Unknown, so a fresh Sym fails
// check_sym_steps and its qty_scale raises.
Sym make_default_sym() { return Sym{}; }

Sym from_dict(py::Object mapping) { return sym_from_mapping(mapping.object); }

py::Ref to_dict(const Sym& sym) { return sym_to_dict(sym); }

// Same exact match as sym_kind_from_string: "Crypto" gives Other("Crypto").
SymKind kind_from_str(std::string kind) { return sym_kind_from_string(kind); }

} // namespace

py::Ref sym_to_dict(const Sym& sym) {
    py::Ref dict = py::Ref::steal(py::check(PyDict_New()));
    visit_fields(sym, [&](const char* key, const auto& field) {
        // The kind is chosen at compile time by the field's type and written as text;
        // Other("crypto") is written as "crypto" and reads back as Crypto.
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(field)>, SymKind>) {
            insert_item(dict.get(), key, sym_kind_to_string(field));
        } else {
            insert_item(dict.get(), key, field);
        }
    });
    return dict;
}

Sym sym_from_mapping(PyObject* mapping) {
    // Each field is either overwritten or an exception leaves the function, so a partly read Sym
    // is never returned.
    Sym sym;
    visit_fields(sym, [&](const char* key, auto& field) {
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(field)>, SymKind>) {
            // None is refused here, unlike the text fields.
            std::string text;
            // Read as std::string rather than an optional, so a None kind fails conversion.
            read_item(mapping, key, text);
            field = sym_kind_from_string(text);
        } else {
            read_item(mapping, key, field);
        }
    });
    return sym;
}

// qty_scale is a read-only getter that computes from min_qty on each read and raises the fatal
// error when min_qty is not above 0.
void py::ClassInfo<Sym>::describe(ClassBuilder<Sym>& builder) {
    builder.constructor<&make_default_sym>()
        .str<&sym_text>()
        .repr<&sym_text>()
        .property<&get_field<&Sym::id>, &set_field<&Sym::id>>("id")
        .property<&get_field<&Sym::ticker_id>, &set_field<&Sym::ticker_id>>("ticker_id")
        .property<&get_field<&Sym::kind>, &set_field<&Sym::kind>>("kind")
        .property<&get_field<&Sym::min_tick>, &set_field<&Sym::min_tick>>("min_tick")
        .property<&get_field<&Sym::min_qty>, &set_field<&Sym::min_qty>>("min_qty")
        .property<&get_field<&Sym::prefix>, &set_field<&Sym::prefix>>("prefix")
        .property<&get_field<&Sym::currency>, &set_field<&Sym::currency>>("currency")
        .property<&get_field<&Sym::base_currency>, &set_field<&Sym::base_currency>>("base_currency")
        .property<&get_field<&Sym::ticker>, &set_field<&Sym::ticker>>("ticker")
        .property<&get_field<&Sym::country>, &set_field<&Sym::country>>("country")
        .property<&get_field<&Sym::price_scale>, &set_field<&Sym::price_scale>>("price_scale")
        .property<&get_field<&Sym::point_value>, &set_field<&Sym::point_value>>("point_value")
        .property<&get_field<&Sym::metadata>, &set_field<&Sym::metadata>>("metadata")
        .getter<&qty_scale>("qty_scale")
        .static_method<&from_dict>("from_dict", {required("dict")})
        .method<&to_dict>("to_dict")
        .static_method<&sym_btc_usd>("BTC_USD")
        .static_method<&sym_eth_usd>("ETH_USD")
        .static_method<&sym_sol_usd>("SOL_USD")
        .static_method<&sym_doge_usd>("DOGE_USD");
}

// No constructor is registered, so instances come only from the static methods. str and repr give
// the same text, so Other("stock") and Stock() print alike.
void py::ClassInfo<SymKind>::describe(ClassBuilder<SymKind>& builder) {
    builder.getter<&sym_kind_periods>("periods")
        .str<&sym_kind_to_string>()
        .repr<&sym_kind_to_string>()
        .static_method<&kind_from_str>("from_str", {required("kind")})
        .static_method<&SymKind::Stock>("Stock")
        .static_method<&SymKind::Future>("Future")
        .static_method<&SymKind::Option>("Option")
        .static_method<&SymKind::Forex>("Forex")
        .static_method<&SymKind::Crypto>("Crypto")
        .static_method<&SymKind::Unknown>("Unknown")
        .static_method<&SymKind::Other>("Other", {required("kind")});
}

} // namespace kovalt
