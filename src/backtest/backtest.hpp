// The order engine: the state of one backtest run on a shared context and the
// operations that change it bar by bar. Signals become order requests, the
// requests wait in a first-in, first-out order book, and once per bar the
// queued orders fill at the bar's open (or, on request, at its close) and are
// netted against the open trades oldest first; equity and statistics follow.
//
// Per bar a driver steps the shared context and then calls, in this order:
//   on_bar_open()   appends the bar's equity placeholders, takes the bar's
//                   prices and, unless orders fill on close, fills the queue
//                   at the open;
//   any number of apply_signal(...) calls;
//   on_bar_close()  takes the prices again and, when orders fill on close,
//                   fills the queue at the close.
// Filling values every open trade at the bar's close and writes the bar's
// equity (capital + net profit + open profit) and net equity (capital + net
// profit).
#pragma once

#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "market/ctx.hpp"
#include "market/ohlcv.hpp"
#include "backtest/open_trades.hpp"
#include "backtest/orderbook.hpp"
#include "base/kept_buffers.hpp"
#include "base/segmented_list.hpp"
#include "base/shared_handle.hpp"
#include "backtest/signal.hpp"
#include "backtest/trade.hpp"

namespace kovalt {

// The constructor arguments of a backtest.
struct BacktestSettings {
    double initial_capital = 1000.0;
    bool process_orders_on_close = false; // fill at the bar-close hook at the close, not at the next open
    bool debug = false;                   // print one line per applied signal to standard output
    std::optional<double> risk_free_rate;       // per bar; absent or NaN: 0.0
    std::optional<double> annualization_factor; // absent or NaN: from the timeframe and the instrument kind
};

// A run of signals, one element per bar stepped: the elements that hold a
// signal, by position in ascending order, out of `length` elements in all.
// Kept sparse so that a dict with a few keys over millions of bars costs no
// element per bar.
struct SignalSchedule {
    std::uint64_t length = 0;
    KeptVector<std::pair<std::uint64_t, Signal>> signals; // (position, signal), positions ascending and distinct
};

class Backtest {
public:
    // Checks the instrument (check_sym_steps: "Ctx Symbol is not suitable for
    // backtesting, min_qty is NaN or min_tick is NaN", then the annualization
    // factor's errors, then "min_qty must be greater than 0.0"); the backtest
    // holds a new handle on the same context.
    Backtest(const CtxHandle& ctx, const BacktestSettings& settings);

    // ---- The bar hooks and the drivers ----------------------------------------
    void on_bar_open();
    void on_bar_close();
    // Applies one signal on the current bar without stepping; the caller has
    // checked it (check_signal, and check_position outside run_signals).
    void apply_signal(const Signal& signal);
    // Refuses, with ValueError naming the value, a signal whose size or equity
    // fraction is not finite or is not finite on the quantity step; the
    // drivers check every signal before they change anything.
    void check_signal(const Signal& signal) const;
    // Refuses, with ValueError naming the values, a Size signal whose order
    // would leave a position that is not finite on the quantity step once
    // every queued order has filled.
    void check_position(const Signal& signal) const;
    // The request that moves the position to `fraction` of the current equity,
    // or none (a NaN equity, the repeat guard, no finite and positive price, a
    // size that is 0 or not finite, a position after it that is not finite on
    // the quantity step). With an equity at or below 0 it opens nothing and
    // only closes a position of the other direction (closing_order).
    std::optional<OrderConfig> equity_pct_order(double fraction);
    // Per element: one step of the context (stopping when no bar is left), the
    // bar-open hook, the element's signal if any, the bar-close hook. Every
    // signal is checked before the first step; a signal whose position would
    // not be finite refuses the whole run, which then changes nothing.
    void run_signals(const SignalSchedule& schedule);
    // One step and the bar-open hook; none when no bar is left.
    std::optional<std::uint64_t> step_bar();
    // Steps bar by bar, running both hooks on each bar, until the context
    // stands on the skip's target (a run without signals); never moves back.
    void skip(const CtxSkip& target);

    // ---- Reading ----------------------------------------------------------------
    KeptVector<Trade> trade_list() const; // the open trades (oldest first), then the closed ones
    double equity() const { return equity_list.empty() ? initial_capital : equity_list.back(); }
    double net_equity() const { return net_equity_list.empty() ? initial_capital : net_equity_list.back(); }
    KeptVector<double> pnl_list() const;
    KeptVector<double> returns_list() const;
    double win_rate() const;
    double profit_factor() const;
    double avg_trade() const;
    double avg_winning_trade() const;
    double avg_losing_trade() const;
    double avg_win_loss_ratio() const;
    double sharpe_ratio() const;
    double sortino_ratio() const;
    double expectancy() const;
    // The last known close on the tick grid: values open trades and sizes
    // equity-fraction orders. NaN before the first bar with a close.
    double current_price() const { return round_price(last_close_); }

    // The position the sizing of a signal starts from: the position once the
    // orders that waited through a bar without a fill price have filled, or
    // the position itself when none wait. Orders placed since the last fill
    // do not count: a second signal on the same bar sizes as the first did.
    double sizing_position() const { return waiting_position_ ? *waiting_position_ : position_size; }

