#include "backtest/metrics.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/error.hpp"
#include "base/interrupt.hpp"

namespace kovalt {

namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

// A count enters a formula as the 64-bit float nearest to it.
double count_as_float(std::uint64_t count) { return static_cast<double>(count); }

// `each(value)` for every value in order, with Ctrl-C checks between runs of
// them: metrics of millions of values take a while.
template <class Each>
void for_each_value(std::span<const double> values, Each&& each) {
    for_each_run(values.size(), [&](std::uint64_t first, std::uint64_t end) {
        for (std::uint64_t i = first; i < end; ++i) each(values[i]);
    });
}

} // namespace

// ---- Shared helpers ---------------------------------------------------------

double divide_or_nan(double numerator, double divisor) {
    if (divisor == 0.0) return nan_value; // true for -0.0 too
    return numerator / divisor;
}

double sum_left_to_right(std::span<const double> values) {
    // Starting from -0.0 keeps the sum of nothing (and of negative zeros) at
    // -0.0; starting from 0.0 would turn it into +0.0.
    double sum = -0.0;
    for_each_value(values, [&](double value) { sum = sum + value; });
    return sum;
}

double mean_of(std::span<const double> values) {
    // Plain division: an empty span gives -0.0 / 0.0, which is NaN.
    return sum_left_to_right(values) / count_as_float(values.size());
}

double population_variance_around(std::span<const double> values, double center) {
    double sum = -0.0;
    for_each_value(values, [&](double value) {
        const double deviation = value - center;
        sum = sum + deviation * deviation;
    });
    return sum / count_as_float(values.size());
}

KeptVector<double> equity_returns(std::span<const double> equity) {
    KeptVector<double> returns;
    if (equity.size() < 2) return returns;
    returns.reserve(equity.size() - 1);
    for_each_run(equity.size() - 1, [&](std::uint64_t first, std::uint64_t end) {
        for (std::uint64_t i = first + 1; i <= end; ++i) {
            returns.push_back(divide_or_nan(equity[i] - equity[i - 1], equity[i - 1]));
        }
    });
    return returns;
}

// ---- Trade metrics ----------------------------------------------------------

double expectancy(std::span<const double> pnl) {
    std::vector<double> wins;
    std::vector<double> losses;
    for_each_value(pnl, [&](double value) {
        // A NaN fails the comparison, so it counts as a loss and poisons the
        // average loss.
        if (value > 0.0) {
            wins.push_back(value);
        } else {
            losses.push_back(value);
        }
    });
    // The wins are summed largest first; keep that order, it is part of the
    // exact result. Why every win stays: dropping the smallest win (as an
    // earlier form did) biased the average win upwards and ignored real trades.
    // Two equal wins (positive, never NaN) are the same bits, so any sort
    // gives the one order a stable sort gives.
    InterruptPoll interrupt_poll;
    std::sort(wins.begin(), wins.end(), [&](double a, double b) {
        interrupt_poll.step();
        return a > b;
    });

    const double win_count = count_as_float(wins.size());
    const double loss_count = count_as_float(losses.size());
    const double trade_count = win_count + loss_count;
    double win_share = 0.0;
    double loss_share = 1.0;
    if (trade_count != 0.0) {
        win_share = win_count / trade_count;
        loss_share = loss_count / trade_count;
    }
    const double average_win = divide_or_nan(sum_left_to_right(wins), win_count);
    const double average_loss = divide_or_nan(sum_left_to_right(losses), loss_count);
    // IEEE on purpose: all-zero losses give an infinity, not NaN.
    return (average_win * win_share + loss_share * average_loss) / std::fabs(average_loss);
}

double expectancy_score(double expectancy, double opportunity_bars) {
    return expectancy * opportunity_bars;
}

double pnl(double qty, double entry_price, double current_price) {
    return qty * (current_price - entry_price);
}

double profit_factor(double gross_profit, double gross_loss) {
    return divide_or_nan(gross_profit, gross_loss);
}

double long_net_profit_ratio(double long_net_profit, double short_net_profit) {
    return divide_or_nan(-long_net_profit, short_net_profit);
}

double win_rate(std::uint64_t profitable_trades, std::uint64_t total_trades) {
    return divide_or_nan(count_as_float(profitable_trades), count_as_float(total_trades));
}

double avg_trade(double net_profit, std::uint64_t closed_trades) {
    return divide_or_nan(net_profit, count_as_float(closed_trades));
}

double avg_winning_trade(double gross_profit, std::uint64_t winning_trades) {
    return divide_or_nan(gross_profit, count_as_float(winning_trades));
}

double avg_losing_trade(double gross_loss, std::uint64_t losing_trades) {
    return divide_or_nan(gross_loss, count_as_float(losing_trades));
}

