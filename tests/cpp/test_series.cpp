// The per-bar series (look-back, the next/set protocol, element kinds, growth)
// and the alert record of the indicator runtime.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "check.hpp"
#include "base/datetime.hpp"
#include "base/error.hpp"
#include "base/kept_buffers.hpp"
#include "indicators/alert.hpp"
#include "indicators/series.hpp"

namespace {

using namespace kovalt;

// Inside an IntSeries the smallest int64 stands for na, so the tests use int64_min + 1 as the
// lowest real value and expect a push of int64_min itself to be refused.
constexpr std::int64_t int64_min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t int64_max = std::numeric_limits<std::int64_t>::max();

} // namespace

// ---- Series -----------------------------------------------------------------

TEST(series_new_is_empty_without_buffer) {
    // A default series has no buffer at all, yet reading offset 0 still works and gives na: NaN
    // for floats, an empty optional for the other kinds.
    FloatSeries x;
    CHECK_EQ(x.size(), 0u);
    CHECK_EQ(x.capacity(), 0u);
    CHECK(std::isnan(x[0]));
    IntSeries n;
    CHECK(!n[0].has_value());
    BoolSeries b;
    CHECK(!b[0].has_value());
}

TEST(series_next_on_empty_stays_empty_and_set_appends) {
    FloatSeries x;
    // With no previous value to repeat, next on an empty series adds nothing, so the following set
    // appends the first element instead of replacing one.
    x.next();
    CHECK_EQ(x.size(), 0u);
    x.set(4.5);
    CHECK_EQ(x.size(), 1u);
    CHECK_EQ(x[0], 4.5);
}

TEST(series_next_repeats_last_value_and_set_replaces_it) {
    FloatSeries x;
    x.push(1.0);
    x.next(); // a step that opens but does not set repeats the previous value
    CHECK_EQ(x.size(), 2u);
    CHECK_EQ(x[0], 1.0);
    CHECK_EQ(x[1], 1.0);
    // The next repeats 1.0 as a third element; the set then overwrites that repeated value,
    // leaving 7.0 newest and 1.0 one step back.
    x.next();
    x.set(7.0);
    CHECK_EQ(x.size(), 3u);
    CHECK_EQ(x[0], 7.0);
    CHECK_EQ(x[1], 1.0);
    x.set(8.0); // set again in the same step: still one element for the step
    CHECK_EQ(x.size(), 3u);
    CHECK_EQ(x[0], 8.0);
}

TEST(series_push_appends_one_element_like_next_then_set) {
    FloatSeries pushed;
    FloatSeries stepped;
    for (double value : {3.0, -1.0, 2.5}) {
        pushed.push(value);
        // The free functions series_next, series_set and series_get drive the same protocol, so
        // pushing and stepping the same three values must read back equal at offsets 0 to 2.
        series_next(stepped);
        series_set(stepped, value);
    }
    CHECK_EQ(pushed.size(), 3u);
    CHECK_EQ(stepped.size(), 3u);
    for (std::int64_t k = 0; k < 3; ++k) CHECK_EQ(series_get(pushed, k), series_get(stepped, k));
}

