// The compiled script entry: it keeps the built-in series in step with the
// context and raises no alerts.
#pragma once

#include "indicators/indicator_class.hpp"

namespace kovalt {

struct ScriptMain {
    static constexpr std::string_view name = "Incr_fn_main_3f2f38";
    static constexpr std::array<std::string_view, 0> params = {};
    struct State {
        ScriptContext<Builtin::none> script;
    };
    static void step(State& state, const CurrentBar& bar) { state.script.update(bar); }
};

} // namespace kovalt
