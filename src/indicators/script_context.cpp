/*
 * Reads the current bar from the shared context under a shared borrow, and steps the context under
 * an exclusive one; a bar index with no bar there is a fatal error.
 */
#include "indicators/script_context.hpp"

#include "base/error.hpp"

namespace kovalt {

void missing_bar(std::uint64_t index) { fatal("no bar at the context's bar index " + std::to_string(index)); }

void fetch_current_bar(const CtxHandle& ctx, CurrentBar& current, bool with_bar) {
    ctx.read([&](const Ctx& context) {
        current.bar_index = context.bar_index;
        current.bar_count = context.ohlcv->copy_bar(context.bar_index, with_bar ? &current.bar : nullptr);
        // The index must lie below the bar count that copy_bar returns; an index at or past it has
        // no bar and ends in missing_bar.
        if (context.bar_index >= current.bar_count) missing_bar(context.bar_index);
    });
}

std::optional<std::uint64_t> advance_ctx(const CtxHandle& ctx) {
    return ctx.write([](Ctx& context) { return context.next(); });
}

} // namespace kovalt
