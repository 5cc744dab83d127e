#include "indicators/oscillators.hpp"

#include <algorithm>
#include <cmath>

namespace kovalt {

double Rsi::step(State& state, const CurrentBar& bar, double src, Length length) {
    state.src.push(src);
    state.script.update(bar);
    return rsi_step(state.rsi, state.src, length);
}

namespace {

inline constexpr std::int64_t default_short_average_length = 12;
inline constexpr std::int64_t default_long_average_length = 26;
inline constexpr std::int64_t default_oscillator_length = 14;
inline constexpr std::int64_t default_awesome_slow_length = 5;
inline constexpr std::int64_t default_awesome_fast_length = 34;
inline constexpr std::int64_t default_trix_length = 18;
inline constexpr std::int64_t default_tsi_long_length = 25;
inline constexpr std::int64_t default_tsi_short_length = 13;

} // namespace

AveragePairValues update_average_pair(AveragePair& pair, const FloatSeries& src, std::int64_t first_length,
                                      std::int64_t second_length) {
    const double first = ema_update(pair.first, src, first_length);
    const double second = ema_update(pair.second, src, second_length);
    return {first, second};
}

double Macd::step(State& state, const CurrentBar& bar, double src, Length short_length, Length long_length) {
    state.src.push(src);
    state.script.update(bar);
    const auto [short_average, long_average] =
        update_average_pair(state.averages, state.src, short_length.value_or(default_short_average_length),
                            long_length.value_or(default_long_average_length));
    return short_average - long_average;
}

double PriceOscillator::step(State& state, const CurrentBar& bar, double src, Length short_length,
                             Length long_length) {
    state.src.push(src);
    state.script.update(bar);
    const auto [short_average, long_average] =
        update_average_pair(state.averages, state.src, short_length.value_or(default_short_average_length),
                            long_length.value_or(default_long_average_length));
    // Divided before scaling: 100 * (s - l) / l would round differently.
    return 100.0 * ((short_average - long_average) / long_average);
}

double AbsolutePriceOscillator::step(State& state, const CurrentBar& bar, double src, Length fast_length,
                                     Length slow_length) {
    state.src.push(src);
    state.script.update(bar);
    // The lengths are ordered as floats and truncated back, saturating at the
    // 64-bit limits: a length beyond 2^53 comes back rounded to a float's
    // precision, as it would in the float comparison.
    const double fast = static_cast<double>(fast_length.value_or(default_short_average_length));
    const double slow = static_cast<double>(slow_length.value_or(default_long_average_length));
    const auto [shorter_average, longer_average] = update_average_pair(
        state.averages, state.src, length_from_float(std::min(fast, slow)), length_from_float(std::max(fast, slow)));
    return shorter_average - longer_average;
}

double AwesomeOscillator::step(State& state, const CurrentBar& bar, double src, Length slow_length,
                               Length fast_length) {
    state.src.push(src);
    state.script.update(bar);
    const double fast_average =
        sma_update(state.fast_average, state.src, fast_length.value_or(default_awesome_fast_length));
    const double slow_average =
        sma_update(state.slow_average, state.src, slow_length.value_or(default_awesome_slow_length));
    state.oscillator.push(fast_average - slow_average);
    // NaN on the first step and until both averages have a previous value.
    return state.oscillator[0] - state.oscillator[1];
}

double WilliamsPctR::step(State& state, const CurrentBar& bar, double src, Length length) {
    state.src.push(src);
    state.script.update(bar);
    const std::int64_t window = length.value_or(default_oscillator_length);
    // The highest high first: each window counts its own steps.
    const double highest = window_highest(state.highest, state.script.high, window);
    const double lowest = window_lowest(state.lowest, state.script.low, window);
    // (100 * (src - hh)) / (hh - ll), left to right; a flat window divides by 0.
    return 100.0 * (state.src[0] - highest) / (highest - lowest);
}

double RelativeVolatilityIndex::step(State& state, const CurrentBar& bar, double src, Length length) {
    state.src.push(src);
    state.script.update(bar);
    const std::int64_t window = length.value_or(default_oscillator_length);
    const double deviation = stdev_step(state.deviation_mean, state.src, window, std::nullopt);
    const double change = state.src[0] - state.src[1];
    // A NaN change (the first step, a NaN source) compares false and so takes
    // the deviation on both sides; an unchanged source counts as not rising.
    state.up_input.push(change <= 0.0 ? 0.0 : deviation);
    const double up = ema_update(state.up_average, state.up_input, window);
    state.down_input.push(state.src[1] < state.src[0] ? 0.0 : deviation);
    const double down = ema_update(state.down_average, state.down_input, window);
    return 100.0 * (up / (down + up));
}

double MoneyFlowIndex::step(State& state, const CurrentBar& bar, double src, Length length) {
    state.src.push(src);
    state.script.update(bar);
    const std::int64_t window = length.value_or(default_oscillator_length);
    const double volume = state.script.volume[0];
    const double change = state.src[0] - state.src[1];
    // Without a previous source (the first step) the change is NaN, every
    // comparison is false, and both flows get volume * src.
    state.positive_flow.push(volume * (change <= 0.0 ? 0.0 : state.src[0]));
    const double positive = sum_update(state.positive_sum, state.positive_flow, window);
    state.negative_flow.push(volume * (change >= 0.0 ? 0.0 : state.src[0]));
    const double negative = sum_update(state.negative_sum, state.negative_flow, window);
    // IEEE division: 100 without a falling step, NaN when both sums are 0.
    return 100.0 - 100.0 / (1.0 + positive / negative);
}

double Trix::step(State& state, const CurrentBar& bar, double src, Length length) {
    state.src.push(src);
    state.script.update(bar);
    const std::int64_t window = length.value_or(default_trix_length);
    // A close of 0 or below gives -inf or NaN, which runs through the averages.
    state.log_close.push(std::log(state.script.close[0]));
    state.first.push(ema_update(state.first_average, state.log_close, window));
    state.second.push(ema_update(state.second_average, state.first, window));
    state.third.push(ema_update(state.third_average, state.second, window));
    return 10000.0 * (state.third[0] - state.third[1]);
}

double double_smooth(DoubleSmoothing& smoothing, const FloatSeries& x, std::int64_t long_length,
                     std::int64_t short_length) {
    smoothing.long_values.push(ema_update(smoothing.long_average, x, long_length));
    return ema_update(smoothing.short_average, smoothing.long_values, short_length);
}

double TrueStrengthIndex::step(State& state, const CurrentBar& bar, double src, Length long_length,
                               Length short_length) {
    state.src.push(src);
    state.script.update(bar);
    const std::int64_t long_window = long_length.value_or(default_tsi_long_length);
    const std::int64_t short_window = short_length.value_or(default_tsi_short_length);
    const double change = state.src[0] - state.src[1];
    state.change.push(change);
    const double numerator = double_smooth(state.numerator, state.change, long_window, short_window);
    state.absolute_change.push(std::fabs(change));
    const double denominator = double_smooth(state.denominator, state.absolute_change, long_window, short_window);
    return 100.0 * (numerator / denominator);
}

} // namespace kovalt
