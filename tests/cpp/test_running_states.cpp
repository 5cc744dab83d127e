// The running states and routines the indicator steps share. Each case feeds a
// small vector one value per step, the way a step does (append, then call),
// and compares every step's result bit for bit with a value worked by hand
// (NaN must be NaN, the sign of zeros and infinities must match). Where a
// value is not a short fraction, the comment gives the arithmetic in doubles.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iomanip>
#include <limits>
#include <optional>
#include <sstream>
#include <vector>

#include "check.hpp"
#include "indicators/running_states.hpp"

namespace {

using namespace kovalt;
using Values = std::vector<double>;
using Offsets = std::vector<std::optional<std::int64_t>>;

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr std::int64_t huge = 1'000'000'000'000'000; // 10**15
constexpr std::int64_t int64_min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t int64_max = std::numeric_limits<std::int64_t>::max();

bool same(double actual, double expected) {
    if (std::isnan(expected)) return std::isnan(actual);
    return actual == expected && std::signbit(actual) == std::signbit(expected);
}

// Appends each input to a series and records the routine's result per step.
Values run(const Values& inputs, const std::function<double(const FloatSeries&)>& step) {
    FloatSeries x;
    Values results;
    for (double input : inputs) {
        x.push(input);
        results.push_back(step(x));
    }
    return results;
}

Offsets run_offsets(const Values& inputs, const std::function<std::optional<std::int64_t>(const FloatSeries&)>& step) {
    FloatSeries x;
    Offsets results;
    for (double input : inputs) {
        x.push(input);
        results.push_back(step(x));
    }
    return results;
}

std::string show(const Values& values) {
    std::ostringstream out;
    out << std::setprecision(17) << "[";
    for (std::size_t i = 0; i < values.size(); ++i) out << (i ? ", " : "") << values[i];
    return out.str() + "]";
}

std::string show(const Offsets& offsets) {
    std::ostringstream out;
    out << "[";
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        out << (i ? ", " : "");
        if (offsets[i]) out << *offsets[i]; else out << "None";
    }
    return out.str() + "]";
}

void expect(const char* what, const Values& actual, const Values& expected, int line) {
    bool equal = actual.size() == expected.size();
    for (std::size_t i = 0; equal && i < actual.size(); ++i) equal = same(actual[i], expected[i]);
    if (!equal) kovalt::test::report(__FILE__, line, std::string(what) + ": got " + show(actual) + ", expected " + show(expected));
}

void expect(const char* what, const Offsets& actual, const Offsets& expected, int line) {
    if (actual != expected) kovalt::test::report(__FILE__, line, std::string(what) + ": got " + show(actual) + ", expected " + show(expected));
}

#define EXPECT_SERIES(what, actual, expected) expect(what, actual, expected, __LINE__)

// Runs `body` and checks it took well under a second: huge lengths must not
// loop or allocate by the length.
void expect_prompt(const char* what, const std::function<void()>& body, int line) {
    const auto start = std::chrono::steady_clock::now();
    body();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (elapsed > std::chrono::milliseconds(500)) kovalt::test::report(__FILE__, line, std::string(what) + " was not prompt");
}

Values ramp(int count) {
    Values values;
    for (int i = 1; i <= count; ++i) values.push_back(i);
    return values;
}

} // namespace

// ---- Number rules -----------------------------------------------------------

TEST(max_and_min_propagate_nan_where_std_max_does_not) {
    CHECK(std::isnan(max_or_nan(1.0, nan_value)));
    CHECK(std::isnan(max_or_nan(nan_value, 1.0)));
    CHECK(std::isnan(min_or_nan(1.0, nan_value)));
    CHECK(std::isnan(min_or_nan(nan_value, 1.0)));
    CHECK_EQ(std::max(1.0, nan_value), 1.0); // the library's max must not behave like this
    CHECK_EQ(max_or_nan(2.0, 3.0), 3.0);
    CHECK_EQ(min_or_nan(2.0, 3.0), 2.0);
    CHECK(same(max_or_nan(-0.0, 0.0), -0.0)); // equal values: the first operand
    CHECK_EQ(nz(nan_value), 0.0);
    CHECK_EQ(nz(-2.5), -2.5);
}

TEST(length_from_float_truncates_and_saturates) {
    CHECK_EQ(length_from_float(2.9), 2);
    CHECK_EQ(length_from_float(-2.9), -2);
    CHECK_EQ(length_from_float(nan_value), 0);
    CHECK_EQ(length_from_float(1e300), int64_max);
    CHECK_EQ(length_from_float(inf), int64_max);
    CHECK_EQ(length_from_float(-1e300), int64_min);
    CHECK_EQ(length_from_float(-9223372036854775808.0), int64_min);
    CHECK_EQ(length_from_float(std::sqrt(14.0)), 3); // the final window of hma's default
}

// ---- Window sums and simple averages ----------------------------------------

TEST(sma_warms_up_on_the_length_th_number) {
    SmaState state;
    EXPECT_SERIES("sma 3 over 1, 2, 3, 4", run({1, 2, 3, 4}, [&](const FloatSeries& x) { return sma_update(state, x, 3); }),
                  (Values{nan_value, nan_value, 2, 3}));
    // The NaN counts as 0 in the window and does not count toward the warm-up:
    // step 4 has (3 + 2 + 0) / 3, step 5 (4 + 3 + 2) / 3.
    SmaState gapped;
    EXPECT_SERIES("sma 3 over 1, NaN, 2, 3, 4",
                  run({1, nan_value, 2, 3, 4}, [&](const FloatSeries& x) { return sma_update(gapped, x, 3); }),
                  (Values{nan_value, nan_value, nan_value, 5.0 / 3.0, 3}));
    CHECK_EQ(gapped.valid_count, 4u);
}

TEST(sum_update_window_sum_and_no_length) {
    SmaState state;
    EXPECT_SERIES("sum 2 over 1, 2, 4, NaN, 8",
                  run({1, 2, 4, nan_value, 8}, [&](const FloatSeries& x) { return sum_update(state, x, 2); }),
                  (Values{nan_value, 3, 6, 4, 8}));
    // Without a length the drop-out is the newest value: NaN results, and the
    // sum is (x + sum) - x each step.
    SmaState unbounded;
    EXPECT_SERIES("sum without a length", run({1, 2, 3}, [&](const FloatSeries& x) { return sum_update(unbounded, x, std::nullopt); }),
                  (Values{nan_value, nan_value, nan_value}));
    CHECK_EQ(unbounded.sum, 0.0);
    CHECK_EQ(unbounded.valid_count, 3u);
    SmaState unbounded_average;
    EXPECT_SERIES("sma without a length", run({1, 2}, [&](const FloatSeries& x) { return sma_update(unbounded_average, x, std::nullopt); }),
                  (Values{nan_value, nan_value}));
}

