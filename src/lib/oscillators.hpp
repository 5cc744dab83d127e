// Oscillators over a source value.
#pragma once

#include "lib/indicator_class.hpp"

namespace kovalt {

// The relative strength index of a source; the length reaches rsi_step unchanged, so no default
// for it is applied here.
struct Rsi {
    static constexpr std::string_view name = "Incr_fn_rsi_19e63a";
    static constexpr std::array<std::string_view, 2> params = {"_14975_src", "_14976_length"};
    struct State {
        RsiState rsi;
        FloatSeries src;
        ScriptContext<Builtin::none> script;
    };
    static double step(State& state, const CurrentBar& bar, double src, Length length);
};

} // namespace kovalt