double avg_win_loss_ratio(double avg_winning_trade, double avg_losing_trade) {
    return divide_or_nan(avg_winning_trade, avg_losing_trade);
}

// ---- Return ratios ----------------------------------------------------------

double sharpe_ratio(double mean_returns, double std_returns, double risk_free_rate) {
    return divide_or_nan(mean_returns - risk_free_rate, std_returns);
}

double sortino_ratio(double mean_returns, double negative_returns_stdev, double risk_free_rate) {
    return divide_or_nan(mean_returns - risk_free_rate, negative_returns_stdev);
}

double sharpe_ratio_from_returns(std::span<const double> returns, double risk_free_rate) {
    if (returns.empty()) return nan_value;
    const double mean = mean_of(returns);
    const double variance = population_variance_around(returns, mean);
    if (variance == 0.0) return nan_value;
    return (mean - risk_free_rate) / std::sqrt(variance);
}

double sortino_ratio_from_returns(std::span<const double> returns, double risk_free_rate) {
    const double mean = mean_of(returns);
    // Zeros (either sign) and NaN are not negatives.
    std::vector<double> negatives;
    for_each_value(returns, [&](double value) {
        if (value < 0.0) negatives.push_back(value);
    });
    if (negatives.empty()) return nan_value;
    // The spread is taken around the negatives' own mean, not around 0 or the
    // risk-free rate, so one loss (or equal losses) has no spread.
    const double negative_mean = mean_of(negatives);
    const double spread = population_variance_around(negatives, negative_mean);
    if (spread == 0.0) return nan_value;
    return (mean - risk_free_rate) / std::sqrt(spread);
}

double omega_ratio_from_returns(std::span<const double> returns, double risk_free_rate) {
    double positive_sum = -0.0;
    double negative_sum = -0.0;
    for_each_value(returns, [&](double value) {
        if (value > 0.0) {
            positive_sum = positive_sum + value;
        } else if (value < 0.0) {
            negative_sum = negative_sum + value;
        }
    });
    if (negative_sum == 0.0) return nan_value;
    // Why the magnitude: the sum of losses is negative, and dividing by it as
    // it stands gave a ratio of the wrong sign.
    return (positive_sum - risk_free_rate) / std::fabs(negative_sum);
}

double omega_ratio(double positive_returns_sum, double negative_returns_sum, double risk_free_rate) {
    // Why the magnitude: a sum of losses is negative, and dividing by it as it
    // stands gave a ratio of the wrong sign.
    return divide_or_nan(positive_returns_sum - risk_free_rate, std::fabs(negative_returns_sum));
}

// ---- Fractions of the initial capital ---------------------------------------
// Plain IEEE division: a zero capital gives an infinity (0/0 NaN), not NaN.

double net_profit_pct(double net_profit, double initial_capital) {
    return net_profit / initial_capital;
}

double gross_profit_pct(double gross_profit, double initial_capital) {
    return gross_profit / initial_capital;
}

double gross_loss_pct(double gross_loss, double initial_capital) {
    return gross_loss / initial_capital;
}

double long_net_profit_pct(double long_net_profit, double initial_capital) {
    return long_net_profit / initial_capital;
}

double short_net_profit_pct(double short_net_profit, double initial_capital) {
    return short_net_profit / initial_capital;
}

// ---- Classification scores --------------------------------------------------

double accuracy(double tp_count, double fp_count, double fn_count, double tn_count) {
    return (tp_count + tn_count) / (((tp_count + fp_count) + fn_count) + tn_count);
}

double precision(double tp_count, double fp_count) { return tp_count / (tp_count + fp_count); }

double recall(double tp_count, double fn_count) { return tp_count / (tp_count + fn_count); }

double f1(double precision, double recall) {
    // Written as p*r + p*r rather than 2*p*r to keep the exact operations.
    return divide_or_nan(precision * recall + precision * recall, precision + recall);
}

// ---- Series and periods -----------------------------------------------------

double annualization_factor(std::optional<std::int64_t> bar_seconds, double trading_days_per_year) {
    if (!bar_seconds) fatal("Unknown timeframe");
    // Calendar seconds per year over the bar's seconds, multiplied in this
    // order; IEEE division, so a bar of length 0 gives an infinity.
    const double seconds_per_year = ((trading_days_per_year * 24.0) * 60.0) * 60.0;
    return seconds_per_year / static_cast<double>(*bar_seconds);
}

double max_drawdown_from_equity(std::span<const double> equity) {
    double peak = -std::numeric_limits<double>::infinity();
    double result = 0.0;
    for_each_value(equity, [&](double value) {
        if (!std::isfinite(value)) return;
        if (value > peak) peak = value;
        if (peak > 0.0) {
            const double drawdown = (peak - value) / peak;
            if (drawdown > result) result = drawdown;
        }
    });
    return result;
}

} // namespace kovalt
