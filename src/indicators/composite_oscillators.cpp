#include "indicators/composite_oscillators.hpp"

namespace kovalt {

namespace {

// The next value of the up/down streak, given the previous one (NaN on the
// first step): a comparison with NaN is false, so a missing or NaN value
// counts as a fall.
double next_streak(double previous_streak, double src, double previous_src) {
    if (src == previous_src) return 0.0;
    if (previous_src < src) return previous_streak > 0.0 ? previous_streak + 1.0 : 1.0;
    return previous_streak < 0.0 ? previous_streak - 1.0 : -1.0;
}

// The percent of the previous L values x[1] .. x[L] that are <= x[0]. NaN
// for L <= 0, while x holds fewer than L previous values (a late-built object
// has no history to rank against) and when x[0] is NaN; a NaN previous value
// counts as not <=. The walk never runs past the series.
double percent_rank(const FloatSeries& x, std::int64_t length) {
    const double current = x[0];
    if (length <= 0 || static_cast<std::uint64_t>(length) >= x.size() || current != current) return na_float;
    std::int64_t at_or_below = 0;
    for (std::int64_t i = 1; i <= length; ++i) {
        if (x[i] <= current) ++at_or_below;
    }
    return (100.0 * static_cast<double>(at_or_below)) / static_cast<double>(length);
}

} // namespace

double ConnorsRsi::step(State& state, const CurrentBar& bar, double src, Length rsi_length, Length up_down_length,
                        Length roc_length) {
    state.src.push(src);
    state.script.update(bar);
    const double price_rsi = rsi_step(state.price_rsi, state.src, rsi_length.value_or(3));
    state.streak.push(next_streak(state.streak[0], state.src[0], state.src[1]));
    const double streak_rsi = rsi_step(state.streak_rsi, state.streak, up_down_length.value_or(2));
    state.rate_of_change.push(rate_of_change(state.src, 1));
    const std::int64_t rank_length = roc_length.value_or(100);
    // The rank waits for the bar index to reach the length, as well as for
    // the object's own history (see percent_rank).
    const std::optional<std::int64_t> bar_index = state.script.bar_index[0];
    const double rank = bar_index && *bar_index < rank_length ? na_float : percent_rank(state.rate_of_change, rank_length);
    return (price_rsi + streak_rsi + rank) / 3.0;
}

double CoppockCurve::step(State& state, const CurrentBar& bar, double src, Length wma_length, Length long_roc_length,
                          Length short_roc_length) {
    state.src.push(src);
    state.script.update(bar);
    state.rate_sum.push(rate_of_change(state.src, long_roc_length.value_or(14)) +
                        rate_of_change(state.src, short_roc_length.value_or(11)));
    // The weights (W - i) * W of lwma_step; NaN for W <= 0, while the window
    // reaches before the first sum and while a sum in it is NaN.
    return lwma_step(state.rate_sum, wma_length.value_or(10));
}

std::tuple<double, double> StochasticRsi::step(State& state, const CurrentBar& bar, double src, Length stoch_length,
                                               Length rsi_length, Length k, Length d) {
    state.src.push(src);
    state.script.update(bar);
    const double rsi = rsi_step(state.rsi, state.src, rsi_length.value_or(14));
    state.rsi_values.push(rsi);
    const std::int64_t window = stoch_length.value_or(14);
    // NaN RSI values (its warm-up) are skipped by the window search.
    const double lowest = window_lowest(state.lowest, state.rsi_values, window);
    const double highest = window_highest(state.highest, state.rsi_values, window);
    state.stochastic.push((100.0 * (rsi - lowest)) / (highest - lowest));
    const double k_line = sma_update(state.k_average, state.stochastic, k.value_or(3));
    state.k_line.push(k_line);
    const double d_line = sma_update(state.d_average, state.k_line, d.value_or(3));
    return {k_line, d_line};
}

std::tuple<double, double> KnowSureThing::step(State& state, const CurrentBar& bar, double src, Length roc_length1,
                                               Length roc_length2, Length roc_length3, Length roc_length4,
                                               Length sma_length1, Length sma_length2, Length sma_length3,
                                               Length sma_length4, Length sig_length) {
    state.src.push(src);
    state.script.update(bar);
    const std::array<std::int64_t, 4> roc_lengths = {roc_length1.value_or(10), roc_length2.value_or(15),
                                                     roc_length3.value_or(20), roc_length4.value_or(30)};
    const std::array<std::int64_t, 4> sma_lengths = {sma_length1.value_or(10), sma_length2.value_or(10),
                                                     sma_length3.value_or(10), sma_length4.value_or(15)};
    std::array<double, 4> averages;
    for (std::size_t j = 0; j < 4; ++j) {
        state.rates[j].push(rate_of_change(state.src, roc_lengths[j]));
        averages[j] = sma_update(state.rate_averages[j], state.rates[j], sma_lengths[j]);
    }
    // Added from the first average on, as written.
    const double kst = ((averages[0] + 2.0 * averages[1]) + 3.0 * averages[2]) + 4.0 * averages[3];
    state.kst.push(kst);
    const double signal = sma_update(state.signal_average, state.kst, sig_length.value_or(9));
    return {kst, signal};
}

} // namespace kovalt
