#include "backtest/open_trades.hpp"

#include <limits>
#include <utility>

namespace kovalt {

Trade OpenTrades::trade(std::size_t index) const {
    Trade trade = records_[index];
    trade.pnl = values_[head_ + index].pnl;
    return trade;
}

std::vector<Trade> OpenTrades::list() const {
    std::vector<Trade> trades;
    trades.reserve(size());
    for (std::size_t i = 0; i < size(); ++i) trades.push_back(trade(i));
    return trades;
}

void OpenTrades::push_back(Trade trade) {
    values_.push_back({trade.entry->price, trade.size, std::numeric_limits<double>::quiet_NaN()});
    records_.push_back(std::move(trade));
}

Trade OpenTrades::take(std::size_t index) {
    Trade trade = std::move(records_[index]);
    trade.pnl = values_[head_ + index].pnl;
    records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(index));
    if (index == 0) {
        ++head_;
        // The space of the trades that left goes back once it is as large as
        // what is still open: amortised constant time per trade.
        if (head_ >= 1024 && head_ >= values_.size() - head_) {
            values_.erase(values_.begin(), values_.begin() + static_cast<std::ptrdiff_t>(head_));
            head_ = 0;
        }
    } else {
        values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(head_ + index));
    }
    return trade;
}

void OpenTrades::set_size(std::size_t index, double size) {
    records_[index].size = size;
    values_[head_ + index].size = size;
}

double OpenTrades::value_at(double price) {
    // Keep the order: the sum is added oldest first, as the equity was always
    // made; a reordered or vectorised sum would round differently.
    double sum = 0.0;
    for (std::size_t i = head_; i < values_.size(); ++i) {
        Valued& trade = values_[i];
        trade.pnl = (price - trade.entry_price) * trade.size;
        sum = sum + trade.pnl;
    }
    return sum;
}

double OpenTrades::profit_at(double price) const {
    double sum = 0.0;
    for (std::size_t i = head_; i < values_.size(); ++i) {
        sum = sum + (price - values_[i].entry_price) * values_[i].size;
    }
    return sum;
}

double OpenTrades::size_sum() const {
    double sum = 0.0;
    for (std::size_t i = head_; i < values_.size(); ++i) sum = sum + values_[i].size;
    return sum;
}

} // namespace kovalt
