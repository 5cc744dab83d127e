#include "lib/moving_averages.hpp"

namespace kovalt {

double Sma::step(State& state, const CurrentBar& bar, double src, Length length) {
    state.src.push(src);
    state.script.update(bar);
    return sma_update(state.sma, state.src, length.value_or(14));
}

} // namespace kovalt
