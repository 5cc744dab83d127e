// The execution context: a cursor over one shared bar series together with
// the traded instrument. One context is shared by the Python Ctx objects, the
// indicator objects and the backtests built on it through CtxHandle, so there
// is one cursor for all of them and a step through any of them moves it for
// all.
#pragma once

#include "base/datetime.hpp"
#include "market/ohlcv.hpp"
#include "market/ohlcv_reader.hpp"
#include "base/shared_handle.hpp"
#include "market/sym.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace kovalt {

// A cursor move.
struct CtxSkip {
    enum class Kind : std::uint8_t { end, bars, bar_index, open_time_eq, open_time_geq };
    Kind kind = Kind::end;
    std::uint64_t count = 0; // bars, bar_index
    Instant time{};          // open_time_eq, open_time_geq
};

struct Ctx {
    Sym sym;
    std::unique_ptr<OhlcvReader> ohlcv; // always a handle on a shared series
    std::uint64_t bar_index = 0;
    bool is_initialized = false;

    // The stepping rule every driver applies: the next index is 0 on the
    // first step and bar_index + 1 after it; a step past the last bar changes
    // nothing and gives None.
    std::optional<std::uint64_t> next();
    void reset() noexcept {
        bar_index = 0;
        is_initialized = false;
    }
    // The target of a move, clamped to the last bar.
    std::uint64_t skip_target(const CtxSkip& skip) const;
    void skip(const CtxSkip& skip) { bar_index = skip_target(skip); }
    // The bar under the cursor; no bar there is the missing-value fatal error.
    OhlcvBar bar() const;
    std::uint64_t len() const { return ohlcv->len(); }
    double annualization_factor() const;
};

// A shared handle on one context, for one thread.
inline constexpr char context_name[] = "the context";
using CtxHandle = SharedHandle<Ctx, context_name>;

// A new context on `bars` (a new empty series when absent) with `sym` (the
// default instrument when absent); the series handle is given back too.
std::pair<CtxHandle, ArcOhlcv> ctx_new(std::optional<ArcOhlcv> bars, std::optional<Sym> sym);

// A new, independent context on the same bars at the same position.
CtxHandle ctx_copy(const CtxHandle& source);

} // namespace kovalt
