/*
 * Reads the context's current bar index and bar, and optionally the series length, under read
 * access; advances the context under write access.
 */
#include "runtime/script_context.hpp"

#include "core/error.hpp"

namespace kovalt {

CurrentBar fetch_current_bar(const CtxHandle& ctx, bool with_count) {
    return ctx.read([with_count](const Ctx& context) {
        CurrentBar current;
        current.bar_index = context.bar_index;
        std::optional<OhlcvBar> bar = context.ohlcv->bar(context.bar_index);
        // A missing bar at the context's own index is treated as fatal, not returned empty.
        if (!bar) fatal("no bar at the context's bar index " + std::to_string(context.bar_index));
        current.bar = *bar;
        if (with_count) current.bar_count = context.ohlcv->len();
        return current;
    });
}

std::optional<std::uint64_t> advance_ctx(const CtxHandle& ctx) {
    return ctx.write([](Ctx& context) { return context.next(); });
}

} // namespace kovalt