TEST(sma_infinite_input_leaves_with_the_window) {
    // Length 1: inf, then inf + 1 - inf = NaN, rebuilt from the window: 1.
    SmaState state;
    EXPECT_SERIES("sma 1 over inf, 1, 2", run({inf, 1, 2}, [&](const FloatSeries& x) { return sma_update(state, x, 1); }),
                  (Values{inf, 1, 2}));
    // Length 0 and below have no window to rebuild from: the NaN stays.
    SmaState zero;
    EXPECT_SERIES("sma 0 over inf, 1", run({inf, 1}, [&](const FloatSeries& x) { return sma_update(zero, x, 0); }),
                  (Values{nan_value, nan_value}));
}

TEST(window_sum_overflow_from_finite_inputs_leaves_with_the_window) {
    // 1e308 + 1e308 overflows on step 2; once that value has left the window
    // (step 4) the sum is taken afresh: 1 + 2, then 3 + 3 - 1.
    SmaState state;
    EXPECT_SERIES("sum 2 over 1e308, 1e308, 1, 2, 3",
                  run({1e308, 1e308, 1, 2, 3}, [&](const FloatSeries& x) { return sum_update(state, x, 2); }),
                  (Values{nan_value, inf, inf, 3, 5}));
    // The rebuild after the infinity (step 3) overflows again; the next one
    // waits for that window's newest value to leave (step 5).
    SmaState again;
    EXPECT_SERIES("sum 2 over inf, 1e308, 1e308, 1, 1",
                  run({inf, 1e308, 1e308, 1, 1}, [&](const FloatSeries& x) { return sum_update(again, x, 2); }),
                  (Values{nan_value, inf, inf, inf, 2}));
    // An infinite input leaves oldest first, as the sum would have added the
    // window: (0.1 + 0.2) + 0.3, one rounding per addition, over 3.
    SmaState pinned;
    EXPECT_SERIES("sma 3 over inf, 0.1, 0.2, 0.3",
                  run({inf, 0.1, 0.2, 0.3}, [&](const FloatSeries& x) { return sma_update(pinned, x, 3); }),
                  (Values{nan_value, nan_value, inf, 0x1.999999999999bp-3}));
}

TEST(window_of_zeros_sums_to_exactly_zero) {
    // Adding and dropping leaves residue: ((0.1 + 0.2) + 0) - 0.1 is
    // 0.20000000000000004, and dropping 0.2 from it left 2.8e-17 on step 4.
    SmaState state;
    EXPECT_SERIES("sum 2 over 0.1, 0.2, 0, 0, NaN",
                  run({0.1, 0.2, 0, 0, nan_value}, [&](const FloatSeries& x) { return sum_update(state, x, 2); }),
                  (Values{nan_value, 0.30000000000000004, 0.20000000000000004, 0, 0}));
    // A window that still holds a non-zero term keeps its running sum.
    SmaState kept;
    EXPECT_SERIES("sum 3 over 0.1, 0.2, 0, 0",
                  run({0.1, 0.2, 0, 0}, [&](const FloatSeries& x) { return sum_update(kept, x, 3); }),
                  (Values{nan_value, nan_value, 0.30000000000000004, 0.20000000000000004}));
}

TEST(window_of_one_value_averages_to_it) {
    // 3, 7, then 0.1 four times, length 3: the running sum of the flat window
    // holds residue (((((3 + 0) + 7) + 0.1) - 0) - 3 ... = 0.2999999999999989),
    // but its average is 0.1 itself; the sum keeps its residue.
    SmaState average;
    const Values averages =
        run({3, 7, 0.1, 0.1, 0.1, 0.1}, [&](const FloatSeries& x) { return sma_update(average, x, 3); });
    CHECK(same(averages[4], 0.1) && same(averages[5], 0.1));
    SmaState sum;
    const Values sums = run({3, 7, 0.1, 0.1, 0.1, 0.1}, [&](const FloatSeries& x) { return sum_update(sum, x, 3); });
    double running = 0.0;
    const double terms[][2] = {{3, 0}, {7, 0}, {0.1, 0}, {0.1, 3}, {0.1, 7}, {0.1, 0.1}};
    for (const auto& [added, dropped] : terms) running = (added + running) - dropped;
    CHECK(same(sums[5], running) && !same(running, 0.30000000000000004));
    // The first window of 0.1, 0.1, 0.1 sums to 0.30000000000000004 and
    // averaged to 0.10000000000000002: now 0.1, and so the seed of an
    // exponential average.
    SmaState first;
    EXPECT_SERIES("sma 3 over 0.1 three times",
                  run({0.1, 0.1, 0.1}, [&](const FloatSeries& x) { return sma_update(first, x, 3); }),
                  (Values{nan_value, nan_value, 0.1}));
    EmaState seeded;
    EXPECT_SERIES("ema 3 over 0.1 three times",
                  run({0.1, 0.1, 0.1}, [&](const FloatSeries& x) { return ema_update(seeded, x, 3); }),
                  (Values{nan_value, nan_value, 0.1}));
    // Equal values whose sum overflows average to themselves.
    SmaState huge_values;
    EXPECT_SERIES("sma 2 over 1e308 three times",
                  run({1e308, 1e308, 1e308}, [&](const FloatSeries& x) { return sma_update(huge_values, x, 2); }),
                  (Values{nan_value, 1e308, 1e308}));
}

