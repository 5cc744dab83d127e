// The built-in price series every indicator object keeps in step with the
// shared context, and the driver through which it reads and steps that
// context.
#pragma once

#include "backtest/backtest.hpp"
#include "market/ctx.hpp"
#include "market/ohlcv.hpp"
#include "indicators/series.hpp"

#include <cstdint>
#include <optional>

namespace kovalt {

// The built-in series a step reads back. Series no step reads are never seen
// from Python, so an object keeps only the ones its step names; the bar
// lookup (and its error on a missing bar) happens for every step all the same.
enum class Builtin : std::uint16_t {
    none = 0,
    open = 1 << 0,
    high = 1 << 1,
    low = 1 << 2,
    close = 1 << 3,
    volume = 1 << 4,
    hl2 = 1 << 5,
    hlc3 = 1 << 6,
    hlcc4 = 1 << 7,
    ohlc4 = 1 << 8,
    bar_index = 1 << 9,
    last_bar_index = 1 << 10,
    time = 1 << 11,
    time_close = 1 << 12,
    all = (1 << 13) - 1,
};

constexpr Builtin operator|(Builtin a, Builtin b) noexcept {
    return static_cast<Builtin>(static_cast<std::uint16_t>(a) | static_cast<std::uint16_t>(b));
}
constexpr bool has(Builtin set, Builtin one) noexcept {
    return (static_cast<std::uint16_t>(set) & static_cast<std::uint16_t>(one)) != 0;
}

// The bar a step runs on, read from the context before the step changes
// anything: a step whose bar is missing fails without touching its object.
// Steps read the bar's values from their `script` series after updating it;
// `bar` is filled only when the step keeps at least one built-in series.
struct CurrentBar {
    OhlcvBar bar;
    std::uint64_t bar_index = 0;
    std::uint64_t bar_count = 0;
};

// The context an indicator object reads and steps, and the backtest it
// notifies around each step, if it has one. Indicator objects never attach a
// backtest: their drivers keep the handle empty.
struct BarDriver {
    CtxHandle ctx;
    BacktestHandle backtest;
};

// The bar hooks of the driver's backtest; nothing without one.
inline void notify_bar_open(const BarDriver& driver) {
    if (driver.backtest) driver.backtest.on_bar_open();
}
inline void notify_bar_close(const BarDriver& driver) {
    if (driver.backtest) driver.backtest.on_bar_close();
}

// The bar at the context's index, under a shared borrow of the context; a
// context without a bar there is the missing-value fatal error. A step that
// reads no bar field only needs the bar to exist.
void fetch_current_bar(const CtxHandle& ctx, CurrentBar& current, bool with_bar);

// The bar count, a shared borrow of the context and its position, for a
// `collect` loop that runs every remaining bar under one read of the series.
void missing_bar(std::uint64_t index);

// The stepping rule under an exclusive borrow: the index stepped to, or none
// when no bar is left (the context then stays as it was).
std::optional<std::uint64_t> advance_ctx(const CtxHandle& ctx);

template <Builtin Kept>
struct ScriptContext {
    FloatSeries open, high, low, close, volume, hl2, hlc3, hlcc4, ohlc4;
    IntSeries bar_index, last_bar_index, time, time_close;
    BarDriver ctx;
    std::uint64_t synced_bar_index = 0;

    static constexpr bool needs_bar = Kept != Builtin::none;

    explicit ScriptContext(CtxHandle handle) : ctx{std::move(handle), BacktestHandle()} {}

    // Room for `count` more steps in every kept series.
    void reserve(std::uint64_t count) {
        const auto more = [count](auto& series) { series.reserve(series.size() + count); };
        if constexpr (has(Kept, Builtin::open)) more(open);
        if constexpr (has(Kept, Builtin::high)) more(high);
        if constexpr (has(Kept, Builtin::low)) more(low);
        if constexpr (has(Kept, Builtin::close)) more(close);
        if constexpr (has(Kept, Builtin::volume)) more(volume);
        if constexpr (has(Kept, Builtin::hl2)) more(hl2);
        if constexpr (has(Kept, Builtin::hlc3)) more(hlc3);
        if constexpr (has(Kept, Builtin::hlcc4)) more(hlcc4);
        if constexpr (has(Kept, Builtin::ohlc4)) more(ohlc4);
        if constexpr (has(Kept, Builtin::bar_index)) more(bar_index);
        if constexpr (has(Kept, Builtin::last_bar_index)) more(last_bar_index);
        if constexpr (has(Kept, Builtin::time)) more(time);
        if constexpr (has(Kept, Builtin::time_close)) more(time_close);
    }

    // Appends the bar to every kept series. The averages add in the order
    // written; a NaN operand gives NaN.
    void update(const CurrentBar& current) {
        const OhlcvBar& bar = current.bar;
        if constexpr (has(Kept, Builtin::open)) open.push(bar.open);
        if constexpr (has(Kept, Builtin::high)) high.push(bar.high);
        if constexpr (has(Kept, Builtin::low)) low.push(bar.low);
        if constexpr (has(Kept, Builtin::close)) close.push(bar.close);
        if constexpr (has(Kept, Builtin::volume)) volume.push(bar.volume);
        if constexpr (has(Kept, Builtin::hl2)) hl2.push(0.5 * (bar.high + bar.low));
        if constexpr (has(Kept, Builtin::hlc3)) hlc3.push(((bar.high + bar.low) + bar.close) / 3.0);
        if constexpr (has(Kept, Builtin::hlcc4)) hlcc4.push((((bar.high + bar.low) + bar.close) + bar.close) * 0.25);
        if constexpr (has(Kept, Builtin::ohlc4)) ohlc4.push((((bar.open + bar.high) + bar.low) + bar.close) * 0.25);
        if constexpr (has(Kept, Builtin::bar_index)) bar_index.push(static_cast<std::int64_t>(current.bar_index));
        if constexpr (has(Kept, Builtin::last_bar_index)) {
            last_bar_index.push(static_cast<std::int64_t>(current.bar_count == 0 ? 0 : current.bar_count - 1));
        }
        if constexpr (has(Kept, Builtin::time)) {
            const OptionalInstant opened = bar.open_time();
            time.push(opened ? std::optional<std::int64_t>(unix_millis(*opened)) : std::nullopt);
        }
        if constexpr (has(Kept, Builtin::time_close)) {
            const OptionalInstant closed = bar.close_time();
            time_close.push(closed ? std::optional<std::int64_t>(unix_millis(*closed)) : std::nullopt);
        }
        synced_bar_index = current.bar_index;
    }
};

} // namespace kovalt
