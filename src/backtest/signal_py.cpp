/*
 * Binds Signal to Python and converts it to and from plain dicts. signal_to_dict writes {"kind":
 * {"kind": name, "value": payload or ()}, "id": ..., "comment": ...}, and signal_from_mapping
 * reads the same shape back from any mapping. read_kind accepts "kind" and "value" in either
 * order. When the payload comes first its variant is still unknown, so buffer_value captures it in
 * a neutral BufferedValue and convert_buffered applies the variant's rules afterwards. Python
 * errors met while reading surface as ValueError through raise_pending_as_value_error, and the
 * class description at the end wires the constructors, properties and conversions into the Python
 * type.
 */
#include "backtest/signal_py.hpp"

#include "base/text.hpp"
#include "py/dict.hpp"

#include <array>
#include <string>
#include <string_view>

namespace kovalt {
namespace {

// ---- Reading helpers ----------------------------------------------------------
// Every failure of the dictionary reader is a ValueError carrying a text: the
// reader's own, or "<exception type>: <text>" for a Python error raised while
// the mapping is read.

[[noreturn]] void raise_pending_as_value_error() {
    // Fetching takes the pending error and clears it. Normalising turns a raw value into an
    // exception instance, so its str() gives the real message.
    PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    // Held in Refs so that all three references are released on every way out, including the raise
    // at the end.
    py::Ref type_ref = py::Ref::steal(type);
    py::Ref value_ref = py::Ref::steal(value);
    py::Ref traceback_ref = py::Ref::steal(traceback);
    std::string text = "unknown error";
    if (type_ref) {
        // For ValueError("bad") the text becomes "ValueError: bad". A type whose __name__ is
        // missing or not a str falls back to "Exception".
        py::Ref name = py::Ref::steal(PyObject_GetAttrString(type_ref.get(), "__name__"));
        const char* utf8 = name && PyUnicode_Check(name.get()) ? PyUnicode_AsUTF8AndSize(name.get(), nullptr) : nullptr;
        text = utf8 != nullptr ? utf8 : "Exception";
        // Drops any error left by the name lookup or the UTF-8 step, so PyObject_Str runs with no
        // error pending.
        PyErr_Clear();
        py::Ref message = py::Ref::steal(value_ref ? PyObject_Str(value_ref.get()) : nullptr);
        const char* message_utf8 =
            message && PyUnicode_Check(message.get()) ? PyUnicode_AsUTF8AndSize(message.get(), nullptr) : nullptr;
        text += ": ";
        if (message_utf8 != nullptr) text += message_utf8;
        // A str() that fails leaves the text as "TypeError: " with an empty message, and its own
        // error is discarded here.
        PyErr_Clear();
    }
    value_error(std::move(text));
}

// Passes a new reference straight through and turns the null that marks a Python error into a
// ValueError.
PyObject* checked(PyObject* result) {
    if (result == nullptr) raise_pending_as_value_error();
    return result;
}

// collections.abc.<name>, looked up once and kept for the process.
PyObject* abstract_class(const char* name) {
    // Runs only when a function-local static below is first initialised. The returned class
    // reference is never released, so it stays for the process.
    py::Ref module = py::Ref::steal(checked(PyImport_ImportModule("collections.abc")));
    return checked(PyObject_GetAttrString(module.get(), name));
}

bool is_instance_of(PyObject* object, PyObject* abstract) {
    const int result = PyObject_IsInstance(object, abstract);
    // A negative result means isinstance itself raised, for example from a custom
    // __instancecheck__.
    if (result < 0) raise_pending_as_value_error();
    return result == 1;
}

bool is_mapping(PyObject* object) {
    // Exact dicts are accepted without importing collections.abc or calling isinstance.
    if (PyDict_Check(object)) return true;
    static PyObject* mapping = abstract_class("Mapping");
    return is_instance_of(object, mapping);
}

bool is_sequence(PyObject* object) {
    // Lists and tuples are accepted before the abstract Sequence check is tried.
    if (PyList_Check(object) || PyTuple_Check(object)) return true;
    static PyObject* sequence = abstract_class("Sequence");
    return is_instance_of(object, sequence);
}

[[noreturn]] void unexpected_type(PyObject* object, std::string_view target) {
    value_error("unexpected type: '" + py::type_name_of(object) + "' object cannot be converted to '" +
                std::string(target) + "'");
}

void require_mapping(PyObject* object) {
    if (!is_mapping(object)) unexpected_type(object, py::mapping_target);
}

std::string text_of(PyObject* text) {
    Py_ssize_t size = 0;
    // The size is read as well, so a text holding NUL characters is copied whole rather than cut
    // at the first one.
    const char* utf8 = PyUnicode_AsUTF8AndSize(text, &size);
    if (utf8 == nullptr) raise_pending_as_value_error();
    return std::string(utf8, static_cast<std::size_t>(size));
}

// The keys and the values of a mapping, taken once as the lists keys() and
// values() give, walked in step. Reading an item can run Python code (a
// value's __float__), and a mapping's keys() may hand out a list it keeps and
// changes: the lists are read as they stand, their lengths measured anew at
// every step.
class MappingItems {
public:
    // Both lists are taken before any item is read. A mapping whose keys() or values() raises
    // fails here as a ValueError.
    explicit MappingItems(PyObject* mapping)
        : keys_(py::Ref::steal(checked(PyMapping_Keys(mapping)))),
          values_(py::Ref::steal(checked(PyMapping_Values(mapping)))) {}

