// Moving averages: each smooths one source value per bar.
#pragma once

#include "indicators/indicator_class.hpp"

#include <vector>

namespace kovalt {

// The length every moving average here takes when none is given.
inline constexpr std::int64_t default_average_length = 14;

// The symmetric weighted average of the last four values, weights 1, 2, 2, 1.
struct Swma {
    static constexpr std::string_view name = "Incr_fn_swma_9db850";
    static constexpr std::array<std::string_view, 1> params = {"_14945_src"};
    struct State {
        FloatSeries src;
        ScriptContext<Builtin::none> script;
    };
    static double step(State& state, const CurrentBar& bar, double src);
};

struct Sma {
    static constexpr std::string_view name = "Incr_fn_sma_efc602";
    static constexpr std::array<std::string_view, 2> params = {"_14947_src", "_14948_length"};
    struct State {
        SmaState sma;
        FloatSeries src;
        ScriptContext<Builtin::none> script;
    };
    static double step(State& state, const CurrentBar& bar, double src, Length length);
};

// The exponential average, weight 2 / (length + 1), seeded by the simple one.
struct Ema {
    static constexpr std::string_view name = "Incr_fn_ema_2a53d4";
    static constexpr std::array<std::string_view, 2> params = {"_14950_src", "_14951_length"};
    struct State {
        EmaState ema;
        FloatSeries src;
        ScriptContext<Builtin::none> script;
    };
    static double step(State& state, const CurrentBar& bar, double src, Length length);
};

// Wilder's running average, weight 1 / length, seeded by the simple one.
struct Rma {
    static constexpr std::string_view name = "Incr_fn_rma_64b925";
    static constexpr std::array<std::string_view, 2> params = {"_14953_src", "_14954_length"};
    struct State {
        EmaState rma;
        FloatSeries src;
        ScriptContext<Builtin::none> script;
    };
    static double step(State& state, const CurrentBar& bar, double src, Length length);
};

// The weighted average, weights length * (length - j) for src[j].
struct Wma {
    static constexpr std::string_view name = "Incr_fn_wma_840759";
    static constexpr std::array<std::string_view, 2> params = {"_14956_src", "_14957_length"};
    struct State {
        FloatSeries src;
        ScriptContext<Builtin::none> script;
    };
    static double step(State& state, const CurrentBar& bar, double src, Length length);
};

// The linearly weighted average: the same weights and arithmetic as Wma.
struct Lwma {
    static constexpr std::string_view name = "Incr_fn_lwma_f1c565";
    static constexpr std::array<std::string_view, 2> params = {"_14959_src", "_14960_length"};
    struct State {
        FloatSeries src;
        ScriptContext<Builtin::none> script;
    };
    static double step(State& state, const CurrentBar& bar, double src, Length length);
};

// The Hull average: the weighted average, over a window of trunc(sqrt(L)), of
// 2 * wma(src, trunc(L / 2)) - wma(src, L).
struct Hma {
    static constexpr std::string_view name = "Incr_fn_hma_681e10";
    static constexpr std::array<std::string_view, 2> params = {"_14962_src", "_14963_length"};
    struct State {
        FloatSeries raw; // 2 * the half-length average - the full-length one, per step
        FloatSeries src;
        ScriptContext<Builtin::none> script;
    };
    static double step(State& state, const CurrentBar& bar, double src, Length length);
};

// The volume-weighted average: the simple average of src * volume over the
// simple average of volume, the volume being the current bar's.
struct Vwma {
    static constexpr std::string_view name = "Incr_fn_vwma_1af19a";
    static constexpr std::array<std::string_view, 2> params = {"_14965_src", "_14966_length"};
    struct State {
        SmaState product_average;
        SmaState volume_average;
        FloatSeries product; // src * volume, per step
        FloatSeries src;
        ScriptContext<Builtin::volume> script;
    };
    static double step(State& state, const CurrentBar& bar, double src, Length length);
};

// The weights of the Fibonacci-weighted average for one length, in the order
// its walk visits them, and their sum as that walk adds them up: they depend
// on the length alone, so they are made when the length changes, not per step.
struct FibonacciWeights {
    bool made = false;
    std::int64_t length = 0;
    bool finite = false;         // false: the largest weight is infinite, the average NaN
    std::vector<double> weights; // weights[j] for the walk's j-th offset
    double sum = 0.0;
};

// The Fibonacci-weighted average: src[i] weighs the Fibonacci number of
// L - i by Binet's formula, so the newest value carries F(L) and the oldest
// F(1). Missing history and NaN values count as 0, so there is no warm-up.
struct Fwma {
    static constexpr std::string_view name = "Incr_fn_fwma_332bce";
    static constexpr std::array<std::string_view, 2> params = {"_15197_src", "_15198_length"};
    struct State {
        FibonacciWeights weights;
        FloatSeries src;
        ScriptContext<Builtin::none> script;
    };
    static double step(State& state, const CurrentBar& bar, double src, Length length);
};

// The length the double and triple exponential averages take when none is given.
inline constexpr std::int64_t default_multiple_ema_length = 9;

// The double exponential average: 2 * ema(src) - ema(ema(src)), both over the
// same length; the second average runs over the series of the first.
struct Dema {
    static constexpr std::string_view name = "Incr_fn_dema_666759";
    static constexpr std::array<std::string_view, 2> params = {"_15187_src", "_15188_length"};
    struct State {
        EmaState first;
        EmaState second;
        FloatSeries first_average; // the first average's output, per step
        FloatSeries src;
        ScriptContext<Builtin::none> script;
    };
    static double step(State& state, const CurrentBar& bar, double src, Length length);
};

// The triple exponential average: (3 * e1 - 3 * e2) + e3, where e2 averages
// e1 and e3 averages e2, all over the same length.
struct Tema {
    static constexpr std::string_view name = "Incr_fn_tema_3d0e79";
    static constexpr std::array<std::string_view, 2> params = {"_15212_src", "_15213_length"};
    struct State {
        EmaState first;
        EmaState second;
        EmaState third;
        FloatSeries first_average;  // e1, per step
        FloatSeries second_average; // e2, per step
        FloatSeries src;
        ScriptContext<Builtin::none> script;
    };
    static double step(State& state, const CurrentBar& bar, double src, Length length);
};

} // namespace kovalt
