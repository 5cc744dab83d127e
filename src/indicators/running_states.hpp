// The running states and routines that the indicator steps are built from:
// window sums and simple averages, exponential and running (Wilder) averages,
// the offsets of a window's highest and lowest value, the linearly weighted
// average, the mean absolute deviation, the true range and its average, the
// relative strength index and the standard deviation.
//
// An indicator step is a short function over plain state: it appends its
// inputs to its own series, syncs its built-in price series, then calls these
// routines, each on its own state. Every routine reads its input series at
// offsets from 0 (the step's value is already appended) and appends nothing
// to it; each call counts as one step of the state it is given, so a step
// calls each routine once per state.
//
// Numbers. NaN means missing and every operation with a NaN operand gives
// NaN, the maximum, minimum and absolute value included; a non-zero value over
// zero is infinite and 0/0 is NaN. The order of every floating-point
// operation below is part of the result: the build uses -ffp-contract=off and
// nothing here may be reassociated, fused or "simplified" (a + s - a is not s).
//
// Lengths are signed 64-bit and never validated. An absent length (a Python
// None the step has no default for) and zero, negative or huge lengths give
// the values stated per routine, in constant time or in time bounded by the
// series: a window loop never runs past what its series holds, because every
// offset beyond it reads na and the rest of the loop cannot change the result.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "indicators/series.hpp"

namespace kovalt {

using Length = std::optional<std::int64_t>;

inline constexpr double na_float = std::numeric_limits<double>::quiet_NaN();

// ---- Number rules -----------------------------------------------------------

// x, or 0 when x is NaN.
inline double nz(double x) noexcept { return x != x ? 0.0 : x; }

// The larger and smaller of two values, NaN when either is NaN. Written out
// on purpose: std::max(a, b) is (a < b) ? b : a, which returns a when b is NaN
// and so drops the NaN. Between equal values (0.0 and -0.0 included) the first
// operand is returned.
inline double max_or_nan(double a, double b) noexcept {
    if (a != a) return a;
    if (b != b) return b;
    return a < b ? b : a;
}
inline double min_or_nan(double a, double b) noexcept {
    if (a != a) return a;
    if (b != b) return b;
    return b < a ? b : a;
}

// A float turned into a length: truncated toward zero, saturated at the
// 64-bit limits, and 0 for NaN (a plain cast would be undefined for those).
std::int64_t length_from_float(double x) noexcept;

// ---- States -----------------------------------------------------------------
// The initial values are those every indicator object starts with. The
// `warmup` flags are never cleared; the counters only grow.

// The running window sum. The state follows one series whose elements, once
// appended, never change: the run of equal inputs is read from its values.
struct SmaState {
    bool warmup = true;           // enables the warm-up rule
    std::uint64_t valid_count = 0; // non-NaN inputs seen since creation
    double sum = 0.0;             // the window's sum, NaN inputs counted as 0
    // The series size when the newest input that is neither 0 nor NaN was
    // added; 0 while there has been none.
    std::uint64_t nonzero_added_at = 0;
    // The series size when the oldest input of the run of equal inputs that
    // the series' element at size equal_run_seen_at belongs to was added
    // (0.0 equals -0.0; NaN equals nothing, so a NaN input starts a run of
    // its own); both 0 before the run is first looked for. The run is looked
    // for only when a window may hold one value (see sma_update), and brought
    // up to the newest element then.
    std::uint64_t equal_run_start = 0;
    std::uint64_t equal_run_seen_at = 0;
    // The series size when the sum last became infinite or NaN (an infinite
    // input, finite inputs whose sum overflowed, a rebuild that overflowed
    // again); 0 when no rebuild is waiting, which is exactly when the sum is
    // finite.
    std::uint64_t nonfinite_since = 0;
};

// The exponential and running averages.
//
// The seed follows the series on every step, but a step whose result does
// not read it (the average has a previous value and the step a length) only
// notes that the seed owes it a step; the owed steps are taken, in order and
// each over the series as it stood then, by the next step that reads the
// seed or that the notes cannot describe (a changed length, a series that did
// not grow by exactly one). So the seed gives what it would have given had it
// taken every step at once, to the bit, and a stream without NaN never pays
// for it. The state follows one series that only grows, one element per step
// (elements once appended never change), under one kind of average
// (ema_update or rma_update).
struct EmaState {
    bool warmup = true;     // enables the step-count warm-up
    std::uint64_t bars = 0; // steps taken, every call counted
    SmaState seed;          // the simple average behind the first value and every reseed
    double prev = na_float; // the previous result
    // The series size at the seed's last step taken, and at the average's
    // last step: the seed owes the steps in between, all of the length
    // owed_length (the series grew by one on each of them).
    std::uint64_t seed_series_size = 0;
    std::uint64_t series_size = 0;
    std::int64_t owed_length = 0;
    double alpha = na_float; // the smoothing factor for owed_length
};

// The warm-up of the extremum offsets and what the window search keeps
// between steps. The series is cut into blocks of L positions (0 .. L - 1,
// L .. 2L - 1, ...); a window of L positions spans the end of one block and
// the start of the next, so its extreme is the better of two partial
// extremes: the best of the previous block from the window's first position
// on (kept for every position when that block ends) and the best of the
// current block so far (updated each step). Each position is compared twice,
// once on its step and once when its block ends, so a step costs amortised
// constant time; unlike a queue of candidates, no step pops a number of
// entries that the data decides.
//
// "Best" is the greatest value for the highest, the smallest for the lowest,
// and among equal values (0.0 and -0.0 are equal) the oldest; NaN values are
// never best. The state follows one series that grows by one element per
// step, under one length of 2 or more and one direction; a step that finds
// anything else (a changed length, a series that did not grow by exactly one,
// the first step after a length below 2) builds it again from the window, so
// it always gives what a scan of the window gives.
struct ExtremumState {
    // A position (counted from the series' first element) and its value; a
    // NaN value stands for "no number".
    struct Best {
        double value = std::numeric_limits<double>::quiet_NaN();
        std::uint64_t position = 0;
    };
    enum class Direction : std::uint8_t { none, highest, lowest };

