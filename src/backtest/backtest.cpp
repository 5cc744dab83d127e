#include "backtest/backtest.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
#include <variant>
#include <string>
#include <tuple>

#include "base/error.hpp"
#include "base/interrupt.hpp"
#include "base/text.hpp"
#include "backtest/metrics.hpp"
#include "market/ohlcv.hpp"
#include "market/timeframe.hpp"

namespace kovalt {
namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

// The repeat guard of equity-fraction signals: a fraction this close to the
// last one makes no new order.
constexpr double equity_pct_tolerance = 0.00001;

TradeError invalid_trade_size(double size) { return TradeError{TradeError::Kind::InvalidTradeSize, size}; }

// The refusal of a signal whose position would not be finite. A type of its
// own, so that the checked run (run_checked) can tell it from a Ctrl-C or an
// error on a later bar: the refusal changes nothing, they keep the bars stepped.
class PositionRefused : public Error {
public:
    explicit PositionRefused(std::string message) : Error(ErrorKind::value, std::move(message)) {}
};

[[noreturn]] void trade_error_fatal(const TradeError& error) {
    fatal("order processing failed: " + error.debug_text());
}

Sym checked_sym(const CtxHandle& ctx) {
    Sym sym = ctx.read([](const Ctx& context) { return context.sym; });
    check_sym_steps(sym);
    return sym;
}

double factor_for(const CtxHandle& ctx, const Sym& sym, std::optional<double> given) {
    if (given && !std::isnan(*given)) return *given;
    const Timeframe timeframe = ctx.read([](const Ctx& context) { return context.ohlcv->timeframe(); });
    return kovalt::annualization_factor(annualization_bar_length(timeframe).whole_seconds(),
                                        sym_kind_periods(sym.kind));
}

} // namespace

// The checks run in their documented order: the steps' checks before the
// timeframe, the sign of min_qty after it.
struct Backtest::CheckedSettings {
    Sym sym;
    double annualization_factor;
    QuantityStep step;

    CheckedSettings(const CtxHandle& ctx, const BacktestSettings& settings)
        : sym(checked_sym(ctx)), annualization_factor(factor_for(ctx, sym, settings.annualization_factor)),
          step{sym.min_qty, qty_scale_for_min_qty(sym.min_qty)} {}
};

// ---- Construction --------------------------------------------------------------

Backtest::Backtest(const CtxHandle& context, const BacktestSettings& settings)
    : Backtest(context, settings, CheckedSettings(context, settings)) {}

Backtest::Backtest(const CtxHandle& context, const BacktestSettings& settings, const CheckedSettings& checked)
    : initial_capital(settings.initial_capital),
      risk_free_rate(settings.risk_free_rate && !std::isnan(*settings.risk_free_rate) ? *settings.risk_free_rate : 0.0),
      annualization_factor(checked.annualization_factor),
      process_orders_on_close(settings.process_orders_on_close),
      debug(settings.debug),
      ctx(context),
      order_book(checked.step),
      min_tick_(checked.sym.min_tick) {}

// ---- Prices --------------------------------------------------------------------

// NaN stays NaN here: a missing price is never rounded to 0.0 (see update_prices).
double Backtest::round_price(double price) const {
    // Why a zero tick leaves prices as they are: price / 0 x 0 is NaN, which
    // made every price missing and the backtest silently never fill.
    if (std::isnan(price) || min_tick_ == 0.0) return price;
    return round_to_min_tick(price, min_tick_);
}

void Backtest::update_prices(const OhlcvBar& bar) {
    // Why a missing price is skipped rather than rounded: rounding turns NaN
    // into 0.0, so queued orders filled at 0 and open trades were valued at 0.
    // Without a close the last known price stays; without a fill price the
    // queue waits for the next bar that has one.
    if (!std::isnan(bar.close)) last_close_ = bar.close;
    fill_source_ = process_orders_on_close ? bar.close : bar.open;
}

OhlcvBar Backtest::current_bar() const {
    return ctx.read([](const Ctx& context) { return context.bar(); });
}

