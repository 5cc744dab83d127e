// Conditions: whether two series crossed on the current step, and the number
// of steps since a condition was last true.
#pragma once

#include "indicators/indicator_class.hpp"

namespace kovalt {

// The state of the three crossing tests: one series per source.
struct CrossingState {
    FloatSeries source1;
    FloatSeries source2;
    ScriptContext<Builtin::none> script;
};

// The first source rose above the second: a[0] > b[0] and a[1] <= b[1], so a
// touch on the previous step counts. None when a current value is NaN; a
// missing or NaN previous value fails its comparison (false, not None).
struct Crossover {
    static constexpr std::string_view name = "Incr_fn_crossover_90b170";
    static constexpr std::array<std::string_view, 2> params = {"_14924_source1", "_14925_source2"};
    using State = CrossingState;
    static std::optional<bool> step(State& state, const CurrentBar& bar, double source1, double source2);
};

// The first source fell below the second: a[0] < b[0] and a[1] >= b[1].
struct Crossunder {
    static constexpr std::string_view name = "Incr_fn_crossunder_5ce9b1";
    static constexpr std::array<std::string_view, 2> params = {"_14927_source1", "_14928_source2"};
    using State = CrossingState;
    static std::optional<bool> step(State& state, const CurrentBar& bar, double source1, double source2);
};

// Either crossing, strict on both steps: a touch on the previous step does
// not count here, unlike in Crossover and Crossunder.
struct Cross {
    static constexpr std::string_view name = "Incr_fn_cross_7222e8";
    static constexpr std::array<std::string_view, 2> params = {"_14930_source1", "_14931_source2"};
    using State = CrossingState;
    static std::optional<bool> step(State& state, const CurrentBar& bar, double source1, double source2);
};

// Steps since the condition was last true: None until it has been true once,
// 0 on a true step; a false or na condition counts one more step.
struct Barssince {
    static constexpr std::string_view name = "Incr_fn_barssince_dcceac";
    static constexpr std::array<std::string_view, 1> params = {"_14919_condition"};
    struct State {
        BoolSeries condition;
        std::optional<std::int64_t> count;
        ScriptContext<Builtin::none> script;
    };
    static std::optional<std::int64_t> step(State& state, const CurrentBar& bar, std::optional<bool> condition);
};

} // namespace kovalt
