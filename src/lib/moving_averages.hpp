// Moving averages: each smooths one source value per bar.
#pragma once

#include "lib/indicator_class.hpp"

namespace kovalt {

struct Sma {
    static constexpr std::string_view name = "Incr_fn_sma_efc602";
    static constexpr std::array<std::string_view, 2> params = {"_14947_src", "_14948_length"};
    struct State {
        SmaState sma;
        FloatSeries src;
        ScriptContext<Builtin::none> script;
    };
    static double step(State& state, const CurrentBar& bar, double src, Length length);
};

} // namespace kovalt
