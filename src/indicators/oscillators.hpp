// Oscillators over a source value.
#pragma once

#include "indicators/indicator_class.hpp"

namespace kovalt {

struct Rsi {
    static constexpr std::string_view name = "Incr_fn_rsi_19e63a";
    static constexpr std::array<std::string_view, 2> params = {"_14975_src", "_14976_length"};
    struct State {
        RsiState rsi;
        FloatSeries src;
        ScriptContext<Builtin::none> script;
    };
    static double step(State& state, const CurrentBar& bar, double src, Length length);
};

// ---- Oscillators of two exponential averages ---------------------------------

// The two exponential averages (weight 2 / (length + 1)) of one source that
// MACD, the price oscillator and the absolute price oscillator compare.
struct AveragePair {
    EmaState first;
    EmaState second;
};

struct AveragePairValues {
    double first;
    double second;
};

// Advances both averages over the source, the first with `first_length`, the
// second with `second_length`.
AveragePairValues update_average_pair(AveragePair& pair, const FloatSeries& src, std::int64_t first_length,
                                      std::int64_t second_length);

// The MACD line: ema(src, short) - ema(src, long). The first length always
// drives the first average, so swapped lengths give the negated line.
struct Macd {
    static constexpr std::string_view name = "Incr_fn_macd_82b264";
    static constexpr std::array<std::string_view, 3> params = {"_15067_src", "_15068_short_length",
                                                               "_15069_long_length"};
    struct State {
        AveragePair averages;
        FloatSeries src;
        ScriptContext<Builtin::none> script;
    };
    static double step(State& state, const CurrentBar& bar, double src, Length short_length, Length long_length);
};

// The percentage price oscillator: 100 * ((short - long) / long) of the same
// two averages as MACD.
struct PriceOscillator {
    static constexpr std::string_view name = "Incr_fn_price_oscillator_889d9d";
    static constexpr std::array<std::string_view, 3> params = {"_15072_src", "_15073_short_length",
                                                               "_15074_long_length"};
    struct State {
        AveragePair averages;
        FloatSeries src;
        ScriptContext<Builtin::none> script;
    };
    static double step(State& state, const CurrentBar& bar, double src, Length short_length, Length long_length);
};

// The absolute price oscillator: the shorter-window average minus the
// longer-window one, whichever order the two lengths come in.
struct AbsolutePriceOscillator {
    static constexpr std::string_view name = "Incr_fn_absolute_price_oscillator_8a6f71";
    static constexpr std::array<std::string_view, 3> params = {"_15150_src", "_15151_fast_length",
                                                               "_15152_slow_length"};
    struct State {
        AveragePair averages; // first: the smaller length, second: the larger
        FloatSeries src;
        ScriptContext<Builtin::none> script;
    };
    static double step(State& state, const CurrentBar& bar, double src, Length fast_length, Length slow_length);
};

// ---- Oscillators of simple averages, windows and volume ------------------------

// The awesome oscillator: the one-step change of
// sma(src, fast_length) - sma(src, slow_length). The defaults are slow 5 and
// fast 34, so by default it is the change of sma(src, 34) - sma(src, 5).
struct AwesomeOscillator {
    static constexpr std::string_view name = "Incr_fn_awesome_oscillator_e35ef2";
    static constexpr std::array<std::string_view, 3> params = {"_14991_src", "_14992_slow_length",
                                                               "_14993_fast_length"};
    struct State {
        SmaState fast_average;
        SmaState slow_average;
        FloatSeries oscillator; // the difference of the two averages per step
        FloatSeries src;
        ScriptContext<Builtin::none> script;
    };
    static double step(State& state, const CurrentBar& bar, double src, Length slow_length, Length fast_length);
};

// Williams %R: 100 * (src - highest high) / (highest high - lowest low), the
// extremes taken over the bars' highs and lows.
struct WilliamsPctR {
    static constexpr std::string_view name = "Incr_fn_williams_pct_r_983092";
    static constexpr std::array<std::string_view, 2> params = {"_15126_src", "_15127_length"};
    struct State {
        ExtremumState highest;
        ExtremumState lowest;
        FloatSeries src;
        ScriptContext<Builtin::high | Builtin::low> script;
    };
    static double step(State& state, const CurrentBar& bar, double src, Length length);
};

// The relative volatility index: the exponential averages of the source's
// standard deviation on rising and on other steps, as
// 100 * (up / (down + up)).
struct RelativeVolatilityIndex {
    static constexpr std::string_view name = "Incr_fn_relative_volatility_index_700699";
    static constexpr std::array<std::string_view, 2> params = {"_15081_src", "_15082_length"};
    struct State {
        SmaState deviation_mean;
        EmaState up_average;
        EmaState down_average;
        FloatSeries up_input;
        FloatSeries down_input;
        FloatSeries src;
        ScriptContext<Builtin::none> script;
    };
    static double step(State& state, const CurrentBar& bar, double src, Length length);
};

// The money flow index: the source weighted by the bar's volume, summed over
// the window on rising and on falling steps, as
// 100 - 100 / (1 + positive / negative).
struct MoneyFlowIndex {
    static constexpr std::string_view name = "Incr_fn_money_flow_index_0ad6c4";
    static constexpr std::array<std::string_view, 2> params = {"_15204_src", "_15205_length"};
    struct State {
        SmaState positive_sum;
        SmaState negative_sum;
        FloatSeries positive_flow;
        FloatSeries negative_flow;
        FloatSeries src;
        ScriptContext<Builtin::volume> script;
    };
    static double step(State& state, const CurrentBar& bar, double src, Length length);
};

// ---- Oscillators of chained exponential averages -------------------------------

// TRIX: 10000 times the one-step change of a triple exponential average of
// the natural logarithm of the bar's close. The source is kept but not used.
struct Trix {
    static constexpr std::string_view name = "Incr_fn_trix_a577af";
    static constexpr std::array<std::string_view, 2> params = {"_15176_src", "_15177_length"};
    struct State {
        EmaState first_average;
        EmaState second_average;
        EmaState third_average;
        FloatSeries log_close;
        FloatSeries first;
        FloatSeries second;
        FloatSeries third;
        FloatSeries src;
        ScriptContext<Builtin::close> script;
    };
    static double step(State& state, const CurrentBar& bar, double src, Length length);
};

// ema(ema(x, long), short), which the true strength index applies to the
// source's change and to its magnitude alike.
struct DoubleSmoothing {
    EmaState long_average;
    FloatSeries long_values; // the long average of each step, the short one's input
    EmaState short_average;
};

double double_smooth(DoubleSmoothing& smoothing, const FloatSeries& x, std::int64_t long_length,
                     std::int64_t short_length);

// The true strength index: 100 * (double-smoothed change / double-smoothed
// absolute change) of the source.
struct TrueStrengthIndex {
    static constexpr std::string_view name = "Incr_fn_true_strength_index_100b5f";
    static constexpr std::array<std::string_view, 3> params = {"_15179_src", "_15180_long_length",
                                                               "_15181_short_length"};
    struct State {
        DoubleSmoothing numerator;
        DoubleSmoothing denominator;
        FloatSeries change;
        FloatSeries absolute_change;
        FloatSeries src;
        ScriptContext<Builtin::none> script;
    };
    static double step(State& state, const CurrentBar& bar, double src, Length long_length, Length short_length);
};

} // namespace kovalt
