// The report's tables under given terminal facts: the colours of the summary's
// values against their thresholds, no colour anywhere else, and the tables
// widened to a terminal's width.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "check.hpp"
#include "backtest/report.hpp"
#include "market/ctx.hpp"
#include "render/text_table.hpp"

namespace {

using namespace kovalt;

Sym dollar_instrument() {
    Sym sym;
    sym.min_tick = 0.01;
    sym.min_qty = 1.0;
    sym.currency = "USD";
    return sym;
}

// A backtest on no bars whose figures are set directly: the report reads only
// the sums, the counts and the trades' pnl.
struct Figures {
    double net_profit;
    double gross_profit;
    double gross_loss;
    std::uint64_t winning;
    std::uint64_t losing;
    std::uint64_t open;
};

Backtest backtest_with(const Figures& figures) {
    BacktestSettings settings;
    settings.annualization_factor = 252.0; // no timeframe needed
    Backtest backtest(ctx_new(std::nullopt, dollar_instrument()).first, settings);
    backtest.net_profit = figures.net_profit;
    backtest.gross_profit = figures.gross_profit;
    backtest.gross_loss = figures.gross_loss;
    backtest.winning_trades = figures.winning;
    backtest.losing_trades = figures.losing;
    for (std::uint64_t i = 0; i < figures.winning + figures.losing; ++i) backtest.closed_trades.emplace_back();
    for (std::uint64_t i = 0; i < figures.open; ++i) {
        Trade open_trade;
        open_trade.entry = TradeEvent{};
        backtest.open_trades.push_back(open_trade);
    }
    return backtest;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    lines.push_back(text.substr(start));
    return lines;
}

// The cells of a table line "│ a ┆ b │", each without its padding.
std::vector<std::string> cells_of(const std::string& line) {
    const std::string left = "│", right = "│", between = "┆";
    std::string inner = line.substr(left.size(), line.size() - left.size() - right.size());
    std::vector<std::string> cells;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = inner.find(between, start);
        std::string cell = inner.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::size_t first = cell.find_first_not_of(' ');
        const std::size_t last = cell.find_last_not_of(' ');
        cells.push_back(first == std::string::npos ? std::string() : cell.substr(first, last - first + 1));
        if (end == std::string::npos) return cells;
        start = end + between.size();
    }
}

std::string green(const std::string& text) { return "\x1b[32m" + text + "\x1b[39m"; }
std::string red(const std::string& text) { return "\x1b[31m" + text + "\x1b[39m"; }
std::string white(const std::string& text) { return "\x1b[37m" + text + "\x1b[39m"; }

const TerminalInfo colour_terminal{std::nullopt, true};

} // namespace

// Net profit against 0, the profitable share against one half and the profit
// factor against 1: green above, red below, white on the line and for NaN.
// The count and the average trade are always white.
TEST(summary_colours_follow_the_thresholds) {
    struct Case {
        Figures figures;
        std::vector<std::string> values;
    };
    const Case cases[] = {
        {{50.0, 80.0, 30.0, 3, 2, 0},
         {green("50.00 USD 5.00%"), white("5"), green("60.00%"), green("2.667"), white("10.00 USD")}},
        {{-20.0, 10.0, 30.0, 1, 2, 0},
         {red("-20.00 USD -2.00%"), white("3"), red("33.33%"), red("0.333"), white("-6.67 USD")}},
        // Exactly on each line.
        {{0.0, 10.0, 10.0, 1, 1, 0},
         {white("0.00 USD 0.00%"), white("2"), white("50.00%"), white("1.000"), white("0.00 USD")}},
        // An open trade counts in the profitable share: one win of one closed and one open.
        {{5.0, 5.0, 0.0, 1, 0, 1},
         {green("5.00 USD 0.50%"), white("1"), white("50.00%"), white("NaN"), white("5.00 USD")}},
        // Nothing traded: NaN share and factor.
        {{0.0, 0.0, 0.0, 0, 0, 0},
         {white("0.00 USD 0.00%"), white("0"), white("NaN%"), white("NaN"), white("NaN USD")}},
    };
    for (const Case& c : cases) {
        const Backtest backtest = backtest_with(c.figures);
        const std::vector<std::string> lines = lines_of(summary_table_text(backtest, dollar_instrument(), colour_terminal));
        CHECK_EQ(lines.size(), 5u);
        if (lines.size() != 5) continue;
        // The labels carry no colour.
        CHECK_EQ(lines[1].find('\x1b'), std::string::npos);
        const std::vector<std::string> values = cells_of(lines[3]);
        CHECK_EQ(values.size(), c.values.size());
        for (std::size_t i = 0; i < values.size() && i < c.values.size(); ++i) CHECK_EQ(values[i], c.values[i]);
    }
}

TEST(summary_golden_on_a_colour_terminal) {
    const Backtest backtest = backtest_with({50.0, 80.0, 30.0, 3, 2, 0});
    CHECK_EQ(summary_table_text(backtest, dollar_instrument(), colour_terminal),
             "┌─────────────────┬─────────────────────┬──────────────┬───────────────┬───────────┐\n"
             "│ Net Profit      ┆ Total Closed Trades ┆ % Profitable ┆ Profit Factor ┆ Avg Trade │\n"
             "├╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌┼╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌┼╌╌╌╌╌╌╌╌╌╌╌╌╌╌┼╌╌╌╌╌╌╌╌╌╌╌╌╌╌╌┼╌╌╌╌╌╌╌╌╌╌╌┤\n"
             "│ \x1b[32m50.00 USD 5.00%\x1b[39m ┆ \x1b[37m5\x1b[39m                   ┆ "
             "\x1b[32m60.00%\x1b[39m       ┆ \x1b[32m2.667\x1b[39m         ┆ \x1b[37m10.00 USD\x1b[39m │\n"
             "└─────────────────┴─────────────────────┴──────────────┴───────────────┴───────────┘");
}

TEST(report_tables_without_colours_and_at_a_terminal_width) {
    const Backtest backtest = backtest_with({-20.0, 10.0, 30.0, 1, 2, 0});
    const Sym instrument = dollar_instrument();
    // The metrics table is never coloured; the summary only when asked.
    CHECK_EQ(metrics_table_text(backtest, instrument, colour_terminal).find('\x1b'), std::string::npos);
    const TerminalInfo not_a_terminal{};
    CHECK_EQ(summary_table_text(backtest, instrument, not_a_terminal).find('\x1b'), std::string::npos);
    // On a terminal both tables take its whole width.
    const TerminalInfo wide{std::size_t{100}, false};
    for (const std::string& text :
         {metrics_table_text(backtest, instrument, wide), summary_table_text(backtest, instrument, wide)}) {
        for (const std::string& line : lines_of(text)) CHECK_EQ(display_width(line), 100u);
    }
    // Without a terminal width the columns keep their content width.
    CHECK_EQ(lines_of(metrics_table_text(backtest, instrument, not_a_terminal))[0],
             "+--------------------------+------------+"); // "-20.00 USD" and its blanks
}
