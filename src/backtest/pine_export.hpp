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
// are the open times (Unix milliseconds) of the bars the orders were placed
// on; a bar that is missing or has no open time is a fatal error.
std::vector<std::string> pine_trade_lines(const Backtest& backtest);

// The whole script; `generated_at` is written in its third line.
std::string to_pine_text(const Backtest& backtest, Instant generated_at);

// The current moment in UTC; a clock before 1970 is a fatal error.
Instant current_utc_time();

} // namespace kovalt