TEST(window_of_one_value_keeps_the_rules_of_zeros_infinities_and_nan) {
    // Zeros of either sign: the zero rule's 0.0, never -0.0.
    SmaState zeros;
    EXPECT_SERIES("sma 2 over 0.1, 0.2, -0, 0, -0",
                  run({0.1, 0.2, -0.0, 0.0, -0.0}, [&](const FloatSeries& x) { return sma_update(zeros, x, 2); }),
                  (Values{nan_value, (0.2 + 0.1) / 2, ((0.2 + 0.1) - 0.1) / 2, 0, 0}));
    SmaState negative_zeros;
    EXPECT_SERIES("sma 2 over -0 three times",
                  run({-0.0, -0.0, -0.0}, [&](const FloatSeries& x) { return sma_update(negative_zeros, x, 2); }),
                  (Values{nan_value, 0, 0}));
    // Infinities give what the running sum gives: inf, then inf - inf.
    SmaState infinities;
    EXPECT_SERIES("sma 2 over inf three times",
                  run({inf, inf, inf}, [&](const FloatSeries& x) { return sma_update(infinities, x, 2); }),
                  (Values{nan_value, inf, nan_value}));
    // A NaN ends the run: the window 0.1, NaN, 0.1 is (0.1 + 0 + 0.1) / 3 as
    // before, and only the window after three more 0.1 is 0.1 itself.
    SmaState gapped;
    const Values gapped_averages = run({3, 0.1, nan_value, 0.1, 0.1, 0.1},
                                       [&](const FloatSeries& x) { return sma_update(gapped, x, 3); });
    CHECK(same(gapped_averages[3], ((((((3 + 0.0) + 0.1) + 0.0) + 0.1) - 0.0) - 3) / 3));
    CHECK(same(gapped_averages[5], 0.1));
    // The length of each step decides: 3 on the flat window of step 5 gives
    // 0.1; 5 on step 6 reaches back to the 7 and takes the running sum
    // (which dropped 3 on step 4 and, by the new length, again on step 6).
    SmaState lengthened;
    const Values lengthened_averages = run({3, 7, 0.1, 0.1, 0.1, 0.1}, [&](const FloatSeries& x) {
        return sma_update(lengthened, x, x.size() < 6 ? 3 : 5);
    });
    double running = 0.0;
    const double terms[][2] = {{3, 0}, {7, 0}, {0.1, 0}, {0.1, 3}, {0.1, 7}, {0.1, 3}};
    for (const auto& [added, dropped] : terms) running = (added + running) - dropped;
    CHECK(same(lengthened_averages[4], 0.1));
    CHECK(same(lengthened_averages[5], running / 5));
}

TEST(deviations_of_a_window_of_one_value_are_zero) {
    // After moves the mean of a flat window of 1e8 + 0.3 missed it by more
    // than 1e-10: the standard deviation was 3e-8, the mean deviation too.
    SmaState dev_state, stdev_state;
    const Values prices{103000000.309, 127000000.381, 91000000.27299999, 1e8 + 0.3, 1e8 + 0.3, 1e8 + 0.3};
    const Values deviations = run(prices, [&](const FloatSeries& x) { return dev_step(dev_state, x, 3); });
    const Values standard = run(prices, [&](const FloatSeries& x) { return stdev_step(stdev_state, x, 3, std::nullopt); });
    CHECK(same(deviations[5], 0.0) && same(standard[5], 0.0));
}

TEST(sma_zero_negative_and_huge_lengths) {
    // Length 0: the newest value is added and dropped again, 0 / 0.
    SmaState zero;
    EXPECT_SERIES("sma 0", run({1, 2}, [&](const FloatSeries& x) { return sma_update(zero, x, 0); }),
                  (Values{nan_value, nan_value}));
    // Length -2: never waits, drops x[-2] (na, so nothing): running sum / -2.
    SmaState negative;
    EXPECT_SERIES("sma -2 over 1, 2, 3", run({1, 2, 3}, [&](const FloatSeries& x) { return sma_update(negative, x, -2); }),
                  (Values{-0.5, -1.5, -3}));
    SmaState big;
    EXPECT_SERIES("sum 10**15", run({1, 2, 3}, [&](const FloatSeries& x) { return sum_update(big, x, huge); }),
                  (Values{nan_value, nan_value, nan_value}));
    SmaState smallest;
    EXPECT_SERIES("sum INT64_MIN", run({1, 2}, [&](const FloatSeries& x) { return sum_update(smallest, x, int64_min); }),
                  (Values{1, 3}));
}

// ---- Exponential and running averages ---------------------------------------

TEST(ema_seeds_with_the_simple_average) {
    // Alpha 0.5: step 4 is 0.5 * 2 + 0.5 * 4.
    EmaState state;
    EXPECT_SERIES("ema 3 over 1, 2, 3, 4", run({1, 2, 3, 4}, [&](const FloatSeries& x) { return ema_update(state, x, 3); }),
                  (Values{nan_value, nan_value, 2, 3}));
    EmaState one;
    EXPECT_SERIES("ema 1 is the input", run({1, 2, 3}, [&](const FloatSeries& x) { return ema_update(one, x, 1); }),
                  (Values{1, 2, 3}));
}

TEST(ema_restarts_from_the_simple_average_of_the_current_window_after_a_nan) {
    // Length 2 over 1, 3, NaN, 5, 7. Step 2 seeds with (1 + 3) / 2 = 2. Step 3:
    // NaN input, NaN result, while the seed's sum follows the window:
    // (4 + 0) - 1 = 3. Step 4 restarts from the seed: (3 + 5) - 3 = 5, so
    // 5 / 2, the average of the window NaN, 5. Step 5:
    // (1 - 2/3) * 2.5 + (2/3) * 7 in doubles.
    const double alpha = 2.0 / (2.0 + 1.0);
    const double step5 = (1.0 - alpha) * 2.5 + alpha * 7.0;
    EmaState state;
    FloatSeries x;
    Values results;
    for (const double input : {1.0, 3.0, nan_value, 5.0, 7.0}) {
        x.push(input);
        results.push_back(ema_update(state, x, 2));
    }
    EXPECT_SERIES("ema 2 over 1, 3, NaN, 5, 7", results, (Values{nan_value, 2, nan_value, 2.5, step5}));
    CHECK_EQ(state.bars, 5u);
    // Step 5 did not read the seed and left its step owed; settled, the seed
    // has counted every number and holds the window 5, 7.
    settle_seed(state, x);
    CHECK_EQ(state.seed.valid_count, 4u);
    CHECK_EQ(state.seed.sum, 12.0);
}

TEST(ema_and_rma_restart_with_the_value_sma_gives_on_that_step) {
    // Random streams with NaN gaps: on every step that follows a NaN result
    // (and on the first value) both averages give sma_update's value over the
    // same inputs, bit for bit. The gains of a walk are never negative, so
    // neither is their restarted average.
    std::uint64_t seed = 99;
    const auto next_random = [&](std::uint64_t bound) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return (seed >> 33) % bound;
    };
    for (int round = 0; round < 300; ++round) {
        const auto length = static_cast<std::int64_t>(1 + next_random(6));
        EmaState ema;
        EmaState rma;
        SmaState sma;
        FloatSeries x;
        double previous_ema = nan_value;
        double previous_rma = nan_value;
        for (int step = 0; step < 80; ++step) {
            x.push(next_random(5) == 0 ? nan_value : static_cast<double>(next_random(4)) * 0.1);
            const double average = sma_update(sma, x, length);
            const double exponential = ema_update(ema, x, length);
            const double running = rma_update(rma, x, length);
            if ((std::isnan(previous_ema) && !same(exponential, average)) ||
                (std::isnan(previous_rma) && !same(running, average)) || running < 0.0 || exponential < 0.0) {
                kovalt::test::report(__FILE__, __LINE__, "restart differs from sma at step " + std::to_string(step) +
                                                             " of round " + std::to_string(round));
                return;
            }
            previous_ema = exponential;
            previous_rma = running;
        }
    }
}