std::optional<OhlcvBar> Backtest::step_onto_next_bar() {
    // Ctx::next's rule, with the bar read in the same look at the series: the
    // candidate has a bar exactly when it is below the bar count.
    return ctx.write([](Ctx& context) -> std::optional<OhlcvBar> {
        const std::uint64_t candidate = context.is_initialized ? context.bar_index + 1 : 0;
        std::optional<OhlcvBar> bar = context.ohlcv->bar(candidate);
        if (bar) {
            context.bar_index = candidate;
            context.is_initialized = true;
        }
        return bar;
    });
}

std::uint64_t Backtest::bar_index() const {
    return ctx.read([](const Ctx& context) { return context.bar_index; });
}

// ---- Hooks and drivers -----------------------------------------------------------

void Backtest::on_bar_open() { open_bar(current_bar()); }

void Backtest::open_bar(const OhlcvBar& bar) {
    equity_list.push_back(nan_value);
    net_equity_list.push_back(nan_value);
    update_prices(bar);
    if (!process_orders_on_close) {
        if (const std::optional<TradeError> error = process_orders()) trade_error_fatal(*error);
    }
}

void Backtest::on_bar_close() {
    update_prices(current_bar());
    fill_on_close();
}

void Backtest::fill_on_close() {
    if (process_orders_on_close) {
        if (const std::optional<TradeError> error = process_orders()) trade_error_fatal(*error);
    }
}

void Backtest::check_signal(const Signal& signal) const {
    // Why up front: such a size used to fail only at a later fill, inside a
    // call that had already stepped the context and written a NaN equity, or
    // it made a trade of infinite size.
    if (!signal.kind.has_payload()) return;
    const double value = signal.kind.value;
    const std::string what = signal.kind.variant == SignalKind::Variant::Size ? "order size" : "equity fraction";
    if (!std::isfinite(value)) value_error(what + " must be a finite number, got " + float_debug(value));
    if (!std::isfinite(order_book.step().round(value))) {
        value_error(what + " " + float_debug(value) + " does not fit the quantity step " +
                    float_debug(order_book.step().min_qty));
    }
}

void Backtest::check_position(const Signal& signal) const {
    // Why: two orders of 1e308 each were accepted, and their fills made a
    // position of inf that no later order could close.
    if (signal.kind.variant != SignalKind::Variant::Size) return;
    const double size = order_book.step().round(signal.kind.value);
    if (!std::isfinite(position_after(queued_position_, size))) {
        throw PositionRefused("order size " + float_debug(signal.kind.value) + " on a position of " +
                              float_debug(queued_position_) +
                              " gives a position that does not fit the quantity step " +
                              float_debug(order_book.step().min_qty));
    }
}

void Backtest::apply_signal(const Signal& signal) {
    if (checking_positions_) check_position(signal);
    std::optional<OrderConfig> request;
    switch (signal.kind.variant) {
    case SignalKind::Variant::Size:
        // Why a Size clears the guard: the position it moves is no longer the
        // one the last fraction made, so a Long, Size(-100), Long left the
        // account flat, and a Size(50) survived an EquityPct(0.0).
        last_equity_pct.reset();
        request = OrderConfig{signal.kind.value, std::nullopt};
        break;
    case SignalKind::Variant::EquityPct: request = equity_pct_order(signal.kind.value); break;
    case SignalKind::Variant::Hold: break;
    case SignalKind::Variant::CloseAll:
        // Set to 0.0, not cleared: a fraction of 0 on the same bar would size
        // against the position the CloseAll has yet to close, and close it a
        // second time into a position the other way.
        last_equity_pct = 0.0;
        // The position is on the step already; rounding it again could move
        // it by a unit in the last place and leave a trade open.
        request = OrderConfig{-sizing_position(), std::nullopt, true};
        break;
    }
    if (request && signal.id) request->tag = signal.id;
    if (debug) {
        // Straight to the process's standard output, not Python's sys.stdout.
        std::string line = "[";
        line += std::to_string(bar_index());
        line += " -> signal]: ";
        line += optional_order_config_debug(request);
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    }
    if (request) place(std::move(*request));
}

