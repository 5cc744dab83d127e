#include "indicators/running_states.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace kovalt {

namespace {

// A signed comparison count < length: a length of 0 or below never waits.
bool fewer_than(std::uint64_t count, std::int64_t length) noexcept {
    return length > 0 && count < static_cast<std::uint64_t>(length);
}

// Whether the window loop j = 0 .. L - 1 reads only elements the series holds.
// When it does not, the loop reads na: offsets beyond the first element, or,
// for L <= 0, the negative offsets of the downward loop 0, -1, ... L - 1. A
// NaN-propagating sum over such a loop is NaN whatever else it reads, so the
// routines return NaN at once instead of running up to 2^63 iterations.
bool window_within_series(const FloatSeries& x, std::int64_t length) noexcept {
    return length >= 1 && static_cast<std::uint64_t>(length) <= x.size();
}

// The series as it stood when it held its first `size` elements, read by
// look-back offset as a step then read it: what the seed of an exponential
// average reads when it takes the steps it owes.
class SeriesPrefix {
public:
    SeriesPrefix(const FloatSeries& series, std::uint64_t size) noexcept : series_(series), size_(size) {}
    std::uint64_t size() const noexcept { return size_; }
    double operator[](std::int64_t offset) const noexcept {
        if (offset < 0 || static_cast<std::uint64_t>(offset) >= size_) return na_float;
        return series_[offset + static_cast<std::int64_t>(series_.size() - size_)];
    }

private:
    const FloatSeries& series_;
    std::uint64_t size_;
};

// The window x[0] .. x[L - 1] summed afresh, oldest first, as the running sum
// would have added it; NaN terms count as 0.
template <class Window>
double window_sum(const Window& x, std::int64_t length) {
    const std::uint64_t held = std::min<std::uint64_t>(static_cast<std::uint64_t>(length), x.size());
    double sum = 0.0;
    for (std::uint64_t j = held; j-- > 0;) sum = nz(x[static_cast<std::int64_t>(j)]) + sum;
    return sum;
}

// Called once a step has left the window sum not finite: notes where that
// began and, once the value that made it so has left the window, takes the
// sum afresh. The sum was finite before this step exactly when no rebuild was
// waiting (a sum that is not finite stays so until a rebuild), so the step
// need not test it beforehand.
//
// Why the rebuild: an infinite input (a zero volume or price under a ratio),
// or finite terms whose sum overflowed (1e308 + 1e308), left the sum infinite
// or NaN for the rest of the series, long after they had left the window.
// Only a sum that is not finite is rebuilt, so every finite result stays as
// it was. A window whose own sum overflows waits for its newest value to
// leave before the next rebuild, so rebuilds cost amortised constant time.
template <class Window>
[[gnu::noinline]] void recover_window_sum(SmaState& state, const Window& x, Length length) {
    const bool was_finite = state.nonfinite_since == 0;
    if (was_finite || std::isinf(x[0])) state.nonfinite_since = x.size();
    if (!length || *length < 1) return;
    const auto window = static_cast<std::uint64_t>(*length);
    if (state.nonfinite_since + window > x.size()) return;
    state.sum = window_sum(x, *length);
    state.nonfinite_since = std::isfinite(state.sum) ? 0 : x.size();
}

// The running sum's part of one step: counts and notes the newest value,
// adds it and drops the value that leaves the window. False when the sum is
// then not finite, and recover_window_sum must follow.
template <class Window>
bool add_and_drop(SmaState& state, const Window& x, Length length) {
    const double newest = x[0];
    const double added = nz(newest);
    state.valid_count += static_cast<std::uint64_t>(newest == newest);
    // The newest non-zero term is noted by arithmetic, not by a branch: terms
    // such as gains and losses are 0 about every other step, and a branch on
    // them is mispredicted as often (an RSI's restart took three times as
    // long). `added` is never NaN, so its bits tell 0 and -0 apart from the
    // rest.
    const std::uint64_t nonzero = (std::bit_cast<std::uint64_t>(added) << 1) != 0;
    state.nonzero_added_at += (x.size() - state.nonzero_added_at) * nonzero;
    // Without a length the drop-out is the newest value, so the sum stays put.
    const double dropped = length ? x[*length] : newest;
    // Two roundings in this order: (nz(newest) + sum) - nz(dropped).
    state.sum = added + state.sum;
    state.sum = state.sum - nz(dropped);
    return std::isfinite(state.sum);
}

// Whether the window has a value once its step is taken; the length given
// as has_length and its value.
bool window_ready(const SmaState& state, bool has_length, std::int64_t length) noexcept {
    return has_length && !(state.warmup && fewer_than(state.valid_count, length));
}
bool window_ready(const SmaState& state, Length length) noexcept {
    return window_ready(state, length.has_value(), length.value_or(0));
}

// One step of the window sum; true once the window has a value.
template <class Window>
bool advance_window_sum(SmaState& state, const Window& x, Length length) {
    if (!add_and_drop(state, x, length)) [[unlikely]] recover_window_sum(state, x, length);
    return window_ready(state, length);
}

// The window's sum after a step: the running sum, or exactly 0 when every
// term in the window is 0 or NaN.
//
// Why: adding and dropping leaves rounding residue (0.1 + 0.2 - 0.1 - 0.2 is
// not 0), and a ratio of two such sums over windows without flow or volume
// gave 200, -33 or -4e-14 instead of its zero case. The running sum itself
// keeps its residue, so every window that holds a non-zero term gives what
// it gave before, to the bit.
double window_total(const SmaState& state, const FloatSeries& x, std::int64_t length) noexcept {
    if (length >= 1 && state.nonzero_added_at + static_cast<std::uint64_t>(length) <= x.size()) return 0.0;
    return state.sum;
}

// Brings the run of equal inputs up to the series' newest element: scans
// back from it to the first element not looked at before, and stops at the
// newest element that differs from the one before it (NaN equals nothing, so
// a NaN element starts a run of its own); the run goes on from where it
// started before when there is none. Each element is looked at once at most,
// so the scans cost amortised constant time per element, and little on a
// series that moves.
void note_equal_run(SmaState& state, const FloatSeries& x) noexcept {
    const auto added_at = [&x](std::uint64_t size) { return x[static_cast<std::int64_t>(x.size() - size)]; };
    for (std::uint64_t size = x.size(); size > state.equal_run_seen_at; --size) {
        if (!(added_at(size) == added_at(size - 1))) {
            state.equal_run_start = size;
            break;
        }
    }
    state.equal_run_seen_at = x.size();
}

// The window's sum over L: the average without the flat-window rule.
double running_average(const SmaState& state, const FloatSeries& x, std::int64_t length) noexcept {
    return window_total(state, x, length) / static_cast<double>(length);
}

// Whether the newest and the oldest value of the window of L values are
// equal, for L >= 1: a window of one value holds it at both ends.
bool window_ends_equal(const FloatSeries& x, std::int64_t length) noexcept {
    return length >= 1 && x[0] == x[length - 1];
}

// window_average for a window whose ends are equal. Out of line, so that the
// common step holds nothing across a call.
[[gnu::noinline]] double average_of_window_with_equal_ends(SmaState& state, const FloatSeries& x,
                                                           std::int64_t length) noexcept {
    const double value = x[0];
    if (value != 0.0 && std::isfinite(value)) {
        note_equal_run(state, x);
        if (x.size() - state.equal_run_start >= static_cast<std::uint64_t>(length) - 1) return value;
    }
    return running_average(state, x, length);
}

// sma_update's result once its step is taken and the window has a value:
// the window's own value when it holds one finite non-zero value, else the
// window's sum over L. `ends_equal` is window_ends_equal(x, length).
//
// Why: the running sum's residue made the average of a flat window miss its
// value (64 after moves averaged to 63.99999999999998), and the deviations
// around it, and every ratio of the two (a flat price's CCI or Bollinger %B),
// turned that residue into numbers. A window of zeros takes the sum's zero
// rule (0.0 whatever the signs of its zeros), and a window of infinities the
// running sum's result, as before.
//
// Only a window whose ends are equal looks for the run, so a step of a
// series that moves compares two values and notes nothing.
double window_average(SmaState& state, const FloatSeries& x, std::int64_t length, bool ends_equal) noexcept {
    if (ends_equal) [[unlikely]] return average_of_window_with_equal_ends(state, x, length);
    return running_average(state, x, length);
}

// sum_update's result once its step is taken and the window has a value.
double window_sum_result(SmaState& state, const FloatSeries& x, std::int64_t length, bool) noexcept {
    return window_total(state, x, length);
}

// The window's result once its step is taken: `result` (window_sum_result or
// window_average) once the window has a value, NaN before.
template <auto result>
double window_result(SmaState& state, const FloatSeries& x, bool has_length, std::int64_t length,
                     bool ends_equal) {
    if (!window_ready(state, has_length, length)) return na_float;
    return result(state, x, length, ends_equal);
}

// The rest of a step that left the sum not finite. Out of line, so that the
// common step holds nothing across a call.
template <auto result>
[[gnu::noinline]] double recovered_window_result(SmaState& state, const FloatSeries& x, bool has_length,
                                                 std::int64_t length) {
    recover_window_sum(state, x, has_length ? Length(length) : std::nullopt);
    return window_result<result>(state, x, has_length, length, has_length && window_ends_equal(x, length));
}

// One step of the window and its result.
//
// The length comes in two plain values, and only the code out of line forms
// a std::optional of them: one passed on from the common step is kept in
// memory, and its stores and loads cost that step a tenth of its
// instructions. The ends of the window are read before the step's stores,
// where they share its reads of the series: after a store to the state the
// series is read anew, for all the compiler knows the store went there.
template <auto result>
[[gnu::always_inline]] inline double window_step(SmaState& state, const FloatSeries& x, bool has_length,
                                                 std::int64_t length) {
    const bool ends_equal = has_length && window_ends_equal(x, length);
    if (!add_and_drop(state, x, has_length ? Length(length) : std::nullopt)) [[unlikely]] {
        return recovered_window_result<result>(state, x, has_length, length);
    }
    return window_result<result>(state, x, has_length, length, ends_equal);
}

// window_step for no length or one below 1. Out of line, so that the common
// step below keeps no room for it.
template <auto result>
[[gnu::noinline]] double window_step_of_odd_length(SmaState& state, const FloatSeries& x, bool has_length,
                                                   std::int64_t length) {
    return window_step<result>(state, x, has_length, length);
}

// window_step, with the usual lengths (1 and above) on a path of their own,
// where the tests of the length fold away and every rarer path is a jump to
// code out of line.
template <auto result>
double window_step_by_length(SmaState& state, const FloatSeries& x, bool has_length, std::int64_t length) {
    if (has_length && length >= 1) [[likely]] return window_step<result>(state, x, true, length);
    return window_step_of_odd_length<result>(state, x, has_length, length);
}

// Takes the seed's owed steps, each over the series as it stood then. The
// run of equal inputs is looked for when an average reads the seed.
[[gnu::noinline]] void take_owed_seed_steps(EmaState& state, const FloatSeries& x) {
    for (std::uint64_t size = state.seed_series_size + 1; size <= state.series_size; ++size) {
        advance_window_sum(state.seed, SeriesPrefix(x, size), state.owed_length);
    }
    state.seed_series_size = state.series_size;
}

enum class Smoothing { exponential, wilder };

// The average's weight of the newest value: 2 / (L + 1), or 1 / L for Wilder's.
template <Smoothing smoothing>
double smoothing_factor(std::int64_t length) noexcept {
    const double length_as_float = static_cast<double>(length);
    return smoothing == Smoothing::exponential ? 2.0 / (length_as_float + 1.0) : 1.0 / length_as_float;
}

// The average's next value: (1 - alpha) * previous + alpha * newest, two
// products and one sum, unfused; NaN when newest is NaN.
double smoothed(double previous, double newest, double alpha) noexcept {
    return (1.0 - alpha) * previous + alpha * newest;
}

// A step of the average that reads its seed, or that the state cannot note
// as owed: the seed takes the steps it owes, then this one.
template <Smoothing smoothing>
[[gnu::noinline]] double step_with_seed(EmaState& state, const FloatSeries& x, Length length, bool warming_up) {
    // The seed follows the window on every step, also while the exponential
    // phase does not read it: a restart after a NaN result then begins from
    // the simple average of the current window, the value sma_update gives
    // on this step. A seed frozen at the start of the exponential phase
    // resumed with the current window's drop-outs and gave averages of gains
    // below 0 (an RSI of 200).
    if (state.seed_series_size != state.series_size) take_owed_seed_steps(state, x);
    const bool seeded = advance_window_sum(state.seed, x, length);
    state.seed_series_size = state.series_size = x.size();
    // The steps after this one may owe the seed steps of this length.
    state.owed_length = length.value_or(0);
    state.alpha = smoothing_factor<smoothing>(state.owed_length);
    double result;
    if (warming_up || state.prev != state.prev) {
        result = seeded ? window_average(state.seed, x, *length, window_ends_equal(x, *length)) : na_float;
    } else if (!length) {
        // Reached only when the length is dropped after the average started.
        result = na_float;
    } else {
        result = smoothed(state.prev, x[0], state.alpha);
    }
    state.prev = result;
    return result;
}

template <Smoothing smoothing>
double exponential_update(EmaState& state, const FloatSeries& x, bool has_length, std::int64_t length) {
    ++state.bars;
    const bool warming_up = state.warmup && has_length && fewer_than(state.bars, length);
    if (warming_up || state.prev != state.prev || !has_length || length != state.owed_length ||
        x.size() != state.series_size + 1) [[unlikely]] {
        return step_with_seed<smoothing>(state, x, has_length ? Length(length) : std::nullopt, warming_up);
    }
    // The result does not read the seed: the seed owes this step (see EmaState).
    state.series_size = x.size();
    const double result = smoothed(state.prev, x[0], state.alpha);
    state.prev = result;
    return result;
}

// The comparisons of the two searches. `beats(newer, older)` is true when a
// newer value is strictly better than an older one (so an older equal value
// stays best, and the oldest equal extreme wins): strictly greater for the
// highest, strictly smaller for the lowest; false when either is NaN.
// `scan_replaces` is the replace-on-equality rule of the scans below, which
// run from newer to older values: the same outcome.
struct HighestSearch {
    static constexpr ExtremumState::Direction direction = ExtremumState::Direction::highest;
    static bool beats(double newer, double older) noexcept { return newer > older; }
    static bool scan_replaces(double candidate, double best) noexcept { return candidate >= best; }
};
struct LowestSearch {
    static constexpr ExtremumState::Direction direction = ExtremumState::Direction::lowest;
    static bool beats(double newer, double older) noexcept { return newer < older; }
    static bool scan_replaces(double candidate, double best) noexcept { return candidate <= best; }
};

using Best = ExtremumState::Best;

// The better of an older and a newer partial best: the newer one only when it
// is strictly better, or when the older one holds no number.
template <class Search>
Best better(const Best& older, const Best& newer) noexcept {
    const bool take_newer = Search::beats(newer.value, older.value) | (older.value != older.value);
    return {take_newer ? newer.value : older.value, take_newer ? newer.position : older.position};
}

// The value of x at a position (counted from the series' first element).
double value_at(const FloatSeries& x, std::uint64_t position) noexcept {
    return x[static_cast<std::int64_t>(x.size() - 1 - position)];
}

// The best of the block [start, start + L) from each of its positions on,
// when that block has ended.
template <class Search>
void keep_previous_block(ExtremumState& state, const FloatSeries& x, std::uint64_t start, std::uint64_t window) {
    state.previous_block.resize(window);
    Best best;
    for (std::uint64_t j = window; j-- > 0;) {
        best = better<Search>({value_at(x, start + j), start + j}, best);
        state.previous_block[j] = best;
    }
}

// Builds the state from the series alone, for this length and direction.
template <class Search>
[[gnu::noinline]] void rebuild_blocks(ExtremumState& state, const FloatSeries& x, std::uint64_t window) {
    const std::uint64_t size = x.size();
    state.block_start = size == 0 ? 0 : (size - 1) - (size - 1) % window;
    state.block_best = Best{};
    for (std::uint64_t position = state.block_start; position < size; ++position) {
        state.block_best = better<Search>(state.block_best, {value_at(x, position), position});
    }
    if (state.block_start >= window) {
        keep_previous_block<Search>(state, x, state.block_start - window, window);
    } else {
        state.previous_block.clear();
    }
}

// The window's best after this step, for a length of 2 or more (its value is
// NaN when the window holds no number).
template <class Search>
Best advance_blocks(ExtremumState& state, const FloatSeries& x, std::int64_t length) {
    const std::uint64_t size = x.size();
    const auto window = static_cast<std::uint64_t>(length);
    if (state.direction == Search::direction && state.length == length && state.series_size + 1 == size) {
        const std::uint64_t newest = size - 1;
        if (newest == state.block_start + window) {
            // A block ends: keep its bests and start the next one here.
            keep_previous_block<Search>(state, x, state.block_start, window);
            state.block_start = newest;
            state.block_best = Best{};
        }
        state.block_best = better<Search>(state.block_best, {x[0], newest});
    } else {
        rebuild_blocks<Search>(state, x, window);
        state.direction = Search::direction;
        state.length = length;
    }
    state.series_size = size;
    // The window's first position; the whole series while it is shorter.
    const std::uint64_t oldest = size > window ? size - window : 0;
    if (oldest >= state.block_start) return state.block_best;
    // The window reaches back into the previous block.
    return better<Search>(state.previous_block[oldest - (state.block_start - window)], state.block_best);
}

template <class Search>
std::optional<std::int64_t> extremum_offset(ExtremumState& state, const FloatSeries& x, std::int64_t length) {
    ++state.bars;
    if (length >= 2) {
        // The blocks keep pace during the warm-up too, so they are ready when
        // the warm-up ends.
        const Best best = advance_blocks<Search>(state, x, length);
        if (state.warmup && fewer_than(state.bars, length)) return std::nullopt;
        // A NaN x[0] is never beaten in the scan: every comparison with it is false.
        if (x[0] != x[0] || best.value != best.value) return 0;
        return -static_cast<std::int64_t>(x.size() - 1 - best.position);
    }
    // A length below 2 does not use the blocks; the next longer one rebuilds them.
    state.direction = ExtremumState::Direction::none;
    // A length of 1 gives 0. Below 1 the window loop runs downward from 1 to
    // L - 1; below 0 no offset exists, so it tests x[1] and then x[0], and
    // x[0] takes the place back unless x[1] is strictly better.
    if (length == 1) return 0;
    double best = x[0];
    std::int64_t offset = 0;
    for (const std::int64_t k : {1, 0}) {
        const double candidate = x[k];
        // A NaN candidate is skipped; a NaN best is never replaced.
        if (candidate == candidate && Search::scan_replaces(candidate, best)) {
            best = candidate;
            offset = k;
        }
    }
    return -offset;
}

// L * (L - j) as 64-bit integers. It can only overflow for L above 3e9, which
// needs a series of that many elements for a defined result; the product then
// wraps (two's complement) instead of being undefined.
std::int64_t weight_product(std::int64_t length, std::int64_t j) noexcept {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(length) * static_cast<std::uint64_t>(length - j));
}

} // namespace

