/*
 * Binds the shared execution context to Python as the class Ctx, and its cursor moves as CtxSkip.
 * Each Python method reaches the context through the CtxHandle: methods that move the cursor
 * (reset, next, skip) take write access, and queries take read access. The stepping and clamping
 * rules themselves stay in Ctx. A Python Ctx keeps the series handle beside the context, so ohlcv
 * hands back that same series without locking the context.
 */
#include "market/ctx_py.hpp"

#include "market/ohlcv_py.hpp"
#include "market/sym_py.hpp"
#include "py/datetime.hpp"

namespace kovalt {
namespace {

// ctx_new settles absent arguments (a new empty series, the default instrument); the series handle
// it returns is kept so the getter can hand it out later.
PyCtx make_ctx(std::optional<ArcOhlcv> ohlcv, std::optional<Sym> sym) {
    auto [ctx, series] = ctx_new(std::move(ohlcv), std::move(sym));
    return PyCtx{std::move(ctx), std::move(series)};
}

// copy() starts a cursor of its own over the same bars; ref() shares the cursor.
PyCtx copy_ctx(const PyCtx& self) { return PyCtx{ctx_copy(self.ctx), self.ohlcv}; }
// Returning self by value makes a second Python object holding the same handle, so a step through
// either one moves both.
PyCtx ref_ctx(const PyCtx& self) { return self; }

// Back to bar_index 0 and not initialized, so the next step yields index 0 again.
void reset(const PyCtx& self) {
    self.ctx.write([](Ctx& ctx) { ctx.reset(); });
}
// Write access, since a step moves the cursor for every holder of the context; past the last bar
// it returns None and leaves bar_index unchanged.
std::optional<std::uint64_t> next(const PyCtx& self) {
    return self.ctx.write([](Ctx& ctx) { return ctx.next(); });
}
// Iteration and skip take the Python object exclusively.
std::optional<std::uint64_t> next_item(PyCtx& self) { return next(self); }
// skip_target clamps the move to the last bar, so a skip beyond the end lands on the last bar
// rather than past it.
void skip(PyCtx& self, CtxSkip target) {
    self.ctx.write([&](Ctx& ctx) { ctx.skip(target); });
}

std::uint64_t length(const PyCtx& self) {
    return self.ctx.read([](const Ctx& ctx) { return ctx.len(); });
}
std::uint64_t bar_index(const PyCtx& self) {
    return self.ctx.read([](const Ctx& ctx) { return ctx.bar_index; });
}
// Before any step this reads bar 0, because reset leaves bar_index at 0; an empty series hits the
// missing-value fatal error.
OhlcvBar bar(const PyCtx& self) {
    return self.ctx.read([](const Ctx& ctx) { return ctx.bar(); });
}
bool is_initialized(const PyCtx& self) {
    return self.ctx.read([](const Ctx& ctx) { return ctx.is_initialized; });
}
Sym sym(const PyCtx& self) {
    return self.ctx.read([](const Ctx& ctx) { return ctx.sym; });
}
// A live view: a push through it is read by the context.
ArcOhlcv ohlcv(const PyCtx& self) { return self.ohlcv; }
double annualization_factor(const PyCtx& self) {
    // Built once, on the first call, and shared by every later call.
    static const std::string note = "these bars have no length of time (timeframe Unknown, Ticks or Ranges): "
                                    "set it with bars.timeframe = Timeframe.Days(1) (or Hours(1), Minutes(5), "
                                    "...), or pass timeframe=Timeframe.Days(1) to Ohlcv.from_pandas. " +
                                    std::string(timeframe_forms_note);
    // The message of a period of count 0 names the period, so the note is
    // keyed by the message these bars would give.
    const std::string zero_length_message =
        zero_length_timeframe_message(self.ctx.read([](const Ctx& ctx) { return ctx.ohlcv->timeframe(); }));
    // Each message is paired with the note to add when the factor fails with that message: one for
    // a timeframe with no length, one for a count of 0.
    return with_notes({{unknown_timeframe_message, note}, {zero_length_message, zero_length_timeframe_note()}},
                      [&] { return self.ctx.read([](const Ctx& ctx) { return ctx.annualization_factor(); }); });
}

// Count kinds leave time at its default, and time kinds pass a count of 0, which those kinds do
// not use.
CtxSkip skip_end() { return CtxSkip{CtxSkip::Kind::end}; }
CtxSkip skip_bars(std::uint64_t bars) { return CtxSkip{CtxSkip::Kind::bars, bars}; }
CtxSkip skip_to_bar_index(std::uint64_t index) { return CtxSkip{CtxSkip::Kind::bar_index, index}; }
CtxSkip skip_open_time_eq(Instant time) { return CtxSkip{CtxSkip::Kind::open_time_eq, 0, time}; }
CtxSkip skip_open_time_geq(Instant time) { return CtxSkip{CtxSkip::Kind::open_time_geq, 0, time}; }

} // namespace

// A Ctx is its own iterator, and next_item is its step, so iterating a Ctx moves the same shared
// cursor that next() does.
void py::ClassInfo<PyCtx>::describe(ClassBuilder<PyCtx>& builder) {
    builder.constructor<&make_ctx>({py::optional("ohlcv"), py::optional("sym")})
        .method<&copy_ctx>("copy")
        .method<&reset>("reset")
        .method<&next>("next")
        .length<&length>()
        .next<&next_item>()
        .iter_self<true>()
        .method<&skip>("skip", {py::required("skip")})
        .method<&ref_ctx>("ref")
        .getter<&bar_index>("bar_index")
        .getter<&bar>("bar")
        .getter<&is_initialized>("is_initialized")
        .getter<&sym>("sym")
        .getter<&ohlcv>("ohlcv")
        .getter<&annualization_factor>("annualization_factor");
}

void py::ClassInfo<CtxSkip>::describe(ClassBuilder<CtxSkip>& builder) {
    builder.static_method<&skip_end>("end")
        .static_method<&skip_bars>("bars", {py::required("bars")})
        .static_method<&skip_to_bar_index>("bar_index", {py::required("bar_index")})
        .static_method<&skip_open_time_eq>("open_time_eq", {py::required("open_time")})
        .static_method<&skip_open_time_geq>("open_time_geq", {py::required("open_time")});
}

} // namespace kovalt
