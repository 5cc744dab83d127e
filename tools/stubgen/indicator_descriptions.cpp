// Bar numbers count from 0, the first bar the object steps; "length" is the
// length argument with its default. A value that a peer computes differently
// on purpose says so under `talib` (the tests of each family show the
// difference).
#include "indicator_descriptions.hpp"

namespace kovalt::stubgen {
namespace {

// Label of the first family. The eight family constants are used twice: in the list built by
// indicator_families and as the second field of every entry in indicator_descriptions. Every entry
// names its family through one of these constants, never through a literal of its own, so a
// description's family always matches one of the listed families. Renaming a label here changes
// both places at once. The views point at string literals, which have static storage, so they stay
// valid when handed out through the returned vectors.
constexpr std::string_view moving_averages = "Moving averages";
// Family of indicators that look back over a window of one source series: rate of change,
// momentum, change, running sum, extremes and their offsets, and deviations. Two entries here
// differ in the type they return: the offset entries give an int or None rather than a float. The
// standard-deviation entry is the one whose length has no default.
constexpr std::string_view window = "Window, change and deviation";
// Family of oscillators computed from one source series. Several entries here take two lengths,
// such as a short and a long one. For the awesome-oscillator entry, the parameter text records
// which length drives which average, and which default each one has. The TRIX entry lists a src
// that it records but does not read.
constexpr std::string_view source_oscillators = "Source oscillators";
// Family of indicators computed from the bars' own prices and volume. No entry in this family
// lists a src parameter. The accumulation/distribution and balance-of-power entries have an empty
// parameter list ({}), so whatever reads these descriptions has to accept an indicator with no
// arguments.
constexpr std::string_view bar_price = "Bar-price indicators";
// Family of bands, channels and stops. Six of its eight entries return a tuple; the %B and
// band-width entries return a float. The result text spells out the order of each tuple, such as
// (upper, lower) or (line, direction). Keep that text in step with the order the indicator
// actually returns.
constexpr std::string_view bands = "Bands, channels and stops";
// Family of oscillators built by chaining other indicators, such as an RSI fed into a stochastic,
// or rates of change fed into averages. Each of its four entries takes a src. Their first-bar
// texts combine the warm-ups of the chained parts, so a change to any part's default moves the
// stated bar.
constexpr std::string_view composite = "Composite oscillators";
// Family of boolean conditions. Three entries compare two series, source1 and source2, and give
// True, False or None. The bars-since entry takes a single condition and counts steps as an int.
constexpr std::string_view conditions = "Conditions";
// Family holding only the compiled script entry. That entry has an empty parameter list, "not
// applicable." as its first-bar text and an empty peer note.
constexpr std::string_view script = "Script entry";

// Shared text for a plain src parameter, used as the second element of each {"src", source} pair.
// Editing it rewords every entry that uses it. Entries whose src is read in another way write
// their own text instead: Williams %R, money flow, the awesome oscillator, TRIX, the Donchian
// channel and SuperTrend. So do the conditions, whose inputs are named source1 and source2.
constexpr std::string_view source = "the value of the bar, such as its close; NaN when omitted.";

} // namespace

// Returns the family labels in the order of the sections in indicator_descriptions. The vector is
// a function-local static: it is built on the first call, once even when several threads make that
// call together (C++11 and later), and it lives until the program ends. Each call returns a
// reference to that same vector, so the reference and its views remain valid for the rest of the
// run. Callers can only read it, since it is const.
const std::vector<std::string_view>& indicator_families() {
    // Eight labels, in the same order as the section comments of indicator_descriptions. Anything
    // that groups descriptions by walking this list sees the families in this order. Because
    // namespace-scope constexpr variables are constant-initialized, these constants already hold
    // their values whenever the first call happens, so the order of static initialization does not
    // matter here.
    static const std::vector<std::string_view> families = {moving_averages, window,    source_oscillators, bar_price,
                                                           bands,           composite, conditions,         script};
    // Returning by const reference hands out the one static vector rather than a new copy on every
    // call.
    return families;
}

// Returns the description of every indicator, built once on the first call, in the same way as
// indicator_families, and kept for the rest of the run. Each entry is aggregate-initialized by
// position. In order, the fields hold: the identifier; the family constant; a title; what the
// indicator computes; a list of (parameter name, text) pairs; the result; on which bar the first
// value comes; and a note comparing it with a peer library, left empty as "" when there is none.
// Because the fields are positional, a string placed in the wrong slot or a dropped argument
// shifts every later field of that entry.
const std::vector<IndicatorDescription>& indicator_descriptions() {
    // The first-bar texts give a formula followed by its value at the defaults in parentheses.
    // Changing a default means changing both the "when omitted" text and that number. For example,
    // HMA with length 14 gives 14 + trunc(sqrt(14)) - 2 = 14 + 3 - 2 = 15. DEMA with 9 gives 2 x 9
    // - 2 = 16, and TEMA gives 3 x 9 - 3 = 24. TRIX with 18 gives 3 x 17 + 1 = 52. DPO with 21
    // gives 20 + trunc(11.5) = 31, or centered max(20, 11) = 20. Long texts are split into
    // adjacent string literals, which the compiler joins into one; a comma slipped between two of
    // them would start a new field instead.
    static const std::vector<IndicatorDescription> descriptions = {
        // ---- Moving averages
        {"Incr_fn_sma_efc602", moving_averages, "Simple moving average",
         "the mean of the last `length` source values.",
         {{"src", source}, {"length", "the number of values averaged; 14 when omitted or None."}},
         "float; exactly 0 over a window whose values are all 0 (or NaN), exactly the value over a window of "
         "one finite value.",
         "on bar length - 1 (13), once `length` values that are not NaN have come; afterwards a NaN in "
         "the window counts as 0.",
         ""},
        {"Incr_fn_ema_2a53d4", moving_averages, "Exponential moving average",
         "the exponential average of the source with weight 2 / (length + 1), seeded with the simple average of "
         "its first `length` values. A NaN source makes it NaN on that bar; on the next it starts again from the "
         "simple average of its current window, the value the SMA gives there.",
         {{"src", source}, {"length", "the length of the average; 14 when omitted or None."}},
         "float.", "on bar length - 1 (13): the simple average of the first `length` values.",
         "TA-Lib's EMA is seeded the same way and agrees."},
        {"Incr_fn_rma_64b925", moving_averages, "Running moving average (Wilder's smoothing)",
         "the exponential average of the source with weight 1 / length, seeded with the simple average of its "
         "first `length` values. A NaN source makes it NaN on that bar; on the next it starts again from the "
         "simple average of its current window, the value the SMA gives there.",
         {{"src", source}, {"length", "the length of the average; 14 when omitted or None."}},
         "float.", "on bar length - 1 (13).", ""},
        {"Incr_fn_wma_840759", moving_averages, "Weighted moving average",
         "the linearly weighted average of the last `length` values, the newest weighing `length` and the oldest 1.",
         {{"src", source}, {"length", "the number of values averaged; 14 when omitted or None."}},
         "float.", "on bar length - 1 (13).", ""},
        {"Incr_fn_lwma_f1c565", moving_averages, "Linearly weighted moving average",
         "the same weights and arithmetic as the weighted moving average: the newest of the last `length` values "
         "weighs `length`, the oldest 1.",
         {{"src", source}, {"length", "the number of values averaged; 14 when omitted or None."}},
         "float.", "on bar length - 1 (13).", ""},
        {"Incr_fn_hma_681e10", moving_averages, "Hull moving average",
         "the weighted average, over trunc(sqrt(length)) values, of 2 x the weighted average over trunc(length / 2) "
         "minus the weighted average over `length` (windows 7, 14 and 3 by default).",
         {{"src", source}, {"length", "the length of the average; 14 when omitted or None."}},
         "float.",
         "on bar length + trunc(sqrt(length)) - 2 (15) for a length of 2 or more; a length of 1 has a half "
         "window of 0 and gives NaN on every bar.",
         ""},
        {"Incr_fn_vwma_1af19a", moving_averages, "Volume-weighted moving average",
         "the simple average of source x volume over `length` bars divided by the simple average of the volumes; "
         "the volumes are the bars' own.",
         {{"src", source}, {"length", "the number of bars averaged; 14 when omitted or None."}},
         "float; NaN while the window holds no volume (0 / 0).", "on bar length - 1 (13).", ""},
        {"Incr_fn_swma_9db850", moving_averages, "Symmetric weighted moving average",
         "the average of the last four values with weights 1, 2, 2, 1 (1/6, 2/6, 2/6, 1/6).", {{"src", source}},
         "float.", "on bar 3.", ""},
        {"Incr_fn_fwma_332bce", moving_averages, "Fibonacci-weighted moving average",
         "the average of the last `length` values weighted by Fibonacci numbers, the newest weighing F(length) "
         "and the oldest F(1).",
         {{"src", source}, {"length", "the number of values averaged; 14 when omitted or None."}},
         "float.", "on bar 0: missing history and NaN values count as 0, so the first length - 1 values lean "
                   "towards 0.",
         ""},
        {"Incr_fn_dema_666759", moving_averages, "Double exponential moving average",
         "2 x EMA(src) - EMA(EMA(src)), both averages of the same length.",
         {{"src", source}, {"length", "the length of both averages; 9 when omitted or None."}},
         "float.", "on bar 2 x length - 2 (16).", ""},
        {"Incr_fn_tema_3d0e79", moving_averages, "Triple exponential moving average",
         "3 x EMA(src) - 3 x EMA(EMA(src)) + EMA(EMA(EMA(src))), all averages of the same length.",
         {{"src", source}, {"length", "the length of the averages; 9 when omitted or None."}},
         "float.", "on bar 3 x length - 3 (24).", ""},

        // ---- Window, change and deviation
        {"Incr_fn_roc_74d64e", window, "Rate of change",
         "100 x (src - src[length]) / src[length]: the change in percent over `length` steps.",
         {{"src", source}, {"length", "how many steps back to compare with; 14 when omitted or None."}},
         "float.", "on bar length (14).", ""},
        {"Incr_fn_momentum_e41340", window, "Momentum", "src - src[length]: the change over `length` steps.",
         {{"src", source}, {"length", "how many steps back to compare with; 10 when omitted or None."}},
         "float.", "on bar length (10).", ""},
        {"Incr_fn_change_e75204", window, "Change", "src - src[1]: the change from the previous step.",
         {{"src", source}}, "float.", "on bar 1.", ""},
        {"Incr_fn_cum_1ec724", window, "Cumulative sum",
         "the running total of the source; a NaN source gives NaN, and the total starts again from 0 after it.",
         {{"src", source}}, "float.", "on bar 0.", ""},
        {"Incr_fn_highest_4a34ad", window, "Highest value", "the largest of the last `length` source values.",
         {{"src", source}, {"length", "the window; 14 when omitted or None."}}, "float.",
         "on bar length - 1 (13).", ""},
        {"Incr_fn_lowest_109c16", window, "Lowest value", "the smallest of the last `length` source values.",
         {{"src", source}, {"length", "the window; 14 when omitted or None."}}, "float.",
         "on bar length - 1 (13).", ""},
        {"Incr_fn_highestbars_07aaa5", window, "Offset of the highest value",
         "where the largest of the last `length` source values lies: 0 for the current step, -k for k steps back.",
         {{"src", source}, {"length", "the window; 14 when omitted or None."}},
         "int (0 or negative), or None before the window is full.", "on bar length - 1 (13); None before.", ""},
        {"Incr_fn_lowestbars_66f489", window, "Offset of the lowest value",
         "where the smallest of the last `length` source values lies: 0 for the current step, -k for k steps back.",
         {{"src", source}, {"length", "the window; 14 when omitted or None."}},
         "int (0 or negative), or None before the window is full.", "on bar length - 1 (13); None before.", ""},
        {"Incr_fn_dev_d9637b", window, "Mean absolute deviation",
         "the mean of |value - mean| over the last `length` source values.",
         {{"src", source}, {"length", "the window; 14 when omitted or None."}},
         "float; exactly 0 over a window of one finite value.", "on bar length - 1 (13).", ""},
        {"Incr_fn_stdev_ccbd7f", window, "Standard deviation",
         "the standard deviation of the last `length` source values.",
         {{"src", source},
          {"length", "the window; there is no default: without a length every value is NaN."},
          {"biased", "True (also when omitted or None) divides by length, as a population deviation; False by "
                     "length - 1."}},
         "float; exactly 0 over a window of one finite value.", "on bar length - 1, once a length is given.",
         "TA-Lib's STDDEV is the biased form (the default here)."},
        {"Incr_fn_cci_315455", window, "Commodity channel index",
         "(src - SMA(src)) / (0.015 x mean absolute deviation), both over `length` values.",
         {{"src", source}, {"length", "the window; 14 when omitted or None."}},
         "float; NaN over a window of one value (0 / 0).",
         "on bar length - 1 (13) for a length of 2 or more; a length of 1 gives NaN on every bar, its window "
         "being one value.",
         "TA-Lib's CCI always reads the typical price (high + low + close) / 3; here the source is the caller's, "
         "so pass the typical price to get TA-Lib's values."},

        // ---- Source oscillators
        {"Incr_fn_rsi_19e63a", source_oscillators, "Relative strength index",
         "Wilder's RSI: 100 - 100 / (1 + average gain / average loss), the averages running with weight 1 / "
         "length and seeded with the mean of the first `length` changes; 100 while the average loss is 0 and the "
         "average gain is not, NaN while both are 0 (a price that has not moved).",
         {{"src", source}, {"length", "the length of the averages; 14 when omitted or None."}},
         "float, 0 to 100. A NaN source gives NaN on its bar; on the next both averages start again from the "
         "mean gain and the mean loss of their windows (a missing change counting as 0), so the value stays "
         "within 0 to 100 (NaN when the window holds neither a gain nor a loss).",
         "on bar length (14).", "TA-Lib's RSI is seeded the same way and agrees from its first value."},
        {"Incr_fn_relative_volatility_index_700699", source_oscillators, "Relative volatility index",
         "like the RSI with the standard deviation of the source over `length` values in place of the change: "
         "100 x up / (up + down), where up and down average (weight 2 / (length + 1)) the deviation of the steps "
         "on which the source rose or did not.",
         {{"src", source}, {"length", "the window and the length of the averages; 14 when omitted or None."}},
         "float, 0 to 100. A NaN source leaves the deviation NaN while it is in the window; on those bars the "
         "value is NaN or comes from averages started again from the means of their windows, within 0 to 100.",
         "as the data decides: on bar length + max(r, length - 2 - r) for a length of 2 or more, where r "
         "counts the rising steps among bars 1 to length - 2. Each average waits for `length` inputs, and "
         "before bar length - 1 the deviation it takes on the steps of its side (the rising ones for up, the "
         "others for down, bar 0 for both) is missing: bars 20 to 26 with the default length (26 for a source that only rises or only "
         "falls), 7 or 8 for a length of 5; later while both averages are 0 (a source that has not moved).",
         "Built from TA-Lib's STDDEV and EMA it agrees once the earlier seeding has faded."},
        {"Incr_fn_williams_pct_r_983092", source_oscillators, "Williams %R",
         "100 x (src - highest high) / (highest high - lowest low), the extremes over the last `length` bars.",
         {{"src", "the value set against the bars' range, usually the close; NaN when omitted."},
          {"length", "the window; 14 when omitted or None."}},
         "float, -100 to 0 for a source within the bars' range; NaN on a bar whose source is NaN.",
         "on bar length - 1 (13).", "TA-Lib's WILLR of the close agrees."},
        {"Incr_fn_money_flow_index_0ad6c4", source_oscillators, "Money flow index",
         "100 x positive flow / (positive + negative flow) over `length` steps, a flow being source x the bar's "
         "volume, positive when the source rose.",
         {{"src", "the price the flows weigh, usually the typical price (high + low + close) / 3; NaN when "
                  "omitted."},
          {"length", "the window; 14 when omitted or None."}},
         "float, 0 to 100: 100 when the window holds no falling flow, 0 when it holds no rising one, NaN when it "
         "holds neither. A NaN source adds no flow on its bar and, like the first step, puts the next bar's flow "
         "on both sides.",
         "on bar length - 1 (13): the first step, without a previous value, counts its flow on both sides.",
         "TA-Lib's MFI of the typical price comes one bar later and agrees once the first step has left the "
         "window."},
        {"Incr_fn_macd_82b264", source_oscillators, "MACD line",
         "EMA(src, short_length) - EMA(src, long_length); the first length always drives the first average.",
         {{"src", source},
          {"short_length", "the length of the first average; 12 when omitted or None."},
          {"long_length", "the length of the second average; 26 when omitted or None."}},
         "float: the MACD line only (no signal line or histogram).",
         "on bar max(short_length, long_length) - 1 (25), once both averages have a value.",
         "TA-Lib's MACD seeds its fast average later, at the slow one's first value, so the two agree only once "
         "that seed has faded; the difference of TA-Lib's two EMAs agrees from the first value."},
        {"Incr_fn_price_oscillator_889d9d", source_oscillators, "Percentage price oscillator",
         "100 x (EMA(src, short_length) - EMA(src, long_length)) / EMA(src, long_length).",
         {{"src", source},
          {"short_length", "the length of the first average; 12 when omitted or None."},
          {"long_length", "the length of the second average; 26 when omitted or None."}},
         "float.", "on bar max(short_length, long_length) - 1 (25), once both averages have a value.",
         "TA-Lib's PPO with exponential averages agrees."},
        {"Incr_fn_absolute_price_oscillator_8a6f71", source_oscillators, "Absolute price oscillator",
         "EMA(src, shorter length) - EMA(src, longer length); the order in which the lengths are given does not "
         "matter.",
         {{"src", source},
          {"fast_length", "one length; 12 when omitted or None."},
          {"slow_length", "the other length; 26 when omitted or None."}},
         "float.", "on bar max(fast_length, slow_length) - 1 (25).",
         "TA-Lib's APO with exponential averages agrees."},
        {"Incr_fn_awesome_oscillator_e35ef2", source_oscillators, "Awesome oscillator (change)",
         "the change from the previous step of SMA(src, fast_length) - SMA(src, slow_length). With the defaults "
         "that is the 34-step average minus the 5-step one.",
         {{"src", "the value averaged, usually hl2 (high + low) / 2; NaN when omitted."},
          {"slow_length", "the length of the second average; 5 when omitted or None."},
          {"fast_length", "the length of the first average; 34 when omitted or None."}},
         "float.", "on bar max(slow_length, fast_length) (34).",
         "The usual oscillator is SMA(hl2, 5) - SMA(hl2, 34) itself; this is the negated change of it "
         "(talipp's AO, for one)."},
        {"Incr_fn_true_strength_index_100b5f", source_oscillators, "True strength index",
         "100 x the double-smoothed change of the source over the double-smoothed absolute change, each smoothed "
         "by an EMA of long_length and then one of short_length.",
         {{"src", source},
          {"long_length", "the length of the first smoothing; 25 when omitted or None."},
          {"short_length", "the length of the second smoothing; 13 when omitted or None."}},
         "float, -100 to 100. A NaN source gives NaN on its bar; on the next the averages start again from the "
         "means of their windows, so the value stays within -100 to 100.",
         "on bar long_length + short_length - 1 (37).", ""},
        {"Incr_fn_trix_a577af", source_oscillators, "TRIX",
         "10000 x the change from the previous step of a triple EMA of ln(close); the closes are the bars' own "
         "and the source argument has no influence.",
         {{"src", "recorded but not used: the value comes from the bars' closes."},
          {"length", "the length of each of the three averages; 18 when omitted or None."}},
         "float.", "on bar 3 x (length - 1) + 1 (52).",
         "TA-Lib's TRIX is the percent change of a triple EMA of the close, not of its logarithm; the values "
         "differ."},

        // ---- Bar-price indicators
        {"Incr_fn_accdist_b8021f", bar_price, "Accumulation/distribution",
         "the running total of ((close - low) - (high - close)) / (high - low) x volume; a bar with high == low "
         "adds nothing.",
         {}, "float.", "on bar 0.", ""},
        {"Incr_fn_balance_of_power_e9f982", bar_price, "Balance of power", "(close - open) / (high - low).", {},
         "float; infinite or NaN for a bar with high == low.", "on bar 0.", ""},
        {"Incr_fn_tr_e0754a", bar_price, "True range",
         "max(high - low, |high - previous close|, |low - previous close|).",
         {{"handle_na", "what a bar gives when the previous bar's high, low or close is missing (on the first "
                        "bar) or NaN: True (also when omitted or None) high - low, False NaN."}},
         "float.", "on bar 0 (bar 1 with handle_na False).",
         "TA-Lib's TRANGE has no value on the first bar; with handle_na False the two agree on every bar."},
        {"Incr_fn_atr_e95e1c", bar_price, "Average true range",
         "Wilder's running average (weight 1 / length) of the true range, seeded with the mean of the first "
         "`length` true ranges, the first bar's high - low among them.",
         {{"length", "the length of the average; 14 when omitted or None."}}, "float.",
         "on bar length - 1 (13).",
         "TA-Lib seeds with the true ranges of bars 1 to length and gives its first value one bar later; the "
         "two converge as the seed fades (talipp agrees from the first value)."},
        {"Incr_fn_chaikin_money_flow_9acdd9", bar_price, "Chaikin money flow",
         "the sum of the money-flow volumes (((close - low) - (high - close)) / (high - low) x volume) over "
         "`length` bars divided by the sum of their volumes.",
         {{"length", "the window; 20 when omitted or None."}},
         "float, -1 to 1; NaN for a window without volume, 0 for one whose bars have no range.",
         "on bar length - 1 (19).", ""},
        {"Incr_fn_choppiness_index_8653e7", bar_price, "Choppiness index",
         "100 x log10(sum of the true ranges / (highest high - lowest low)) / log10(length), over `length` bars.",
         {{"length", "the window; 14 when omitted or None (a length of 1 divides by zero)."}},
         "float; NaN while the true ranges in the window are all 0.",
         "on bar length - 1 (13) for a length of 2 or more.", ""},
        {"Incr_fn_relative_vigor_index_1a0574", bar_price, "Relative vigor index",
         "the sum over `length` bars of the symmetric weighted average of close - open, divided by that of "
         "high - low.",
         {{"length", "the window; 14 when omitted or None."}},
         "float: the index line only (no signal line); NaN over a window of bars without range, 0 over bars "
         "that close at their open.",
         "on bar length + 2 (16).", ""},
        {"Incr_fn_advance_decline_ratio_ae185f", bar_price, "Advance/decline ratio",
         "among the last `length` bars, the number that closed at or above their open over the number that "
         "closed below it; the count of advances when there was no decline.",
         {{"length", "the window; 9 when omitted or None."}}, "float.", "on bar length - 1 (8).", ""},
        {"Incr_fn_detrended_price_oscillator_8b4688", bar_price, "Detrended price oscillator",
         "close - SMA(close, length) shifted back by trunc(length / 2 + 1) bars; or, centered, the close of that "
         "many bars back minus the current average.",
         {{"length", "the length of the average; 21 when omitted or None."},
          {"centered", "True for the centered form; False (also when omitted or None) for the shifted one."}},
         "float.",
         "on bar length - 1 + trunc(length / 2 + 1) (31); centered on bar max(length - 1, trunc(length / 2 + 1)) "
         "(20).",
         "TA-Lib's DPO is the centered form; the default form here shifts the average instead and gives other "
         "values."},
        {"Incr_fn_bull_bear_power_f74be9", bar_price, "Bull/bear power",
         "bull power minus bear power: (high - EMA(close)) - (low - EMA(close)).",
         {{"length", "the length of the average; 13 when omitted or None."}}, "float.",
         "on bar length - 1 (12).", ""},
        {"Incr_fn_ease_of_movement_a2767b", bar_price, "Ease of movement",
         "the simple average over `length` bars of divisor x change of hl2 x (high - low) / volume.",
         {{"length", "the window; 14 when omitted or None."},
          {"divisor", "the scale, an int; 10000 when omitted or None."}},
         "float; a bar without volume gives an infinite or NaN movement (a NaN one counts as 0 in the average); "
         "exactly 0 while hl2 does not change over the window.",
         "on bar length (14).",
         "talipp's EMV agrees."},
        {"Incr_fn_elder_force_index_0c527a", bar_price, "Elder force index",
         "the exponential average (weight 2 / (length + 1)) of (close - previous close) x volume.",
         {{"length", "the length of the average; 13 when omitted or None."}}, "float.", "on bar length (13).",
         "talipp's force index agrees."},
        {"Incr_fn_ultimate_oscillator_670045", bar_price, "Ultimate oscillator",
         "100 x (4 x A(fast) + 2 x A(medium) + A(slow)) / 7, A(n) being the sum of the buying pressures (close - "
         "min(low, previous close)) over n bars divided by the sum of their true ranges.",
         {{"fast_length", "the shortest window; 7 when omitted or None."},
          {"medium_length", "the middle window; 14 when omitted or None."},
          {"slow_length", "the longest window; 28 when omitted or None."}},
         "float, 0 to 100; NaN while the true ranges in one of the windows are all 0.",
         "on bar max(fast_length, medium_length, slow_length) (28).",
         ""},
        {"Incr_fn_volume_oscillator_9cdd9c", bar_price, "Volume oscillator",
         "100 x (EMA(volume, short_length) - EMA(volume, long_length)) / EMA(volume, long_length).",
         {{"short_length", "the length of the first average; 5 when omitted or None."},
          {"long_length", "the length of the second average; 10 when omitted or None."}},
         "float.", "on bar max(short_length, long_length) - 1 (9), once both averages have a value.", ""},

        // ---- Bands, channels and stops
        {"Incr_fn_bollinger_bands_6f6ef3", bands, "Bollinger bands",
         "SMA(src, length) plus and minus mult x the standard deviation (divided by length) of the same values.",
         {{"src", source},
          {"length", "the window; 20 when omitted or None."},
          {"mult", "the width in standard deviations; 2.0 when omitted or None."}},
         "tuple (upper, lower): the pair of bands, without the middle line (the basis is their mean, or "
         "SMA(src, length)).",
         "on bar length - 1 (19).",
         "TA-Lib's BBANDS returns three lines (upper, middle, lower); the upper and lower ones agree."},
        {"Incr_fn_bollinger_bands_pct_b_5af48b", bands, "Bollinger %B",
         "(src - lower band) / (upper band - lower band): where the source lies within the bands.",
         {{"src", source},
          {"length", "the window; 20 when omitted or None."},
          {"mult", "the width in standard deviations; 2.0 when omitted or None."}},
         "float: 0 at the lower band, 1 at the upper; NaN over a window of one value (0 / 0).",
         "on bar length - 1 (19) for a length of 2 or more; a length of 1 gives NaN on every bar, its window "
         "being one value.",
         ""},
        {"Incr_fn_bollinger_bands_width_20a612", bands, "Bollinger band width",
         "100 x (upper band - lower band) / basis: the width of the bands in percent of their moving average.",
         {{"src", source},
          {"length", "the window; 20 when omitted or None."},
          {"mult", "the width in standard deviations; 2.0 when omitted or None."}},
         "float, in percent.", "on bar length - 1 (19).", ""},
        {"Incr_fn_donchian_channel_405434", bands, "Donchian channel",
         "the highest high and the lowest low of the last `length` bars, and their mean.",
         {{"src", "recorded but not used: the channel comes from the bars' highs and lows."},
          {"length", "the window; 20 when omitted or None."}},
         "tuple (upper, lower, middle).", "on bar length - 1 (19).",
         "TA-Lib's MAX of the highs and MIN of the lows agree with upper and lower."},
        {"Incr_fn_supertrend_ff6a0c", bands, "SuperTrend",
         "bands at src plus and minus factor x ATR(atr_period) that only tighten until the close crosses them; "
         "the line follows the lower band in an up trend and the upper band in a down trend.",
         {{"src", "the middle of the bands, usually hl2 (high + low) / 2; NaN when omitted."},
          {"factor", "the width of the bands in average true ranges; a float with no default (NaN when "
                     "omitted), one value for the whole of collect."},
          {"atr_period", "the length of the average true range; there is no default: without one the average is "
                         "NaN on every bar, the line is 0.0 on bar 0 and NaN after it (for positive closes), and "
                         "the direction stays 1."}},
         "tuple (line, direction): the line as a float and the direction as an int, -1 for an up trend (line "
         "below the price) and 1 for a down trend.",
         "the line on bar max(atr_period - 1, 1) (9). Before it the line is 0 on bar 0 for positive prices (the "
         "bands before it read as 0) and NaN while the average warms up, and the direction is 1 until then.",
         "talipp's SuperTrend gives 0 on the first bar of the average and starts its bands one bar later, so for "
         "some bars after that its line can lie on a looser band; once the bands of the two have met, they "
         "agree."},
        {"Incr_fn_chande_kroll_stop_df5e32", bands, "Chande Kroll stop",
         "first stops at the highest high minus, and the lowest low plus, atr_coeff x ATR over atr_length bars; "
         "the stops are the highest of the first high stops and the lowest of the first low stops over "
         "stop_length bars.",
         {{"atr_length", "the window of the extremes and the length of the average true range; 10 when omitted "
                         "or None."},
          {"atr_coeff", "the distance in average true ranges; 1.0 when omitted or None."},
          {"stop_length", "the window of the stops; 9 when omitted or None."}},
         "tuple (high stop, low stop).",
         "on bar max(atr_length, stop_length) - 1 (9): the stop window skips the first stops of the warm-up.",
         "talipp waits for stop_length first stops; from then on the two agree."},
        {"Incr_fn_aroon_008e11", bands, "Aroon",
         "100 x (length - bars since the highest high) / length and the same for the lowest low, over a window "
         "of the current bar and the `length` bars before it.",
         {{"length", "the look-back; 14 when omitted or None."}}, "tuple (up, down), each 0 to 100.",
         "on bar length (14).",
         "When the window holds the extreme twice, the older bar counts here; TA-Lib and talipp take the newer "
         "one. Without such ties the values agree."},
        {"Incr_fn_vortex_indicator_aaa47b", bands, "Vortex indicator",
         "the sums over `length` bars of |high - previous low| and of |low - previous high|, each divided by the "
         "sum of the true ranges.",
         {{"length", "the window; 14 when omitted or None."}},
         "tuple (plus, minus); infinite or NaN while the true ranges in the window are all 0.",
         "on bar length (14).",
         "talipp's VTX agrees."},

        // ---- Composite oscillators
        {"Incr_fn_stochastic_rsi_412dd0", composite, "Stochastic RSI",
         "the stochastic of RSI(src, rsi_length) over stoch_length steps, smoothed by an SMA of k (%K) and that "
         "again by an SMA of d (%D).",
         {{"src", source},
          {"stoch_length", "the window of the stochastic; 14 when omitted or None."},
          {"rsi_length", "the length of the RSI; 14 when omitted or None."},
          {"k", "the smoothing of %K; 3 when omitted or None."},
          {"d", "the smoothing of %D; 3 when omitted or None."}},
         "tuple (k, d), each 0 to 100. A NaN source makes the RSI NaN for a bar, and that bar's stochastic "
         "counts as 0 in the %K average.",
         "%K on bar max(rsi_length, stoch_length - 2) + k (17), %D on bar max(rsi_length, stoch_length - 2) + k "
         "+ d - 1 (19), for an rsi_length and a stoch_length of 2 or more: the stochastic needs a window of "
         "stoch_length bars (the NaN values of the RSI's warm-up in it are skipped) that holds two RSI values, "
         "and it is NaN (0 / 0) while the RSI values in its window are all equal.",
         "TA-Lib and talipp wait for a full window of RSI values; from then on talipp's k and d and TA-Lib's "
         "fast %D (as %K) agree."},
        {"Incr_fn_know_sure_thing_be210c", composite, "Know sure thing",
         "the weighted sum 1 x SMA(ROC1) + 2 x SMA(ROC2) + 3 x SMA(ROC3) + 4 x SMA(ROC4) of four smoothed rates "
         "of change, and its SMA as the signal line.",
         {{"src", source},
          {"roc_length1", "the first rate of change; 10 when omitted or None."},
          {"roc_length2", "the second rate of change; 15 when omitted or None."},
          {"roc_length3", "the third rate of change; 20 when omitted or None."},
          {"roc_length4", "the fourth rate of change; 30 when omitted or None."},
          {"sma_length1", "the smoothing of the first; 10 when omitted or None."},
          {"sma_length2", "the smoothing of the second; 10 when omitted or None."},
          {"sma_length3", "the smoothing of the third; 10 when omitted or None."},
          {"sma_length4", "the smoothing of the fourth; 15 when omitted or None."},
          {"sig_length", "the length of the signal line; 9 when omitted or None."}},
         "tuple (kst, signal).",
         "the line on bar max(roc_length1 + sma_length1, roc_length2 + sma_length2, roc_length3 + sma_length3, "
         "roc_length4 + sma_length4) - 1 (44), the first at which every smoothed rate has a value, and the signal "
         "sig_length - 1 bars later (52).",
         "talipp's KST agrees."},
        {"Incr_fn_connors_rsi_f62bc9", composite, "Connors RSI",
         "the mean of RSI(src, rsi_length), the RSI of the up/down streak over up_down_length, and the percent "
         "rank of the one-step rate of change among the last roc_length ones. The streak counts rises in a row "
         "up from 1 and falls in a row down from -1, and is 0 on an unchanged value; on the first bar, which "
         "has no value before it, it is -1, as if the source had fallen. The percent rank counts the earlier "
         "rates of change at or below the current one, equal ones included, as Pine's `ta.percentrank` does.",
         {{"src", source},
          {"rsi_length", "the length of the RSI of the source; 3 when omitted or None."},
          {"up_down_length", "the length of the RSI of the streak; 2 when omitted or None."},
          {"roc_length", "the window of the percent rank; 100 when omitted or None."}},
         "float, 0 to 100; NaN on the bar of a NaN source and on the bar after it, whose rate of change is "
         "missing.",
         "on bar max(rsi_length, up_down_length, roc_length), bar 100 with the defaults: the rank waits for the "
         "bar index to reach roc_length. Its window then still holds the rate of change of bar 0, which is "
         "missing and counts as not at or below, so on that bar the rank is at most 100 x (roc_length - 1) / "
         "roc_length.",
         "TA-Lib's CRSI, like Connors and Alvarez's definition, counts only the earlier rates of change strictly "
         "below the current one: on a bar whose rate of change equals one in the window (an unchanged close "
         "after another, say) the value here is 100 / (3 x roc_length) higher for each equal rate (6.67 for a "
         "roc_length of 5), a difference that does not fade. TA-Lib also starts the streak on bar 1 and ranks "
         "only rates of change that exist, so its first value comes a bar later, on bar roc_length + 1, and its "
         "streak RSI differs from this one until the first bar's streak has faded out of it."},
        {"Incr_fn_coppock_curve_493727", composite, "Coppock curve",
         "the weighted moving average over wma_length of ROC(src, long_roc_length) + ROC(src, short_roc_length).",
         {{"src", source},
          {"wma_length", "the length of the weighted average; 10 when omitted or None."},
          {"long_roc_length", "the longer rate of change; 14 when omitted or None."},
          {"short_roc_length", "the shorter rate of change; 11 when omitted or None."}},
         "float.", "on bar max(long_roc_length, short_roc_length) + wma_length - 1 (23).", ""},

        // ---- Conditions
        {"Incr_fn_crossover_90b170", conditions, "Crossover",
         "whether source1 crossed above source2 on this step: source1 > source2 now and source1 <= source2 on the "
         "step before.",
         {{"source1", "the first series; NaN when omitted."}, {"source2", "the second series; NaN when omitted."}},
         "True or False; None when a source is NaN.", "on bar 0 (False: there is no step before).", ""},
        {"Incr_fn_crossunder_5ce9b1", conditions, "Crossunder",
         "whether source1 crossed below source2 on this step: source1 < source2 now and source1 >= source2 on the "
         "step before.",
         {{"source1", "the first series; NaN when omitted."}, {"source2", "the second series; NaN when omitted."}},
         "True or False; None when a source is NaN.", "on bar 0 (False: there is no step before).", ""},
        {"Incr_fn_cross_7222e8", conditions, "Cross", "whether source1 crossed source2 in either direction on this "
                                                      "step.",
         {{"source1", "the first series; NaN when omitted."}, {"source2", "the second series; NaN when omitted."}},
         "True or False; None when a source is NaN.", "on bar 0 (False: there is no step before).", ""},
        {"Incr_fn_barssince_dcceac", conditions, "Bars since",
         "the number of steps since the condition was last true (0 on a step where it is true).",
         {{"condition", "True, False or None (a NumPy bool is accepted, an int is not); None, also when "
                        "omitted, stands for a missing value."}},
         "int, or None before the condition was first true.", "on the first step whose condition is true.", ""},

        // ---- Script entry
        {"Incr_fn_main_3f2f38", script, "Compiled script entry",
         "keeps the built-in price series in step with the context and raises no alerts: next() returns None, "
         "collect() steps the remaining bars and returns {\"alerts\": [], \"locals\": {}}.",
         {}, "None from next; from collect a dict with the keys \"alerts\" (a list of alert dictionaries) and "
             "\"locals\" (a dict).",
         "not applicable.", ""},
    };
    // Returns the one static vector by const reference. Nothing in this function checks the
    // entries it holds: not that the identifiers differ, not that the parameter names match the
    // code they describe, and not that the numbers in the texts match the defaults. Only the
    // family field is tied to indicator_families, and only through the shared constants. Further
    // worked numbers for the chained families: KST gives max(10 + 10, 15 + 10, 20 + 10, 30 + 15) -
    // 1 = 44, with its signal 9 - 1 bars later on bar 52. Coppock gives max(14, 11) + 10 - 1 = 23.
    // Stochastic RSI gives %K on max(14, 12) + 3 = 17 and %D on 17 + 3 - 1 = 19.
    return descriptions;
}

} // namespace kovalt::stubgen