TEST(rma_uses_one_over_length) {
    // Length 2: seed (2 + 4) / 2 = 3, then 0.5 * 3 + 0.5 * 8 = 5.5.
    EmaState state;
    EXPECT_SERIES("rma 2 over 2, 4, 8", run({2, 4, 8}, [&](const FloatSeries& x) { return rma_update(state, x, 2); }),
                  (Values{nan_value, 3, 5.5}));
}

TEST(ema_without_a_length_and_odd_lengths) {
    EmaState none;
    EXPECT_SERIES("ema without a length", run({1, 2, 3}, [&](const FloatSeries& x) { return ema_update(none, x, std::nullopt); }),
                  (Values{nan_value, nan_value, nan_value}));
    // A length dropped after the average started gives NaN, then the seed.
    EmaState dropped;
    FloatSeries x;
    for (double input : {1.0, 2.0}) {
        x.push(input);
        ema_update(dropped, x, 1);
    }
    x.push(3.0);
    CHECK(std::isnan(ema_update(dropped, x, std::nullopt)));
    // Length 0: the seed is 0 / 0 on every step.
    EmaState zero;
    EXPECT_SERIES("rma 0", run({1, 2, 3}, [&](const FloatSeries& x) { return rma_update(zero, x, 0); }),
                  (Values{nan_value, nan_value, nan_value}));
    // Length -1: the seed is 1 / -1; then alpha = 2 / 0 = inf:
    // (1 - inf) * -1 + inf * 2 = inf.
    EmaState negative;
    EXPECT_SERIES("ema -1 over 1, 2", run({1, 2}, [&](const FloatSeries& x) { return ema_update(negative, x, -1); }),
                  (Values{-1, inf}));
    EmaState big;
    EXPECT_SERIES("ema 10**15", run({1, 2, 3}, [&](const FloatSeries& x) { return ema_update(big, x, huge); }),
                  (Values{nan_value, nan_value, nan_value}));
}

// The window sum and the averages as they were written when the seed took
// every step at once, kept as the reference for the seed's owed steps: the
// routines must give what these give, to the bit, however they are driven.
namespace every_step {

bool fewer_than(std::uint64_t count, std::int64_t length) {
    return length > 0 && count < static_cast<std::uint64_t>(length);
}

double window_sum(const FloatSeries& x, std::int64_t length) {
    const std::uint64_t held = std::min<std::uint64_t>(static_cast<std::uint64_t>(length), x.size());
    double sum = 0.0;
    for (std::uint64_t j = held; j-- > 0;) sum = nz(x[static_cast<std::int64_t>(j)]) + sum;
    return sum;
}

void recover_window_sum(SmaState& state, const FloatSeries& x, Length length, bool was_finite) {
    if (was_finite || std::isinf(x[0])) state.nonfinite_since = x.size();
    if (!length || *length < 1) return;
    const auto window = static_cast<std::uint64_t>(*length);
    if (state.nonfinite_since + window > x.size()) return;
    state.sum = window_sum(x, *length);
    state.nonfinite_since = std::isfinite(state.sum) ? 0 : x.size();
}

bool advance_window_sum(SmaState& state, const FloatSeries& x, Length length) {
    const double newest = x[0];
    if (newest == newest) ++state.valid_count;
    if (nz(newest) != 0.0) state.nonzero_added_at = x.size();
    const double dropped = length ? x[*length] : newest;
    const bool was_finite = std::isfinite(state.sum);
    state.sum = nz(newest) + state.sum;
    state.sum = state.sum - nz(dropped);
    if (!std::isfinite(state.sum)) recover_window_sum(state, x, length, was_finite);
    if (!length) return false;
    return !(state.warmup && fewer_than(state.valid_count, *length));
}

double window_total(const SmaState& state, const FloatSeries& x, std::int64_t length) {
    if (length >= 1 && state.nonzero_added_at + static_cast<std::uint64_t>(length) <= x.size()) return 0.0;
    return state.sum;
}

// A window of one finite non-zero value averages to it; zeros and
// infinities take the sum. The window is looked at value by value.
bool window_holds_one_value(const FloatSeries& x, std::int64_t length) {
    if (length < 1 || static_cast<std::uint64_t>(length) > x.size()) return false;
    for (std::int64_t j = 1; j < length; ++j) {
        if (!(x[j] == x[0])) return false;
    }
    return true;
}

double window_average(const SmaState& state, const FloatSeries& x, std::int64_t length) {
    if (window_holds_one_value(x, length) && x[0] != 0.0 && std::isfinite(x[0])) return x[0];
    return window_total(state, x, length) / static_cast<double>(length);
}

double sum_update(SmaState& state, const FloatSeries& x, Length length) {
    if (!advance_window_sum(state, x, length)) return nan_value;
    return window_total(state, x, *length);
}

double sma_update(SmaState& state, const FloatSeries& x, Length length) {
    if (!advance_window_sum(state, x, length)) return nan_value;
    return window_average(state, x, *length);
}

double exponential_update(EmaState& state, const FloatSeries& x, Length length, bool wilder) {
    ++state.bars;
    const bool warming_up = state.warmup && length && fewer_than(state.bars, *length);
    const bool seeded = advance_window_sum(state.seed, x, length);
    double result;
    if (warming_up || state.prev != state.prev) {
        result = seeded ? window_average(state.seed, x, *length) : nan_value;
    } else if (!length) {
        result = nan_value;
    } else {
        const double length_as_float = static_cast<double>(*length);
        const double alpha = wilder ? 1.0 / length_as_float : 2.0 / (length_as_float + 1.0);
        result = (1.0 - alpha) * state.prev + alpha * x[0];
    }
    state.prev = result;
    return result;
}

} // namespace every_step

bool same_window_state(const SmaState& actual, const SmaState& expected) {
    return same(actual.sum, expected.sum) && actual.valid_count == expected.valid_count &&
           actual.nonzero_added_at == expected.nonzero_added_at && actual.nonfinite_since == expected.nonfinite_since;
}

