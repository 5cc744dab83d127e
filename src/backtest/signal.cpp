/*
 * Names each signal variant and builds the one-line debug text of a whole signal. This text is the
 * form the Python class uses for both str and repr.
 */
#include "backtest/signal.hpp"

#include "base/text.hpp"

namespace kovalt {

const char* signal_variant_name(SignalKind::Variant variant) noexcept {
    switch (variant) {
    case SignalKind::Variant::Size: return "Size";
    case SignalKind::Variant::EquityPct: return "EquityPct";
    case SignalKind::Variant::Hold: return "Hold";
    case SignalKind::Variant::CloseAll: return "CloseAll";
    }
    // Reached only for a byte outside the four enumerators, which then reads as Hold, the default
    // variant.
    return "Hold";
}

std::string signal_debug(const Signal& signal) {
    std::string out = "Signal { kind: ";
    out += signal_variant_name(signal.kind.variant);
    // Only Size and EquityPct show a payload, as in "Size(2.0)"; Hold and CloseAll print bare.
    if (signal.kind.has_payload()) {
        out += '(';
        append_float_debug(out, signal.kind.value);
        out += ')';
    }
    out += ", id: ";
    out += optional_string_debug(signal.id);
    out += ", comment: ";
    out += optional_string_debug(signal.comment);
    out += " }";
    return out;
}

} // namespace kovalt
