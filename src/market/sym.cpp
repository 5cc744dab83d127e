/*
 * Maps instrument kinds to and from their lowercase text and debug names through one table of
 * named variants, prints an instrument's short text, checks its price and quantity steps before a
 * backtest, and builds the four built-in USD crypto instruments. Lookup by variant and lookup by
 * text both scan the same six-row table, and Other never has a row, so it falls back to its stored
 * text. check_sym_steps throws a fatal error, with a note naming the field when a step is out of
 * bounds. qty_scale_for_min_qty only refuses a step that is not above 0.
 */
#include "market/sym.hpp"

#include <array>
#include <cmath>

#include "base/error.hpp"
#include "base/text.hpp"

namespace kovalt {
namespace {

// One table row: the variant, the text that sym_kind_to_string returns and sym_kind_from_string
// matches, and the name used in debug output.
struct NamedKind {
    SymKind::Variant variant;
    std::string_view text;
    std::string_view debug;
};

// Every variant but Other, in declared order.
constexpr std::array<NamedKind, 6> named_kinds{{
    {SymKind::Variant::Stock, "stock", "Stock"},
    {SymKind::Variant::Future, "future", "Future"},
    {SymKind::Variant::Option, "option", "Option"},
    {SymKind::Variant::Forex, "forex", "Forex"},
    {SymKind::Variant::Crypto, "crypto", "Crypto"},
    {SymKind::Variant::Unknown, "unknown", "Unknown"},
}};

// Linear scan of the table; nullptr means no row (Other), which callers take as the cue to use
// other_text.
const NamedKind* find_named(SymKind::Variant variant) noexcept {
    for (const NamedKind& named : named_kinds) {
        if (named.variant == variant) return &named;
    }
    return nullptr;
}

// For prefix "BITSTAMP" and base "BTC" this gives ticker "BTCUSD", ticker_id "BITSTAMP:BTCUSD" and
// id "KOVALT__BITSTAMP:BTCUSD"; country and metadata stay empty.
Sym crypto_usd(std::string_view prefix, std::string_view base_currency, double min_tick, double min_qty,
               double price_scale) {
    const std::string ticker = std::string(base_currency) + "USD";
    const std::string ticker_id = std::string(prefix) + ":" + ticker;
    Sym sym;
    sym.id = "KOVALT__" + ticker_id;
    sym.ticker_id = ticker_id;
    sym.kind = SymKind::Crypto();
    sym.min_tick = min_tick;
    sym.min_qty = min_qty;
    sym.prefix = std::string(prefix);
    sym.currency = "USD";
    sym.base_currency = std::string(base_currency);
    sym.ticker = ticker;
    sym.price_scale = price_scale;
    sym.point_value = 1.0;
    return sym;
}

} // namespace

std::string sym_kind_to_string(const SymKind& kind) {
    // The round trip through text is not always the identity: Other("stock") prints "stock", and
    // sym_kind_from_string("stock") gives Stock.
    if (const NamedKind* named = find_named(kind.variant)) return std::string(named->text);
    return kind.other_text;
}

SymKind sym_kind_from_string(std::string_view text) {
    for (const NamedKind& named : named_kinds) {
        // Exact byte comparison, so case and surrounding spaces matter.
        if (named.text == text) return SymKind{named.variant, {}};
    }
    return SymKind::Other(std::string(text));
}

void append_sym_kind_debug(std::string& out, const SymKind& kind) {
    if (const NamedKind* named = find_named(kind.variant)) {
        out.append(named->debug);
        return;
    }
    out.append("Other(");
    append_string_debug(out, kind.other_text);
    out.push_back(')');
}

std::string sym_kind_debug(const SymKind& kind) {
    std::string out;
    append_sym_kind_debug(out, kind);
    return out;
}

double sym_kind_periods(const SymKind& kind) { return kind.is_crypto() ? 365.0 : 252.0; }

std::string sym_text(const Sym& sym) {
    // Only ticker_id, id and kind appear; the other ten fields are not printed.
    std::string out = "Sym(ticker_id=";
    out.append(optional_string_debug(sym.ticker_id));
    out.append(", id=");
    out.append(optional_string_debug(sym.id));
    out.append(", kind=");
    append_sym_kind_debug(out, sym.kind);
    out.push_back(')');
    return out;
}

// Inclusive on both ends; NaN fails both comparisons and a negative step fails the first, so both
// give false.
bool is_usable_step(double step) noexcept { return step >= smallest_step && step <= largest_step; }

namespace {

// Throws the same message as the NaN case, with the reason carried in the note: the field, its
// value in float_debug form, the rule and the bounds.
[[noreturn]] void unsuitable_step(const char* field, double value, std::string_view rule) {
    Error error(ErrorKind::fatal, std::string(unsuitable_sym_message));
    std::string note = std::string(field) + " is " + float_debug(value) + ": ";
    note += rule;
    note += " from 2^-971 to 2^971 (about 5e-293 to 2e292): rounding divides by the step and multiplies it by up "
            "to 2^52 steps, and beyond these bounds a value of 2^52 or 2^52 steps is no finite number";
    error.add_note(std::move(note));
    throw error;
}

} // namespace

void check_sym_steps(const Sym& sym) {
    // Checked first and without a note; the default Sym has NaN in both fields, so an unfilled Sym
    // stops here.
    if (std::isnan(sym.min_qty) || std::isnan(sym.min_tick)) fatal(std::string(unsuitable_sym_message));
    // Why these are refused: a tick of 5e-324 made every price inf, one of inf
    // made every price NaN, one of 1e300 made every price 0, and the backtest
    // went on silently with them. A negative one is refused too.
    if (sym.min_tick != 0.0 && !is_usable_step(sym.min_tick)) {
        // A min_tick of exactly 0 passes and leaves prices unrounded; a negative one fails
        // is_usable_step.
        unsuitable_step("min_tick", sym.min_tick,
                        "prices are rounded to whole multiples of min_tick, so it must be 0 (prices are left as "
                        "they are) or a positive number");
    }
    // A min_qty of 0 or below passes this check and is refused later by qty_scale_for_min_qty.
    if (sym.min_qty > 0.0 && !is_usable_step(sym.min_qty)) {
        unsuitable_step("min_qty", sym.min_qty,
                        "order sizes are rounded to whole multiples of min_qty, so it must be a positive number");
    }
}

double qty_scale_for_min_qty(double min_qty) {
    // Written as "not above" so that NaN is refused too.
    if (!(min_qty > 0.0)) fatal(std::string(min_qty_not_positive_message));
    // 1e-06 gives round(1e6) = 1000000, and 0.3 gives round(3.33) = 3.
    return std::round(1.0 / min_qty);
}

double qty_scale(const Sym& sym) { return qty_scale_for_min_qty(sym.min_qty); }

// All four instruments use steps from 1e-06 to 1.0, well inside the usable bounds, so each passes
// check_sym_steps; BTC's qty_scale is 1000000.
Sym sym_btc_usd() { return crypto_usd("BITSTAMP", "BTC", 1.0, 1e-06, 1.0); }
Sym sym_eth_usd() { return crypto_usd("BITSTAMP", "ETH", 0.1, 0.0001, 10.0); }
Sym sym_sol_usd() { return crypto_usd("BINANCE", "SOL", 0.01, 0.001, 100.0); }
Sym sym_doge_usd() { return crypto_usd("BINANCE", "DOGE", 0.0001, 0.001, 10000.0); }

} // namespace kovalt