TEST(series_look_back_by_offset_na_outside) {
    FloatSeries x;
    // Offset 0 is the newest element and larger offsets reach back, so after 10, 20 and 30 the
    // series reads 30, 20 and 10, and any offset outside 0 to 2 reads NaN.
    for (double value : {10.0, 20.0, 30.0}) x.push(value);
    CHECK_EQ(x[0], 30.0);
    CHECK_EQ(x[1], 20.0);
    CHECK_EQ(x[2], 10.0);
    CHECK(std::isnan(x[3]));
    CHECK(std::isnan(x[-1]));
    CHECK(std::isnan(x[int64_min]));
    CHECK(std::isnan(x[int64_max]));
    CHECK(std::isnan(x[1'000'000'000'000'000]));
}

TEST(series_nan_is_stored_like_any_value) {
    FloatSeries x;
    // A pushed NaN counts as an element: size is 2, and x[1] is NaN because it was stored, not
    // because it is out of range.
    x.push(std::nan(""));
    x.push(1.0);
    CHECK_EQ(x.size(), 2u);
    CHECK(std::isnan(x[1]));
}

TEST(series_optional_integers) {
    IntSeries n;
    n.push(5);
    n.push(std::nullopt);
    n.push(int64_max);
    n.push(int64_min + 1);
    n.push(0);
    // Offsets run against push order: the last push (0) is at offset 0, the first (5) at offset 4,
    // and the repeated element added by next sits past them.
    CHECK(n[0] == std::optional<std::int64_t>(0));
    CHECK(n[1] == std::optional<std::int64_t>(int64_min + 1));
    CHECK(n[2] == std::optional<std::int64_t>(int64_max));
    CHECK(!n[3].has_value());
    CHECK(n[4] == std::optional<std::int64_t>(5));
    CHECK(!n[5].has_value());
    n.next(); // repeats the newest element
    CHECK(n[0] == std::optional<std::int64_t>(0));
    // The reserved na marker cannot be stored as a value.
    CHECK_THROWS(n.push(int64_min), kovalt::ErrorKind::fatal);
    // Five pushes and one next make 6 elements, so the refused push left the series unchanged.
    CHECK_EQ(n.size(), 6u);
}

TEST(series_optional_booleans) {
    BoolSeries b;
    b.push(true);
    b.push(std::nullopt);
    b.push(false);
    CHECK(b[0] == std::optional<bool>(false));
    CHECK(!b[1].has_value());
    CHECK(b[2] == std::optional<bool>(true));
    CHECK(!b[3].has_value());
}

TEST(series_elements_are_plain_and_small) {
    // A double and an optional int64 each fit in 8 bytes because na is a reserved value rather
    // than a separate flag; an optional bool takes one byte.
    CHECK_EQ(sizeof(SeriesElement<double>::Stored), 8u);
    CHECK_EQ(sizeof(SeriesElement<std::optional<std::int64_t>>::Stored), 8u);
    CHECK_EQ(sizeof(SeriesElement<std::optional<bool>>::Stored), 1u);
    CHECK_EQ(sizeof(FloatSeries), 24u);
}

TEST(series_growth_is_amortised_with_little_slack) {
    free_kept_buffers(); // none to grow into: the series grows by half each time
    FloatSeries x;
    std::size_t reallocations = 0;
    std::size_t last_capacity = 0;
    const std::size_t count = 1'000'000;
    for (std::size_t i = 0; i < count; ++i) {
        x.push(static_cast<double>(i));
        // Each change of capacity is counted as one reallocation.
        if (x.capacity() != last_capacity) {
            ++reallocations;
            last_capacity = x.capacity();
        }
    }
    CHECK_EQ(x.size(), count);
    CHECK_EQ(x[0], static_cast<double>(count - 1));
    CHECK_EQ(x[static_cast<std::int64_t>(count - 1)], 0.0);
    // Growing by half: about log(1e6 / 4) / log(1.5) = 31 reallocations, and
    // the buffer never holds more than 1.5 times the elements.
    CHECK(reallocations < 40);
    // This bounds capacity by 1.5 times the count: with a million elements, at most 1.5 million
    // slots.
    CHECK(x.capacity() * 2 <= count * 3);
}

TEST(series_reserve_keeps_values) {
    FloatSeries x;
    x.push(1.0);
    x.reserve(100);
    CHECK(x.capacity() >= 100);
    CHECK_EQ(x[0], 1.0);
    // A request below the current capacity keeps the larger buffer.
    x.reserve(10); // never shrinks
    CHECK(x.capacity() >= 100);
}

TEST(series_copy_and_move) {
    FloatSeries x;
    for (double value : {1.0, 2.0, 3.0}) x.push(value);
    FloatSeries copy = x;
    copy.push(4.0);
    CHECK_EQ(x.size(), 3u);
    CHECK_EQ(copy.size(), 4u);
    // The copy is independent: x keeps 3 elements while the copy's oldest, 1.0, is now at offset 3
    // behind the pushed 4.0.
    CHECK_EQ(copy[3], 1.0);
    FloatSeries moved = std::move(copy);
    CHECK_EQ(moved.size(), 4u);
    CHECK_EQ(moved[0], 4.0);
    x = moved;
    CHECK_EQ(x.size(), 4u);
    FloatSeries empty;
    // Assigning an empty series makes x empty as well.
    x = empty;
    CHECK_EQ(x.size(), 0u);
}

// ---- Alert ------------------------------------------------------------------

TEST(alert_record_fields) {
    // The fields are given in the order title, message, bar_index, time.
    Alert alert{"Cross", std::nullopt, 5, utc(2024, 3, 1, 12)};
    CHECK(alert.title == std::optional<std::string>("Cross"));
    CHECK(!alert.message.has_value());
    CHECK_EQ(alert.bar_index, 5u);
    CHECK(alert.time == utc(2024, 3, 1, 12));
    // A default Alert has no title or message and bar index 0.
    Alert empty;
    CHECK(!empty.title && !empty.message);
    CHECK_EQ(empty.bar_index, 0u);
}

TEST(alert_time_text_is_rfc3339_with_utc_offset) {
    CHECK_EQ(alert_time_text(utc(2024, 3, 1, 12)), std::string("2024-03-01T12:00:00+00:00"));
    // 1.5 ms past the second: six digits; 250 ms: three; 1 ns: nine.
    CHECK_EQ(alert_time_text(utc(2024, 3, 1, 12, 0, 0, 1'500'000)), std::string("2024-03-01T12:00:00.001500+00:00"));
    CHECK_EQ(alert_time_text(utc(2024, 3, 1, 12, 0, 0, 250'000'000)), std::string("2024-03-01T12:00:00.250+00:00"));
    CHECK_EQ(alert_time_text(utc(2024, 3, 1, 12, 0, 0, 1)), std::string("2024-03-01T12:00:00.000000001+00:00"));
    // Years outside 0 to 9999 get a sign and may take more digits: year 10000 gives "+10000" and
    // year -1 gives "-0001".
    CHECK_EQ(alert_time_text(utc(10000, 1, 1)), std::string("+10000-01-01T00:00:00+00:00"));
    CHECK_EQ(alert_time_text(utc(-1, 12, 31, 23, 59, 59)), std::string("-0001-12-31T23:59:59+00:00"));
    // A default Instant prints as the Unix epoch.
    CHECK_EQ(alert_time_text(Instant{}), std::string("1970-01-01T00:00:00+00:00"));
}