    // ---- State: read by the getters, changed only by the operations above ----
    SegmentedList<Trade> closed_trades; // in closing order, only appended to
    OpenTrades open_trades;          // oldest first; every one entered and not exited
    // As long as the bars run: their room is kept for the next backtest
    // when this one ends (base/kept_buffers.hpp).
    KeptVector<double> equity_list;
    KeptVector<double> net_equity_list;
    double initial_capital = 0.0;
    double risk_free_rate = 0.0;
    double annualization_factor = 0.0;
    bool process_orders_on_close = false;
    bool debug = false;
    CtxHandle ctx;
    OrderBook order_book;
    double open_profit = 0.0;
    double net_profit = 0.0;
    double gross_profit = 0.0;
    double gross_loss = 0.0; // positive
    std::uint64_t winning_trades = 0;
    std::uint64_t losing_trades = 0;
    // The open trades' sizes summed oldest first, on the quantity step.
    double position_size = 0.0;
    // The repeat guard of equity_pct_order: the fraction of the last
    // equity-fraction order, 0.0 at the start and after a CloseAll, none once
    // a Size order has been placed since (the next fraction then orders
    // whatever it is).
    std::optional<double> last_equity_pct = 0.0;

private:
    struct CheckedSettings; // the instrument's checks, the factor and the quantity step
    Backtest(const CtxHandle& ctx, const BacktestSettings& settings, const CheckedSettings& checked);

    // Takes the current bar's prices; `bar` is the bar at the context's index.
    void update_prices(const OhlcvBar& bar);
    OhlcvBar current_bar() const;
    void open_bar(const OhlcvBar& bar);
    // One step by the stepping rule, giving the bar stepped onto; none when no
    // bar is left (the context then stays where it is).
    std::optional<OhlcvBar> step_onto_next_bar();
    // The bar-close hook after the prices are taken: fills when orders fill on close.
    void fill_on_close();
    // Room in the equity series for `count` more bars, as far as bars are left.
    void reserve_bars(std::uint64_t count);
    double round_price(double price) const;
    // The position an order of `size` (on the quantity step) leaves when it
    // fills on `position`, taken on the position as a whole by fill_order's
    // rules: an opposite order at least as large closes it and opens its
    // remainder if that is valid, a smaller one reduces it, an order of the
    // same way adds to it if it is valid.
    double position_after(double position, double size) const;
    // The request of an equity fraction when there is no equity to size
    // from: the order that closes the position once every queued order has
    // filled when that position points the other way from `fraction` (any
    // way for a fraction of 0), tagged as equity-fraction orders are; none
    // otherwise, and for a NaN fraction.
    std::optional<OrderConfig> closing_order(double fraction);
    // Queues a request and follows it in queued_position_.
    void place(OrderConfig request);
    // The run of run_signals on a copy of this backtest that checks every
    // signal's position. A position refused on any bar refuses the whole run:
    // this backtest stays as it was and the context's cursor goes back where
    // it was. Anything else that stops the run (Ctrl-C) leaves the bars run so
    // far run, as run_signals without the checks does.
    void run_checked(const SignalSchedule& schedule);
    // Fills the queue, then values the open trades and writes the bar's equity.
    std::optional<TradeError> process_orders();
    // Nets one order against the open trades, oldest first, and opens its
    // remainder.
    std::optional<TradeError> fill_order(const Order& order);
    // The netting of fill_order; `remaining` is what is left of the order.
    std::optional<TradeError> net_order(const Order& order, double& remaining);
    std::optional<TradeError> open_trade(double size, const Order& order);
    std::optional<TradeError> close_trade(Trade&& trade, const Order& order);
    // Sums the open trades' sizes afresh, after a trade left or shrank.
    void sum_open_sizes();
    // The fill of `order` on the current bar at the order book's fill price.
    TradeEvent fill_event(const Order& order) const;
    double sizing_equity() const;
    std::uint64_t bar_index() const;

    double min_tick_ = 0.0;
    // The open trades' sizes summed oldest first, not rounded: a new trade adds
    // its size, a trade that leaves or shrinks makes the sum be taken afresh.
    double open_size_sum_ = 0.0;
    // Prices are kept as the bar gives them and rounded to the tick only where
    // they are used: the division is the costliest step of a bar.
    double last_close_ = std::numeric_limits<double>::quiet_NaN();
    double fill_source_ = std::numeric_limits<double>::quiet_NaN(); // the open, or the close when filling on close
    // The position once every queued order has filled (position_after over
    // the queue); the position itself while nothing is queued.
    double queued_position_ = 0.0;
    // queued_position_ as the last fill that found no price left it: set while
    // orders wait for a fill price, absent otherwise.
    std::optional<double> waiting_position_;
    bool checking_positions_ = false; // the copy that run_checked runs
};

// A shared handle on one backtest, for one thread: a plain reference count
// and a run-time borrow flag (0 free, n > 0 readers, -1 one writer). The
// Python Backtest holds one; an indicator runtime's bar driver may hold one
// too and notify it around its own steps:
//
//     struct BarDriver { CtxHandle ctx; BacktestHandle backtest; };
//     // per bar: advance the context, then
//     if (driver.backtest) driver.backtest.on_bar_open();
//     ... the indicator's step ...
//     if (driver.backtest) driver.backtest.on_bar_close();
//
// A default-made handle is empty (no backtest). Copying adds a holder;
// the last holder's release destroys the backtest (and its context handle).
inline constexpr char backtest_name[] = "the backtest";

class BacktestHandle : public SharedHandle<Backtest, backtest_name> {
public:
    using SharedHandle::SharedHandle;

    // The bar hooks, each under exclusive access (busy: the exclusive-access
    // fatal error). The caller has just stepped the context onto the bar
    // (on_bar_open) or is done with the bar (on_bar_close).
    void on_bar_open() const;
    void on_bar_close() const;
};

} // namespace kovalt
