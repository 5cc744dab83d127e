// The 27 stand-alone performance metrics and the small helpers they share with
// the backtester (returns of an equity series, sums, means, variances), so that
// the module functions, the `Backtest` getters and the report compute every
// figure with the same arithmetic.
//
// Numbers: NaN means missing and any NaN operand gives NaN. A zero divisor
// (0.0 or -0.0) gives NaN, except where a function below says it divides as
// IEEE arithmetic does (a non-zero value over zero is an infinity, 0/0 NaN).
// Sums run left to right starting from -0.0, one term at a time; the order of
// every operation is part of the result, so do not reassociate or fuse them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/kept_buffers.hpp"

namespace kovalt {

// ---- Shared helpers ---------------------------------------------------------

// numerator / divisor, or NaN when the divisor is 0.0 or -0.0.
double divide_or_nan(double numerator, double divisor);

// The values added left to right starting from -0.0 (so an empty span gives
// -0.0 and a span of negative zeros stays -0.0).
double sum_left_to_right(std::span<const double> values);

// sum_left_to_right(values) / count; NaN for an empty span (-0.0 / 0).
double mean_of(std::span<const double> values);

// (sum over the values of (v - center)^2) / count: the population variance
// (divisor count, not count - 1) around `center`; NaN for an empty span.
double population_variance_around(std::span<const double> values, double center);

// Per-bar returns of an equity series: r_i = (e_i - e_(i-1)) / e_(i-1) for
// i = 1 .. n-1, in order; fewer than two values give no returns. A NaN value
// makes the returns next to it NaN; a previous equity of zero gives NaN.
KeptVector<double> equity_returns(std::span<const double> equity);

// ---- Trade metrics ----------------------------------------------------------

// Wins are the values above 0, losses every other value (zeros, NaN
// included). (average win x win share + loss share x average loss)
// / |average loss|; the last division is IEEE, so all-zero losses give an
// infinity. NaN for an empty list, a list without wins or without losses.
double expectancy(std::span<const double> pnl);

double expectancy_score(double expectancy, double opportunity_bars);

// qty x (current_price - entry_price).
double pnl(double qty, double entry_price, double current_price);

// gross_profit / gross_loss; NaN without losses.
double profit_factor(double gross_profit, double gross_loss);

// (-long_net_profit) / short_net_profit; NaN when short_net_profit is 0.
double long_net_profit_ratio(double long_net_profit, double short_net_profit);

// Counts enter as the nearest 64-bit float; profitable_trades is not checked
// against total_trades. NaN when total_trades is 0.
double win_rate(std::uint64_t profitable_trades, std::uint64_t total_trades);
double avg_trade(double net_profit, std::uint64_t closed_trades);
double avg_winning_trade(double gross_profit, std::uint64_t winning_trades);
// Sign kept: a negative gross_loss gives a negative average.
double avg_losing_trade(double gross_loss, std::uint64_t losing_trades);
// Sign kept: no magnitude is taken of avg_losing_trade.
double avg_win_loss_ratio(double avg_winning_trade, double avg_losing_trade);

// ---- Return ratios ----------------------------------------------------------

// (mean_returns - risk_free_rate) / std_returns; NaN when std_returns is 0.
double sharpe_ratio(double mean_returns, double std_returns, double risk_free_rate);
// (mean_returns - risk_free_rate) / negative_returns_stdev; NaN when it is 0.
double sortino_ratio(double mean_returns, double negative_returns_stdev, double risk_free_rate);

// (mean - risk_free_rate) / population standard deviation of the returns;
// NaN for an empty list or zero variance.
double sharpe_ratio_from_returns(std::span<const double> returns, double risk_free_rate);

// (mean of all returns - risk_free_rate) / sqrt(spread), the spread being the
// population variance of the returns below 0 around their own mean (not
// around 0). NaN without negative returns or with zero spread.
double sortino_ratio_from_returns(std::span<const double> returns, double risk_free_rate);

// (sum of the returns above 0 - risk_free_rate) / |sum of the returns below 0|;
// zeros and NaN go to neither sum. NaN without negative returns.
double omega_ratio_from_returns(std::span<const double> returns, double risk_free_rate);

// (positive_returns_sum - risk_free_rate) / |negative_returns_sum|, so a sum of
// losses may be given negative or as a magnitude. NaN when it is 0.
double omega_ratio(double positive_returns_sum, double negative_returns_sum, double risk_free_rate);

// ---- Fractions of the initial capital (IEEE division, not x 100) -----------

double net_profit_pct(double net_profit, double initial_capital);
double gross_profit_pct(double gross_profit, double initial_capital);
double gross_loss_pct(double gross_loss, double initial_capital);
double long_net_profit_pct(double long_net_profit, double initial_capital);
double short_net_profit_pct(double short_net_profit, double initial_capital);

// ---- Classification scores (counts are floats) ------------------------------

// (tp + tn) / (((tp + fp) + fn) + tn); IEEE division.
double accuracy(double tp_count, double fp_count, double fn_count, double tn_count);
// tp / (tp + fp); IEEE division.
double precision(double tp_count, double fp_count);
// tp / (tp + fn); IEEE division.
double recall(double tp_count, double fn_count);
// (p x r + p x r) / (p + r); NaN when p + r is 0.
double f1(double precision, double recall);

// ---- Series and periods -----------------------------------------------------

// Bars per year: (((trading_days_per_year x 24) x 60) x 60) / bar_seconds, an
// IEEE division (a bar of length 0 gives an infinity, or NaN with 0 days).
// `bar_seconds` is the bar length in whole seconds; std::nullopt stands for a
// timeframe without a length (ticks, ranges, unknown) and ends the call with
// the fatal error "Unknown timeframe".
double annualization_factor(std::optional<std::int64_t> bar_seconds, double trading_days_per_year);

// Largest (peak - v) / peak over the finite values, the peak being the largest
// finite value so far, counted only while that peak is above 0. 0.0 for an
// empty list or without a positive peak; above 1.0 when equity turns negative.
double max_drawdown_from_equity(std::span<const double> equity);

} // namespace kovalt
