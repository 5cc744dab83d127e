// The metric functions, one table of cases per group. Expected values are
// worked by hand from the formulas in the header (noted where not obvious) and
// compared bit for bit: NaN must be NaN and the sign of zeros and infinities
// must match.
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "check.hpp"
#include "base/error.hpp"
#include "backtest/metrics.hpp"

namespace {

using namespace kovalt;
using Values = std::vector<double>;

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

struct Row {
    const char* call;
    double actual;
    double expected;
};

#define ROW(call, expected) Row{#call, (call), (expected)}

bool same(double actual, double expected) {
    if (std::isnan(expected)) return std::isnan(actual);
    return actual == expected && std::signbit(actual) == std::signbit(expected);
}

void check_rows(const std::vector<Row>& rows, const char* file, int line) {
    for (const Row& row : rows) {
        if (!same(row.actual, row.expected)) {
            std::ostringstream text;
            text << std::setprecision(17) << row.call << " gave " << row.actual << ", expected "
                 << row.expected;
            kovalt::test::report(file, line, text.str());
        }
    }
}

} // namespace

TEST(metrics_trade_figures) {
    const std::uint64_t two_pow_53 = std::uint64_t{1} << 53;
    check_rows({
        // Every win is kept: wins 20, 10 average 15, shares 2/3 and 1/3, loss -5:
        // (15 * (2/3) + (1/3) * -5) / 5 = 5/3 in doubles. Dropping the smallest win
        // would give 1.5.
        ROW(expectancy(Values{10.0, 20.0, -5.0}), 1.6666666666666667),
        ROW(expectancy(Values{10.0, -5.0}), 0.5), // (10 * 0.5 + 0.5 * -5) / 5
        // Wins 3, 2, 1 average 2, losses -1, -3 average -2, shares 0.6 and 0.4:
        // (2 * 0.6 + 0.4 * -2) / 2 = 0.2 with the rounding of 0.6 and 0.4.
        ROW(expectancy(Values{1.0, -1.0, 2.0, -3.0, 3.0}), 0.19999999999999996),
        // Wins are summed largest first: 1 + 1e-16 + 1e-16 stays 1, so the average
        // win is 1/3 and (1/3 * 0.75 + 0.25 * -1) / 1 is 0; in list order the sum
        // would be 1.0000000000000002 and the result 5.55e-17.
        ROW(expectancy(Values{1e-16, 1e-16, 1.0, -1.0}), 0.0),
        ROW(expectancy(Values{}), nan_value),
        ROW(expectancy(Values{1.0, 2.0}), nan_value),   // no losses
        ROW(expectancy(Values{-1.0, -2.0}), nan_value), // no wins
        ROW(expectancy(Values{5.0, 0.0}), inf),         // 2.5 / |0|, IEEE
        ROW(expectancy(Values{5.0, nan_value}), nan_value), // NaN is a loss
        ROW(expectancy_score(1.5, 4.0), 6.0),
        ROW(expectancy_score(nan_value, 4.0), nan_value),
        ROW(pnl(2.0, 100.0, 110.0), 20.0),
        ROW(pnl(-2.0, 100.0, 110.0), -20.0),
        ROW(pnl(2.0, nan_value, 110.0), nan_value),
        ROW(profit_factor(6.0, 3.0), 2.0),
        ROW(profit_factor(5.0, 0.0), nan_value),
        ROW(profit_factor(5.0, -0.0), nan_value),
        ROW(long_net_profit_ratio(100.0, -50.0), 2.0),
        ROW(long_net_profit_ratio(100.0, 0.0), nan_value),
        ROW(win_rate(3, 4), 0.75),
        ROW(win_rate(5, 4), 1.25), // not checked against the total
        ROW(win_rate(3, 0), nan_value),
        ROW(win_rate(two_pow_53 + 1, two_pow_53), 1.0), // 2^53 + 1 rounds to 2^53
        ROW(avg_trade(10.0, 4), 2.5),
        ROW(avg_trade(10.0, 0), nan_value),
        ROW(avg_winning_trade(30.0, 3), 10.0),
        ROW(avg_winning_trade(30.0, 0), nan_value),
        ROW(avg_losing_trade(-30.0, 3), -10.0),
        ROW(avg_losing_trade(0.0, 0), nan_value),
        ROW(avg_win_loss_ratio(20.0, -10.0), -2.0),
        ROW(avg_win_loss_ratio(20.0, 0.0), nan_value),
        ROW(avg_win_loss_ratio(20.0, nan_value), nan_value),
    }, __FILE__, __LINE__);
}

