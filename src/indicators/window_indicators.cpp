/*
 * Each step appends the new source value to the indicator's own series, updates the script context
 * with the bar, then computes from that series, either by look-back offsets (Cum, Change,
 * Momentum) or through window helpers given the state kept between steps. An absent length falls
 * back to a default everywhere but Stdev, whose helper takes the optional length itself. Offsets
 * the series does not hold read na, so the look-back formulas yield NaN early instead of failing.
 */
#include "indicators/window_indicators.hpp"

namespace kovalt {

double Cum::step(State& state, const CurrentBar& bar, double src) {
    state.src.push(src);
    state.script.update(bar);
    // src[0] is the value just pushed; newest != newest holds only for NaN.
    const double newest = state.src[0];
    // nz on the old total: after a NaN the total starts again from 0.
    state.total = newest != newest ? na_float : nz(state.total) + newest;
    return state.total;
}

double Change::step(State& state, const CurrentBar& bar, double src) {
    state.src.push(src);
    state.script.update(bar);
    // On the first step src[1] reads NaN, so the result is NaN; sources 10 then 13 give 3.
    return state.src[0] - state.src[1];
}

double Roc::step(State& state, const CurrentBar& bar, double src, Length length) {
    state.src.push(src);
    state.script.update(bar);
    return rate_of_change(state.src, length.value_or(default_window_length));
}

std::optional<std::int64_t> Highestbars::step(State& state, const CurrentBar& bar, double src, Length length) {
    state.src.push(src);
    state.script.update(bar);
    return highestbars_step(state.window, state.src, length.value_or(default_window_length));
}

std::optional<std::int64_t> Lowestbars::step(State& state, const CurrentBar& bar, double src, Length length) {
    state.src.push(src);
    state.script.update(bar);
    return lowestbars_step(state.window, state.src, length.value_or(default_window_length));
}

double Highest::step(State& state, const CurrentBar& bar, double src, Length length) {
    state.src.push(src);
    state.script.update(bar);
    return window_highest(state.window, state.src, length.value_or(default_window_length));
}

double Lowest::step(State& state, const CurrentBar& bar, double src, Length length) {
    state.src.push(src);
    state.script.update(bar);
    return window_lowest(state.window, state.src, length.value_or(default_window_length));
}

double Dev::step(State& state, const CurrentBar& bar, double src, Length length) {
    state.src.push(src);
    state.script.update(bar);
    return dev_step(state.mean, state.src, length.value_or(default_window_length));
}

double Cci::step(State& state, const CurrentBar& bar, double src, Length length) {
    state.src.push(src);
    state.script.update(bar);
    // With src 110, an average of 100 and a mean absolute deviation of 20, the index is 10 / 0.3,
    // about 33.3.
    const std::int64_t window = length.value_or(default_window_length);
    const double mean = sma_update(state.average, state.src, window);
    // dev_step keeps its own simple average, which always equals `mean`.
    const double deviation = dev_step(state.deviation, state.src, window);
    // A flat window gives x / 0: infinite, or NaN when src equals the mean.
    return (state.src[0] - mean) / (0.015 * deviation);
}

double Stdev::step(State& state, const CurrentBar& bar, double src, Length length, ScalarFlag biased) {
    state.src.push(src);
    state.script.update(bar);
    // No default length: stdev_step gives NaN without one.
    return stdev_step(state.mean, state.src, length, biased.value);
}

// With length 10, a source of 50 now and 45 ten steps back gives 5.
double Momentum::step(State& state, const CurrentBar& bar, double src, Length length) {
    state.src.push(src);
    state.script.update(bar);
    // Any offset the series does not hold reads NaN.
    return state.src[0] - state.src[length.value_or(default_momentum_length)];
}

} // namespace kovalt