void Backtest::place(OrderConfig request) {
    // An order placed before the first step waits for bar 0, whatever index a
    // skip of the unstepped context left behind.
    const std::uint64_t order_bar = ctx.read([](const Ctx& context) {
        return context.is_initialized ? context.bar_index : 0;
    });
    const std::uint64_t id = order_book.place(std::move(request), order_bar);
    queued_position_ = position_after(queued_position_, order_book.order(id).size);
}

double Backtest::position_after(double position, double size) const {
    const QuantityStep& step = order_book.step();
    if (size == 0.0 || std::isnan(size)) return position;
    const bool opposite = position != 0.0 && std::signbit(size) != std::signbit(position);
    if (opposite && std::fabs(size) >= std::fabs(position)) {
        // Every open trade closes, and the sizes are summed afresh from 0.0.
        const double remainder = step.round(size + position);
        return step.round(0.0 + (step.is_valid(remainder) ? remainder : 0.0));
    }
    if (opposite || step.is_valid(size)) return step.round(position + size);
    return position; // an order below the minimum quantity is dropped
}

double Backtest::sizing_equity() const {
    if (equity_list.empty()) return initial_capital;
    if (!process_orders_on_close) return equity_list.back();
    // Why the valuation: with fills on close the bar's equity is still its NaN
    // placeholder between the two hooks, so equity-fraction signals applied
    // there never made an order. They size against the equity at the current
    // price instead, which is what the bar-close fill then writes.
    return (initial_capital + net_profit) + open_trades.profit_at(current_price());
}

std::optional<OrderConfig> Backtest::equity_pct_order(double fraction) {
    const double equity = sizing_equity();
    if (std::isnan(equity)) return std::nullopt;
    // A NaN fraction repeats no fraction here, and makes no order below (its
    // size is NaN; closing_order refuses it), so it is never recorded and
    // leaves the guard as it found it.
    if (last_equity_pct && std::fabs(fraction - *last_equity_pct) < equity_pct_tolerance) return std::nullopt;
    if (!(equity > 0.0)) return closing_order(fraction);
    // Why no order without a price: sized against NaN the order was dropped at
    // the first fill, yet its fraction was recorded, so the repeat guard then
    // refused every later signal of the same fraction. A price of 0 (or one
    // that rounds to 0 on the tick) sized an infinite order, a trade of size
    // inf with a NaN position: only a finite, positive price sizes an order.
    const double price = current_price();
    if (!(std::isfinite(price) && price > 0.0)) return std::nullopt;
    const double sign = std::isnan(fraction) ? nan_value : std::copysign(1.0, fraction);
    // Why the sizing position: sized against the position alone, an order
    // placed while earlier ones waited for a price (a bar without an open)
    // came on top of them, so a second CloseAll made a short position.
    const double size = order_book.step().round(sign * ((std::fabs(fraction) * equity) / price) - sizing_position());
    // A size that overflows (a huge fraction at a tiny price) is no order
    // either, nor one that would leave a position not finite on the step.
    if (size == 0.0 || !std::isfinite(size)) return std::nullopt;
    if (!std::isfinite(position_after(queued_position_, size))) return std::nullopt;
    last_equity_pct = fraction;
    return OrderConfig{size, std::to_string(bar_index())};
}

// Why the exit half: with no equity to size from, a reversal made no order at
// all, so the losing position it should have closed stayed open to the end.
// The order closes the position every queued order leaves, so that with a
// second signal on the same bar, or orders still waiting for a price, the
// orders together leave it flat and never open one: an order sized on the
// position alone would come on top of the first close and open the other way.
std::optional<OrderConfig> Backtest::closing_order(double fraction) {
    if (std::isnan(fraction)) return std::nullopt;
    const double position = queued_position_;
    const bool other_direction = fraction == 0.0 || std::signbit(fraction) != std::signbit(position);
    if (position == 0.0 || !other_direction) return std::nullopt;
    last_equity_pct = fraction;
    // On the step already, as a CloseAll's position is.
    return OrderConfig{-position, std::to_string(bar_index()), true};
}

