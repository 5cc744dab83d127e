/*
 * Ctx is a cursor over an OHLCV series: next moves bar_index one bar at a time from 0, skip_target
 * works out where a skip would land, bar reads the bar under the cursor, and annualization_factor
 * turns the series' timeframe into bars per year. ctx_new and ctx_copy wrap a context in a handle,
 * each giving it a clone_box of the series.
 */
#include "market/ctx.hpp"

#include "base/error.hpp"
#include "market/timeframe.hpp"

namespace kovalt {

std::optional<std::uint64_t> Ctx::next() {
    // is_initialized tells a fresh cursor, whose first bar is 0, apart from one already on bar 0;
    // past the last bar the cursor stays put and nullopt is returned.
    const std::uint64_t candidate = is_initialized ? bar_index + 1 : 0;
    if (candidate >= ohlcv->len()) return std::nullopt;
    bar_index = candidate;
    is_initialized = true;
    return candidate;
}

std::uint64_t Ctx::skip_target(const CtxSkip& skip) const {
    const std::uint64_t count = ohlcv->len();
    // A series without bars has no last index; the cursor then goes to 0, so
    // the next step after bars arrive starts from the first of them.
    if (count == 0) return 0;
    const std::uint64_t last = count - 1;
    std::uint64_t target = last;
    switch (skip.kind) {
    case CtxSkip::Kind::end: target = last; break;
    // Comparing with the bars left avoids overflowing bar_index + count: with last 99 and index
    // 95, count 10 lands on 99 and count 3 on 98.
    case CtxSkip::Kind::bars: target = skip.count > last - std::min(bar_index, last) ? last : bar_index + skip.count; break;
    case CtxSkip::Kind::bar_index: target = skip.count; break;
    case CtxSkip::Kind::open_time_eq: target = ohlcv->find_open_time_eq(skip.time).value_or(last); break;
    case CtxSkip::Kind::open_time_geq: target = ohlcv->find_open_time_geq(skip.time).value_or(last); break;
    }
    // A bar_index target beyond the series is clamped here to the last bar.
    return std::min(target, last);
}

OhlcvBar Ctx::bar() const {
    std::optional<OhlcvBar> current = ohlcv->bar(bar_index);
    if (!current) fatal("no bar at the context's bar index " + std::to_string(bar_index));
    return *current;
}

double Ctx::annualization_factor() const {
    const Duration length = annualization_bar_length(ohlcv->timeframe());
    const double seconds = static_cast<double>(length.whole_seconds());
    // 365 days of 86400 seconds for crypto markets, which trade every day; 252
    // trading days otherwise.
    const double seconds_per_year = sym.kind.variant == SymKind::Variant::Crypto ? 31536000.0 : 21772800.0;
    // A bar length of 86400 seconds gives 365 for crypto and 252 otherwise.
    return seconds_per_year / seconds;
}

std::pair<CtxHandle, ArcOhlcv> ctx_new(std::optional<ArcOhlcv> bars, std::optional<Sym> sym) {
    ArcOhlcv series = bars ? std::move(*bars) : ArcOhlcv();
    Ctx ctx;
    ctx.sym = sym ? std::move(*sym) : Sym{};
    ctx.ohlcv = series.clone_box();
    return {CtxHandle(std::move(ctx)), std::move(series)};
}

CtxHandle ctx_copy(const CtxHandle& source) {
    return source.read([](const Ctx& ctx) {
        Ctx copy;
        copy.sym = ctx.sym;
        copy.ohlcv = ctx.ohlcv->clone_box();
        copy.bar_index = ctx.bar_index;
        copy.is_initialized = ctx.is_initialized;
        return CtxHandle(std::move(copy));
    });
}

} // namespace kovalt