TEST(window_sums_and_averages_match_the_every_step_reference_however_driven) {
    // Driven the way no indicator drives them too: lengths kept for a while,
    // then changed (also to none, 0, negative and huge ones), and some calls
    // after zero or two appends, over values with gaps, zeros, infinities
    // and sums that overflow. Every result, and every seed once settled, is
    // the reference's.
    std::uint64_t seed = 2024;
    const auto next_random = [&](std::uint64_t bound) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return (seed >> 33) % bound;
    };
    const double pool[] = {0.0, -0.0, 0.1, 0.2, 0.7, 1.0, 3.5, -2.0, nan_value, nan_value, inf, -inf, 1e308, -1e308};
    const Length lengths[] = {std::nullopt, -2, 0, 1, 2, 3, 5, 9, 40, huge, int64_max, int64_min};
    constexpr std::uint64_t pool_size = std::size(pool);
    constexpr std::uint64_t length_count = std::size(lengths);
    for (int round = 0; round < 400; ++round) {
        SmaState sum, sma, expected_sum, expected_sma;
        EmaState ema, rma, expected_ema, expected_rma;
        FloatSeries x;
        Length length = lengths[next_random(length_count)];
        const bool irregular = round % 4 == 3;
        for (int step = 0; step < 150; ++step) {
            const std::uint64_t appends = irregular && next_random(8) == 0 ? next_random(3) : 1;
            for (std::uint64_t a = 0; a < appends; ++a) {
                // Runs of one value now and then, the case the averages take apart.
                const bool repeat = !x.empty() && next_random(4) == 0;
                x.push(repeat ? x[0]
                              : next_random(3) == 0 ? pool[next_random(pool_size)]
                                                    : static_cast<double>(next_random(2000)) / 8.0);
            }
            if (x.empty()) x.push(1.0);
            if (next_random(12) == 0) length = lengths[next_random(length_count)];
            const double actual[] = {sum_update(sum, x, length), sma_update(sma, x, length), ema_update(ema, x, length),
                                     rma_update(rma, x, length)};
            const double expected[] = {every_step::sum_update(expected_sum, x, length),
                                       every_step::sma_update(expected_sma, x, length),
                                       every_step::exponential_update(expected_ema, x, length, false),
                                       every_step::exponential_update(expected_rma, x, length, true)};
            for (int routine = 0; routine < 4; ++routine) {
                if (!same(actual[routine], expected[routine])) {
                    kovalt::test::report(__FILE__, __LINE__, "routine " + std::to_string(routine) + " differs at step " +
                                                                 std::to_string(step) + " of round " +
                                                                 std::to_string(round));
                    return;
                }
            }
            if (next_random(20) == 0) {
                settle_seed(ema, x);
                settle_seed(rma, x);
                if (!same_window_state(ema.seed, expected_ema.seed) || !same_window_state(rma.seed, expected_rma.seed)) {
                    kovalt::test::report(__FILE__, __LINE__, "a settled seed differs at step " + std::to_string(step) +
                                                                 " of round " + std::to_string(round));
                    return;
                }
            }
        }
    }
}

// ---- Window extremes --------------------------------------------------------

TEST(highestbars_warm_up_and_oldest_tie_wins) {
    ExtremumState tie;
    EXPECT_SERIES("highestbars 3 over 5, 7, 7",
                  run_offsets({5, 7, 7}, [&](const FloatSeries& x) { return highestbars_step(tie, x, 3); }),
                  (Offsets{std::nullopt, std::nullopt, -1}));
    ExtremumState rising;
    EXPECT_SERIES("highestbars 3 over 5, 7, 9",
                  run_offsets({5, 7, 9}, [&](const FloatSeries& x) { return highestbars_step(rising, x, 3); }),
                  (Offsets{std::nullopt, std::nullopt, 0}));
    ExtremumState current_nan;
    EXPECT_SERIES("highestbars 3 over 5, 7, NaN",
                  run_offsets({5, 7, nan_value}, [&](const FloatSeries& x) { return highestbars_step(current_nan, x, 3); }),
                  (Offsets{std::nullopt, std::nullopt, 0}));
    ExtremumState skips_nan;
    EXPECT_SERIES("highestbars 3 over 9, NaN, 4",
                  run_offsets({9, nan_value, 4}, [&](const FloatSeries& x) { return highestbars_step(skips_nan, x, 3); }),
                  (Offsets{std::nullopt, std::nullopt, -2}));
    // The window slides: over 9, 1, 2, 3 the 9 leaves the window of 3 on step 4.
    ExtremumState sliding;
    EXPECT_SERIES("highestbars 3 over 9, 1, 2, 3",
                  run_offsets({9, 1, 2, 3}, [&](const FloatSeries& x) { return highestbars_step(sliding, x, 3); }),
                  (Offsets{std::nullopt, std::nullopt, -2, 0}));
}

TEST(lowestbars_length_one_and_ties) {
    ExtremumState one;
    EXPECT_SERIES("lowestbars 1", run_offsets({3, 1, 2}, [&](const FloatSeries& x) { return lowestbars_step(one, x, 1); }),
                  (Offsets{0, 0, 0}));
    ExtremumState tie;
    EXPECT_SERIES("lowestbars 4 over 2, 1, 1, 1",
                  run_offsets({2, 1, 1, 1}, [&](const FloatSeries& x) { return lowestbars_step(tie, x, 4); }),
                  (Offsets{std::nullopt, std::nullopt, std::nullopt, -2}));
}

TEST(extremum_offsets_zero_negative_and_huge_lengths) {
    // L <= 0: -1 when x[1] is strictly better than x[0], else 0, from step 1.
    ExtremumState highest_zero;
    EXPECT_SERIES("highestbars 0 over 3, 5, 4, 4",
                  run_offsets({3, 5, 4, 4}, [&](const FloatSeries& x) { return highestbars_step(highest_zero, x, 0); }),
                  (Offsets{0, 0, -1, 0}));
    ExtremumState lowest_negative;
    EXPECT_SERIES("lowestbars -5 over 3, 5, 4, NaN",
                  run_offsets({3, 5, 4, nan_value}, [&](const FloatSeries& x) { return lowestbars_step(lowest_negative, x, -5); }),
                  (Offsets{0, -1, 0, 0}));
    ExtremumState smallest;
    EXPECT_SERIES("highestbars INT64_MIN over 2, 1",
                  run_offsets({2, 1}, [&](const FloatSeries& x) { return highestbars_step(smallest, x, int64_min); }),
                  (Offsets{0, -1}));
    ExtremumState big;
    EXPECT_SERIES("highestbars 10**15",
                  run_offsets({1, 2}, [&](const FloatSeries& x) { return highestbars_step(big, x, huge); }),
                  (Offsets{std::nullopt, std::nullopt}));
}