std::optional<std::uint64_t> Backtest::step_bar() {
    const std::optional<OhlcvBar> bar = step_onto_next_bar();
    if (!bar) return std::nullopt;
    open_bar(*bar);
    return bar_index();
}

void Backtest::reserve_bars(std::uint64_t count) {
    const std::uint64_t bars_left = ctx.read([](const Ctx& context) {
        const std::uint64_t next = context.is_initialized ? context.bar_index + 1 : 0;
        return context.len() > next ? context.len() - next : 0;
    });
    const std::size_t wanted = equity_list.size() + static_cast<std::size_t>(std::min(count, bars_left));
    // A backtest fed a bar or two a call (as a live strategy feeds it) grows
    // its lists by half again, not by those bars, which moved every value on
    // every call.
    equity_list.reserve(grown_capacity(equity_list.capacity(), wanted));
    net_equity_list.reserve(grown_capacity(net_equity_list.capacity(), wanted));
}

// Between the two hooks of these loops nothing can change the bar (no Python
// code runs), so the bar-close hook's second look at the prices would read
// what the bar-open hook read: fill_on_close() is the hook without it.
//
// The run reads the bars in place under one shared lock of the series. The
// only Python code that runs meanwhile is the signal handlers the interrupt
// check runs between two bars, and the series refuses them any change (the
// backtest any access), so nothing can change the series, and nothing in the
// loop reads it through another handle. The context is stepped by the
// stepping rule against the same bars. A run that Ctrl-C stops leaves the bars it stepped stepped and
// their signals applied, as an error on a later bar would.
void Backtest::run_signals(const SignalSchedule& schedule) {
    // Only a Size signal can take the position past the largest the quantity
    // step holds: an equity fraction makes no such order, CloseAll closes.
    // Sizes 2^128 times smaller than that largest one cannot reach it by any
    // run (each moves a position near it by less than half a unit in the
    // last place), so only a run with a larger one checks every position.
    bool far_from_overflow = true;
    InterruptPoll checking_poll; // millions of signals take a while to check too
    for (const auto& [position, signal] : schedule.signals) {
        checking_poll.step();
        check_signal(signal);
        if (signal.kind.variant == SignalKind::Variant::Size &&
            !std::isfinite(order_book.step().round(std::fabs(signal.kind.value) * 0x1p128))) {
            far_from_overflow = false;
        }
    }
    if (!far_from_overflow && !checking_positions_) {
        run_checked(schedule);
        return;
    }
    reserve_bars(schedule.length);
    const OhlcvReader* reader = ctx.read([](const Ctx& context) { return context.ohlcv.get(); });
    // Where the context stands: before the run, and after `position` steps of
    // it on the bar `position` - 1 after the first one it steps onto.
    using Standing = std::pair<bool, std::uint64_t>;
    const auto standing_of = [](const Ctx& context) { return Standing(context.is_initialized, context.bar_index); };
    const Standing start = ctx.read(standing_of);
    const std::uint64_t first_index = start.first ? start.second + 1 : 0;
    const auto expected_after = [&](std::uint64_t position) {
        return position == 0 ? start : Standing(true, first_index + position - 1);
    };
    auto run = [&](std::span<const OhlcvBar> bars) {
        auto next_signal = schedule.signals.begin();
        InterruptPoll interrupt_poll; // Ctrl-C stops the run between two bars
        for (std::uint64_t position = 0; position < schedule.length; ++position) {
            // A bar values every open trade. The signal handlers that a check
            // runs are Python code, which may step, skip or reset the context:
            // the run would go on from wherever they left it, its signals on
            // other bars and bars stepped twice or never, and report success.
            if (interrupt_poll.step(1 + open_trades.size())) [[unlikely]] {
                if (ctx.read(standing_of) != expected_after(position)) {
                    fatal("the context changed while the backtest ran");
                }
            }
            const std::optional<std::uint64_t> index = ctx.write([&](Ctx& context) -> std::optional<std::uint64_t> {
                const std::uint64_t candidate = context.is_initialized ? context.bar_index + 1 : 0;
                if (candidate >= bars.size()) return std::nullopt;
                context.bar_index = candidate;
                context.is_initialized = true;
                return candidate;
            });
            if (!index) return;
            // The bars are read one after another; asking for a later one early
            // hides the memory latency that otherwise dominates a bar.
            constexpr std::uint64_t prefetch_distance = 8;
            if (*index + prefetch_distance < bars.size()) __builtin_prefetch(&bars[*index + prefetch_distance]);
            open_bar(bars[*index]);
            if (next_signal != schedule.signals.end() && next_signal->first == position) {
                apply_signal(next_signal->second);
                ++next_signal;
            }
            fill_on_close();
        }
    };
    const OhlcvReaderForm form = reader->as_any();
    if (const ArcOhlcv* const* shared = std::get_if<const ArcOhlcv*>(&form)) {
        (*shared)->visit_bars(run);
    } else {
        run(std::get<const Ohlcv*>(form)->view());
    }
}

