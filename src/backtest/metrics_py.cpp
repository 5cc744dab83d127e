/*
 * Exposes the metrics of metrics.hpp as Python module functions. Functions that take plain numbers
 * are registered as they are. The list forms go through small adapters that take the converted
 * KeptVector by reference and pass it on as a span. The timeframe form turns a period into its bar
 * length and runs the annualization under a note for zero-length periods. add_metric_functions
 * chains every registration, so it stops at the first one that fails.
 */
#include "backtest/metrics_py.hpp"

#include "backtest/metrics.hpp"
#include "base/error.hpp"
#include "market/timeframe_py.hpp"
#include "py/module.hpp"

#include <string>
#include <vector>

namespace kovalt {
namespace {

// The list forms read the Python list into a vector for the call, whose room
// is kept for the next call (base/kept_buffers.hpp), and take it by
// reference: a copy of millions of values would be a pause with no Ctrl-C
// check.
double expectancy_of(const KeptVector<double>& pnl) { return expectancy(pnl); }
// NaN for an empty list or for equal returns: [0.01, 0.01] has mean 0.01 and variance 0, so the
// division is never reached.
double sharpe_of(const KeptVector<double>& returns, double risk_free_rate) {
    return sharpe_ratio_from_returns(returns, risk_free_rate);
}
// A single negative return has no spread around its own mean. For example, [0.02, -0.01] keeps
// only -0.01, whose variance is 0, so the result is NaN even though a loss exists.
double sortino_of(const KeptVector<double>& returns, double risk_free_rate) {
    return sortino_ratio_from_returns(returns, risk_free_rate);
}
// Zeros go to neither sum. For example, [0.03, -0.01, 0.0] with rate 0 gives 0.03 / |-0.01| = 3.
double omega_of(const KeptVector<double>& returns, double risk_free_rate) {
    return omega_ratio_from_returns(returns, risk_free_rate);
}
// Only finite values move the peak or the result. For example, [100, 120, 90] reaches a peak of
// 120, so the result is (120 - 90) / 120 = 0.25.
double max_drawdown_of(const KeptVector<double>& equity) { return max_drawdown_from_equity(equity); }

// The bar length in calendar seconds; a period without a length (ticks,
// ranges, unknown) is the fatal error "Unknown timeframe", one of count 0
// the fatal error "Zero-length timeframe 0D" (its text form) with a note. The
// period is the argument here, not the bars' own, so the note's fix is another
// argument.
double annualization_factor_of(Timeframe timeframe, double trading_days_per_year) {
    // Built on the first call and reused by every later one. The fixed reason is followed by how
    // to fix the argument.
    static const std::string zero_length_note =
        std::string(zero_length_timeframe_reason) +
        ": pass a period of count 1 or more, such as Timeframe.Days(1) (or Hours(1), Minutes(5), ...)";
    // The lambda runs inside with_notes, which is given this timeframe's zero-length message
    // paired with the note. A Zero-length error raised during the call can then carry that note.
    return with_notes({{zero_length_timeframe_message(timeframe), zero_length_note}}, [&] {
        // whole_seconds() gives std::nullopt for a period without a length, which
        // annualization_factor turns into the fatal error "Unknown timeframe". For example, a
        // 1-hour bar with 365 days gives 31536000 / 3600 = 8760 bars per year.
        return annualization_factor(annualization_bar_length(timeframe).whole_seconds(), trading_days_per_year);
    });
}

} // namespace

// Each add_function result joins the chain with &&. After the first false, no later function is
// added and the Python error of that failure is what the caller sees.
bool add_metric_functions(PyObject* module) {
    using py::required;
    // Only this entry and the three return-list and equity entries take a Python list. Every other
    // entry takes numbers straight to the metric function.
    return py::add_function<&expectancy_of>(module, "expectancy", {required("pnl")}) &&
           py::add_function<&expectancy_score>(module, "expectancy_score",
                                               {required("expectancy"), required("opportunity_bars")}) &&
           py::add_function<&pnl>(module, "pnl",
                                  {required("qty"), required("entry_price"), required("current_price")}) &&
           py::add_function<&profit_factor>(module, "profit_factor",
                                            {required("gross_profit"), required("gross_loss")}) &&
           py::add_function<&long_net_profit_ratio>(module, "long_net_profit_ratio",
                                                    {required("long_net_profit"), required("short_net_profit")}) &&
           py::add_function<&win_rate>(module, "win_rate", {required("profitable_trades"), required("total_trades")}) &&
           py::add_function<&avg_trade>(module, "avg_trade", {required("net_profit"), required("closed_trades")}) &&
           py::add_function<&avg_winning_trade>(module, "avg_winning_trade",
                                                {required("gross_profit"), required("winning_trades")}) &&
           py::add_function<&avg_losing_trade>(module, "avg_losing_trade",
                                               {required("gross_loss"), required("losing_trades")}) &&
           py::add_function<&avg_win_loss_ratio>(module, "avg_win_loss_ratio",
                                                 {required("avg_winning_trade"), required("avg_losing_trade")}) &&
           py::add_function<&sharpe_ratio>(module, "sharpe_ratio",
                                           {required("mean_returns"), required("std_returns"),
                                            required("risk_free_rate")}) &&
           py::add_function<&sortino_ratio>(module, "sortino_ratio",
                                            {required("mean_returns"), required("negative_returns_stdev"),
                                             required("risk_free_rate")}) &&
           py::add_function<&sharpe_of>(module, "sharpe_ratio_from_returns",
                                        {required("returns"), required("risk_free_rate")}) &&
           py::add_function<&sortino_of>(module, "sortino_ratio_from_returns",
                                         {required("returns"), required("risk_free_rate")}) &&
           py::add_function<&omega_of>(module, "omega_ratio_from_returns",
                                       {required("returns"), required("risk_free_rate")}) &&
           py::add_function<&omega_ratio>(module, "omega_ratio",
                                          {required("positive_returns_sum"), required("negative_returns_sum"),
                                           required("risk_free_rate")}) &&
           py::add_function<&net_profit_pct>(module, "net_profit_pct",
                                             {required("net_profit"), required("initial_capital")}) &&
           py::add_function<&gross_profit_pct>(module, "gross_profit_pct",
                                               {required("gross_profit"), required("initial_capital")}) &&
           py::add_function<&gross_loss_pct>(module, "gross_loss_pct",
                                             {required("gross_loss"), required("initial_capital")}) &&
           py::add_function<&long_net_profit_pct>(module, "long_net_profit_pct",
                                                  {required("long_net_profit"), required("initial_capital")}) &&
           py::add_function<&short_net_profit_pct>(module, "short_net_profit_pct",
                                                   {required("short_net_profit"), required("initial_capital")}) &&
           py::add_function<&accuracy>(module, "accuracy",
                                       {required("tp_count"), required("fp_count"), required("fn_count"),
                                        required("tn_count")}) &&
           py::add_function<&precision>(module, "precision", {required("tp_count"), required("fp_count")}) &&
           py::add_function<&recall>(module, "recall", {required("tp_count"), required("fn_count")}) &&
           py::add_function<&f1>(module, "f1", {required("precision"), required("recall")}) &&
           py::add_function<&annualization_factor_of>(module, "annualization_factor",
                                                      {required("timeframe"), required("trading_days_per_year")}) &&
           py::add_function<&max_drawdown_of>(module, "max_drawdown_from_equity", {required("equity")});
}

} // namespace kovalt
