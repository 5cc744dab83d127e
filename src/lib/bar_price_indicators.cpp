#include "lib/bar_price_indicators.hpp"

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

} // namespace kovalt
