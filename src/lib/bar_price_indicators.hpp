// Indicators of the bar's own prices: they take no source series, only
// scalar options, so `collect` takes exactly what `next` takes.
#pragma once

#include "lib/indicator_class.hpp"

namespace kovalt {

// The length of the average true range when none is given.
inline constexpr std::int64_t default_atr_length = 14;

// Accumulation/distribution: the running total of the close location value
// ((close - low) - (high - close)) / (high - low) times the volume.
struct Accdist {
    static constexpr std::string_view name = "Incr_fn_accdist_b8021f";
    static constexpr std::array<std::string_view, 0> params = {};
    struct State {
        double total = na_float; // read through nz, so the first bar adds to 0
        ScriptContext<Builtin::high | Builtin::low | Builtin::close | Builtin::volume> script;
    };
    static double step(State& state, const CurrentBar& bar);
};

// The true range against the previous step's close; `handle_na` (true when
// not given) decides between high - low and NaN when there is no previous step.
struct Tr {
    static constexpr std::string_view name = "Incr_fn_tr_e0754a";
    static constexpr std::array<std::string_view, 1> params = {"_14971_handle_na"};
    struct State {
        ScriptContext<Builtin::high | Builtin::low | Builtin::close> script;
    };
    static double step(State& state, const CurrentBar& bar, ScalarFlag handle_na);
};

// Wilder's running average of the true range.
struct Atr {
    static constexpr std::string_view name = "Incr_fn_atr_e95e1c";
    static constexpr std::array<std::string_view, 1> params = {"_14973_length"};
    struct State {
        AtrState atr;
        ScriptContext<Builtin::high | Builtin::low | Builtin::close> script;
    };
    static double step(State& state, const CurrentBar& bar, Length length);
};

// Balance of power: (close - open) / (high - low) of the current bar.
struct BalanceOfPower {
    static constexpr std::string_view name = "Incr_fn_balance_of_power_e9f982";
    static constexpr std::array<std::string_view, 0> params = {};
    struct State {
        ScriptContext<Builtin::open | Builtin::high | Builtin::low | Builtin::close> script;
    };
    static double step(State& state, const CurrentBar& bar);
};

} // namespace kovalt
