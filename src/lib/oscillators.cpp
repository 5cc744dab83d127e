/*
 * Rsi's step appends the source, updates the script context and delegates to rsi_step.
 */
#include "lib/oscillators.hpp"

namespace kovalt {

double Rsi::step(State& state, const CurrentBar& bar, double src, Length length) {
    state.src.push(src);
    state.script.update(bar);
    return rsi_step(state.rsi, state.src, length);
}

} // namespace kovalt
