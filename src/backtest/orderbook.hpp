// Orders and the order book of a backtest, with the quantity and price
// rounding the order engine applies.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/segmented_list.hpp"

namespace kovalt {

// ---- Rounding ------------------------------------------------------------------

// std::round (halves away from zero, the sign of zero kept) without the library
// call: the backtester rounds every price and quantity of every bar.
inline double round_half_away_from_zero(double value) {
    // NaN, the infinities and every magnitude from 2^52 on are whole already.
    if (!(std::fabs(value) < 4503599627370496.0)) return value;
    const double truncated = std::copysign(static_cast<double>(static_cast<std::int64_t>(value)), value);
    const double fraction = value - truncated; // exact below 2^52
    if (fraction >= 0.5) return truncated + 1.0;
    if (fraction <= -0.5) return truncated - 1.0;
    return truncated;
}

// 0.0 for a NaN value; the value unchanged when min_tick is NaN; otherwise
// round(value / min_tick) x min_tick, halves away from zero.
inline double round_to_min_tick(double value, double min_tick) {
    if (std::isnan(value)) return 0.0;
    if (std::isnan(min_tick)) return value;
    return round_half_away_from_zero(value / min_tick) * min_tick;
}

// The size unchanged when min_qty is NaN; otherwise
// round(size x qty_scale + 2^-52) / qty_scale. The addend makes half a step
// round up below two steps (0.5 steps give 1, -0.5 give -0.0, -1.5 give -1);
// from two steps on it is lost in the sum and halves go away from zero. Keep
// the addend where it is: moving it changes which halves round which way.
inline double round_contracts(double size, double min_qty, double qty_scale) {
    if (std::isnan(min_qty)) return size;
    return round_half_away_from_zero(size * qty_scale + DBL_EPSILON) / qty_scale;
}

// True when min_qty is NaN or |size| >= min_qty; false for a NaN size.
inline bool validate_contracts(double size, double min_qty) {
    return std::isnan(min_qty) || std::fabs(size) >= min_qty;
}

// The quantity step of an instrument: every order size, netting remainder and
// position is rounded to it.
struct QuantityStep {
    double min_qty = 0.0;
    double qty_scale = 0.0; // round(1 / min_qty), 0 for min_qty above 2

    // round_contracts (whole lots for a scale of 0), except that a size of 2^52
    // steps or more is kept as it is: every such size is a whole number of
    // steps already. Infinite when the number of steps overflows.
    double round(double size) const;
    bool is_valid(double size) const { return validate_contracts(size, min_qty); }
};

// ---- Orders --------------------------------------------------------------------

// An order request made from a signal; its size is not rounded yet.
struct OrderConfig {
    double size = 0.0;
    std::optional<std::string> tag;
    // The size is a position already on the quantity step (CloseAll): it is
    // placed as it is, so the order closes exactly that position.
    bool on_step = false;
};

// "OrderConfig { size: 1.0, tag: None }".
std::string order_config_debug(const OrderConfig& config);
// "None", or "Some(" + order_config_debug + ")".
std::string optional_order_config_debug(const std::optional<OrderConfig>& config);

// A placed order; its size is already rounded to the quantity step.
struct Order {
    std::uint64_t id = 0;
    double size = 0.0;
    std::optional<std::string> tag; // the id of the trade events its fills make
    std::uint64_t order_bar_index = 0; // the bar it was placed on, whenever it fills
};

// The first-in, first-out queue of a backtest's orders. Every order placed is
// kept for the whole run under its id; ids are dense from 0, so the orders
// live in a vector indexed by id.
class OrderBook {
public:
    explicit OrderBook(QuantityStep step) : step_(step) {}

    // Rounds the request to the quantity step and queues it as placed on
    // `order_bar_index`; a size that rounds to 0 is queued too and dropped only
    // when processed.
    std::uint64_t place(OrderConfig config, std::uint64_t order_bar_index);

    bool has_queued() const noexcept { return !order_queue_.empty(); }
    // The id at the front of the queue, taken off the queue.
    std::uint64_t pop_front();
    // A placed order; an unknown id is the fatal error "Order should exist".
    const Order& order(std::uint64_t id) const;

    const QuantityStep& step() const noexcept { return step_; }
    std::uint64_t next_order_id() const noexcept { return static_cast<std::uint64_t>(orders_.size()); }
    double fill_price() const noexcept { return fill_price_; }
    void set_fill_price(double price) noexcept { fill_price_ = price; }

private:
    std::deque<std::uint64_t> order_queue_;
    QuantityStep step_;
    SegmentedList<Order> orders_; // every order ever placed, at its id
    double fill_price_ = std::numeric_limits<double>::quiet_NaN();
};

} // namespace kovalt