// The window search as a scan from the newest value to the oldest that
// replaces its best on equality: the reference the state's queue must match.
std::optional<std::int64_t> scanned_offset(std::uint64_t steps, const FloatSeries& x, std::int64_t length,
                                           bool highest) {
    if (length > 0 && steps < static_cast<std::uint64_t>(length)) return std::nullopt;
    double best = x[0];
    std::int64_t offset = 0;
    const auto consider = [&](std::int64_t k) {
        const double candidate = x[k];
        if (candidate == candidate && (highest ? candidate >= best : candidate <= best)) {
            best = candidate;
            offset = k;
        }
    };
    if (length >= 2) {
        for (std::int64_t k = 1; k <= length - 1 && k < static_cast<std::int64_t>(x.size()); ++k) consider(k);
    } else if (length <= 0) {
        consider(1);
        consider(0);
    }
    return -offset;
}

TEST(extremum_offsets_match_a_scan_when_the_series_or_the_length_jumps) {
    // The routine is driven the way no indicator drives it too: some calls come
    // after zero or two appends, and the length changes now and then. Every
    // call must give what the scan gives.
    std::uint64_t seed = 12345;
    const auto next_random = [&](std::uint64_t bound) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return (seed >> 33) % bound;
    };
    const double pool[] = {0.0, -0.0, 1.0, 1.0, 2.0, -3.0, nan_value, inf, -inf};
    const std::int64_t lengths[] = {-2, 0, 1, 2, 3, 5, 9, 40};
    for (int round = 0; round < 200; ++round) {
        for (const bool highest : {true, false}) {
            ExtremumState state;
            FloatSeries x;
            std::int64_t length = lengths[next_random(8)];
            for (std::uint64_t steps = 1; steps <= 120; ++steps) {
                const std::uint64_t appends = next_random(10) == 0 ? next_random(3) : 1;
                for (std::uint64_t a = 0; a < appends; ++a) x.push(pool[next_random(9)]);
                if (next_random(15) == 0) length = lengths[next_random(8)];
                const auto actual = highest ? highestbars_step(state, x, length) : lowestbars_step(state, x, length);
                const auto expected = scanned_offset(steps, x, length, highest);
                if (actual != expected) {
                    kovalt::test::report(__FILE__, __LINE__, std::string(highest ? "highest" : "lowest") +
                                                                 " differs from the scan at step " +
                                                                 std::to_string(steps) + " of round " +
                                                                 std::to_string(round));
                    return;
                }
            }
        }
    }
}

TEST(window_highest_and_lowest_values) {
    ExtremumState high;
    EXPECT_SERIES("highest 2 over 4, 6, 5", run({4, 6, 5}, [&](const FloatSeries& x) { return window_highest(high, x, 2); }),
                  (Values{nan_value, 6, 6}));
    ExtremumState low;
    EXPECT_SERIES("lowest 2 over 4, 6, NaN", run({4, 6, nan_value}, [&](const FloatSeries& x) { return window_lowest(low, x, 2); }),
                  (Values{nan_value, 4, nan_value}));
}

// ---- Linearly weighted average ----------------------------------------------

TEST(lwma_weights_and_window) {
    // Weights L * (L - j): length 2 over 1, 3 gives (2*2*3 + 2*1*1) / 6.
    EXPECT_SERIES("lwma 2 over 1, 3", run({1, 3}, [](const FloatSeries& x) { return lwma_step(x, 2); }),
                  (Values{nan_value, 14.0 / 6.0}));
    // Length 3 over 1, 2, 3, 4: weights 9, 6, 3; (27 + 12 + 3) / 18, then (36 + 18 + 6) / 18.
    EXPECT_SERIES("lwma 3 over 1, 2, 3, 4", run({1, 2, 3, 4}, [](const FloatSeries& x) { return lwma_step(x, 3); }),
                  (Values{nan_value, nan_value, 42.0 / 18.0, 60.0 / 18.0}));
    EXPECT_SERIES("lwma 2 with a NaN", run({1, nan_value, 3, 5}, [](const FloatSeries& x) { return lwma_step(x, 2); }),
                  (Values{nan_value, nan_value, nan_value, 26.0 / 6.0}));
}

TEST(lwma_zero_negative_absent_and_huge_lengths) {
    const Values inputs{1, 2, 3};
    const Values nans{nan_value, nan_value, nan_value};
    EXPECT_SERIES("lwma 0", run(inputs, [](const FloatSeries& x) { return lwma_step(x, 0); }), nans);
    EXPECT_SERIES("lwma -3", run(inputs, [](const FloatSeries& x) { return lwma_step(x, -3); }), nans);
    EXPECT_SERIES("lwma without a length", run(inputs, [](const FloatSeries& x) { return lwma_step(x, std::nullopt); }), nans);
    EXPECT_SERIES("lwma 10**15", run(inputs, [](const FloatSeries& x) { return lwma_step(x, huge); }), nans);
    EXPECT_SERIES("lwma INT64_MIN", run(inputs, [](const FloatSeries& x) { return lwma_step(x, int64_min); }), nans);
}

// ---- Symmetric weighted average ---------------------------------------------

TEST(symmetric_weighted_average_weights_1_2_2_1) {
    // (1 + 2*2 + 2*3 + 4) / 6 = 2.5, then (2 + 2*3 + 2*4 + 5) / 6 = 3.5; four values are needed.
    EXPECT_SERIES("swma over 1 .. 5", run({1, 2, 3, 4, 5}, [](const FloatSeries& x) { return symmetric_weighted_average(x); }),
                  (Values{nan_value, nan_value, nan_value, 2.5, 3.5}));
    // 3, 4, 5, 6: 27 / 6 = 4.5 exactly; 4, 5, 6, 7: 33 / 6, where the terms round to 5.500000000000001.
    EXPECT_SERIES("swma with a NaN", run({1, nan_value, 3, 4, 5, 6, 7}, [](const FloatSeries& x) { return symmetric_weighted_average(x); }),
                  (Values{nan_value, nan_value, nan_value, nan_value, nan_value, 4.5, 5.500000000000001}));
}

// ---- Mean absolute deviation ------------------------------------------------

TEST(dev_mean_absolute_deviation) {
    // Length 3 over 1, 2, 3, 4: means 2 and 3, deviations sum to 2 each time.
    SmaState state;
    EXPECT_SERIES("dev 3 over 1, 2, 3, 4", run({1, 2, 3, 4}, [&](const FloatSeries& x) { return dev_step(state, x, 3); }),
                  (Values{nan_value, nan_value, 2.0 / 3.0, 2.0 / 3.0}));
    // A NaN inside a full window keeps the mean ((0 + 3) / 2) but not the deviation.
    SmaState gapped;
    EXPECT_SERIES("dev 2 over 1, 3, NaN", run({1, 3, nan_value}, [&](const FloatSeries& x) { return dev_step(gapped, x, 2); }),
                  (Values{nan_value, 1, nan_value}));
}

