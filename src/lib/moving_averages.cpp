#include "lib/moving_averages.hpp"

#include <cmath>

namespace kovalt {

double Swma::step(State& state, const CurrentBar& bar, double src) {
    state.src.push(src);
    state.script.update(bar);
    // Each term is divided on its own and the sum runs from the oldest value:
    // (1 + 2 + 2 + 1) / 6 factored out would round differently. NaN on the
    // first three steps, when src[3] is na.
    const FloatSeries& x = state.src;
    return ((x[3] / 6.0 + (2.0 * x[2]) / 6.0) + (2.0 * x[1]) / 6.0) + x[0] / 6.0;
}

double Sma::step(State& state, const CurrentBar& bar, double src, Length length) {
    state.src.push(src);
    state.script.update(bar);
    return sma_update(state.sma, state.src, length.value_or(default_average_length));
}

double Ema::step(State& state, const CurrentBar& bar, double src, Length length) {
    state.src.push(src);
    state.script.update(bar);
    return ema_update(state.ema, state.src, length.value_or(default_average_length));
}

double Rma::step(State& state, const CurrentBar& bar, double src, Length length) {
    state.src.push(src);
    state.script.update(bar);
    return rma_update(state.rma, state.src, length.value_or(default_average_length));
}

double Wma::step(State& state, const CurrentBar& bar, double src, Length length) {
    state.src.push(src);
    state.script.update(bar);
    return lwma_step(state.src, length.value_or(default_average_length));
}

double Lwma::step(State& state, const CurrentBar& bar, double src, Length length) {
    state.src.push(src);
    state.script.update(bar);
    return lwma_step(state.src, length.value_or(default_average_length));
}

double Hma::step(State& state, const CurrentBar& bar, double src, Length length) {
    state.src.push(src);
    state.script.update(bar);
    const std::int64_t full = length.value_or(default_average_length);
    const double full_as_float = static_cast<double>(full);
    // Both windows are computed in floating point and truncated toward zero:
    // 14 gives 7 and 3. A length of 0 or 1 has no half window, so raw and the
    // result are NaN on every step.
    const std::int64_t half = length_from_float(0.5 * full_as_float);
    const double raw = 2.0 * lwma_step(state.src, half) - lwma_step(state.src, full);
    state.raw.push(raw);
    // A negative length has no square root and so no final window: NaN.
    if (full < 0) return na_float;
    return lwma_step(state.raw, length_from_float(std::sqrt(full_as_float)));
}

double Vwma::step(State& state, const CurrentBar& bar, double src, Length length) {
    state.src.push(src);
    state.script.update(bar);
    const std::int64_t window = length.value_or(default_average_length);
    state.product.push(state.src[0] * state.script.volume[0]);
    const double numerator = sma_update(state.product_average, state.product, window);
    const double denominator = sma_update(state.volume_average, state.script.volume, window);
    // Bars without volume give 0 / 0: NaN, also with a full window.
    return numerator / denominator;
}

} // namespace kovalt
