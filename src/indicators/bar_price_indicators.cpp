#include "indicators/bar_price_indicators.hpp"

#include <cmath>

namespace kovalt {

double Accdist::step(State& state, const CurrentBar& bar) {
    state.script.update(bar);
    const double high = state.script.high[0];
    const double low = state.script.low[0];
    const double close = state.script.close[0];
    // A bar with high == low gives 0/0 = NaN, which nz turns into "no change".
    const double location = ((close - low) - (high - close)) / (high - low);
    state.total = nz(state.total) + nz(location * state.script.volume[0]);
    return state.total;
}

double Tr::step(State& state, const CurrentBar& bar, ScalarFlag handle_na) {
    state.script.update(bar);
    return true_range(state.script.high, state.script.low, state.script.close, handle_na.value.value_or(true));
}

double Atr::step(State& state, const CurrentBar& bar, Length length) {
    state.script.update(bar);
    // The default is applied here: atr_step, shared with other indicators,
    // always receives a length.
    return atr_step(state.atr, length.value_or(default_atr_length), state.script.high, state.script.low,
                    state.script.close);
}

double BalanceOfPower::step(State& state, const CurrentBar& bar) {
    state.script.update(bar);
    // No guard: a bar with high == low gives an infinite or NaN value.
    return (state.script.close[0] - state.script.open[0]) / (state.script.high[0] - state.script.low[0]);
}

double ChaikinMoneyFlow::step(State& state, const CurrentBar& bar, Length length) {
    state.script.update(bar);
    const std::int64_t window = length.value_or(default_length);
    const double high = state.script.high[0];
    const double low = state.script.low[0];
    const double close = state.script.close[0];
    const double volume = state.script.volume[0];
    // A bar without range adds no flow (a bar closing at its only price is one
    // of them); its volume still counts in the divisor below.
    const double flow = high == low ? 0.0 : ((((close + close) - low) - high) / (high - low)) * volume;
    state.money_flow.push(flow);
    const double flow_sum = sum_update(state.flow_sum, state.money_flow, window);
    const double volume_sum = sum_update(state.volume_sum, state.script.volume, window);
    // A window without volume gives 0 / 0 = NaN.
    return flow_sum / volume_sum;
}

double ChoppinessIndex::step(State& state, const CurrentBar& bar, Length length) {
    state.script.update(bar);
    const std::int64_t window = length.value_or(default_length);
    // The bar's true range itself, summed over the window as the index reads,
    // not a length-1 average true range of it.
    state.true_range.push(true_range(state.script.high, state.script.low, state.script.close, true));
    const double range_sum = sum_update(state.range_sum, state.true_range, window);
    const double highest_high = window_highest(state.high_window, state.script.high, window);
    const double lowest_low = window_lowest(state.low_window, state.script.low, window);
    // log10(1) = 0: a length of 1 divides by zero.
    return 100.0 * std::log10(range_sum / (highest_high - lowest_low)) / std::log10(static_cast<double>(window));
}

double RelativeVigorIndex::step(State& state, const CurrentBar& bar, Length length) {
    state.script.update(bar);
    const std::int64_t window = length.value_or(default_length);
    state.body.push(state.script.close[0] - state.script.open[0]);
    state.smoothed_body.push(symmetric_weighted_average(state.body));
    state.range.push(state.script.high[0] - state.script.low[0]);
    state.smoothed_range.push(symmetric_weighted_average(state.range));
    const double numerator = sum_update(state.numerator_sum, state.smoothed_body, window);
    const double denominator = sum_update(state.denominator_sum, state.smoothed_range, window);
    return numerator / denominator;
}

double ultimate_oscillator_window_average(UltimateWindowState& window, double pressure, double range,
                                          std::int64_t length) {
    window.pressure.push(pressure);
    window.range.push(range);
    const double pressure_sum = sum_update(window.pressure_sum, window.pressure, length);
    const double range_sum = sum_update(window.range_sum, window.range, length);
    return pressure_sum / range_sum;
}

double UltimateOscillator::step(State& state, const CurrentBar& bar, Length fast_length, Length medium_length,
                                Length slow_length) {
    state.script.update(bar);
    const double previous_close = state.script.close[1];
    // NaN on the first step, where close[1] is missing.
    const double true_low = min_or_nan(state.script.low[0], previous_close);
    const double pressure = state.script.close[0] - true_low;
    state.buying_pressure.push(pressure);
    const double range = max_or_nan(state.script.high[0], previous_close) - true_low;
    const double fast = ultimate_oscillator_window_average(state.fast, pressure, range,
                                                           fast_length.value_or(default_fast_length));
    const double medium = ultimate_oscillator_window_average(state.medium, pressure, range,
                                                             medium_length.value_or(default_medium_length));
    const double slow = ultimate_oscillator_window_average(state.slow, pressure, range,
                                                           slow_length.value_or(default_slow_length));
    return ((4.0 * fast + 2.0 * medium) + slow) * 100.0 / 7.0;
}

double VolumeOscillator::step(State& state, const CurrentBar& bar, Length short_length, Length long_length) {
    state.script.update(bar);
    const double short_average =
        ema_update(state.short_average, state.script.volume, short_length.value_or(default_short_length));
    const double long_average =
        ema_update(state.long_average, state.script.volume, long_length.value_or(default_long_length));
    return 100.0 * ((short_average - long_average) / long_average);
}

double AdvanceDeclineRatio::step(State& state, const CurrentBar& bar, Length length) {
    state.script.update(bar);
    const std::int64_t window = length.value_or(default_length);
    const double gain = state.script.close[0] - state.script.open[0];
    // A NaN gain is neither: both comparisons are false.
    state.advances.push(gain >= 0.0 ? 1.0 : 0.0);
    state.declines.push(gain < 0.0 ? 1.0 : 0.0);
    const double advance_count = sum_update(state.advance_sum, state.advances, window);
    const double decline_count = sum_update(state.decline_sum, state.declines, window);
    // A window without a decline gives its count of advances, not an infinity.
    return decline_count == 0.0 ? advance_count : advance_count / decline_count;
}

double DetrendedPriceOscillator::step(State& state, const CurrentBar& bar, Length length, ScalarFlag centered) {
    state.script.update(bar);
    const std::int64_t window = length.value_or(default_length);
    const double average = sma_update(state.close_average, state.script.close, window);
    state.average.push(average);
    // length / 2 + 1, formed in floating point and truncated: 11 for 21, and 0
    // for every length that makes it negative.
    const double shift_as_float = static_cast<double>(window) * 0.5 + 1.0;
    const std::int64_t shift = shift_as_float < 0.0 ? 0 : length_from_float(shift_as_float);
    const double oscillator = centered.value.value_or(false) ? state.script.close[shift] - average
                                                             : state.script.close[0] - state.average[shift];
    state.oscillator.push(oscillator);
    return state.oscillator[0];
}

double BullBearPower::step(State& state, const CurrentBar& bar, Length length) {
    state.script.update(bar);
    const double average = ema_update(state.close_average, state.script.close, length.value_or(default_length));
    // Not simplified to high - low: the two differences round on their own.
    state.bull.push(state.script.high[0] - average);
    state.bear.push(state.script.low[0] - average);
    state.power.push(state.bull[0] - state.bear[0]);
    return state.power[0];
}

double EaseOfMovement::step(State& state, const CurrentBar& bar, Length length, std::optional<std::int64_t> divisor) {
    state.script.update(bar);
    const double divisor_as_float = static_cast<double>(divisor.value_or(default_divisor));
    // NaN on the first step (hl2[1] is missing); a bar without volume gives an
    // infinity or NaN.
    const double hl2_change = state.script.hl2[0] - state.script.hl2[1];
    const double range = state.script.high[0] - state.script.low[0];
    const double movement = ((divisor_as_float * hl2_change) * range) / state.script.volume[0];
    state.movement.push(movement);
    return sma_update(state.average, state.movement, length.value_or(default_length));
}

double ElderForceIndex::step(State& state, const CurrentBar& bar, Length length) {
    state.script.update(bar);
    // NaN on the first step, where close[1] is missing.
    state.force.push((state.script.close[0] - state.script.close[1]) * state.script.volume[0]);
    return ema_update(state.average, state.force, length.value_or(default_length));
}

} // namespace kovalt
