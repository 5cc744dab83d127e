// Indicators that look back over their own source series: the running total,
// the change, momentum and rate of change, the highest and lowest value of a
// window and their bar offsets, the mean absolute and the standard deviation,
// and the commodity channel index.
#pragma once

#include "indicators/indicator_class.hpp"

namespace kovalt {

// The length every windowed indicator here takes when none is given (the
// standard deviation has none).
inline constexpr std::int64_t default_window_length = 14;

// The running total of the source. A NaN source makes the total NaN, and the
// next number starts it again from 0.
struct Cum {
    static constexpr std::string_view name = "Incr_fn_cum_1ec724";
    static constexpr std::array<std::string_view, 1> params = {"_14915_src"};
    struct State {
        FloatSeries src;
        double total = 0.0;
        ScriptContext<Builtin::none> script;
    };
    static double step(State& state, const CurrentBar& bar, double src);
};

// src[0] - src[1]: NaN on the first step.
struct Change {
    static constexpr std::string_view name = "Incr_fn_change_e75204";
    static constexpr std::array<std::string_view, 1> params = {"_14917_src"};
    struct State {
        FloatSeries src;
        ScriptContext<Builtin::none> script;
    };
    static double step(State& state, const CurrentBar& bar, double src);
};

// The rate of change in percent against src[L]: NaN while src[L] is na.
struct Roc {
    static constexpr std::string_view name = "Incr_fn_roc_74d64e";
    static constexpr std::array<std::string_view, 2> params = {"_14921_src", "_14922_length"};
    struct State {
        FloatSeries src;
        ScriptContext<Builtin::none> script;
    };
    static double step(State& state, const CurrentBar& bar, double src, Length length);
};

// The offset of the window's highest source value: 0 for the newest, -k for
// k steps back, None for the first L - 1 steps.
struct Highestbars {
    static constexpr std::string_view name = "Incr_fn_highestbars_07aaa5";
    static constexpr std::array<std::string_view, 2> params = {"_14933_src", "_14934_length"};
    struct State {
        ExtremumState window;
        FloatSeries src;
        ScriptContext<Builtin::none> script;
    };
    static std::optional<std::int64_t> step(State& state, const CurrentBar& bar, double src, Length length);
};

// As Highestbars, for the lowest value.
struct Lowestbars {
    static constexpr std::string_view name = "Incr_fn_lowestbars_66f489";
    static constexpr std::array<std::string_view, 2> params = {"_14936_src", "_14937_length"};
    struct State {
        ExtremumState window;
        FloatSeries src;
        ScriptContext<Builtin::none> script;
    };
    static std::optional<std::int64_t> step(State& state, const CurrentBar& bar, double src, Length length);
};

// The window's highest source value, NaN while Highestbars would give None.
struct Highest {
    static constexpr std::string_view name = "Incr_fn_highest_4a34ad";
    static constexpr std::array<std::string_view, 2> params = {"_14939_src", "_14940_length"};
    struct State {
        ExtremumState window;
        FloatSeries src;
        ScriptContext<Builtin::none> script;
    };
    static double step(State& state, const CurrentBar& bar, double src, Length length);
};

// The window's lowest source value, NaN while Lowestbars would give None.
struct Lowest {
    static constexpr std::string_view name = "Incr_fn_lowest_109c16";
    static constexpr std::array<std::string_view, 2> params = {"_14942_src", "_14943_length"};
    struct State {
        ExtremumState window;
        FloatSeries src;
        ScriptContext<Builtin::none> script;
    };
    static double step(State& state, const CurrentBar& bar, double src, Length length);
};

// The mean absolute deviation from the window's simple average.
struct Dev {
    static constexpr std::string_view name = "Incr_fn_dev_d9637b";
    static constexpr std::array<std::string_view, 2> params = {"_14968_src", "_14969_length"};
    struct State {
        SmaState mean;
        FloatSeries src;
        ScriptContext<Builtin::none> script;
    };
    static double step(State& state, const CurrentBar& bar, double src, Length length);
};

// The commodity channel index of the source itself (not of a typical price):
// (src - sma) / (0.015 * mean absolute deviation).
struct Cci {
    static constexpr std::string_view name = "Incr_fn_cci_315455";
    static constexpr std::array<std::string_view, 2> params = {"_14978_src", "_14979_length"};
    struct State {
        SmaState average;   // the moving average of the source
        SmaState deviation; // the mean inside the mean absolute deviation
        FloatSeries src;
        ScriptContext<Builtin::none> script;
    };
    static double step(State& state, const CurrentBar& bar, double src, Length length);
};

// The standard deviation over the window, biased (divided by L) unless
// `biased` is False (divided by L - 1). It has no default length: without one
// the result is NaN on every step.
struct Stdev {
    static constexpr std::string_view name = "Incr_fn_stdev_ccbd7f";
    static constexpr std::array<std::string_view, 3> params = {"_14981_src", "_14982_length", "_14983_biased"};
    struct State {
        SmaState mean;
        FloatSeries src;
        ScriptContext<Builtin::none> script;
    };
    static double step(State& state, const CurrentBar& bar, double src, Length length, ScalarFlag biased);
};

// The length momentum takes when none is given.
inline constexpr std::int64_t default_momentum_length = 10;

// src[0] - src[L]: NaN while the source series holds L values or fewer, and
// for a negative L.
struct Momentum {
    static constexpr std::string_view name = "Incr_fn_momentum_e41340";
    static constexpr std::array<std::string_view, 2> params = {"_15173_src", "_15174_length"};
    struct State {
        FloatSeries src;
        ScriptContext<Builtin::none> script;
    };
    static double step(State& state, const CurrentBar& bar, double src, Length length);
};

} // namespace kovalt
