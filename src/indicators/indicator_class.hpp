// The one protocol of every indicator class of `_lib`. A class is described by
// a definition struct (one table row):
//
//   struct Sma {
//       static constexpr std::string_view name = "Incr_fn_sma_efc602";
//       static constexpr std::array<std::string_view, 2> params = {"_14947_src", "_14948_length"};
//       struct State {
//           SmaState sma;
//           FloatSeries src;
//           ScriptContext<Builtin::none> script;   // the built-in series the step reads
//       };
//       static double step(State& state, const CurrentBar& bar, double src, Length length);
//   };
//
// From it follow the Python class: the constructor (ctx), `next` with the
// step's arguments (float: NaN when omitted; std::optional: None when omitted),
// `collect` with every float argument (and a condition) as a list indexed by
// bar number, the result conversion, the type object and its docs.
//
// A step appends its inputs, updates `state.script` with the bar it is given,
// then computes. The bar is fetched before the step runs, so a call that fails
// for want of a bar leaves the object exactly as it was.
#pragma once

#include "base/interrupt.hpp"
#include "market/ctx_py.hpp"
#include "py/class.hpp"
#include "py/dict.hpp"
#include "py/module.hpp"
#include "indicators/alert_py.hpp"
#include "indicators/running_states.hpp"
#include "indicators/script_context.hpp"

#include <array>
#include <chrono>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace kovalt {

// Room for `count` more steps in the series a step appends to in any case:
// the source, when the state has one, and the kept built-in series.
template <class State>
void reserve_steps(State& state, std::uint64_t count) {
    if constexpr (requires { state.src.reserve(std::size_t{}); }) state.src.reserve(state.src.size() + count);
    state.script.reserve(count);
}

// A float argument that stays one value for every bar in `collect` (the
// supertrend factor), where other float arguments become lists.
struct ScalarFloat {
    double value = na_float;
};

// A bool-or-None flag that stays one value for every bar in `collect` (tr's
// handle_na), where a condition becomes a list. None and omission are "not
// given"; the parameter shows "=None" and `collect` passes it on unchanged.
struct ScalarFlag {
    std::optional<bool> value;
};

template <class Def>
struct IndicatorObject {
    typename Def::State state;
    BarDriver outer; // the driver `collect` steps the context through
};

namespace indicator_detail {

template <const std::string_view& Name>
struct ThreadName {
    static constexpr std::string_view prefix = "varto_builder_workspace::";
    static constexpr auto storage = [] {
        std::array<char, prefix.size() + Name.size()> text{};
        for (std::size_t i = 0; i < prefix.size(); ++i) text[i] = prefix[i];
        for (std::size_t i = 0; i < Name.size(); ++i) text[prefix.size() + i] = Name[i];
        return text;
    }();
    static constexpr std::string_view value{storage.data(), storage.size()};
};

// What `collect` takes in place of a `next` argument: a list for a float input
// and for a condition, the same value otherwise.
// `read_up_to` reads a lazy source as far as the bars go (py::ItemColumn);
// `load_block` looks at a float column's array anew (py::FloatColumn).
template <class T>
struct CollectArgument {
    using type = T;
    using param = const T&; // as collect receives it
    static T at(const T& value, std::uint64_t) { return value; }
    static bool read_up_to(const T&, std::uint64_t) { return true; }
    static void load_block(const T&) {}
};
template <>
struct CollectArgument<double> {
    using type = py::FloatColumn; // a NumPy array is read in place
    using param = py::FloatColumn&;
    static double at(const py::FloatColumn& values, std::uint64_t index) { return values.at(index); }
    static bool read_up_to(py::FloatColumn& values, std::uint64_t count) { return values.read_up_to(count); }
    static void load_block(py::FloatColumn& values) { values.load_block(); }
};
template <>
struct CollectArgument<std::optional<bool>> {
    using type = py::ItemColumn<std::optional<bool>>;
    using param = type&;
    static std::optional<bool> at(const type& column, std::uint64_t index) {
        const KeptVector<std::optional<bool>>& values = column.values();
        return index < values.size() ? values[index] : std::nullopt;
    }
    static bool read_up_to(type& column, std::uint64_t count) { return column.read_up_to(count); }
    static void load_block(const type&) {}
};

// The parameter record of one argument: "=..." for a float and for every
// list, "=None" for an optional value.
template <class T>
py::Param param_for(std::string_view name) {
    if constexpr (std::is_same_v<T, double> || std::is_same_v<T, ScalarFloat> || std::is_same_v<T, py::FloatColumn> ||
                  std::is_same_v<T, py::ItemColumn<std::optional<bool>>>) {
        return py::unset(name);
    } else {
        return py::optional(name);
    }
}

template <class Def, class Step>
struct Protocol;

template <class Def, class R, class State, class... Args>
struct Protocol<Def, R (*)(State&, const CurrentBar&, Args...)> {
    using Object = IndicatorObject<Def>;
    static constexpr bool with_bar = decltype(std::declval<State&>().script)::needs_bar;
    static constexpr std::size_t bar_prefetch_distance = 8; // bars of 64 bytes