void Backtest::run_checked(const SignalSchedule& schedule) {
    const std::pair<std::uint64_t, bool> cursor =
        ctx.read([](const Ctx& context) { return std::pair(context.bar_index, context.is_initialized); });
    Backtest trial = *this;
    trial.checking_positions_ = true;
    try {
        trial.run_signals(schedule);
    } catch (const PositionRefused&) {
        // Refused as a bad signal found up front is: nothing changes.
        ctx.write([&](Ctx& context) { std::tie(context.bar_index, context.is_initialized) = cursor; });
        throw;
    } catch (...) {
        rethrow_forced_unwind();
        // Ctrl-C, or an error on a later bar: the copy ran the bars so far as
        // this backtest would have (the checks only read), so they stay run, as
        // the unchecked run leaves them, and the context stays where it is.
        trial.checking_positions_ = false;
        *this = std::move(trial);
        throw;
    }
    trial.checking_positions_ = false;
    *this = std::move(trial);
}

// A run without signals over the bars up to the target. It reads them as a
// run does, under one read of the series, so the signal handlers of its
// Ctrl-C checks are refused any change of the series: read bar by bar, a
// reverse or a sort by one of them went on in the new order with the bars
// before it stepped in the old one.
void Backtest::skip(const CtxSkip& target) {
    const std::uint64_t steps = ctx.read([&](const Ctx& context) -> std::uint64_t {
        const std::uint64_t target_index = context.skip_target(target);
        if (!context.is_initialized) return target_index + 1;
        return target_index > context.bar_index ? target_index - context.bar_index : 0;
    });
    run_signals(SignalSchedule{steps, {}});
}

// ---- Orders and trades ------------------------------------------------------------

// Why the order keeps its bar: taken as the bar before the fill, the order bar
// of a fill that waited through bars without a price was the last of those
// bars, not the bar the order (and its id) came from.
inline TradeEvent Backtest::fill_event(const Order& order) const {
    return TradeEvent{order.tag, order.order_bar_index, bar_index(), order_book.fill_price(), std::nullopt};
}

std::optional<TradeError> Backtest::open_trade(double size, const Order& order) {
    if (std::isnan(size)) return invalid_trade_size(size);
    Trade trade;
    trade.entry.emplace(fill_event(order));
    trade.size = size;
    open_trades.push_back(std::move(trade)); // the valuation right after the fills sets its pnl
    open_size_sum_ = open_size_sum_ + size;
    position_size = order_book.step().round(open_size_sum_);
    return std::nullopt;
}

