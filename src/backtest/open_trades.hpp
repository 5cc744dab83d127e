// The open trades of a backtest, oldest first: the trade records (entries and
// sizes) and, beside them in the same order, a compact array of what the
// valuation reads and writes on every bar (entry price, size, pnl). A strategy
// that keeps adding units holds tens of thousands of open trades; valuing them
// steps through 24 bytes each instead of whole records.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

#include "backtest/trade.hpp"

namespace kovalt {

class OpenTrades {
public:
    std::size_t size() const noexcept { return records_.size(); }
    bool empty() const noexcept { return records_.empty(); }

    // The trade at `index` (0 the oldest) with its pnl of the last valuation.
    Trade trade(std::size_t index) const;
    // Every open trade, oldest first, as trade(index) gives it.
    std::vector<Trade> list() const;
    const TradeEvent& entry(std::size_t index) const { return *records_[index].entry; }
    double size_of(std::size_t index) const noexcept { return values_[head_ + index].size; }

    // Appends a trade; it must have an entry and no exit. Its pnl is NaN until
    // the next valuation.
    void push_back(Trade trade);
    // Takes the trade at `index` out, as trade(index) gives it.
    Trade take(std::size_t index);
    void set_size(std::size_t index, double size);

    // Sets every trade's pnl to (price - entry price) x size and returns their
    // sum, added oldest first from 0.0.
    double value_at(double price);
    // The same sum, without setting the trades' pnl.
    double profit_at(double price) const;
    // The sizes summed oldest first from 0.0.
    double size_sum() const;

private:
    struct Valued {
        double entry_price;
        double size;
        double pnl;
    };

    std::deque<Trade> records_; // their size is kept, their pnl only in values_
    // values_[head_ + i] belongs to records_[i]: trades leave from the front,
    // so the front is only moved on, and the space before it given back now
    // and then.
    std::vector<Valued> values_;
    std::size_t head_ = 0;
};

} // namespace kovalt