    static R next(Object& self, Args... args) {
        CurrentBar bar;
        fetch_current_bar(self.state.script.ctx.ctx, bar, with_bar);
        return Def::step(self.state, bar, args...);
    }

    // Steps the shared context from the bar after its current one to the last,
    // running the step once per bar with list inputs taken at the bar's index.
    // `prepare(count, bar_count)` learns the number of bars to step and the
    // series' length first, when there is at least one bar to step; it may run
    // Python code (the rest of a lazy source is read there).
    //
    // The bars go in blocks of `block_bars`: `load_block()` looks at the
    // sources anew, and the block's bars are read under one read of the
    // context and its series and stepped with no Python code in between.
    // After each block the context's position is set to the last bar stepped
    // and Ctrl-C is checked for: the signal handlers are Python code, as is
    // everything `prepare` ran, so each block first checks that the context
    // and its series still stand where the loop left them (a fatal error
    // otherwise). The series' version is part of that standing: a reverse,
    // a sort or a new timeframe keeps the length, and the later blocks would
    // read bars of another order than the earlier ones. A call stopped after
    // some blocks (KeyboardInterrupt or an error) leaves the bars it stepped
    // stepped, as an error in a step does.
    //
    // A block also ends once it has run for `block_time`, which the clock,
    // read after every `clock_stride` bars of it, tells: a step whose work
    // grows with its window (a mean deviation over 100,000 bars) takes tens
    // of microseconds, and a whole block of such steps would keep Ctrl-C
    // waiting for seconds.
    static constexpr std::uint64_t block_bars = interrupt_poll_interval;
    static constexpr std::uint64_t clock_stride = 256;
    static constexpr std::chrono::milliseconds block_time{2};

