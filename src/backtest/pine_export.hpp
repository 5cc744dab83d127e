// A backtest's trades as a Pine Script v5 strategy that replays them by bar
// open time.
#pragma once

#include "backtest/backtest.hpp"
#include "base/datetime.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace kovalt {

// The address named in the export's header comment.
inline constexpr std::string_view pine_export_project_address = "https://kovalt.dev";

// One `Trade.new(...)` element per trade, numbered from 0: the open trades
// oldest first, then the closed trades in closing order. Entry and exit times
// are the open times (Unix milliseconds) of the bars on which Pine places the
// orders to fill them on the backtest's fill bars: the fill bar when orders
// fill on close, else the bar before it (bar 0 for a fill on bar 0). A bar
// that is missing or has no open time is a fatal error.
std::vector<std::string> pine_trade_lines(const Backtest& backtest);

// The whole script; `generated_at` is written in its third line. The
// strategy fills on close when the backtest does; without trades it places
// nothing.
std::string to_pine_text(const Backtest& backtest, Instant generated_at);

// The current moment in UTC; a clock before 1970 is a fatal error.
Instant current_utc_time();

} // namespace kovalt