// Why the position is the sum of the open trades: kept as a rounded running
// sum, it drifted from them once quantities passed 2^52 steps, and a CloseAll
// of it then left a trade open while the position read 0.
void Backtest::sum_open_sizes() {
    open_size_sum_ = open_trades.size_sum();
    position_size = order_book.step().round(open_size_sum_);
}

std::optional<TradeError> Backtest::close_trade(Trade&& source, const Order& order) {
    if (!source.is_active()) return TradeError{TradeError::Kind::NotActive, 0.0};
    Trade& trade = closed_trades.emplace_back(std::move(source));
    const double pnl = (order_book.fill_price() - trade.entry->price) * trade.size;
    trade.pnl = pnl;
    trade.exit.emplace(fill_event(order));
    net_profit += pnl;
    if (pnl > 0.0) {
        ++winning_trades;
        gross_profit += pnl;
    } else {
        ++losing_trades;
        gross_loss += std::fabs(pnl);
    }
    return std::nullopt;
}

std::optional<TradeError> Backtest::fill_order(const Order& order) {
    const QuantityStep step = order_book.step();
    double remaining = order.size;
    // Every open trade points the same way (see net_order): an order of that
    // way nets against none of them, and walking them only to skip each one
    // cost a step per open trade and order.
    if (remaining != 0.0 && !open_trades.empty() &&
        (std::isnan(remaining) || std::signbit(remaining) != std::signbit(open_trades.size_of(0)))) {
        std::optional<TradeError> error = net_order(order, remaining);
        sum_open_sizes();
        if (error) return error;
    }
    // Remainders below the minimum quantity, zero and NaN orders are dropped.
    if (step.is_valid(remaining)) return open_trade(remaining, order);
    return std::nullopt;
}

std::optional<TradeError> Backtest::net_order(const Order& order, double& remaining) {
    const QuantityStep step = order_book.step();
    // Every open trade points the same way: an order first closes the opposite
    // ones and only its remainder opens a trade. An opposite order at least as
    // large as the position closes them all, and its remainder is taken
    // against the position itself, so an order of minus the position leaves
    // nothing open whatever the sizes' magnitudes (a walk that adds them one
    // by one can stop short). Within 2^52 steps both give the same results.
    if (!std::isnan(remaining) && std::signbit(remaining) != std::signbit(open_trades.size_of(0)) &&
        std::fabs(remaining) >= std::fabs(position_size)) {
        remaining = step.round(remaining + position_size);
        while (!open_trades.empty()) {
            if (std::optional<TradeError> error = close_trade(open_trades.take(0), order)) return error;
        }
        return std::nullopt;
    }
    std::size_t index = 0;
    while (index < open_trades.size()) {
        const double size = open_trades.size_of(index);
        // The same direction (the sign bit decides, so +0.0 is long and -0.0
        // short) is left alone.
        if (!std::isnan(size) && !std::isnan(remaining) && std::signbit(size) == std::signbit(remaining)) {
            ++index;
            continue;
        }
        bool full_close = std::fabs(remaining) >= std::fabs(size);
        double left_open = 0.0;
        if (!full_close) {
            left_open = remaining + size;
            if (std::isnan(left_open)) return invalid_trade_size(left_open);
            // Why the remainders are rounded: sums of steps such as 0.2 - 0.3
            // leave float noise (-0.09999999999999998) that falls below the
            // step, so the short was dropped, or a trade of 2.8e-17 stayed
            // open. A size that rounds to 0 is a full close.
            left_open = step.round(left_open);
            full_close = left_open == 0.0;
        }
        if (full_close) {
            remaining = step.round(remaining + size);
            if (std::optional<TradeError> error = close_trade(open_trades.take(index), order)) return error;
            if (remaining == 0.0) break;
            continue;
        }
        // A partial close: the trade stays open, at its place, with the smaller
        // size, and a copy of the closed part is closed.
        open_trades.set_size(index, left_open);
        Trade closed_part = open_trades.trade(index);
        closed_part.size = std::copysign(1.0, left_open) * std::fabs(remaining);
        if (std::isnan(closed_part.size)) return invalid_trade_size(nan_value);
        if (std::optional<TradeError> error = close_trade(std::move(closed_part), order)) return error;
        remaining = 0.0;
        break;
    }
    return std::nullopt;
}