    template <class Prepare, class LoadBlock, class Each>
    static void for_each_remaining_bar(Object& self, Prepare&& prepare, LoadBlock&& load_block, Each&& each) {
        // With a backtest attached, its hooks would run around every step and
        // read the context's position bar by bar; indicator objects never
        // attach one, which lets the loop read the bars in blocks.
        if (self.outer.backtest) fatal("an indicator's driver holds a backtest");
        const CtxHandle& ctx = self.outer.ctx;
        struct Standing {
            bool started;
            std::uint64_t position;
            std::uint64_t bar_count;
            std::uint64_t series_version;
            bool operator==(const Standing&) const = default;
        };
        const auto standing_of = [](const Ctx& context) {
            return Standing{context.is_initialized, context.is_initialized ? context.bar_index : 0,
                            context.ohlcv->len(), context.ohlcv->version()};
        };
        Standing expected = ctx.read(standing_of);
        std::uint64_t next_index = expected.started ? expected.position + 1 : 0;
        if (next_index >= expected.bar_count) return;
        prepare(expected.bar_count - next_index, expected.bar_count);
        std::uint64_t moved_to = next_index; // the bars before it are stepped, and the context on the last one
        const auto move_context = [&] {
            if (next_index == moved_to) return;
            moved_to = next_index;
            expected.started = true;
            expected.position = next_index - 1;
            ctx.write([&](Ctx& context) {
                context.bar_index = expected.position;
                context.is_initialized = true;
            });
        };
        const auto step_block = [&] {
            const std::uint64_t block_end = next_index + std::min(expected.bar_count - next_index, block_bars);
            const auto deadline = std::chrono::steady_clock::now() + block_time;
            // No collection runs within the block, so no finalizer, no Python
            // code at all: the sources viewed stay where they are.
            const py::CollectorPause pause;
            load_block();
            ctx.read([&](const Ctx& context) {
                if (!(standing_of(context) == expected)) {
                    fatal("the context or its bar series changed while collect ran");
                }
                context.ohlcv->visit_bars([&](std::span<const OhlcvBar> bars) {
                    CurrentBar current;
                    current.bar_count = bars.size();
                    // The clock is read between strides of bars, so that a bar
                    // itself costs no more than its step and its count.
                    while (next_index < block_end) {
                        const std::uint64_t stride_end = std::min(block_end, next_index + clock_stride);
                        // A local index, which a step's stores cannot be taken to change,
                        // so that it stays in a register; `next_index` follows it after the
                        // stride, and at the bar whose step failed.
                        std::uint64_t index = next_index;
                        try {
                            for (; index < stride_end; ++index) {
                                if constexpr (with_bar) {
                                    // A step takes tens of nanoseconds among several other
                                    // streams of memory, which leaves the hardware's own
                                    // prefetching of the bars behind: each bar would wait
                                    // for memory. Asked for a few bars ahead, it is there.
                                    if (bars.size() - index > bar_prefetch_distance) {
                                        __builtin_prefetch(&bars[index + bar_prefetch_distance]);
                                    }
                                    current.bar = bars[index];
                                }
                                current.bar_index = index;
                                each(current, index);
                            }
                        } catch (...) {
                            next_index = index;
                            throw;
                        }
                        next_index = index;
                        if (next_index < block_end && std::chrono::steady_clock::now() >= deadline) break;
                    }
                });
            });
            move_context();
        };
        try {
            while (next_index < expected.bar_count) {
                step_block();
                // Outside the block's pause: the handlers find the collector
                // as the caller left it, and what they do to it stays done.
                if (next_index < expected.bar_count) check_interrupt();
            }
        } catch (...) {
            rethrow_forced_unwind();
            move_context(); // the bars already stepped stay stepped
            throw;
        }
    }

    // Reads the lazy sources as far as the bars go, each failure prefixed with
    // its parameter's name as a conversion failure is.
    static void read_sources(std::uint64_t bar_count, typename CollectArgument<Args>::param... args) {
        std::size_t i = 0;
        [[maybe_unused]] const auto read = [&](auto& arg, auto tag) {
            using A = typename decltype(tag)::type;
            const std::string_view name = Def::params[i++];
            if (CollectArgument<A>::read_up_to(arg, bar_count)) return;
            py::prefix_argument_error(name);
            throw py::PythonErrorSet{};
        };
        (read(args, std::type_identity<Args>{}), ...);
    }

    static auto collect(Object& self, typename CollectArgument<Args>::param... args) {
        const auto reserve = [&](std::uint64_t count) { reserve_steps(self.state, count); };
        const auto load_block = [&] { (CollectArgument<Args>::load_block(args), ...); };
        if constexpr (std::is_void_v<R>) {
            for_each_remaining_bar(
                self, [&](std::uint64_t count, std::uint64_t) { reserve(count); }, load_block,
                [&](const CurrentBar& bar, std::uint64_t) { Def::step(self.state, bar); });
            // The compiled script entry raises no alerts and keeps no locals.
            const std::vector<Alert> alerts;
            py::Ref locals = py::Ref::steal(py::check(PyDict_New()));
            return py::DictBuilder().set("alerts", alerts).set("locals", std::move(locals)).finish();
        } else {
            // Each result goes into the returned list as soon as it is made: no
            // results vector in between. The signal handlers run between blocks
            // while the list is part filled: it stays out of their reach.
            py::ListUnderConstruction results;
            Py_ssize_t filled = 0;
            const auto prepare = [&](std::uint64_t count, std::uint64_t bar_count) {
                read_sources(bar_count, args...);
                reserve(count);
                results = py::ListUnderConstruction(static_cast<Py_ssize_t>(count));
                if (!results.made()) py::throw_python_error();
            };
            for_each_remaining_bar(self, prepare, load_block, [&](const CurrentBar& bar, [[maybe_unused]] std::uint64_t index) {
                PyObject* item = py::to_python(Def::step(self.state, bar, CollectArgument<Args>::at(args, index)...));
                if (item == nullptr) {
                    py::set_result_failure();
                    throw py::PythonErrorSet{};
                }
                results.set(filled++, item);
            });
            if (!results.made()) return py::ListOf<R>{py::Ref::steal(py::check(PyList_New(0)))};
            return py::ListOf<R>{results.finish()};
        }
    }

