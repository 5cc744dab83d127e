// Bands, channels, stops and the directional lines drawn from the bars' highs
// and lows: Aroon, SuperTrend, the Bollinger bands with their %B and width,
// the Chande Kroll stops, the Donchian channel and the vortex indicator.
#pragma once

#include "indicators/indicator_class.hpp"

#include <tuple>

namespace kovalt {

inline constexpr std::int64_t default_aroon_length = 14;
inline constexpr std::int64_t default_bollinger_length = 20;
inline constexpr double default_bollinger_mult = 2.0;
inline constexpr std::int64_t default_donchian_length = 20;
inline constexpr std::int64_t default_chande_kroll_atr_length = 10;
inline constexpr double default_chande_kroll_atr_coeff = 1.0;
inline constexpr std::int64_t default_chande_kroll_stop_length = 9;
inline constexpr std::int64_t default_vortex_length = 14;

// Aroon up and down: where the highest high and the lowest low stand in a
// window of length + 1 bars, 100 for the current bar and 0 for the oldest
// (among equal extremes the oldest counts). NaN until the windows have taken
// length + 1 steps.
struct Aroon {
    static constexpr std::string_view name = "Incr_fn_aroon_008e11";
    static constexpr std::array<std::string_view, 1> params = {"_14985_length"};
    struct State {
        ExtremumState high_window;
        ExtremumState low_window;
        ScriptContext<Builtin::high | Builtin::low> script;
    };
    static std::tuple<double, double> step(State& state, const CurrentBar& bar, Length length);
};

// The SuperTrend line and its direction (-1: the line is the lower band, under
// a rising price; 1: the upper band). The bands are src -/+ factor * the
// average true range over atr_period; factor and atr_period have no default,
// and without atr_period the average is NaN and the direction stays 1.
struct Supertrend {
    static constexpr std::string_view name = "Incr_fn_supertrend_ff6a0c";
    static constexpr std::array<std::string_view, 3> params = {"_14987_src", "_14988_factor", "_14989_atr_period"};
    struct State {
        AtrState atr;
        FloatSeries src;
        FloatSeries upper;
        FloatSeries lower;
        FloatSeries line;
        FloatSeries range; // the average true range of each step
        ScriptContext<Builtin::high | Builtin::low | Builtin::close> script;
    };
    static std::tuple<double, std::optional<std::int64_t>> step(State& state, const CurrentBar& bar, double src,
                                                                ScalarFloat factor, Length atr_period);
};

// ---- Bollinger bands --------------------------------------------------------
// The three Bollinger classes keep one state layout and compute their bands
// with one function: basis = sma(src, length), k = mult * stdev(src, length),
// bands basis +/- k; NaN until `length` numbers have been seen.

struct BollingerState {
    SmaState basis;          // the moving average of src
    SmaState deviation_mean; // the mean inside the standard deviation
    FloatSeries src;
    ScriptContext<Builtin::none> script;
};

struct BollingerLines {
    double basis;
    double upper;
    double lower;
};

// Appends src, syncs the built-in series and advances both averages once.
BollingerLines bollinger_lines(BollingerState& state, const CurrentBar& bar, double src, Length length,
                               std::optional<double> mult);

// (upper band, lower band).
struct BollingerBands {
    static constexpr std::string_view name = "Incr_fn_bollinger_bands_6f6ef3";
    static constexpr std::array<std::string_view, 3> params = {"_15016_src", "_15017_length", "_15018_mult"};
    using State = BollingerState;
    static std::tuple<double, double> step(State& state, const CurrentBar& bar, double src, Length length,
                                           std::optional<double> mult);
};

// %B: (src - lower) / (upper - lower); NaN (0/0) on a window of equal values.
struct BollingerBandsPctB {
    static constexpr std::string_view name = "Incr_fn_bollinger_bands_pct_b_5af48b";
    static constexpr std::array<std::string_view, 3> params = {"_14998_src", "_14999_length", "_15000_mult"};
    using State = BollingerState;
    static double step(State& state, const CurrentBar& bar, double src, Length length, std::optional<double> mult);
};

// The width in percent of the basis: ((upper - lower) / basis) * 100.
struct BollingerBandsWidth {
    static constexpr std::string_view name = "Incr_fn_bollinger_bands_width_20a612";
    static constexpr std::array<std::string_view, 3> params = {"_15007_src", "_15008_length", "_15009_mult"};
    using State = BollingerState;
    static double step(State& state, const CurrentBar& bar, double src, Length length, std::optional<double> mult);
};

// ---- Stops and channels -----------------------------------------------------

// The Chande Kroll stops: the first high stop highest(high, p) - q * atr(p)
// and the first low stop lowest(low, p) + q * atr(p), then the highest first
// high stop (the short stop) and the lowest first low stop (the long stop)
// over stop_length. Result (short stop, long stop).
struct ChandeKrollStop {
    static constexpr std::string_view name = "Incr_fn_chande_kroll_stop_df5e32";
    static constexpr std::array<std::string_view, 3> params = {"_15029_atr_length", "_15030_atr_coeff",
                                                               "_15031_stop_length"};
    struct State {
        ExtremumState high_window;
        ExtremumState low_window;
        // One average true range serves both first stops: two states over the
        // same bars and length would always agree.
        AtrState atr;
        ExtremumState short_stop_window;
        ExtremumState long_stop_window;
        FloatSeries first_high_stop;
        FloatSeries first_low_stop;
        ScriptContext<Builtin::high | Builtin::low | Builtin::close> script;
    };
    static std::tuple<double, double> step(State& state, const CurrentBar& bar, Length atr_length,
                                           std::optional<double> atr_coeff, Length stop_length);
};

// The Donchian channel of the bars: (highest high, lowest low, their mean)
// over the window. src is recorded but does not enter the channel.
struct DonchianChannel {
    static constexpr std::string_view name = "Incr_fn_donchian_channel_405434";
    static constexpr std::array<std::string_view, 2> params = {"_15061_src", "_15062_length"};
    struct State {
        ExtremumState lowest_window;
        ExtremumState highest_window;
        FloatSeries src;
        ScriptContext<Builtin::high | Builtin::low> script;
    };
    static std::tuple<double, double, double> step(State& state, const CurrentBar& bar, double src,
                                                   Length length);
};

// The vortex indicator: the window sums of |high - low[1]| and of
// |low - high[1]|, each over the window sum of the true range.
struct VortexIndicator {
    static constexpr std::string_view name = "Incr_fn_vortex_indicator_aaa47b";
    static constexpr std::array<std::string_view, 1> params = {"_15119_length"};
    struct State {
        SmaState plus_sum;
        SmaState minus_sum;
        SmaState range_sum;
        FloatSeries plus_movement;
        FloatSeries minus_movement;
        FloatSeries true_range;
        ScriptContext<Builtin::high | Builtin::low | Builtin::close> script;
    };
    static std::tuple<double, double> step(State& state, const CurrentBar& bar, Length length);
};

} // namespace kovalt
