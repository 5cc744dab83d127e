// Trading signals: the instruction a program hands to a backtest for the
// current bar. A plain value that owns its two texts; what the order engine
// makes of it lives in backtest/backtest.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kovalt {

struct SignalKind {
    // In declared order; the order is the variant's tag.
    enum class Variant : std::uint8_t { Size, EquityPct, Hold, CloseAll };

    Variant variant = Variant::Hold;
    double value = 0.0; // the payload of Size (units) and EquityPct (fraction); unused otherwise

    static constexpr SignalKind Size(double size) noexcept { return {Variant::Size, size}; }
    static constexpr SignalKind EquityPct(double fraction) noexcept { return {Variant::EquityPct, fraction}; }
    static constexpr SignalKind Hold() noexcept { return {Variant::Hold, 0.0}; }
    static constexpr SignalKind CloseAll() noexcept { return {Variant::CloseAll, 0.0}; }

    constexpr bool has_payload() const noexcept { return variant == Variant::Size || variant == Variant::EquityPct; }
};

struct Signal {
    SignalKind kind;
    std::optional<std::string> id;      // becomes the tag of the order the signal makes
    std::optional<std::string> comment; // carried along; the order engine never reads it
};

// "Size", "EquityPct", "Hold", "CloseAll".
const char* signal_variant_name(SignalKind::Variant variant) noexcept;

// "Signal { kind: EquityPct(1.0), id: None, comment: Some(\"x\") }".
std::string signal_debug(const Signal& signal);

} // namespace kovalt