TEST(dev_zero_negative_and_huge_lengths) {
    const Values nans{nan_value, nan_value};
    SmaState zero;
    EXPECT_SERIES("dev 0", run({1, 2}, [&](const FloatSeries& x) { return dev_step(zero, x, 0); }), nans);
    SmaState negative;
    EXPECT_SERIES("dev -4", run({1, 2}, [&](const FloatSeries& x) { return dev_step(negative, x, -4); }), nans);
    SmaState big;
    EXPECT_SERIES("dev 10**15", run({1, 2}, [&](const FloatSeries& x) { return dev_step(big, x, huge); }), nans);
    CHECK_EQ(big.valid_count, 2u); // the mean state still advances
}

// ---- Standard deviation -----------------------------------------------------

TEST(stdev_biased_and_unbiased) {
    // Length 4 over 2, 4, 4, 4: mean 3.5, deviations -1.5, 0.5, 0.5, 0.5,
    // squares sum to 3: sqrt(3 / 4) biased, sqrt(3 / 3) unbiased.
    SmaState biased;
    EXPECT_SERIES("stdev 4 over 2, 4, 4, 4",
                  run({2, 4, 4, 4}, [&](const FloatSeries& x) { return stdev_step(biased, x, 4, std::nullopt); }),
                  (Values{nan_value, nan_value, nan_value, std::sqrt(0.75)}));
    SmaState explicit_biased;
    EXPECT_SERIES("stdev 4 biased true",
                  run({2, 4, 4, 4}, [&](const FloatSeries& x) { return stdev_step(explicit_biased, x, 4, true); }),
                  (Values{nan_value, nan_value, nan_value, std::sqrt(0.75)}));
    SmaState unbiased;
    EXPECT_SERIES("stdev 4 biased false",
                  run({2, 4, 4, 4}, [&](const FloatSeries& x) { return stdev_step(unbiased, x, 4, false); }),
                  (Values{nan_value, nan_value, nan_value, 1}));
}

TEST(stdev_equal_values_give_exactly_zero) {
    // Three times 0.1: the running sum is 0.30000000000000004, but the mean
    // of a window of one value is that value, so each deviation is 0.
    SmaState state;
    EXPECT_SERIES("stdev 3 over 0.1, 0.1, 0.1, 0.1",
                  run({0.1, 0.1, 0.1, 0.1}, [&](const FloatSeries& x) { return stdev_step(state, x, 3, std::nullopt); }),
                  (Values{nan_value, nan_value, 0, 0}));
}

TEST(stdev_small_prices_keep_their_deviation) {
    // Length 2 over 0.00001, 0.00003: deviations of about 1e-5 count as
    // themselves, so the result is about 1e-5 (never 15).
    SmaState state;
    const Values results =
        run({0.00001, 0.00003}, [&](const FloatSeries& x) { return stdev_step(state, x, 2, std::nullopt); });
    CHECK(std::isnan(results[0]));
    CHECK(std::fabs(results[1] - 0.00001) < 1e-15);
    // The exact doubles: mean = ((0.00003 + 0.00001) - 0) / 2, then
    // sqrt(((0 + d0 * d0) + d1 * d1) / 2).
    const double mean = ((0.00003 + 0.00001) - 0.0) / 2.0;
    const double d0 = 0.00003 - mean;
    const double d1 = 0.00001 - mean;
    CHECK(same(results[1], std::sqrt(((0.0 + d0 * d0) + d1 * d1) / 2.0)));
}

TEST(stdev_nan_in_window_length_one_and_odd_lengths) {
    // A NaN inside a full window: the mean stays defined, the deviation is NaN.
    SmaState gapped;
    EXPECT_SERIES("stdev 2 over 1, 3, NaN, 5",
                  run({1, 3, nan_value, 5}, [&](const FloatSeries& x) { return stdev_step(gapped, x, 2, std::nullopt); }),
                  (Values{nan_value, 1, nan_value, nan_value}));
    SmaState one;
    EXPECT_SERIES("stdev 1", run({1, 2}, [&](const FloatSeries& x) { return stdev_step(one, x, 1, std::nullopt); }),
                  (Values{0, 0}));
    SmaState one_unbiased; // 0 / 0
    EXPECT_SERIES("stdev 1 unbiased", run({1, 2}, [&](const FloatSeries& x) { return stdev_step(one_unbiased, x, 1, false); }),
                  (Values{nan_value, nan_value}));
    const Values nans{nan_value, nan_value, nan_value};
    SmaState none;
    EXPECT_SERIES("stdev without a length",
                  run({1, 2, 3}, [&](const FloatSeries& x) { return stdev_step(none, x, std::nullopt, std::nullopt); }), nans);
    CHECK_EQ(none.valid_count, 3u);
    SmaState zero;
    EXPECT_SERIES("stdev 0", run({1, 2, 3}, [&](const FloatSeries& x) { return stdev_step(zero, x, 0, std::nullopt); }), nans);
    SmaState negative;
    EXPECT_SERIES("stdev -2", run({1, 2, 3}, [&](const FloatSeries& x) { return stdev_step(negative, x, -2, false); }), nans);
    SmaState big;
    EXPECT_SERIES("stdev 10**15", run({1, 2, 3}, [&](const FloatSeries& x) { return stdev_step(big, x, huge, std::nullopt); }), nans);
}

// ---- Rate of change ---------------------------------------------------------

TEST(rate_of_change_against_the_value_length_steps_back) {
    // Length 2 over 1, 2, 4, 8: 100 * (4 - 1) / 1, then 100 * (8 - 2) / 2.
    EXPECT_SERIES("roc 2 over 1, 2, 4, 8", run({1, 2, 4, 8}, [](const FloatSeries& x) { return rate_of_change(x, 2); }),
                  (Values{nan_value, nan_value, 300, 300}));
    // (100 * (0.3 - 0.1)) / 0.1 is 200 exactly; (0.3 / 0.1 - 1) * 100 would give 199.99999999999994.
    EXPECT_SERIES("roc 1 multiplies before it divides", run({0.1, 0.3}, [](const FloatSeries& x) { return rate_of_change(x, 1); }),
                  (Values{nan_value, 200}));
    // A base of 0: an infinity, or 0 / 0.
    EXPECT_SERIES("roc 1 over 0, 5, 0, 0", run({0, 5, 0, 0}, [](const FloatSeries& x) { return rate_of_change(x, 1); }),
                  (Values{nan_value, inf, -100, nan_value}));
    EXPECT_SERIES("roc 0 against itself", run({2, 0}, [](const FloatSeries& x) { return rate_of_change(x, 0); }),
                  (Values{0, nan_value}));
    for (const std::int64_t length : {std::int64_t{-1}, huge, int64_min, int64_max}) {
        EXPECT_SERIES("roc with a look-back the series does not hold",
                      run({1, 2}, [&](const FloatSeries& x) { return rate_of_change(x, length); }), (Values{nan_value, nan_value}));
    }
}

