// Oscillators composed of several smoothings, rates of change or relative
// strength indices of one source: the Connors RSI, the Coppock curve, the
// stochastic RSI and the Know Sure Thing.
#pragma once

#include "indicators/indicator_class.hpp"

namespace kovalt {

// The mean of three terms on the 0 to 100 scale: the RSI of the source over
// `rsi_length` (3), the RSI of the up/down streak over `up_down_length` (2),
// and the percent rank of the one-step rate of change among its previous
// `roc_length` (100) values.
//
// The streak counts consecutive rises upward from 1 and consecutive falls
// downward from -1, and is 0 on an unchanged value; a NaN or missing value
// counts as a fall (so the first step gives -1).
//
// The rank is 100 * (how many of the previous L rates are <= the current one)
// / L. It is NaN while the bar index is below L, while the object has not yet
// kept L previous rates, for L <= 0 and when the current rate is NaN; a NaN
// previous rate counts as not <=.
struct ConnorsRsi {
    static constexpr std::string_view name = "Incr_fn_connors_rsi_f62bc9";
    static constexpr std::array<std::string_view, 4> params = {"_15047_src", "_15048_rsi_length",
                                                               "_15049_up_down_length", "_15050_roc_length"};
    struct State {
        RsiState price_rsi;
        RsiState streak_rsi;
        FloatSeries streak;
        FloatSeries rate_of_change; // 100 * (src - src[1]) / src[1], per step
        FloatSeries src;
        ScriptContext<Builtin::bar_index> script;
    };
    static double step(State& state, const CurrentBar& bar, double src, Length rsi_length, Length up_down_length,
                       Length roc_length);
};

// The weighted moving average over `wma_length` (10) of the sum of two rates
// of change, over `long_roc_length` (14) and `short_roc_length` (11).
struct CoppockCurve {
    static constexpr std::string_view name = "Incr_fn_coppock_curve_493727";
    static constexpr std::array<std::string_view, 4> params = {"_15056_src", "_15057_wma_length",
                                                               "_15058_long_roc_length", "_15059_short_roc_length"};
    struct State {
        FloatSeries rate_sum; // the two rates of change added, per step
        FloatSeries src;
        ScriptContext<Builtin::none> script;
    };
    static double step(State& state, const CurrentBar& bar, double src, Length wma_length, Length long_roc_length,
                       Length short_roc_length);
};

// (%K, %D): the stochastic of the source's RSI (over `rsi_length`, 14) within
// its own window of `stoch_length` (14) steps, 100 * (rsi - lowest) /
// (highest - lowest), smoothed by a simple average over `k` (3) into %K, and
// %K smoothed over `d` (3) into %D. A flat RSI window gives 0 / 0.
struct StochasticRsi {
    static constexpr std::string_view name = "Incr_fn_stochastic_rsi_412dd0";
    static constexpr std::array<std::string_view, 5> params = {"_15088_src", "_15089_stoch_length",
                                                               "_15090_rsi_length", "_15091_k", "_15092_d"};
    struct State {
        RsiState rsi;
        FloatSeries rsi_values;
        ExtremumState lowest;
        ExtremumState highest;
        FloatSeries stochastic;
        SmaState k_average;
        FloatSeries k_line; // %K, per step
        SmaState d_average;
        FloatSeries src;
        ScriptContext<Builtin::none> script;
    };
    static std::tuple<double, double> step(State& state, const CurrentBar& bar, double src, Length stoch_length,
                                           Length rsi_length, Length k, Length d);
};

// (KST, signal): the weighted sum a1 + 2 a2 + 3 a3 + 4 a4 of four simple
// averages a_j (over `sma_length{j}`: 10, 10, 10, 15) of rates of change (over
// `roc_length{j}`: 10, 15, 20, 30), and its simple average over `sig_length` (9).
struct KnowSureThing {
    static constexpr std::string_view name = "Incr_fn_know_sure_thing_be210c";
    static constexpr std::array<std::string_view, 10> params = {
        "_15156_src",          "_15157_roc_length1", "_15158_roc_length2", "_15159_roc_length3",
        "_15160_roc_length4",  "_15161_sma_length1", "_15162_sma_length2", "_15163_sma_length3",
        "_15164_sma_length4", "_15165_sig_length"};
    struct State {
        std::array<FloatSeries, 4> rates; // rate of change j, per step
        std::array<SmaState, 4> rate_averages;
        FloatSeries kst;
        SmaState signal_average;
        FloatSeries src;
        ScriptContext<Builtin::none> script;
    };
    static std::tuple<double, double> step(State& state, const CurrentBar& bar, double src, Length roc_length1,
                                           Length roc_length2, Length roc_length3, Length roc_length4,
                                           Length sma_length1, Length sma_length2, Length sma_length3,
                                           Length sma_length4, Length sig_length);
};

} // namespace kovalt
