#include "indicators/moving_averages.hpp"

#include <cmath>

namespace kovalt {

double Swma::step(State& state, const CurrentBar& bar, double src) {
    state.src.push(src);
    state.script.update(bar);
    // NaN on the first three steps, when src[3] is na.
    return symmetric_weighted_average(state.src);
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

namespace {

constexpr double golden_ratio = 1.618033988749895;
constexpr double square_root_of_five = 2.23606797749979;

// The Fibonacci number of m by Binet's formula, (phi^m - (-1)^m / phi^m) / sqrt(5),
// with both powers from the C library's pow. The formula's rounding is part of
// the average (F(14) comes out a few ulps away from 377), so it is never
// replaced by exact integers or a recurrence. Zero and negative m give F(0) = 0
// and F(-k) = (-1)^(k+1) F(k), up to rounding.
double binet_fibonacci(std::int64_t m) {
    const double exponent = static_cast<double>(m);
    const double phi_power = std::pow(golden_ratio, exponent);
    return (phi_power - std::pow(-1.0, exponent) / phi_power) / square_root_of_five;
}

// The walk i = 0, 1, ... n - 1, or downward 0, -1, ... n - 1 when n - 1 < 0
// (so a length of 0 walks 0, -1 and weighs src[0] with F(0) = 0): the next
// offset after i, none after the last.
std::int64_t walk_direction(std::int64_t n) noexcept { return n - 1 < 0 ? -1 : 1; }

// Makes the weights of length n, unless they are made already. The first term
// weighs F(n), the largest weight of the walk in magnitude. Once it is
// infinite (|n| above 1474; for negative n the weights alternate in sign), the
// weight sum is infinite or NaN and so is the weighted sum, and their ratio is
// NaN: no weights are made for such a length. Every walk that remains has at
// most 1476 terms.
void make_fibonacci_weights(FibonacciWeights& cache, std::int64_t n) {
    if (cache.made && cache.length == n) return;
    cache.weights.clear();
    cache.sum = 0.0;
    cache.finite = std::isfinite(binet_fibonacci(n));
    if (cache.finite) {
        const std::int64_t last = n - 1;
        const std::int64_t direction = walk_direction(n);
        for (std::int64_t i = 0;; i += direction) {
            const double weight = binet_fibonacci(n - i);
            cache.weights.push_back(weight);
            // Summed in walk order, as the step would sum them.
            cache.sum = cache.sum + weight;
            if (i == last) break;
        }
    }
    cache.made = true;
    cache.length = n;
}

} // namespace

double Fwma::step(State& state, const CurrentBar& bar, double src, Length length) {
    state.src.push(src);
    state.script.update(bar);
    const std::int64_t n = length.value_or(default_average_length);
    make_fibonacci_weights(state.weights, n);
    if (!state.weights.finite) return na_float;
    const std::int64_t direction = walk_direction(n);
    double weighted_sum = 0.0;
    std::int64_t i = 0;
    for (const double weight : state.weights.weights) {
        // Missing history (and any i below 0) and NaN values count as 0. One
        // addition after another, in walk order: a sum split into parts would
        // round differently.
        weighted_sum = weighted_sum + weight * nz(state.src[i]);
        i += direction;
    }
    return weighted_sum / state.weights.sum;
}

double Dema::step(State& state, const CurrentBar& bar, double src, Length length) {
    state.src.push(src);
    state.script.update(bar);
    const std::int64_t window = length.value_or(default_multiple_ema_length);
    const double first = ema_update(state.first, state.src, window);
    state.first_average.push(first);
    // The second average seeds on the first L defined values of the first.
    const double second = ema_update(state.second, state.first_average, window);
    return 2.0 * first - second;
}

double Tema::step(State& state, const CurrentBar& bar, double src, Length length) {
    state.src.push(src);
    state.script.update(bar);
    const std::int64_t window = length.value_or(default_multiple_ema_length);
    const double first = ema_update(state.first, state.src, window);
    state.first_average.push(first);
    const double second = ema_update(state.second, state.first_average, window);
    state.second_average.push(second);
    const double third = ema_update(state.third, state.second_average, window);
    // Grouped as written: 3 * e1 - 3 * e2 first, then + e3.
    return (3.0 * first - 3.0 * second) + third;
}

} // namespace kovalt