std::int64_t length_from_float(double x) noexcept {
    if (x != x) return 0;
    if (x >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (x <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(x); // truncates toward zero
}

double sum_update(SmaState& state, const FloatSeries& x, Length length) {
    return window_step_by_length<window_sum_result>(state, x, length.has_value(), length.value_or(0));
}

double sma_update(SmaState& state, const FloatSeries& x, Length length) {
    return window_step_by_length<window_average>(state, x, length.has_value(), length.value_or(0));
}

double ema_update(EmaState& state, const FloatSeries& x, Length length) {
    return exponential_update<Smoothing::exponential>(state, x, length.has_value(), length.value_or(0));
}

double rma_update(EmaState& state, const FloatSeries& x, Length length) {
    return exponential_update<Smoothing::wilder>(state, x, length.has_value(), length.value_or(0));
}

void settle_seed(EmaState& state, const FloatSeries& x) {
    if (state.seed_series_size != state.series_size) take_owed_seed_steps(state, x);
}

std::optional<std::int64_t> highestbars_step(ExtremumState& state, const FloatSeries& x, std::int64_t length) {
    return extremum_offset<HighestSearch>(state, x, length);
}

std::optional<std::int64_t> lowestbars_step(ExtremumState& state, const FloatSeries& x, std::int64_t length) {
    return extremum_offset<LowestSearch>(state, x, length);
}

double window_highest(ExtremumState& state, const FloatSeries& x, std::int64_t length) {
    const std::optional<std::int64_t> offset = highestbars_step(state, x, length);
    if (!offset) return na_float;
    return x[-*offset];
}

double window_lowest(ExtremumState& state, const FloatSeries& x, std::int64_t length) {
    const std::optional<std::int64_t> offset = lowestbars_step(state, x, length);
    if (!offset) return na_float;
    return x[-*offset];
}

double lwma_step(const FloatSeries& x, Length length) {
    if (!length || !window_within_series(x, *length)) return na_float;
    const std::int64_t window = *length;
    double numerator = 0.0;
    double denominator = 0.0;
    for (std::int64_t j = 0; j < window; ++j) {
        // The weight carries the constant factor L: it cancels in the ratio but
        // not in the rounding, so it stays.
        const double weight = static_cast<double>(weight_product(window, j));
        numerator = numerator + weight * x[j];
        denominator = denominator + weight;
    }
    return numerator / denominator;
}

double symmetric_weighted_average(const FloatSeries& x) {
    return ((x[3] / 6.0 + (2.0 * x[2]) / 6.0) + (2.0 * x[1]) / 6.0) + x[0] / 6.0;
}

double dev_step(SmaState& state, const FloatSeries& x, std::int64_t length) {
    const double mean = sma_update(state, x, length);
    if (mean != mean || !window_within_series(x, length)) return na_float;
    double total = 0.0;
    for (std::int64_t j = 0; j < length; ++j) total = total + std::fabs(x[j] - mean);
    return total / static_cast<double>(length);
}

double stdev_step(SmaState& state, const FloatSeries& x, Length length, std::optional<bool> biased) {
    // The mean state advances on every call, also when no result is defined.
    const double mean = sma_update(state, x, length);
    if (!length) return na_float;
    const std::int64_t window = *length;
    if (mean != mean || !window_within_series(x, window)) return na_float;
    double total = 0.0;
    for (std::int64_t j = 0; j < window; ++j) {
        double deviation = x[j] - mean;
        // Rounding noise of the mean: a window of equal values must give 0.
        if (std::fabs(deviation) <= 1e-10) deviation = 0.0;
        total = total + deviation * deviation;
    }
    const double length_as_float = static_cast<double>(window);
    // L - 1 in floating point, so no length can overflow it.
    const double divisor = biased.value_or(true) ? length_as_float : length_as_float - 1.0;
    return std::sqrt(total / divisor);
}

double rate_of_change(const FloatSeries& x, std::int64_t length) {
    const double base = x[length];
    return (100.0 * (x[0] - base)) / base;
}

double true_range(const FloatSeries& high, const FloatSeries& low, const FloatSeries& close, bool handle_na) {
    const double high_now = high[0];
    const double low_now = low[0];
    const double previous_close = close[1];
    // high[1] and low[1] are only checked, not used: a bar that lacks them
    // counts as having no previous bar.
    if (std::isnan(high[1]) || std::isnan(low[1]) || std::isnan(previous_close)) {
        return handle_na ? high_now - low_now : na_float;
    }
    return max_or_nan(max_or_nan(high_now - low_now, std::fabs(high_now - previous_close)),
                      std::fabs(low_now - previous_close));
}

double atr_step(AtrState& state, Length length, const FloatSeries& high, const FloatSeries& low,
                const FloatSeries& close) {
    state.tr.push(true_range(high, low, close, true));
    return rma_update(state.ma, state.tr, length);
}

double rsi_step(RsiState& state, const FloatSeries& x, Length length) {
    const Length window = length.value_or(default_rsi_length);
    // NaN on the first step (x[1] is na) and next to a NaN input.
    const double gain = max_or_nan(x[0] - x[1], 0.0);
    const double loss = max_or_nan(x[1] - x[0], 0.0);
    state.gains.push(gain);
    const double up = rma_update(state.up, state.gains, window);
    state.losses.push(loss);
    const double down = rma_update(state.down, state.losses, window);
    // IEEE division: down = 0 gives 100 for a positive up, NaN for up = 0.
    return 100.0 - 100.0 / (1.0 + up / down);
}

} // namespace kovalt
