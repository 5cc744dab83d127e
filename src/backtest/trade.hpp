// Trades as the backtester keeps them: one leg of a position with the fill
// that opened it, the fill that closed it (once closed), its signed size and
// its profit or loss. Plain values, copied whenever they pass into or out of
// Python.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kovalt {

// One fill.
struct TradeEvent {
    std::optional<std::string> id; // the tag of the order that produced the fill
    std::uint64_t order_bar_index = 0;
    std::uint64_t fill_bar_index = 0;
    double price = 0.0;
    std::optional<std::string> comment; // never set by the order engine
};

struct Trade {
    std::optional<TradeEvent> entry;
    std::optional<TradeEvent> exit; // absent while the trade is open
    double size = 0.0;              // above 0 a long leg, below 0 a short one
    double pnl = 0.0;               // unrealised while open, realised once closed

    bool is_active() const noexcept { return entry.has_value() && !exit.has_value(); }
    bool is_closed() const noexcept { return exit.has_value(); }
};

enum class TradeDirection : std::int8_t { Long = 1, Short = -1 };

// Long for a size of 0, -0.0 or above; Short below 0 and for NaN.
inline TradeDirection trade_direction(const Trade& trade) noexcept {
    return trade.size >= 0.0 ? TradeDirection::Long : TradeDirection::Short;
}

// The error of the trade bookkeeping. Only NotActive and InvalidTradeSize are
// ever produced; the others are kept so that every variant has its text.
struct TradeError {
    enum class Kind : std::uint8_t { NotEntered, NotActive, Closed, AlreadyEntered, AlreadyClosed, InvalidTradeSize };
    Kind kind = Kind::NotActive;
    double size = 0.0; // of InvalidTradeSize

    // "NotActive", "InvalidTradeSize(NaN)".
    std::string debug_text() const;
};

} // namespace kovalt