std::optional<TradeError> Backtest::process_orders() {
    if (order_book.has_queued()) order_book.set_fill_price(round_price(fill_source_));
    // Without a fill price (a bar with no open, or no close when filling on
    // close) the queue waits for the next bar. Why an infinite price waits
    // too: it filled, and the trade's entry at inf made the equity inf or NaN
    // for the rest of the run. A price of 0 or below is a price some
    // instruments trade at, and fills.
    while (order_book.has_queued() && std::isfinite(order_book.fill_price())) {
        // No order is placed while the queue is processed, so the reference holds.
        if (std::optional<TradeError> error = fill_order(order_book.order(order_book.pop_front()))) return error;
    }
    if (order_book.has_queued()) {
        waiting_position_ = queued_position_;
    } else {
        waiting_position_.reset();
        queued_position_ = position_size;
    }

    // Every open trade is active: it is made with an entry and leaves the open
    // trades when it is closed.
    const double open_sum = open_trades.empty() ? 0.0 : open_trades.value_at(current_price());
    if (!equity_list.empty()) equity_list.back() = (initial_capital + net_profit) + open_sum;
    if (!net_equity_list.empty()) net_equity_list.back() = initial_capital + net_profit;
    open_profit = open_sum;
    return std::nullopt;
}

// ---- Reading ----------------------------------------------------------------------

KeptVector<double> Backtest::pnl_list() const {
    KeptVector<double> out;
    out.reserve(closed_trades.size());
    for (const Trade& trade : closed_trades) out.push_back(trade.pnl);
    return out;
}

KeptVector<Trade> Backtest::trade_list() const {
    KeptVector<Trade> out;
    out.reserve(open_trades.size() + closed_trades.size());
    for (std::size_t i = 0; i < open_trades.size(); ++i) out.push_back(open_trades.trade(i));
    out.insert(out.end(), closed_trades.begin(), closed_trades.end());
    return out;
}

KeptVector<double> Backtest::returns_list() const { return equity_returns(equity_list); }

// Open trades count in the denominator, so an open trade lowers the rate.
double Backtest::win_rate() const {
    return divide_or_nan(static_cast<double>(winning_trades),
                         static_cast<double>(closed_trades.size()) + static_cast<double>(open_trades.size()));
}

double Backtest::profit_factor() const { return kovalt::profit_factor(gross_profit, gross_loss); }
double Backtest::avg_trade() const { return kovalt::avg_trade(net_profit, closed_trades.size()); }
double Backtest::avg_winning_trade() const { return kovalt::avg_winning_trade(gross_profit, winning_trades); }
double Backtest::avg_losing_trade() const { return kovalt::avg_losing_trade(gross_loss, losing_trades); }
double Backtest::avg_win_loss_ratio() const {
    return kovalt::avg_win_loss_ratio(avg_winning_trade(), avg_losing_trade());
}

// Why the square root: a per-bar ratio scales with the square root of the
// number of bars per year; multiplying by the factor itself made a daily
// Sharpe ratio about 16 times too large.
double Backtest::sharpe_ratio() const {
    return sharpe_ratio_from_returns(returns_list(), risk_free_rate) * std::sqrt(annualization_factor);
}

double Backtest::sortino_ratio() const {
    return sortino_ratio_from_returns(returns_list(), risk_free_rate) * std::sqrt(annualization_factor);
}

double Backtest::expectancy() const { return kovalt::expectancy(pnl_list()); }

// ---- BacktestHandle -------------------------------------------------------------------

void BacktestHandle::on_bar_open() const {
    write([](Backtest& backtest) { backtest.on_bar_open(); });
}

void BacktestHandle::on_bar_close() const {
    write([](Backtest& backtest) { backtest.on_bar_close(); });
}

} // namespace kovalt
