/*
 * Turns a finished backtest into three printable texts and writes them out. figures_of collects
 * the backtest's own getter results, metrics_table_text and summary_table_text lay them out with
 * TextTable, and equity_chart_text plots net_equity_list as a braille line chart. Every figure
 * goes through fixed_decimals, so all parts share one rounding rule. display_report prints the
 * metrics table, then the summary, then the chart, each through print_line, which flushes after
 * each part; a failed write therefore stops the run at that part.
 */
#include "backtest/report.hpp"

#include "render/braille_chart.hpp"
#include "base/error.hpp"
#include "backtest/metrics.hpp"
#include "render/text_table.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace kovalt {

std::string fixed_decimals(double value, int decimals) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // to_chars rounds the exact binary value, ties to even, and keeps the sign
    // of negative zero ("-0.00").
    char buffer[400];
    // The 400-byte buffer fits the longest fixed text of a double (about 309 integer digits near
    // 1.8e308, plus sign, point and the two or three decimals asked for here). Example: 2.675 with
    // 2 decimals gives "2.67", because the stored binary value lies just below 2.675.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, written.ptr);
}

std::string money_text(double value, const Sym& instrument) {
    // With a currency of USD, 1234.5 reads "1234.50 USD".
    return fixed_decimals(value, 2) + " " + (instrument.currency ? *instrument.currency : std::string("?"));
}

// A share of 0.1234 gives "12.34%". A NaN share passes through fixed_decimals as "NaN%".
std::string percent_text(double share) { return fixed_decimals(share * 100.0, 2) + "%"; }

namespace {

// The figures of the report, each as the backtest's getters compute it.
struct ReportFigures {
    double net_profit_share;
    double gross_profit_share;
    double gross_loss_share;
    double profitable_share;
    double profit_factor;
    double average_trade;
    double average_win;
    double average_loss;
    double win_loss_ratio;
    double sharpe;
    double sortino;
    double expectancy;
    std::uint64_t closed_trades;
};

ReportFigures figures_of(const Backtest& backtest) {
    ReportFigures figures{};
    const double capital = backtest.initial_capital;
    // Shares of the initial capital divide as IEEE arithmetic does.
    figures.net_profit_share = backtest.net_profit / capital;
    figures.gross_profit_share = backtest.gross_profit / capital;
    figures.gross_loss_share = backtest.gross_loss / capital;
    // The count comes from the closed-trade list itself, while the winning and losing counts in
    // the table are read straight from the backtest's counters.
    figures.closed_trades = backtest.closed_trades.size();
    figures.profitable_share = backtest.win_rate();
    figures.profit_factor = backtest.profit_factor();
    figures.average_trade = backtest.avg_trade();
    figures.average_win = backtest.avg_winning_trade();
    figures.average_loss = backtest.avg_losing_trade();
    figures.win_loss_ratio = backtest.avg_win_loss_ratio();
    figures.sharpe = backtest.sharpe_ratio();
    figures.sortino = backtest.sortino_ratio();
    figures.expectancy = backtest.expectancy();
    return figures;
}

// Green above the line, red below it, white on it or for NaN.
TerminalColour colour_against(double value, double line) {
    // NaN compares false both ways, so it falls through both tests to white.
    if (value > line) return TerminalColour::green;
    if (value < line) return TerminalColour::red;
    return TerminalColour::white;
}

} // namespace

