// The traded instrument: its kind (SymKind) and its description (Sym) with
// identifiers, price and quantity steps and a few descriptive texts. Every
// context holds one; the backtester reads the minimum tick, the minimum
// quantity, the quantity scale and the kind, the report the currency.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kovalt {

struct SymKind {
    // In declared order; the names are the Python constructors' names.
    enum class Variant : std::uint8_t { Stock, Future, Option, Forex, Crypto, Unknown, Other };

    Variant variant = Variant::Unknown;
    std::string other_text; // the text of Other, kept as given; empty for every named variant

    static SymKind Stock() { return {Variant::Stock, {}}; }
    static SymKind Future() { return {Variant::Future, {}}; }
    static SymKind Option() { return {Variant::Option, {}}; }
    static SymKind Forex() { return {Variant::Forex, {}}; }
    static SymKind Crypto() { return {Variant::Crypto, {}}; }
    static SymKind Unknown() { return {Variant::Unknown, {}}; }
    // Never mapped to a named variant: Other("crypto") is not Crypto.
    static SymKind Other(std::string text) { return {Variant::Other, std::move(text)}; }

    bool is_crypto() const noexcept { return variant == Variant::Crypto; }

    // For C++ callers and tests only; the Python class compares by identity.
    friend bool operator==(const SymKind&, const SymKind&) = default;
};

// "stock", "future", "option", "forex", "crypto", "unknown"; the text itself
// for Other.
std::string sym_kind_to_string(const SymKind& kind);

// The exact, case-sensitive text of a named variant gives that variant; any
// other text ("", "Crypto", " crypto") gives Other holding it unchanged.
SymKind sym_kind_from_string(std::string_view text);

// "Stock", ..., "Unknown"; Other("abc") for Other, the text in its debug form.
std::string sym_kind_debug(const SymKind& kind);
void append_sym_kind_debug(std::string& out, const SymKind& kind);

// Trading days per year for annualization: 365 for Crypto, 252 for every other
// variant, Other("crypto") included.
double sym_kind_periods(const SymKind& kind);

// A plain record: no field is validated or derived from another. Copies are
// field by field, so no two holders share a text.
struct Sym {
    static constexpr double missing = std::numeric_limits<double>::quiet_NaN();

    std::optional<std::string> id;        // "KOVALT__" + ticker_id in the built-in instruments
    std::optional<std::string> ticker_id; // prefix + ":" + ticker
    SymKind kind;
    double min_tick = missing; // the price step prices are rounded to
    double min_qty = missing;  // the smallest order quantity and the quantity step
    std::optional<std::string> prefix; // the exchange
    std::optional<std::string> currency;
    std::optional<std::string> base_currency;
    std::optional<std::string> ticker; // base_currency + currency
    std::optional<std::string> country;
    double price_scale = missing;
    double point_value = missing;
    std::optional<std::string> metadata;
};

// "Sym(ticker_id=Some(\"BITSTAMP:BTCUSD\"), id=Some(\"KOVALT__BITSTAMP:BTCUSD\"), kind=Crypto)":
// the __str__ and __repr__ of the Python class.
std::string sym_text(const Sym& sym);

inline constexpr std::string_view min_qty_not_positive_message = "min_qty must be greater than 0.0";
inline constexpr std::string_view unsuitable_sym_message =
    "Ctx Symbol is not suitable for backtesting, min_qty is NaN or min_tick is NaN";

// The bounds of a price or quantity step, 2^-971 and 2^971 (about 5e-293 and
// 2e292). Rounding divides a value by its step and multiplies whole numbers
// of steps, up to 2^52 of them, by it: within these bounds every value below
// 2^52 and every 2^52 steps are finite numbers.
inline constexpr double smallest_step = 0x1p-971;
inline constexpr double largest_step = 0x1p+971;

// True for a step that rounding can use: from smallest_step to largest_step.
// A tiny step (5e-324) made ordinary prices inf, an infinite one NaN, a huge
// one (1e300) 0.
bool is_usable_step(double step) noexcept;

// The checks of an instrument that a backtest runs on (a Sym itself is a
// plain record and takes any value). The fatal error
// unsuitable_sym_message when min_qty or min_tick is NaN (the default Sym);
// the same error with a note naming the field, its value and why when
// min_tick is neither 0 (prices left unrounded) nor a usable step, or when a
// min_qty above 0 is no usable step. A min_qty of 0 or below is left to
// qty_scale_for_min_qty.
void check_sym_steps(const Sym& sym);

// The number of quantity steps per unit: 1 / min_qty rounded to a whole
// number, halves away from zero (0.4 gives 3, 3.0 gives 0). A min_qty that is
// not above 0 (NaN included) is the fatal error "min_qty must be greater than 0.0".
// A plain computation otherwise (inf gives 0, 5e-324 gives inf): whether the
// instrument can be traded is check_sym_steps' question.
double qty_scale_for_min_qty(double min_qty);
double qty_scale(const Sym& sym);

// The built-in instruments, all Crypto quoted in USD with point value 1.
Sym sym_btc_usd();
Sym sym_eth_usd();
Sym sym_sol_usd();
Sym sym_doge_usd();

} // namespace kovalt
