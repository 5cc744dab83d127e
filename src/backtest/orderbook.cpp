#include "backtest/orderbook.hpp"

#include <cfloat>
#include <cmath>

#include "base/error.hpp"
#include "base/text.hpp"

namespace kovalt {

double QuantityStep::round(double size) const {
    // Why whole lots: a min_qty above 2 has a quantity scale of 0, and dividing
    // by it made every quantity NaN, so such an instrument never traded. Its
    // sizes are whole multiples of min_qty instead, with the same tip on halves;
    // every instrument with a scale of 1 or more keeps round_contracts as it is.
    const bool whole_lots = qty_scale == 0.0 && !std::isnan(min_qty);
    const double steps = whole_lots ? size / min_qty : size * qty_scale;
    // Why sizes from 2^52 steps on are kept: there the product is whole and
    // rounding changes nothing but the product and the quotient still move the
    // size by a unit in the last place, so the rounded position drifted from
    // the open trades and a CloseAll left a trade open.
    if (std::isfinite(steps) && !(std::fabs(steps) < 4503599627370496.0)) return size;
    if (whole_lots) return round_half_away_from_zero(steps + DBL_EPSILON) * min_qty;
    return round_contracts(size, min_qty, qty_scale);
}

std::string order_config_debug(const OrderConfig& config) {
    std::string out = "OrderConfig { size: ";
    append_float_debug(out, config.size);
    out += ", tag: ";
    out += optional_string_debug(config.tag);
    out += " }";
    return out;
}

std::string optional_order_config_debug(const std::optional<OrderConfig>& config) {
    if (!config) return "None";
    return "Some(" + order_config_debug(*config) + ")";
}

std::uint64_t OrderBook::place(OrderConfig config, std::uint64_t order_bar_index) {
    const std::uint64_t id = next_order_id();
    const double size = config.on_step ? config.size : step_.round(config.size);
    orders_.emplace_back(Order{id, size, std::move(config.tag), order_bar_index});
    order_queue_.push_back(id);
    return id;
}

std::uint64_t OrderBook::pop_front() {
    const std::uint64_t id = order_queue_.front();
    order_queue_.pop_front();
    return id;
}

const Order& OrderBook::order(std::uint64_t id) const {
    if (id >= orders_.size()) fatal("Order should exist");
    return orders_[id];
}

} // namespace kovalt