std::string metrics_table_text(const Backtest& backtest, const Sym& instrument, const TerminalInfo& terminal) {
    const ReportFigures figures = figures_of(backtest);
    const auto money = [&](double value) { return money_text(value, instrument); };
    TextTable table;
    table.set_content_arrangement(ContentArrangement::dynamic_full_width);
    table.set_header({"Metric", "Value"});
    // Money and share are split by a newline inside one cell, so the row shows "500.00 USD" above
    // "5.00%".
    table.add_row({"Net Profit", money(backtest.net_profit) + "\n" + percent_text(figures.net_profit_share)});
    table.add_row({"Gross Profit", money(backtest.gross_profit) + "\n" + percent_text(figures.gross_profit_share)});
    table.add_row({"Gross Loss", money(backtest.gross_loss) + "\n" + percent_text(figures.gross_loss_share)});
    // Sharpe, Sortino and profit factor keep three decimals; the win/loss ratio and expectancy
    // keep two.
    table.add_row({"Sharpe Ratio", fixed_decimals(figures.sharpe, 3)});
    table.add_row({"Sortino Ratio", fixed_decimals(figures.sortino, 3)});
    table.add_row({"Profit Factor", fixed_decimals(figures.profit_factor, 3)});
    table.add_row({"Open P/L", money(backtest.open_profit)});
    table.add_row({"Total Closed Trades", std::to_string(figures.closed_trades)});
    table.add_row({"Number Winning Trades", std::to_string(backtest.winning_trades)});
    table.add_row({"Number Losing Trades", std::to_string(backtest.losing_trades)});
    table.add_row({"% Profitable", percent_text(figures.profitable_share)});
    table.add_row({"Avg Trade", money(figures.average_trade)});
    table.add_row({"Avg Winning Trade", money(figures.average_win)});
    table.add_row({"Avg Losing Trade", money(figures.average_loss)});
    table.add_row({"Ratio Avg Win / Avg Loss", fixed_decimals(figures.win_loss_ratio, 2)});
    table.add_row({"Expectancy", fixed_decimals(figures.expectancy, 2)});
    return table.render(terminal);
}

std::string summary_table_text(const Backtest& backtest, const Sym& instrument, const TerminalInfo& terminal) {
    const ReportFigures figures = figures_of(backtest);
    // The summary has no header. Its labels are a plain first row, and the second row holds the
    // five values in the same column order.
    TextTable table(box_drawing_table_style);
    table.set_content_arrangement(ContentArrangement::dynamic_full_width);
    table.add_row({"Net Profit", "Total Closed Trades", "% Profitable", "Profit Factor", "Avg Trade"});
    // Each coloured cell has its own threshold: net profit against 0, % profitable against a share
    // of 0.5, and profit factor against 1.0 (so 1.2 is green and 0.8 red). The trade count and
    // average trade are always white.
    table.add_row({
        TableCell(money_text(backtest.net_profit, instrument) + " " + percent_text(figures.net_profit_share),
                  colour_against(backtest.net_profit, 0.0)),
        TableCell(std::to_string(figures.closed_trades), TerminalColour::white),
        TableCell(percent_text(figures.profitable_share), colour_against(figures.profitable_share, 0.5)),
        TableCell(fixed_decimals(figures.profit_factor, 3), colour_against(figures.profit_factor, 1.0)),
        TableCell(money_text(figures.average_trade, instrument), TerminalColour::white),
    });
    return table.render(terminal);
}

std::string equity_chart_text(const Backtest& backtest, ChartSize size) {
    const KeptVector<double>& equity = backtest.net_equity_list;
    // The x range runs from 1 to the number of equity values, matching the x = i + 1 given to each
    // point below. With a single value the range is 1 to 1.
    BrailleLineChart chart(size.width, size.height, 1.0f, static_cast<float>(equity.size()));
    std::vector<ChartPoint> points;
    points.reserve(equity.size());
    for (std::size_t i = 0; i < equity.size(); ++i) {
        // Points are numbered from 1, so the first equity value sits at the left end of the range
        // set above.
        points.push_back(ChartPoint{static_cast<float>(i + 1), static_cast<float>(equity[i])});
    }
    chart.add_lines(points);
    return chart.render();
}

void print_line(const std::string& text) {
    const std::string line = text + "\n";
    // Both the write and the flush are checked. A short write or a failed flush reports errno's
    // text. Flushing every line makes each part appear as soon as it is printed, even when stdout
    // is a pipe.
    if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() || std::fflush(stdout) != 0) {
        fatal(std::string("failed printing to stdout: ") + std::strerror(errno));
    }
}

void print_metrics_table(const Backtest& backtest, const Sym& instrument) {
    // The terminal facts of stdout are queried on every call, so width and colour follow the
    // current output.
    print_line(metrics_table_text(backtest, instrument, stdout_terminal_info()));
}

void display_report(const Backtest& backtest, const Sym& instrument, std::optional<ChartSize> chart_size) {
    print_metrics_table(backtest, instrument);
    print_line(summary_table_text(backtest, instrument, stdout_terminal_info()));
    // Without a size, the chart takes ChartSize's defaults of 120 by 60 dots.
    print_line(equity_chart_text(backtest, chart_size.value_or(ChartSize{})));
}

} // namespace kovalt
