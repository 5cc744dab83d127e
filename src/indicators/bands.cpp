#include "indicators/bands.hpp"

#include <cmath>
#include <limits>

namespace kovalt {

namespace {

// An Aroon line: (length + offset) * 100 as an integer, divided by length as
// floats. The product is formed in 128 bits, so that no length can overflow
// it; within 64 bits it is the same integer, hence the same float.
double aroon_line(std::int64_t length, std::optional<std::int64_t> offset) {
    if (!offset) return na_float;
    const __int128 bars_since_oldest = static_cast<__int128>(length) + *offset;
    return static_cast<double>(bars_since_oldest * 100) / static_cast<double>(length);
}

} // namespace

std::tuple<double, double> Aroon::step(State& state, const CurrentBar& bar, Length length) {
    state.script.update(bar);
    const std::int64_t window = length.value_or(default_aroon_length);
    // The window holds the current bar and `length` before it. The largest
    // length cannot take one more; its warm-up would never end either way.
    const std::int64_t span = window == std::numeric_limits<std::int64_t>::max() ? window : window + 1;
    const std::optional<std::int64_t> high_offset = highestbars_step(state.high_window, state.script.high, span);
    const std::optional<std::int64_t> low_offset = lowestbars_step(state.low_window, state.script.low, span);
    return {aroon_line(window, high_offset), aroon_line(window, low_offset)};
}

std::tuple<double, std::optional<std::int64_t>> Supertrend::step(State& state, const CurrentBar& bar, double src,
                                                                  ScalarFloat factor, Length atr_period) {
    state.src.push(src);
    state.script.update(bar);
    const FloatSeries& close = state.script.close;
    // No default length: without one the average is NaN on every step.
    const double atr = atr_step(state.atr, atr_period, state.script.high, state.script.low, close);
    state.range.push(atr);

    // f * atr is formed once per band, as written; the same product both times.
    state.upper.push(state.src[0] + factor.value * atr);
    state.lower.push(state.src[0] - factor.value * atr);
    // A missing or NaN previous band reads as 0 (so the first step's line is
    // 0 for positive prices while the average warms up).
    const double previous_lower = nz(state.lower[1]);
    const double previous_upper = nz(state.upper[1]);
    // The lower band only rises and the upper only falls, unless the previous
    // close crossed the previous band. A NaN band keeps its place only when the
    // close test holds; every comparison with NaN is false.
    if (!(previous_lower < state.lower[0] || close[1] < previous_lower)) state.lower.set(previous_lower);
    if (!(state.upper[0] < previous_upper || previous_upper < close[1])) state.upper.set(previous_upper);
    const double lower = state.lower[0];
    const double upper = state.upper[0];

    state.line.push(na_float);
    const double previous_line = state.line[1];
    std::int64_t direction;
    if (std::isnan(state.range[1])) {
        direction = 1;
    } else if (previous_line == previous_upper) {
        direction = close[0] > upper ? -1 : 1; // under the upper band: breaks out upward or stays
    } else {
        direction = close[0] < lower ? 1 : -1; // over the lower band: breaks down or stays
    }
    const double line = direction == -1 ? lower : upper;
    state.line.set(line);
    return {line, direction};
}

BollingerLines bollinger_lines(BollingerState& state, const CurrentBar& bar, double src, Length length,
                               std::optional<double> mult) {
    state.src.push(src);
    state.script.update(bar);
    const Length window = length.value_or(default_bollinger_length);
    const double basis = sma_update(state.basis, state.src, window);
    const double k = mult.value_or(default_bollinger_mult) * stdev_step(state.deviation_mean, state.src, window, {});
    return {basis, basis + k, basis - k};
}

std::tuple<double, double> BollingerBands::step(State& state, const CurrentBar& bar, double src, Length length,
                                                std::optional<double> mult) {
    const BollingerLines lines = bollinger_lines(state, bar, src, length, mult);
    return {lines.upper, lines.lower};
}

double BollingerBandsPctB::step(State& state, const CurrentBar& bar, double src, Length length,
                                std::optional<double> mult) {
    const BollingerLines lines = bollinger_lines(state, bar, src, length, mult);
    return (state.src[0] - lines.lower) / (lines.upper - lines.lower);
}

double BollingerBandsWidth::step(State& state, const CurrentBar& bar, double src, Length length,
                                 std::optional<double> mult) {
    const BollingerLines lines = bollinger_lines(state, bar, src, length, mult);
    // The difference of the bands as they are, not 2 * k: it rounds differently.
    return ((lines.upper - lines.lower) / lines.basis) * 100.0;
}

std::tuple<double, double> ChandeKrollStop::step(State& state, const CurrentBar& bar, Length atr_length,
                                                 std::optional<double> atr_coeff, Length stop_length) {
    state.script.update(bar);
    const FloatSeries& high = state.script.high;
    const FloatSeries& low = state.script.low;
    const std::int64_t atr_window = atr_length.value_or(default_chande_kroll_atr_length);
    const double coeff = atr_coeff.value_or(default_chande_kroll_atr_coeff);
    const std::int64_t stop_window = stop_length.value_or(default_chande_kroll_stop_length);

    const double highest_high = window_highest(state.high_window, high, atr_window);
    const double atr = atr_step(state.atr, atr_window, high, low, state.script.close);
    const double lowest_low = window_lowest(state.low_window, low, atr_window);
    state.first_high_stop.push(highest_high - coeff * atr);
    const double short_stop = window_highest(state.short_stop_window, state.first_high_stop, stop_window);
    state.first_low_stop.push(lowest_low + coeff * atr);
    const double long_stop = window_lowest(state.long_stop_window, state.first_low_stop, stop_window);
    return {short_stop, long_stop};
}

std::tuple<double, double, double> DonchianChannel::step(State& state, const CurrentBar& bar, double src,
                                                         Length length) {
    state.src.push(src);
    state.script.update(bar);
    const std::int64_t window = length.value_or(default_donchian_length);
    const double lower = window_lowest(state.lowest_window, state.script.low, window);
    const double upper = window_highest(state.highest_window, state.script.high, window);
    return {upper, lower, 0.5 * (upper + lower)};
}

std::tuple<double, double> VortexIndicator::step(State& state, const CurrentBar& bar, Length length) {
    state.script.update(bar);
    const FloatSeries& high = state.script.high;
    const FloatSeries& low = state.script.low;
    state.plus_movement.push(std::fabs(high[0] - low[1]));
    state.minus_movement.push(std::fabs(low[0] - high[1]));
    // The true range itself (high - low on the first step), summed over the
    // window as the indicator reads, not a running average of it with length 1.
    state.true_range.push(true_range(high, low, state.script.close, true));
    const Length window = length.value_or(default_vortex_length);
    const double plus = sum_update(state.plus_sum, state.plus_movement, window);
    const double minus = sum_update(state.minus_sum, state.minus_movement, window);
    const double range = sum_update(state.range_sum, state.true_range, window);
    return {plus / range, minus / range};
}

} // namespace kovalt
