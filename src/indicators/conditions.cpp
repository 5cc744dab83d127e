#include "indicators/conditions.hpp"

namespace kovalt {

namespace {

// The current and previous values of both sources.
struct CrossingValues {
    double a, b, a_previous, b_previous;
};

// Appends both sources and syncs the context: the shared head of the three
// crossing tests.
CrossingValues advance_crossing(CrossingState& state, const CurrentBar& bar, double source1, double source2) {
    state.source1.push(source1);
    state.source2.push(source2);
    state.script.update(bar);
    return {state.source1[0], state.source2[0], state.source1[1], state.source2[1]};
}

bool either_is_nan(double a, double b) noexcept { return a != a || b != b; }

} // namespace

// In all three tests every comparison with NaN is false, which is what makes
// a missing previous value (the first step) give false rather than None.

std::optional<bool> Crossover::step(State& state, const CurrentBar& bar, double source1, double source2) {
    const CrossingValues v = advance_crossing(state, bar, source1, source2);
    if (either_is_nan(v.a, v.b)) return std::nullopt;
    return v.a > v.b && v.a_previous <= v.b_previous;
}

std::optional<bool> Crossunder::step(State& state, const CurrentBar& bar, double source1, double source2) {
    const CrossingValues v = advance_crossing(state, bar, source1, source2);
    if (either_is_nan(v.a, v.b)) return std::nullopt;
    return v.a < v.b && v.a_previous >= v.b_previous;
}

std::optional<bool> Cross::step(State& state, const CurrentBar& bar, double source1, double source2) {
    const CrossingValues v = advance_crossing(state, bar, source1, source2);
    if (either_is_nan(v.a, v.b)) return std::nullopt;
    return (v.a > v.b && v.a_previous < v.b_previous) || (v.a < v.b && v.a_previous > v.b_previous);
}

std::optional<std::int64_t> Barssince::step(State& state, const CurrentBar& bar, std::optional<bool> condition) {
    state.condition.push(condition);
    state.script.update(bar);
    if (state.condition[0] == true) {
        state.count = 0;
    } else if (state.count) {
        ++*state.count;
    }
    return state.count;
}

} // namespace kovalt