TEST(metrics_return_ratios) {
    check_rows({
        ROW(sharpe_ratio(0.5, 0.25, 0.25), 1.0),
        ROW(sharpe_ratio(0.5, 0.0, 0.0), nan_value),
        ROW(sharpe_ratio(0.5, -0.0, 0.0), nan_value),
        ROW(sharpe_ratio(nan_value, 1.0, 0.0), nan_value),
        ROW(sortino_ratio(0.75, 0.5, 0.25), 1.0),
        ROW(sortino_ratio(0.75, 0.0, 0.25), nan_value),
        // Mean 2, population variance ((-1)^2 + 1^2) / 2 = 1 (divisor n, not n - 1).
        ROW(sharpe_ratio_from_returns(Values{1.0, 3.0}, 0.0), 2.0),
        ROW(sharpe_ratio_from_returns(Values{1.0, 3.0}, 1.0), 1.0),
        ROW(sharpe_ratio_from_returns(Values{0.01, 0.01, 0.01}, 0.0), nan_value), // zero variance
        ROW(sharpe_ratio_from_returns(Values{}, 0.0), nan_value),
        ROW(sharpe_ratio_from_returns(Values{1.0, nan_value}, 0.0), nan_value),
        // Mean -1/3; negatives -1, -3 around their own mean -2 have spread 1.
        ROW(sortino_ratio_from_returns(Values{3.0, -1.0, -3.0}, 0.0), -0.3333333333333333),
        // Zeros of either sign are not negatives: mean 5/5 = 1, spread of -1, -3 is 1.
        ROW(sortino_ratio_from_returns(Values{0.0, -0.0, -1.0, -3.0, 9.0}, 0.0), 1.0),
        ROW(sortino_ratio_from_returns(Values{0.02, -0.01}, 0.0), nan_value), // one negative
        ROW(sortino_ratio_from_returns(Values{1.0, 2.0}, 0.0), nan_value),
        ROW(sortino_ratio_from_returns(Values{}, 0.0), nan_value),
        ROW(sortino_ratio_from_returns(Values{nan_value, -1.0, -3.0}, 0.0), nan_value),
        // Positive by the magnitude of the losses: 0.02 / |-0.01|.
        ROW(omega_ratio_from_returns(Values{0.02, -0.01}, 0.0), 2.0),
        // P = 3, M = -1.5 (zero and NaN go to neither sum): (3 - 1) / 1.5.
        ROW(omega_ratio_from_returns(Values{3.0, nan_value, 0.0, -1.0, -0.5}, 1.0), 1.3333333333333333),
        ROW(omega_ratio_from_returns(Values{0.02, 0.01}, 0.0), nan_value),
        ROW(omega_ratio_from_returns(Values{}, 0.0), nan_value),
        ROW(omega_ratio(3.0, -1.5, 1.0), 1.3333333333333333),
        ROW(omega_ratio(3.0, 1.5, 1.0), 1.3333333333333333),
        ROW(omega_ratio(3.0, -0.0, 1.0), nan_value),
        ROW(omega_ratio(3.0, nan_value, 1.0), nan_value),
    }, __FILE__, __LINE__);
}