    Py_ssize_t count() const {
        const Py_ssize_t key_count = PySequence_Size(keys_.get());
        const Py_ssize_t value_count = PySequence_Size(values_.get());
        if (key_count < 0 || value_count < 0) raise_pending_as_value_error();
        // Takes the shorter length, so an index below it is inside both lists even if one of them
        // has changed since the last step.
        return key_count < value_count ? key_count : value_count;
    }
    // A key's text; a key that is not a str is refused.
    std::string key(Py_ssize_t index) const {
        py::Ref key = key_object(index);
        // A non-str key such as 1 in {1: ...} stops the read here, even for keys that are
        // otherwise skipped.
        if (!PyUnicode_Check(key.get())) value_error("dict keys must have type str");
        return text_of(key.get());
    }
    // The raw key object, used when buffering a nested map, where keys of any supported type are
    // walked.
    py::Ref key_object(Py_ssize_t index) const {
        return py::Ref::steal(checked(PySequence_GetItem(keys_.get(), index)));
    }
    py::Ref value(Py_ssize_t index) const { return py::Ref::steal(checked(PySequence_GetItem(values_.get(), index))); }

private:
    py::Ref keys_;
    py::Ref values_;
};

std::optional<std::string> read_optional_text(PyObject* value) {
    // None means the text is absent; any other non-str value is refused.
    if (value == Py_None) return std::nullopt;
    if (!PyUnicode_Check(value)) unexpected_type(value, py::text_target);
    return text_of(value);
}

// The lookup table for variant_named. Names come from signal_variant_name, so the two cannot
// disagree.
constexpr std::array<SignalKind::Variant, 4> variants{SignalKind::Variant::Size, SignalKind::Variant::EquityPct,
                                                      SignalKind::Variant::Hold, SignalKind::Variant::CloseAll};

SignalKind::Variant variant_named(const std::string& name) {
    for (SignalKind::Variant variant : variants) {
        // An exact, case-sensitive match, so "size" or "HOLD" are refused.
        if (name == signal_variant_name(variant)) return variant;
    }
    value_error("unknown variant `" + name + "`, expected one of `Size`, `EquityPct`, `Hold`, `CloseAll`");
}

// The variant: its name as a str, or a mapping whose one key names it (the
// value under that key is never looked at).
SignalKind::Variant read_variant(PyObject* value) {
    // "Hold" and {"Hold": []} both select Hold. For {"Size": 3} the 3 is ignored, and the payload
    // comes from the outer "value" field.
    if (PyUnicode_Check(value)) return variant_named(text_of(value));
    if (!is_mapping(value)) value_error("expected either a str or dict for enum");
    // The size is checked before any key is read, so an empty or two-key dict gets its own
    // message.
    const Py_ssize_t size = PyMapping_Size(value);
    if (size < 0) raise_pending_as_value_error();
    if (size != 1) value_error("expected tagged enum dict to have exactly 1 key");
    return variant_named(MappingItems(value).key(0));
}

// The payload read once the variant is known.
SignalKind read_payload(SignalKind::Variant variant, PyObject* value) {
    if (variant == SignalKind::Variant::Size || variant == SignalKind::Variant::EquityPct) {
        // PyFloat_AsDouble accepts floats, ints and objects with __float__, so Size takes 3 as
        // well as 3.0. Since -1.0 is also a valid result, only a set error marks failure.
        const double number = PyFloat_AsDouble(value);
        if (number == -1.0 && PyErr_Occurred()) raise_pending_as_value_error();
        return SignalKind{variant, number};
    }
    // Hold and CloseAll carry nothing: the value must be an empty sequence such as [] or (). A
    // list of length 2 gives "expected sequence of length 0, got 2".
    if (!is_sequence(value)) unexpected_type(value, py::sequence_target);
    const Py_ssize_t length = PySequence_Size(value);
    if (length < 0) raise_pending_as_value_error();
    if (length > 0) value_error("expected sequence of length 0, got " + std::to_string(length));
    return SignalKind{variant, 0.0};
}

// A payload met before the variant is first taken into a neutral buffer of its
// own shape (containers are walked so that an unsupported element is refused
// as it would be when buffered), then converted once the variant is known.
struct BufferedValue {
    // Only the field matching shape holds data; the others keep their zero defaults.
    enum class Shape { unit, boolean, signed_integer, unsigned_integer, floating, string, bytes, sequence, map };
    Shape shape = Shape::unit;
    bool boolean = false;
    std::int64_t signed_integer = 0;
    std::uint64_t unsigned_integer = 0;
    double floating = 0.0;
    std::string text;
    Py_ssize_t length = 0; // of a sequence
};

void buffer_elements(PyObject* iterable);

BufferedValue buffer_value(PyObject* value) {
    using Shape = BufferedValue::Shape;
    BufferedValue out;
    // None buffers as unit, the default shape of a fresh BufferedValue.
    if (value == Py_None) return out;
    // bool is tested before int because bool is an int subclass in Python, so True would otherwise
    // buffer as integer 1.
    if (PyBool_Check(value)) {
        out.shape = Shape::boolean;
        out.boolean = value == Py_True;
    } else if (PyLong_Check(value)) {
        int overflow = 0;
        // A value outside the signed 64-bit range sets overflow instead of raising and is retried
        // as unsigned. 2**63 fits there, while 2**64 or anything below -2**63 raises
        // OverflowError, which is reported as a ValueError.
        const long long number = PyLong_AsLongLongAndOverflow(value, &overflow);
        if (number == -1 && PyErr_Occurred()) raise_pending_as_value_error();
        if (overflow == 0) {
            out.shape = Shape::signed_integer;
            out.signed_integer = number;
        } else {
            const unsigned long long large = PyLong_AsUnsignedLongLong(value);
            if (large == static_cast<unsigned long long>(-1) && PyErr_Occurred()) raise_pending_as_value_error();
            out.shape = Shape::unsigned_integer;
            out.unsigned_integer = large;
        }
    } else if (PyFloat_Check(value)) {
        out.shape = Shape::floating;
        out.floating = PyFloat_AsDouble(value);
    } else if (PyUnicode_Check(value)) {
        out.shape = Shape::string;
        out.text = text_of(value);
    } else if (PyBytes_Check(value) || PyByteArray_Check(value)) {
        out.shape = Shape::bytes;
    } else if (is_mapping(value)) {
        out.shape = Shape::map;
        // Keys and values of a nested map are walked so that an unsupported element deep inside is
        // refused now. Their buffered results are dropped, since a map payload is refused later
        // anyway.
        MappingItems items(value);
        for (Py_ssize_t i = 0; i < items.count(); ++i) {
            buffer_value(items.key_object(i).get());
            buffer_value(items.value(i).get());
        }
    } else if (PyAnySet_Check(value) || is_sequence(value)) {
        out.shape = Shape::sequence;
        out.length = PyObject_Size(value);
        if (out.length < 0) raise_pending_as_value_error();
        buffer_elements(value);
    } else {
        // Any other object, such as an instance of a plain user class, stops the read.
        value_error("unsupported type " + py::type_name_of(value));
    }
    return out;
}

void buffer_elements(PyObject* iterable) {
    // The loop ends when the iterator is exhausted or raises; the check after it tells the two
    // cases apart.
    py::Ref iterator = py::Ref::steal(checked(PyObject_GetIter(iterable)));
    while (PyObject* raw = PyIter_Next(iterator.get())) {
        py::Ref item = py::Ref::steal(raw);
        buffer_value(item.get());
    }
    if (PyErr_Occurred()) raise_pending_as_value_error();
}

// "boolean `true`", "integer `2`", "floating point `1.5`", "string \"abc\"", ...
std::string describe_buffered(const BufferedValue& value) {
    using Shape = BufferedValue::Shape;
    switch (value.shape) {
    case Shape::unit: return "unit value";
    case Shape::boolean: return value.boolean ? "boolean `true`" : "boolean `false`";
    case Shape::signed_integer: return "integer `" + std::to_string(value.signed_integer) + "`";
    case Shape::unsigned_integer: return "integer `" + std::to_string(value.unsigned_integer) + "`";
    case Shape::floating: {
        std::string number = float_display(value.floating);
        // A finite float always shows a decimal point here ("2.0", "-0.0").
        if (number.find('.') == std::string::npos && number.find_first_of("Ni") == std::string::npos) number += ".0";
        return "floating point `" + number + "`";
    }
    case Shape::string: return "string " + string_debug(value.text);
    case Shape::bytes: return "byte array";
    case Shape::sequence: return "sequence";
    case Shape::map: return "map";
    }
    return "unit value";
}

SignalKind convert_buffered(SignalKind::Variant variant, const BufferedValue& value) {
    using Shape = BufferedValue::Shape;
    if (variant == SignalKind::Variant::Size || variant == SignalKind::Variant::EquityPct) {
        switch (value.shape) {
        // Integers widen to double; above 2**53 this rounds to the nearest representable value.
        case Shape::signed_integer: return SignalKind{variant, static_cast<double>(value.signed_integer)};
        case Shape::unsigned_integer: return SignalKind{variant, static_cast<double>(value.unsigned_integer)};
        case Shape::floating: return SignalKind{variant, value.floating};
        // A bool, string, unit, bytes, sequence or map payload is refused for a numeric variant,
        // for example "invalid type: boolean `true`, expected f64".
        default: value_error("invalid type: " + describe_buffered(value) + ", expected f64");
        }
    }
    // A payload of 5 with kind Hold gives "invalid type: integer `5`, expected tuple variant
    // SignalKind::Hold".
    if (value.shape != Shape::sequence) {
        value_error("invalid type: " + describe_buffered(value) + ", expected tuple variant SignalKind::" +
                    signal_variant_name(variant));
    }
    // A set or sequence with elements is refused by its length, as in "invalid length 2, expected
    // 0 elements in sequence".
    if (value.length != 0) {
        value_error("invalid length " + std::to_string(value.length) + ", expected 0 elements in sequence");
    }
    return SignalKind{variant, 0.0};
}

// The kind mapping: "kind" names the variant and "value" holds the payload,
// both exactly once and in either order; other keys are skipped unread.
SignalKind read_kind(PyObject* mapping) {
    require_mapping(mapping);
    MappingItems items(mapping);
    // Position in the key list shared by every call of next_field, so each call resumes just after
    // the last field it found.
    Py_ssize_t cursor = 0;
    // The index of the next "kind" or "value" key, or -1; every key passed on
    // the way must be a str.
    auto next_field = [&](bool& is_variant) -> Py_ssize_t {
        while (cursor < items.count()) {
            const Py_ssize_t index = cursor++;
            const std::string key = items.key(index);
            if (key == "kind" || key == "value") {
                is_variant = key == "kind";
                return index;
            }
        }
        return -1;
    };
    bool first_is_variant = false;
    const Py_ssize_t first = next_field(first_is_variant);
    if (first < 0) value_error("missing field `kind`");
    bool second_is_variant = false;
    SignalKind kind;
    if (first_is_variant) {
        // With kind first, the variant is known before the payload is touched, so the payload is
        // read straight into its final form.
        const SignalKind::Variant variant = read_variant(items.value(first).get());
        const Py_ssize_t second = next_field(second_is_variant);
        if (second < 0) value_error("missing field `value`");
        // Raised when two "kind" keys come before any "value" key.
        if (second_is_variant) value_error("duplicate field `kind`");
        kind = read_payload(variant, items.value(second).get());
    } else {
        // With value first, the payload is buffered and fully walked before the variant is read.
        // {"value": 2, "kind": "Size"} then converts integer 2 into Size(2.0).
        const BufferedValue payload = buffer_value(items.value(first).get());
        const Py_ssize_t second = next_field(second_is_variant);
        if (second < 0) value_error("missing field `kind`");
        if (!second_is_variant) value_error("duplicate field `value`");
        kind = convert_buffered(read_variant(items.value(second).get()), payload);
    }
    bool repeated_is_variant = false;
    // A third "kind" or "value" key after both were read is a duplicate. Other keys after them are
    // still checked to be str by next_field.
    if (next_field(repeated_is_variant) >= 0) {
        value_error(repeated_is_variant ? "duplicate field `kind`" : "duplicate field `value`");
    }
    return kind;
}

// ---- The Python class -----------------------------------------------------------

Signal make_hold() { return Signal{SignalKind::Hold(), {}, {}}; }
Signal make_size(double size) { return Signal{SignalKind::Size(size), {}, {}}; }
Signal make_equity_pct(double equity_pct) { return Signal{SignalKind::EquityPct(equity_pct), {}, {}}; }
Signal make_close_all() { return Signal{SignalKind::CloseAll(), {}, {}}; }
// Long and Short are whole-equity positions, EquityPct of 1.0 and -1.0.
Signal make_long() { return Signal{SignalKind::EquityPct(1.0), {}, {}}; }
Signal make_short() { return Signal{SignalKind::EquityPct(-1.0), {}, {}}; }

py::Ref to_dict(const Signal& signal) { return signal_to_dict(signal); }
Signal from_dict(py::Object mapping) { return signal_from_mapping(mapping.object); }

std::optional<std::string> id_of(const Signal& signal) { return signal.id; }
void set_id(Signal& signal, std::optional<std::string> id) { signal.id = std::move(id); }
std::optional<std::string> comment_of(const Signal& signal) { return signal.comment; }
void set_comment(Signal& signal, std::optional<std::string> comment) { signal.comment = std::move(comment); }

std::optional<double> equity_pct_of(const Signal& signal) {
    // None unless the variant is EquityPct, so the Python property reads None for every other
    // kind.
    if (signal.kind.variant != SignalKind::Variant::EquityPct) return std::nullopt;
    return signal.kind.value;
}
std::optional<double> size_of(const Signal& signal) {
    if (signal.kind.variant != SignalKind::Variant::Size) return std::nullopt;
    return signal.kind.value;
}
bool is_hold(const Signal& signal) { return signal.kind.variant == SignalKind::Variant::Hold; }
bool is_close_all(const Signal& signal) { return signal.kind.variant == SignalKind::Variant::CloseAll; }

} // namespace

py::Ref signal_to_dict(const Signal& signal) {
    // A Python error raised while building the dicts is reported as a ValueError, the same way the
    // reading side reports errors.
    try {
        py::DictBuilder kind;
        kind.set("kind", std::string(signal_variant_name(signal.kind.variant)));
        if (signal.kind.has_payload()) {
            kind.set("value", signal.kind.value);
        } else {
            // A kind without a payload writes an empty tuple, the empty sequence that read_payload
            // accepts back.
            kind.set("value", py::Ref::steal(py::check(PyTuple_New(0))));
        }
        return py::DictBuilder()
            .set("kind", kind.finish())
            .set("id", signal.id)
            .set("comment", signal.comment)
            .finish();
    } catch (const py::PythonErrorSet&) {
        raise_pending_as_value_error();
    }
}

Signal signal_from_mapping(PyObject* mapping) {
    require_mapping(mapping);
    MappingItems items(mapping);
    Signal signal;
    bool has_kind = false, has_id = false, has_comment = false;
    // Unknown keys are skipped, but each must still be a str. The item count is measured again on
    // every pass.
    for (Py_ssize_t i = 0; i < items.count(); ++i) {
        const std::string key = items.key(i);
        if (key == "kind") {
            if (has_kind) value_error("duplicate field `kind`");
            has_kind = true;
            signal.kind = read_kind(items.value(i).get());
        } else if (key == "id") {
            if (has_id) value_error("duplicate field `id`");
            has_id = true;
            signal.id = read_optional_text(items.value(i).get());
        } else if (key == "comment") {
            if (has_comment) value_error("duplicate field `comment`");
            has_comment = true;
            signal.comment = read_optional_text(items.value(i).get());
        }
    }
    // id and comment may be absent and then stay empty; kind may not.
    if (!has_kind) value_error("missing field `kind`");
    return signal;
}

void py::ClassInfo<Signal>::describe(ClassBuilder<Signal>& builder) {
    // Size, EquityPct and from_dict each take one required argument, named "size", "equity_pct"
    // and "obj". str and repr both give signal_debug's text, and to_dict and from_dict go through
    // signal_to_dict and signal_from_mapping.
    builder.static_method<&make_hold>("Hold")
        .static_method<&make_size>("Size", {py::required("size")})
        .static_method<&make_equity_pct>("EquityPct", {py::required("equity_pct")})
        .static_method<&make_close_all>("CloseAll")
        .static_method<&make_long>("Long")
        .static_method<&make_short>("Short")
        .property<&id_of, &set_id>("id")
        .property<&comment_of, &set_comment>("comment")
        .getter<&equity_pct_of>("equity_pct")
        .getter<&size_of>("size")
        .getter<&is_hold>("is_hold")
        .getter<&is_close_all>("is_close_all")
        .str<&signal_debug>()
        .repr<&signal_debug>()
        .method<&to_dict>("to_dict")
        .static_method<&from_dict>("from_dict", {py::required("obj")});
}

} // namespace kovalt