    static std::vector<py::Param> params_of_next() {
        static_assert(sizeof...(Args) == std::tuple_size_v<decltype(Def::params)>,
                      "one parameter name per step argument");
        std::vector<py::Param> params;
        std::size_t i = 0;
        ((params.push_back(param_for<Args>(Def::params[i++]))), ...);
        return params;
    }
    static std::vector<py::Param> params_of_collect() {
        std::vector<py::Param> params;
        std::size_t i = 0;
        ((params.push_back(param_for<typename CollectArgument<Args>::type>(Def::params[i++]))), ...);
        return params;
    }
};

// The constructor's `ctx`: a Python Ctx on this thread, whose context handle
// is copied. A Ctx held exclusively at that moment cannot be read, which the
// library treats as impossible.
struct CtxArgument {
    CtxHandle handle;
};

} // namespace indicator_detail

template <class Def>
using IndicatorProtocol = indicator_detail::Protocol<Def, decltype(&Def::step)>;

template <class Def>
IndicatorObject<Def> make_indicator(indicator_detail::CtxArgument ctx) {
    // One handle for the driver of the built-in series, one for the driver
    // that `collect` steps the context with.
    CtxHandle outer = ctx.handle;
    return IndicatorObject<Def>{typename Def::State{.script = decltype(Def::State::script)(std::move(ctx.handle))},
                                BarDriver{std::move(outer), BacktestHandle()}};
}

} // namespace kovalt

template <>
struct kovalt::py::FromPython<kovalt::indicator_detail::CtxArgument> {
    static bool convert(PyObject* object, indicator_detail::CtxArgument& out);
    static indicator_detail::CtxArgument absent(const Default&) { return {}; }
    static PythonType python_type() { return class_type(ClassInfo<PyCtx>::name); }
};

template <>
struct kovalt::py::FromPython<kovalt::ScalarFloat> {
    static bool convert(PyObject* object, ScalarFloat& out) { return FromPython<double>::convert(object, out.value); }
    static ScalarFloat absent(const Default&) { return {}; }
    static PythonType python_type() { return FromPython<double>::python_type(); }
};

template <>
struct kovalt::py::FromPython<kovalt::ScalarFlag> {
    static bool convert(PyObject* object, ScalarFlag& out) {
        return FromPython<std::optional<bool>>::convert(object, out.value);
    }
    static ScalarFlag absent(const Default&) { return {}; }
    static PythonType python_type() { return FromPython<std::optional<bool>>::python_type(); }
};

template <class Def>
struct kovalt::py::ClassInfo<kovalt::IndicatorObject<Def>> {
    static constexpr std::string_view name = Def::name;
    static constexpr std::string_view thread_name = indicator_detail::ThreadName<Def::name>::value;

    // A template, so the builder's type is named only once this class is complete.
    template <class Builder>
    static void describe(Builder& builder) {
        using P = IndicatorProtocol<Def>;
        builder.template constructor<&make_indicator<Def>>({py::required("ctx")})
            .template method<&P::next>("next", P::params_of_next())
            .template method<&P::collect>("collect", P::params_of_collect());
    }
};

namespace kovalt {

// Registers the class of `Def` in module `_lib`.
template <class Def>
bool add_indicator(PyObject* module) {
    return py::add_class<IndicatorObject<Def>>(module);
}

} // namespace kovalt
