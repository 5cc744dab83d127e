// The open trades of a backtest: the compact valuation array stays beside the
// records through appends, removals at the front (with the space given back)
// and in the middle, and size changes; the valuation adds oldest first.
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "check.hpp"
#include "backtest/open_trades.hpp"

namespace {

using namespace kovalt;

Trade made_trade(std::size_t number) {
    Trade trade;
    trade.entry.emplace(TradeEvent{std::to_string(number), number, number + 1, 100.0 + 0.1 * double(number), {}});
    trade.size = 1.0 + 0.01 * double(number % 7);
    return trade;
}

// What the records alone say, valued one by one.
double plain_value(std::vector<Trade>& trades, double price) {
    double sum = 0.0;
    for (Trade& trade : trades) {
        trade.pnl = (price - trade.entry->price) * trade.size;
        sum = sum + trade.pnl;
    }
    return sum;
}

bool same(const std::vector<Trade>& a, const std::vector<Trade>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].entry->id != b[i].entry->id || a[i].entry->price != b[i].entry->price || a[i].size != b[i].size ||
            a[i].exit.has_value() || !(a[i].pnl == b[i].pnl || (std::isnan(a[i].pnl) && std::isnan(b[i].pnl)))) {
            return false;
        }
    }
    return true;
}

} // namespace

TEST(open_trades_keep_the_values_beside_the_records) {
    OpenTrades open;
    std::vector<Trade> plain;
    for (std::size_t n = 0; n < 3000; ++n) {
        open.push_back(made_trade(n));
        plain.push_back(made_trade(n));
    }
    CHECK(std::isnan(open.trade(0).pnl)); // not valued yet
    CHECK_EQ(open.value_at(101.5), plain_value(plain, 101.5));
    // 2100 trades leave from the front: the space before the front is given back on the way.
    for (int k = 0; k < 2100; ++k) {
        const Trade taken = open.take(0);
        CHECK(taken.entry->id == plain.front().entry->id && taken.pnl == plain.front().pnl);
        plain.erase(plain.begin());
    }
    // One from the middle, one smaller.
    const Trade middle = open.take(17);
    CHECK(middle.entry->id == plain[17].entry->id);
    plain.erase(plain.begin() + 17);
    open.set_size(3, -0.5);
    plain[3].size = -0.5;
    CHECK(open.size_of(3) == -0.5 && open.entry(3).id == plain[3].entry->id);
    open.push_back(made_trade(9999));
    plain.push_back(made_trade(9999));
    CHECK_EQ(open.size(), plain.size());
    CHECK_EQ(open.profit_at(99.25), plain_value(plain, 99.25));
    CHECK_EQ(open.value_at(99.25), plain_value(plain, 99.25));
    CHECK(same(open.list(), plain));
    double sizes = 0.0;
    for (const Trade& trade : plain) sizes = sizes + trade.size;
    CHECK_EQ(open.size_sum(), sizes);
}