// ---- True range and average true range --------------------------------------

namespace {

struct Bars {
    FloatSeries high;
    FloatSeries low;
    FloatSeries close;
    void push(double h, double l, double c) {
        high.push(h);
        low.push(l);
        close.push(c);
    }
};

} // namespace

TEST(true_range_first_step_and_previous_close) {
    Bars bars;
    bars.push(10, 8, 9);
    CHECK_EQ(true_range(bars.high, bars.low, bars.close, true), 2.0);
    CHECK(std::isnan(true_range(bars.high, bars.low, bars.close, false)));
    // Previous close 9: max(max(12 - 9, |12 - 9|), |9 - 9|) = 3. Then a gap
    // down from the close 11: max(max(5 - 4, |5 - 11|), |4 - 11|) = 7.
    bars.push(12, 9, 11);
    CHECK_EQ(true_range(bars.high, bars.low, bars.close, false), 3.0);
    bars.push(5, 4, 4.5);
    CHECK_EQ(true_range(bars.high, bars.low, bars.close, true), 7.0);
    // A NaN previous high counts as no previous bar.
    Bars gap;
    gap.push(nan_value, 1, 2);
    gap.push(6, 4, 5);
    CHECK_EQ(true_range(gap.high, gap.low, gap.close, true), 2.0);
    CHECK(std::isnan(true_range(gap.high, gap.low, gap.close, false)));
    // A NaN current high: NaN through the NaN-propagating maximum.
    Bars current;
    current.push(6, 4, 5);
    current.push(nan_value, 4, 5);
    CHECK(std::isnan(true_range(current.high, current.low, current.close, true)));
}

TEST(atr_is_the_running_average_of_the_true_range) {
    // True ranges 2, 3, 1 (bars (10, 8, 9), (12, 9, 11), (11, 10, 10.5)).
    const double highs[] = {10, 12, 11};
    const double lows[] = {8, 9, 10};
    const double closes[] = {9, 11, 10.5};
    const auto atr_over = [&](Length length) {
        AtrState state;
        Bars bars;
        Values results;
        for (int i = 0; i < 3; ++i) {
            bars.push(highs[i], lows[i], closes[i]);
            results.push_back(atr_step(state, length, bars.high, bars.low, bars.close));
        }
        CHECK_EQ(state.tr.size(), 3u);
        return results;
    };
    EXPECT_SERIES("atr 1 is the true range", atr_over(1), (Values{2, 3, 1}));
    // Length 2: seed (2 + 3) / 2 = 2.5, then 0.5 * 2.5 + 0.5 * 1.
    EXPECT_SERIES("atr 2", atr_over(2), (Values{nan_value, 2.5, 1.75}));
    EXPECT_SERIES("atr without a length", atr_over(std::nullopt), (Values{nan_value, nan_value, nan_value}));
    EXPECT_SERIES("atr 10**15", atr_over(huge), (Values{nan_value, nan_value, nan_value}));
}

// ---- Relative strength index ------------------------------------------------

TEST(rsi_wilder_on_1_2_1_2_with_length_2) {
    // Gains NaN, 1, 0, 1 and losses NaN, 0, 1, 0. Step 3 seeds up = (1 + 0) / 2
    // and down = (0 + 1) / 2: 50. Step 4: up = 0.5 * 0.5 + 0.5 * 1 = 0.75,
    // down = 0.25: 100 - 100 / (1 + 3) = 75.
    RsiState state;
    EXPECT_SERIES("rsi 2 over 1, 2, 1, 2", run({1, 2, 1, 2}, [&](const FloatSeries& x) { return rsi_step(state, x, 2); }),
                  (Values{nan_value, nan_value, 50, 75}));
    CHECK_EQ(state.gains.size(), 4u);
    CHECK_EQ(state.losses.size(), 4u);
}

TEST(rsi_default_length_rising_falling_constant) {
    Values nan14(14, nan_value);
    Values rising_expected = nan14;
    rising_expected.push_back(100);
    rising_expected.push_back(100);
    RsiState rising;
    EXPECT_SERIES("rsi over 1 .. 16, default length 14",
                  run(ramp(16), [&](const FloatSeries& x) { return rsi_step(rising, x, std::nullopt); }), rising_expected);
    Values falling_inputs = ramp(16);
    for (double& value : falling_inputs) value = -value;
    Values falling_expected = nan14;
    falling_expected.push_back(0);
    falling_expected.push_back(0);
    RsiState falling;
    EXPECT_SERIES("rsi over -1 .. -16", run(falling_inputs, [&](const FloatSeries& x) { return rsi_step(falling, x, 14); }),
                  falling_expected);
    RsiState constant; // up and down both 0: 0 / 0
    EXPECT_SERIES("rsi over a constant", run(Values(16, 5.0), [&](const FloatSeries& x) { return rsi_step(constant, x, 14); }),
                  Values(16, nan_value));
}

TEST(rsi_odd_lengths) {
    // Length 1: up and down are the current gain and loss.
    RsiState one;
    EXPECT_SERIES("rsi 1 over 1, 2, 1", run({1, 2, 1}, [&](const FloatSeries& x) { return rsi_step(one, x, 1); }),
                  (Values{nan_value, 100, 0}));
    RsiState big;
    EXPECT_SERIES("rsi 10**15", run({1, 2, 1}, [&](const FloatSeries& x) { return rsi_step(big, x, huge); }),
                  (Values{nan_value, nan_value, nan_value}));
}

// ---- Huge lengths on a long series ------------------------------------------

TEST(huge_lengths_are_prompt_on_a_long_series) {
    FloatSeries x;
    for (int i = 0; i < 10'000; ++i) x.push(i % 7);
    for (const std::int64_t length : {huge, int64_max, int64_min, std::int64_t{-huge}}) {
        expect_prompt("window routines", [&] {
            SmaState sum, sma, dev, stdev;
            EmaState ema, rma;
            ExtremumState highest, lowest;
            AtrState atr;
            RsiState rsi;
            for (int step = 0; step < 1'000; ++step) {
                sum_update(sum, x, length);
                sma_update(sma, x, length);
                ema_update(ema, x, length);
                rma_update(rma, x, length);
                highestbars_step(highest, x, length);
                lowestbars_step(lowest, x, length);
                CHECK(std::isnan(lwma_step(x, length)));
                CHECK(std::isnan(dev_step(dev, x, length)));
                CHECK(std::isnan(stdev_step(stdev, x, length, false)));
                atr_step(atr, length, x, x, x);
                rsi_step(rsi, x, length);
            }
        }, __LINE__);
    }
}
