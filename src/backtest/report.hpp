// The printed report of a backtest: a table of metrics, a coloured summary
// and a braille chart of the realised equity, written to the process's
// standard output.
#pragma once

#include "backtest/backtest.hpp"
#include "market/sym.hpp"
#include "render/text_table.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace kovalt {

// The size of the equity chart in canvas dots.
struct ChartSize {
    std::uint32_t width = 120;
    std::uint32_t height = 60;
};

// Number texts of the report: two or three decimals of the float's exact
// value (ties to even), "NaN", "inf", "-inf"; money adds the currency (" ?"
// without one); a percent multiplies by 100 first.
std::string fixed_decimals(double value, int decimals);
std::string money_text(double value, const Sym& instrument);
std::string percent_text(double share);

// The three parts as texts, each without its final newline. The tables adapt
// to `terminal`: its width when the output is a terminal, colour codes when it
// takes them (the summary's values only). The printing operations below pass
// the facts of the process's standard output.
std::string metrics_table_text(const Backtest& backtest, const Sym& instrument, const TerminalInfo& terminal);
std::string summary_table_text(const Backtest& backtest, const Sym& instrument, const TerminalInfo& terminal);
std::string equity_chart_text(const Backtest& backtest, ChartSize size);

// Writes text + "\n" to the process's standard output and flushes it; a
// failed write is the fatal error "failed printing to stdout: ...".
void print_line(const std::string& text);

void print_metrics_table(const Backtest& backtest, const Sym& instrument);
void display_report(const Backtest& backtest, const Sym& instrument, std::optional<ChartSize> chart_size);

} // namespace kovalt
