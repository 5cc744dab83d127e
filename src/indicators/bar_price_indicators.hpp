// Indicators of the bar's own prices: they take no source series, only
// scalar options, so `collect` takes exactly what `next` takes.
#pragma once

#include "indicators/indicator_class.hpp"

namespace kovalt {

// The length of the average true range when none is given.
inline constexpr std::int64_t default_atr_length = 14;

// Accumulation/distribution: the running total of the close location value
// ((close - low) - (high - close)) / (high - low) times the volume.
struct Accdist {
    static constexpr std::string_view name = "Incr_fn_accdist_b8021f";
    static constexpr std::array<std::string_view, 0> params = {};
    struct State {
        double total = na_float; // read through nz, so the first bar adds to 0
        ScriptContext<Builtin::high | Builtin::low | Builtin::close | Builtin::volume> script;
    };
    static double step(State& state, const CurrentBar& bar);
};

// The true range against the previous step's close; `handle_na` (true when
// not given) decides between high - low and NaN when there is no previous step.
struct Tr {
    static constexpr std::string_view name = "Incr_fn_tr_e0754a";
    static constexpr std::array<std::string_view, 1> params = {"_14971_handle_na"};
    struct State {
        ScriptContext<Builtin::high | Builtin::low | Builtin::close> script;
    };
    static double step(State& state, const CurrentBar& bar, ScalarFlag handle_na);
};

// Wilder's running average of the true range.
struct Atr {
    static constexpr std::string_view name = "Incr_fn_atr_e95e1c";
    static constexpr std::array<std::string_view, 1> params = {"_14973_length"};
    struct State {
        AtrState atr;
        ScriptContext<Builtin::high | Builtin::low | Builtin::close> script;
    };
    static double step(State& state, const CurrentBar& bar, Length length);
};

// Balance of power: (close - open) / (high - low) of the current bar.
struct BalanceOfPower {
    static constexpr std::string_view name = "Incr_fn_balance_of_power_e9f982";
    static constexpr std::array<std::string_view, 0> params = {};
    struct State {
        ScriptContext<Builtin::open | Builtin::high | Builtin::low | Builtin::close> script;
    };
    static double step(State& state, const CurrentBar& bar);
};

// Chaikin money flow: the window sum of the money-flow volume
// (((close + close) - low - high) / (high - low)) * volume over the window sum
// of the volume. A bar without range adds no flow, but its volume counts.
struct ChaikinMoneyFlow {
    static constexpr std::string_view name = "Incr_fn_chaikin_money_flow_9acdd9";
    static constexpr std::array<std::string_view, 1> params = {"_15024_length"};
    static constexpr std::int64_t default_length = 20;
    struct State {
        SmaState flow_sum;
        SmaState volume_sum;
        FloatSeries money_flow;
        ScriptContext<Builtin::high | Builtin::low | Builtin::close | Builtin::volume> script;
    };
    static double step(State& state, const CurrentBar& bar, Length length);
};

// The choppiness index: 100 * log10(sum of the true range / (highest high -
// lowest low)) / log10(length), all over the window.
struct ChoppinessIndex {
    static constexpr std::string_view name = "Incr_fn_choppiness_index_8653e7";
    static constexpr std::array<std::string_view, 1> params = {"_15040_length"};
    static constexpr std::int64_t default_length = 14;
    struct State {
        SmaState range_sum;
        ExtremumState high_window;
        ExtremumState low_window;
        FloatSeries true_range;
        ScriptContext<Builtin::high | Builtin::low | Builtin::close> script;
    };
    static double step(State& state, const CurrentBar& bar, Length length);
};

// The relative vigor index: the window sum of the symmetrically weighted
// close - open over the window sum of the symmetrically weighted high - low.
struct RelativeVigorIndex {
    static constexpr std::string_view name = "Incr_fn_relative_vigor_index_1a0574";
    static constexpr std::array<std::string_view, 1> params = {"_15079_length"};
    static constexpr std::int64_t default_length = 14;
    struct State {
        SmaState numerator_sum;
        SmaState denominator_sum;
        FloatSeries body;           // close - open
        FloatSeries smoothed_body;  // its symmetric weighted average
        FloatSeries range;          // high - low
        FloatSeries smoothed_range; // its symmetric weighted average
        ScriptContext<Builtin::open | Builtin::high | Builtin::low | Builtin::close> script;
    };
    static double step(State& state, const CurrentBar& bar, Length length);
};

// One window of the ultimate oscillator: the window sums of the buying
// pressure and of the range, each over its own copy of the per-step values.
struct UltimateWindowState {
    SmaState pressure_sum;
    SmaState range_sum;
    FloatSeries pressure;
    FloatSeries range;
};

// Appends the step's pressure and range to the window and returns
// sum(pressure, length) / sum(range, length), NaN while either sum warms up.
double ultimate_oscillator_window_average(UltimateWindowState& window, double pressure, double range,
                                          std::int64_t length);

// The ultimate oscillator: the buying pressure close - min(low, close[1]) over
// the range max(high, close[1]) - min(low, close[1]), averaged over a fast, a
// medium and a slow window and weighted 4 : 2 : 1.
struct UltimateOscillator {
    static constexpr std::string_view name = "Incr_fn_ultimate_oscillator_670045";
    static constexpr std::array<std::string_view, 3> params = {"_15101_fast_length", "_15102_medium_length",
                                                               "_15103_slow_length"};
    static constexpr std::int64_t default_fast_length = 7;
    static constexpr std::int64_t default_medium_length = 14;
    static constexpr std::int64_t default_slow_length = 28;
    struct State {
        FloatSeries buying_pressure;
        UltimateWindowState fast;
        UltimateWindowState medium;
        UltimateWindowState slow;
        ScriptContext<Builtin::high | Builtin::low | Builtin::close> script;
    };
    static double step(State& state, const CurrentBar& bar, Length fast_length, Length medium_length,
                       Length slow_length);
};

// The volume oscillator: 100 * (short - long) / long, both exponential
// averages of the volume.
struct VolumeOscillator {
    static constexpr std::string_view name = "Incr_fn_volume_oscillator_9cdd9c";
    static constexpr std::array<std::string_view, 2> params = {"_15113_short_length", "_15114_long_length"};
    static constexpr std::int64_t default_short_length = 5;
    static constexpr std::int64_t default_long_length = 10;
    struct State {
        EmaState short_average;
        EmaState long_average;
        ScriptContext<Builtin::volume> script;
    };
    static double step(State& state, const CurrentBar& bar, Length short_length, Length long_length);
};

// The advance/decline ratio of the window: bars closing at or above their open
// over bars closing below it; the count of the former when none fell.
struct AdvanceDeclineRatio {
    static constexpr std::string_view name = "Incr_fn_advance_decline_ratio_ae185f";
    static constexpr std::array<std::string_view, 1> params = {"_15132_length"};
    static constexpr std::int64_t default_length = 9;
    struct State {
        SmaState advance_sum;
        SmaState decline_sum;
        FloatSeries advances; // 1 when close >= open, else 0
        FloatSeries declines; // 1 when close < open, else 0
        ScriptContext<Builtin::open | Builtin::close> script;
    };
    static double step(State& state, const CurrentBar& bar, Length length);
};

// The detrended price oscillator: close - sma(close, length) shifted back by
// length / 2 + 1 steps; the centered form shifts the close instead.
struct DetrendedPriceOscillator {
    static constexpr std::string_view name = "Incr_fn_detrended_price_oscillator_8b4688";
    static constexpr std::array<std::string_view, 2> params = {"_15138_length", "_15139_centered"};
    static constexpr std::int64_t default_length = 21;
    struct State {
        SmaState close_average;
        FloatSeries average;
        FloatSeries oscillator;
        ScriptContext<Builtin::close> script;
    };
    static double step(State& state, const CurrentBar& bar, Length length, ScalarFlag centered);
};

// Bull/bear power: (high - ema(close)) - (low - ema(close)), which is high - low
// once the average is defined.
struct BullBearPower {
    static constexpr std::string_view name = "Incr_fn_bull_bear_power_f74be9";
    static constexpr std::array<std::string_view, 1> params = {"_15144_length"};
    static constexpr std::int64_t default_length = 13;
    struct State {
        EmaState close_average;
        FloatSeries bull;
        FloatSeries bear;
        FloatSeries power;
        ScriptContext<Builtin::high | Builtin::low | Builtin::close> script;
    };
    static double step(State& state, const CurrentBar& bar, Length length);
};

// Ease of movement: the simple average of
// divisor * (hl2 - hl2[1]) * (high - low) / volume.
struct EaseOfMovement {
    static constexpr std::string_view name = "Incr_fn_ease_of_movement_a2767b";
    static constexpr std::array<std::string_view, 2> params = {"_15207_length", "_15208_divisor"};
    static constexpr std::int64_t default_length = 14;
    static constexpr std::int64_t default_divisor = 10000;
    struct State {
        SmaState average;
        FloatSeries movement;
        ScriptContext<Builtin::high | Builtin::low | Builtin::volume | Builtin::hl2> script;
    };
    static double step(State& state, const CurrentBar& bar, Length length, std::optional<std::int64_t> divisor);
};

// Elder's force index: the exponential average of (close - close[1]) * volume.
struct ElderForceIndex {
    static constexpr std::string_view name = "Incr_fn_elder_force_index_0c527a";
    static constexpr std::array<std::string_view, 1> params = {"_15210_length"};
    static constexpr std::int64_t default_length = 13;
    struct State {
        EmaState average;
        FloatSeries force;
        ScriptContext<Builtin::close | Builtin::volume> script;
    };
    static double step(State& state, const CurrentBar& bar, Length length);
};

} // namespace kovalt