    bool warmup = true;
    std::uint64_t bars = 0; // steps taken, every call counted
    std::uint64_t block_start = 0; // the current block's first position
    Best block_best;               // the best of the current block so far
    // previous_block[j]: the best of the previous block from its position j on
    // (empty while there is no previous block).
    std::vector<Best> previous_block;
    // What the state was built for; Direction::none: nothing yet.
    Direction direction = Direction::none;
    std::int64_t length = 0;
    std::uint64_t series_size = 0;
};

// The average true range: the running average over the state's own series of
// per-step true ranges.
struct AtrState {
    EmaState ma;
    FloatSeries tr;
};

// The relative strength index: running averages of the gains and the losses,
// each over its own per-step series.
struct RsiState {
    EmaState up;
    EmaState down;
    FloatSeries gains;
    FloatSeries losses;
};

// ---- Window sums and averages -----------------------------------------------

// Adds x[0] to the window sum and drops x[L] (x[0] without a length, so the
// sum does not move), NaN terms counting as 0. The result is NaN without a
// length and until L non-NaN inputs have been seen in total (a length of 0 or
// below never waits), the sum after that; a NaN inside a full window keeps it
// defined. A window whose terms are all 0 or NaN (L >= 1) sums to exactly 0,
// without the rounding residue that adding and dropping leaves (the running
// sum keeps it, so other windows give what they gave before). A sum made
// infinite or NaN by an infinite input, or by finite inputs that overflow
// together, is taken afresh from the window's values, oldest first, once the
// value that made it so has left the window (L >= 1); when that sum overflows
// again, the next rebuild waits for the window's newest value to leave.
// Amortised constant time.
double sum_update(SmaState& state, const FloatSeries& x, Length length);

// sum_update's window sum divided by L, under the same NaN conditions; but a
// full window whose L values are all equal to one finite non-zero number
// (L >= 1) averages to exactly that number, without the residue the running
// sum may hold (a window of zeros, 0.0 and -0.0 alike, averages to 0.0 by the
// sum's own rule). A window of equal infinities gives what the running sum
// gives. The sum itself keeps its residue: sum_update is not changed by this.
double sma_update(SmaState& state, const FloatSeries& x, Length length);

// The exponential average, alpha = 2 / (L + 1). Until step L, and whenever the
// previous result is NaN, the result is sma_update on the state's seed; after
// that (1 - alpha) * prev + alpha * x[0]. The seed advances on every step, so
// after a NaN input (a NaN result) the next step restarts from the simple
// average of the current window, the value sma_update gives over the same
// inputs on that step. NaN on every step without a length; a step without a
// length after the average has started gives NaN as well. Amortised constant
// time: a step that reads the seed first takes the steps it owes (see
// EmaState), in time proportional to their number, and each owed step is
// taken once.
double ema_update(EmaState& state, const FloatSeries& x, Length length);

// As ema_update with alpha = 1 / L (Wilder's running average).
double rma_update(EmaState& state, const FloatSeries& x, Length length);

// Takes the steps the seed of an exponential average owes (see EmaState), so
// that the seed's fields read as after sma_update on every step. x is the
// series the average follows. The averages call it themselves when they read
// the seed; time proportional to the steps owed.
void settle_seed(EmaState& state, const FloatSeries& x);

// ---- Window extremes --------------------------------------------------------

// The offset of the window's highest value: 0 for x[0], -k for x[k], absent
// while fewer than L steps have been taken. Among equal extremes the oldest
// wins (0.0 and -0.0 are equal); NaN values are skipped, and a NaN x[0] gives
// 0. A length of 1 gives 0; a length of 0 or below gives -1 when x[1] is
// strictly above x[0] (both numbers), else 0. Amortised constant time while
// the state follows its series step by step under one length; a step that
// rebuilds the state takes time proportional to min(2L, number of elements).
// The state holds one entry per position of a block: memory proportional to
// min(L, number of elements).
std::optional<std::int64_t> highestbars_step(ExtremumState& state, const FloatSeries& x, std::int64_t length);

// As highestbars_step for the lowest value (for L <= 0: -1 when x[1] is
// strictly below x[0]).
std::optional<std::int64_t> lowestbars_step(ExtremumState& state, const FloatSeries& x, std::int64_t length);

// The window's highest (lowest) value: x at the offset highestbars_step
// (lowestbars_step) gives, NaN while it gives none. Advances the state once.
double window_highest(ExtremumState& state, const FloatSeries& x, std::int64_t length);
double window_lowest(ExtremumState& state, const FloatSeries& x, std::int64_t length);

// ---- Weighted average and deviations ----------------------------------------

// The linearly weighted average of the last L values, weights L * (L - j) for
// x[j]: (sum of w * x[j]) / (sum of w), accumulated from j = 0 upward. NaN
// without a length, for L <= 0, while the window reaches before the first
// element, and when a value in the window is NaN. Time proportional to
// min(L, number of elements).
double lwma_step(const FloatSeries& x, Length length);

// The symmetric weighted average of the last four values, weights 1, 2, 2, 1:
// ((x[3] / 6 + (2 * x[2]) / 6) + (2 * x[1]) / 6) + x[0] / 6, each term divided
// on its own (a factored-out sum would round differently). NaN while the series
// holds fewer than four values and when one of them is NaN.
double symmetric_weighted_average(const FloatSeries& x);

// The mean absolute deviation: the sum over the window of |x[j] - mean|,
// divided by L, where mean is sma_update on the state. NaN while the mean is
// NaN, for L <= 0 and while the window reaches before the first element. A
// window of one finite value gives exactly 0: its mean is that value.
double dev_step(SmaState& state, const FloatSeries& x, std::int64_t length);

// The standard deviation: the square root of the sum over the window of d * d,
// d = x[j] - mean, divided by L when biased is true or absent and by L - 1
// when it is false; mean is sma_update on the state. A deviation no larger
// than 1e-10 counts as 0; every other deviation counts as itself. A window of
// one finite value gives exactly 0 (its mean is that value) at any price
// level. NaN while the mean is not defined, without a length, for L <= 0,
// while the window reaches before the first element and when a value in the
// window is NaN.
//
// Why 1e-10 counts as 0: the mean comes from a running window sum, which adds
// the newest value and drops the oldest on every step and so keeps a little
// rounding noise. Before windows of equal values averaged to their value
// exactly, the mean missed them by a few units in the last place, and the
// squared misses made a tiny positive deviation. The bound stays, so that
// every window of unequal values gives what it gave before.
//
// Why warm-up gives NaN: until L values have arrived the mean has no value, so
// there is no deviation to measure. NaN is the library's missing value, the
// same as every other warm-up, and the indicators built on the deviation
// (bands, the relative volatility index) pass it on as missing; a stand-in
// number would look like a real volatility and flow into their results.
double stdev_step(SmaState& state, const FloatSeries& x, Length length, std::optional<bool> biased);

// ---- Rate of change ---------------------------------------------------------

// The rate of change in percent against x[L]: (100 * (x[0] - x[L])) / x[L],
// multiplied before the division (100 * (a - b) / b rounds differently from
// (a / b - 1) * 100). NaN while x[L] is na: L at or beyond the number of
// elements, or negative; a length of 0 compares x[0] with itself. x[L] = 0
// gives an infinity or 0/0, as IEEE division does. Constant time.
double rate_of_change(const FloatSeries& x, std::int64_t length);

// ---- True range, average true range, RSI ------------------------------------

// The current step's true range over three built-in series:
// max(max(high - low, |high - close[1]|), |low - close[1]|). When high[1],
// low[1] or close[1] is missing or NaN: high - low when handle_na holds, else NaN.
double true_range(const FloatSeries& high, const FloatSeries& low, const FloatSeries& close, bool handle_na);

// Appends the true range (handle_na on) to the state's series and returns
// rma_update over it: the true range itself with a length of 1, NaN on every
// step without a length.
double atr_step(AtrState& state, Length length, const FloatSeries& high, const FloatSeries& low,
                const FloatSeries& close);

// Wilder's relative strength index, length 14 when absent: gain
// max(x[0] - x[1], 0) and loss max(x[1] - x[0], 0) (NaN on the first step)
// go to the state's series and their running averages up and down; the result
// is 100 - 100 / (1 + up / down): 100 when down is 0 and up positive, 0 when up
// is 0 and down positive, NaN when both are 0 and during warm-up. With the
// default length the first value comes on step 15.
inline constexpr std::int64_t default_rsi_length = 14;
double rsi_step(RsiState& state, const FloatSeries& x, Length length);

} // namespace kovalt