TEST(metrics_fractions_and_scores) {
    check_rows({
        ROW(net_profit_pct(50.0, 1000.0), 0.05),
        ROW(net_profit_pct(5.0, 0.0), inf), // IEEE, not NaN
        ROW(net_profit_pct(5.0, -0.0), -inf),
        ROW(net_profit_pct(0.0, 0.0), nan_value),
        ROW(gross_profit_pct(250.0, 1000.0), 0.25),
        ROW(gross_profit_pct(-5.0, 0.0), -inf),
        ROW(gross_loss_pct(100.0, 1000.0), 0.1),
        ROW(gross_loss_pct(1.0, 0.0), inf),
        ROW(long_net_profit_pct(-20.0, 1000.0), -0.02),
        ROW(long_net_profit_pct(1.0, 0.0), inf),
        ROW(short_net_profit_pct(30.0, 1000.0), 0.03),
        ROW(short_net_profit_pct(nan_value, 1000.0), nan_value),
        ROW(accuracy(3.0, 1.0, 2.0, 4.0), 0.7), // 7 / 10
        ROW(accuracy(0.0, 0.0, 0.0, 0.0), nan_value),
        ROW(accuracy(1.0, -1.0, 0.0, 0.0), inf), // 1 / 0, IEEE
        ROW(precision(3.0, 1.0), 0.75),
        ROW(precision(0.0, 0.0), nan_value),
        ROW(precision(1.0, -1.0), inf),
        ROW(recall(3.0, 1.0), 0.75),
        ROW(recall(0.0, 0.0), nan_value),
        ROW(recall(-2.0, 2.0), -inf),
        ROW(f1(0.75, 0.25), 0.375), // (0.1875 + 0.1875) / 1
        ROW(f1(0.0, 0.0), nan_value),
        ROW(f1(1.0, -1.0), nan_value), // zero divisor gives NaN here, not -inf
    }, __FILE__, __LINE__);
}

TEST(metrics_series_and_periods) {
    check_rows({
        ROW(annualization_factor(86400, 252.0), 252.0),   // one day
        ROW(annualization_factor(3600, 365.0), 8760.0),   // one hour
        ROW(annualization_factor(604800, 252.0), 36.0),   // one week
        ROW(annualization_factor(0, 252.0), inf),
        ROW(annualization_factor(0, 0.0), nan_value),
        ROW(annualization_factor(86400, nan_value), nan_value),
        ROW(max_drawdown_from_equity(Values{100.0, 120.0, 90.0, 130.0}), 0.25), // 30 / 120
        ROW(max_drawdown_from_equity(Values{}), 0.0),
        ROW(max_drawdown_from_equity(Values{-5.0, -10.0}), 0.0), // no positive peak
        ROW(max_drawdown_from_equity(Values{0.0, -1.0}), 0.0),   // nor is a peak of exactly 0
        ROW(max_drawdown_from_equity(Values{100.0, nan_value, 50.0}), 0.5),
        ROW(max_drawdown_from_equity(Values{100.0, inf, 50.0}), 0.5), // infinities skipped
        ROW(max_drawdown_from_equity(Values{100.0, -20.0}), 1.2),
        ROW(max_drawdown_from_equity(Values{-10.0, 100.0, 80.0}), 0.2),
        // Shared helpers.
        ROW(sum_left_to_right(Values{}), -0.0),
        ROW(sum_left_to_right(Values{-0.0, -0.0}), -0.0),
        ROW(mean_of(Values{}), nan_value),
        ROW(mean_of(Values{1.0, 2.0}), 1.5),
        ROW(population_variance_around(Values{1.0, 3.0}, 2.0), 1.0),
        ROW(divide_or_nan(1.0, -0.0), nan_value),
    }, __FILE__, __LINE__);

    try {
        annualization_factor(std::nullopt, 252.0);
        CHECK(false);
    } catch (const kovalt::Error& error) {
        CHECK(error.kind() == kovalt::ErrorKind::fatal);
        CHECK_EQ(error.message(), std::string("Unknown timeframe"));
    }
}

TEST(metrics_equity_returns) {
    // (110 - 100) / 100 and (99 - 110) / 110; a NaN equity poisons both of its
    // neighbours' returns; a zero previous equity gives NaN.
    const KeptVector<double> returns = equity_returns(Values{100.0, 110.0, 99.0, nan_value, 0.0, 5.0});
    const std::vector<double> expected{0.1, -0.1, nan_value, nan_value, nan_value};
    CHECK_EQ(returns.size(), expected.size());
    for (std::size_t i = 0; i < returns.size() && i < expected.size(); ++i) CHECK(same(returns[i], expected[i]));
    CHECK(equity_returns(Values{100.0}).empty());
    CHECK(equity_returns(Values{}).empty());
}
