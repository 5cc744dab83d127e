#include "backtest/pine_export.hpp"

#include "base/error.hpp"
#include "base/interrupt.hpp"
#include "base/text.hpp"

#include <chrono>
#include <span>

namespace kovalt {

namespace {

// The bar a Pine order is placed on so that Pine fills it on the backtest's
// fill bar: the fill bar itself when orders fill on close (the strategy line
// says so), else the bar before it, which Pine fills at the next open. Why not
// the order's own bar: an order that waited through bars without a price
// filled later than Pine would fill it. A fill on bar 0 at the open has no
// bar before it and is placed on bar 0.
std::uint64_t pine_order_bar(const Backtest& backtest, const TradeEvent& event) {
    if (backtest.process_orders_on_close || event.fill_bar_index == 0) return event.fill_bar_index;
    return event.fill_bar_index - 1;
}

std::string open_time_millis(const Backtest& backtest, std::span<const OhlcvBar> bars,
                             const std::optional<TradeEvent>& event) {
    if (!event) return "na";
    const std::uint64_t index = pine_order_bar(backtest, *event);
    if (index >= bars.size()) fatal("no bar at index " + std::to_string(index) + " for a trade of the export");
    const OptionalInstant open_time = bars[index].open_time();
    if (!open_time) fatal("the bar at index " + std::to_string(index) + " has no open time");
    return std::to_string(unix_millis(*open_time));
}

} // namespace

std::vector<std::string> pine_trade_lines(const Backtest& backtest) {
    const std::vector<Trade> open_trades = backtest.open_trades.list();
    std::vector<const Trade*> trades;
    for (const Trade& trade : open_trades) trades.push_back(&trade);
    for (const Trade& trade : backtest.closed_trades) trades.push_back(&trade);
    std::vector<std::string> lines;
    lines.reserve(trades.size());
    // The open times are read under one read of the series: the signal
    // handlers of the Ctrl-C checks are refused any change of it, where a
    // reverse or a sort by one of them would give the later lines the times
    // of other bars.
    backtest.ctx.read([&](const Ctx& ctx) {
        ctx.ohlcv->visit_bars([&](std::span<const OhlcvBar> bars) {
            for (std::size_t k = 0; k < trades.size(); ++k) {
                // A line per trade: millions take seconds.
                if (k % interrupt_poll_interval == 0 && k > 0) check_interrupt();
                const Trade& trade = *trades[k];
                std::string line = "Trade.new(id=\"" + std::to_string(k) + "\", entry_open_time_ms=";
                line += open_time_millis(backtest, bars, trade.entry);
                line += ", exit_open_time_ms=";
                line += open_time_millis(backtest, bars, trade.exit);
                line += ", size=";
                append_float_display(line, trade.size);
                line += ")";
                lines.push_back(std::move(line));
            }
        });
    });
    return lines;
}

std::string to_pine_text(const Backtest& backtest, Instant generated_at) {
    std::string text = "//@version=5\n";
    text += "strategy(\"Strategy export\", overlay=true, initial_capital=";
    append_float_display(text, backtest.initial_capital);
    text += ", default_qty_type = strategy.percent_of_equity, default_qty_value = 100";
    // Without it Pine fills every order at the next bar's open, a bar later
    // than the backtest filled it and at another price.
    if (backtest.process_orders_on_close) text += ", process_orders_on_close=true";
    text += ")\n";
    text += "// Generated at ";
    append_instant_text(text, generated_at);
    text += "\n// by ";
    text += pine_export_project_address;
    text += " - The technical analysis framework\n\n\ntype Trade\n    string id\n    int entry_open_time_ms\n"
            "    int exit_open_time_ms\n    float size\n        \n";
    const std::vector<std::string> lines = pine_trade_lines(backtest);
    if (lines.empty()) {
        // Why another loop without trades: Pine's for-loop bounds are
        // inclusive and count down when the end is below the start, so
        // `for i = 0 to array.size(trades) - 1` ran once over the empty array
        // with i = 0 and stopped the script at array.get. A loop over the
        // elements runs zero times; array.new is Pine's empty array of a type.
        text += "trades = array.new<Trade>()\n"
                "open_time_ms = time\n"
                "\n"
                "for item in trades\n";
    } else {
        text += "trades = array.from<Trade>(";
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i > 0) text += ",";
            text += lines[i];
        }
        text += ")\n"
                "open_time_ms = time\n"
                "\n"
                "for i = 0 to array.size(trades) - 1\n"
                "    item = array.get(trades, i)\n";
    }
    text += "    qty = math.abs(item.size)\n"
            "\n"
            "    if item.entry_open_time_ms == open_time_ms\n"
            "        _dir = item.size > 0 ? strategy.long : strategy.short\n"
            "        strategy.order(id=item.id, direction=_dir, qty=qty)\n"
            "\n"
            "    if item.exit_open_time_ms == open_time_ms\n"
            "        _dir = item.size > 0 ? strategy.short : strategy.long\n"
            "        strategy.order(id=item.id, direction=_dir, qty=qty)\n"
            "    ";
    return text;
}

Instant current_utc_time() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
    if (nanoseconds < 0) fatal("system time before Unix epoch");
    return Instant{nanoseconds / nanoseconds_per_second,
                   static_cast<std::uint32_t>(nanoseconds % nanoseconds_per_second)};
}

} // namespace kovalt
