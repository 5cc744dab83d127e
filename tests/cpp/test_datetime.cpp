// UTC instants, the calendar behind them, durations and the resampling floors,
// with the emphasis on what is easy to get wrong: days before 1970, leap years,
// month ends and years outside 1 to 9999.
#include <cstdint>
#include <string>
#include <string_view>

#include "check.hpp"
#include "base/datetime.hpp"
#include "base/error.hpp"

namespace {

using kovalt::CivilDate;
using kovalt::Duration;
using kovalt::DurationUnit;
using kovalt::Instant;
using kovalt::utc;

// "fatal: <message>", "value: <message>", or "no error".
template <class Call>
std::string error_text(Call&& call) {
    // Only kovalt::Error is caught, so any other exception still leaves the test; a call that
    // returns normally falls through to "no error".
    try {
        call();
    } catch (const kovalt::Error& error) {
        // Only the fatal kind is labelled "fatal: ", and every other ErrorKind is reported as
        // "value: ", followed by the error's own message.
        return std::string(error.kind() == kovalt::ErrorKind::fatal ? "fatal: " : "value: ") + error.message();
    }
    return "no error";
}

// An empty part always counts as found, since find of an empty view returns 0.
bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

} // namespace

// Checks both directions at each date: days_from_civil gives the day count from 1970-01-01, and
// civil_from_days must return the same year, month and day. Year 0 and negative years follow the
// same calendar, so 0-12-31 is day -719163, one before 1-1-1.
TEST(civil_days_at_known_dates) {
    struct Case {
        std::int64_t year;
        unsigned month, day;
        std::int64_t days;
    };
    // Reference values from Python's date.toordinal() - 719163.
    static constexpr Case cases[] = {
        {1970, 1, 1, 0},        {1969, 12, 31, -1},      {1970, 3, 1, 59},     {2000, 2, 29, 11016},
        {2000, 3, 1, 11017},    {1900, 2, 28, -25509},   {1900, 3, 1, -25508}, {2024, 2, 29, 19782},
        {1, 1, 1, -719162},     {9999, 12, 31, 2932896}, {0, 12, 31, -719163}, {0, 2, 29, -719469},
        {-1, 12, 31, -719529},  {1600, 2, 29, -135081},
    };
    // Each row is tested both ways, so a mapping that is wrong in only one direction still fails.
    for (const Case& c : cases) {
        CHECK_EQ(kovalt::days_from_civil(c.year, c.month, c.day), c.days);
        CHECK((kovalt::civil_from_days(c.days) == CivilDate{c.year, c.month, c.day}));
    }
}

// Covers days from -800,000 to 3,000,000, which reaches past 1-1-1 (day -719162) and 9999-12-31
// (day 2932896), the ends of the table above.
TEST(civil_days_walk_every_day_across_eras) {
    // Each day must be the one after the previous: catches off-by-one month
    // ends, wrong leap days and era boundaries before and after the epoch.
    CivilDate previous = kovalt::civil_from_days(-800'000);
    // Once false, this flag stops the loop, so a broken calendar fails at its first bad day
    // instead of running the remaining millions of iterations.
    bool all_consecutive = true;
    for (std::int64_t day = -799'999; day <= 3'000'000 && all_consecutive; ++day) {
        const CivilDate date = kovalt::civil_from_days(day);
        // Ordinary step: same year and month, and the day goes up by exactly one.
        const bool next_in_month = date.year == previous.year && date.month == previous.month &&
                                   date.day == previous.day + 1;
        // Month change: allowed only when the previous day was the last day of its month by
        // days_in_month. It then goes either to the next month of the same year, or from December
        // to January of the next year.
        const bool month_start = date.day == 1 && previous.day == kovalt::days_in_month(previous.year, previous.month) &&
                                 ((date.month == previous.month + 1 && date.year == previous.year) ||
                                  (date.month == 1 && previous.month == 12 && date.year == previous.year + 1));
        // Every day must also round-trip through days_from_civil, so the two conversions cannot
        // agree on a shared mistake in only one direction.
        all_consecutive = (next_in_month || month_start) && kovalt::days_from_civil(date.year, date.month, date.day) == day;
        previous = date;
    }
    // A single CHECK for the whole walk, so a failure reports once rather than once per day.
    CHECK(all_consecutive);
}

// The rule is divisible by 4, except by 100 unless also by 400. The negative years show that it
// holds below 0: -4 and -400 are leap years, while -1 and -100 are not.
TEST(leap_years_and_month_lengths) {
    struct Case {
        std::int64_t year;
        bool leap;
    };
    static constexpr Case cases[] = {{2024, true}, {2023, false}, {2000, true}, {1900, false}, {0, true},
                                     {-4, true},   {-1, false},   {-100, false}, {-400, true}, {1600, true}};
    for (const Case& c : cases) {
        CHECK_EQ(kovalt::is_leap_year(c.year), c.leap);
        // February's length is the only month length that depends on the leap flag, so it is
        // checked for each year.
        CHECK_EQ(kovalt::days_in_month(c.year, 2), c.leap ? 29u : 28u);
    }
    // Spot checks on the fixed months: April has 30 days and December has 31.
    CHECK_EQ(kovalt::days_in_month(2023, 4), 30u);
    CHECK_EQ(kovalt::days_in_month(2023, 12), 31u);
}

// Weekdays count from 0 for Monday. Day 0 (1970-01-01) is a Thursday, 3, so 1969-12-29, three days
// earlier, is a Monday, 0.
TEST(weekdays_before_and_after_the_epoch) {
    struct Case {
        std::int64_t year;
        unsigned month, day, weekday; // 0 Monday
    };
    static constexpr Case cases[] = {{1970, 1, 1, 3}, {1970, 1, 5, 0}, {1969, 12, 29, 0},
                                     {2024, 1, 1, 0}, {1, 1, 1, 0},    {1969, 12, 28, 6}};
    for (const Case& c : cases) {
        // The weekday is taken from the day count, so this also covers day counts below 0.
        CHECK_EQ(kovalt::weekday_from_days(kovalt::days_from_civil(c.year, c.month, c.day)), c.weekday);
    }
}

TEST(civil_fields_of_instants_before_1970) {
    // Instant{-1, 500'000'000} is one second back plus half a second forward, that is -0.5 s, so
    // its civil time is 23:59:59.5 on the last day of 1969.
    const auto civil = kovalt::civil_from_instant(Instant{-1, 500'000'000});
    CHECK((civil == kovalt::CivilDateTime{1969, 12, 31, 23, 59, 59, 500'000'000}));
    CHECK((kovalt::instant_from_civil(civil) == Instant{-1, 500'000'000}));
    // 0:00:01 on 1969-12-31 is -86,400 + 1 = -86,399 seconds.
    CHECK((utc(1969, 12, 31, 0, 0, 1) == Instant{-86'399, 0}));
}

TEST(civil_fields_that_name_no_moment_are_refused) {
    // Each row breaks exactly one field: a day that is not in its month, month 13, day 0, hour 24,
    // minute or second 60, a full second of nanoseconds, or a year past latest_year.
    static constexpr kovalt::CivilDateTime refused[] = {
        {2023, 2, 29, 0, 0, 0, 0}, {2024, 13, 1, 0, 0, 0, 0},         {2024, 4, 31, 0, 0, 0, 0},
        {2024, 1, 0, 0, 0, 0, 0},  {2024, 1, 1, 24, 0, 0, 0},         {2024, 1, 1, 0, 60, 0, 0},
        {2024, 1, 1, 0, 0, 60, 0}, {2024, 1, 1, 0, 0, 0, 1'000'000'000}, {kovalt::latest_year + 1, 1, 1, 0, 0, 0, 0},
    };
    // instant_from_civil returns an empty result rather than throwing on fields that name no
    // moment.
    for (const auto& civil : refused) CHECK(!kovalt::instant_from_civil(civil));
    // The last nanosecond of a real leap day must still be accepted.
    CHECK(kovalt::instant_from_civil({2024, 2, 29, 23, 59, 59, 999'999'999}).has_value());
    // utc, unlike instant_from_civil, throws a fatal error on the same fields.
    CHECK_THROWS(utc(2023, 2, 29), kovalt::ErrorKind::fatal);
}

TEST(unix_milliseconds_round_toward_minus_infinity) {
    struct Case {
        Instant instant;
        std::int64_t millis;
    };
    // The rounding is toward minus infinity. {-1, 999'500'000} is -0.5 ms and gives -1, not 0, and
    // {0, 999'999} is just under 1 ms and gives 0.
    const Case cases[] = {
        {Instant{-1, 500'000'000}, -500}, {Instant{-1, 999'500'000}, -1}, {Instant{-1, 0}, -1000},
        {Instant{0, 999'999}, 0},         {Instant{1, 1'000'000}, 1001},   {utc(2024, 1, 1), 1'704'067'200'000},
        {utc(1, 1, 1), -62'135'596'800'000},
    };
    for (const Case& c : cases) CHECK_EQ(kovalt::unix_millis(c.instant), c.millis);
}

TEST(instant_text) {
    struct Case {
        Instant instant;
        std::string_view text;
    };
    // The fraction is trimmed to 3, 6 or 9 digits, whichever holds it exactly. Years 0 to 9999
    // take four digits with no sign, years below 0 take '-', and years above 9999 take '+'.
    const Case cases[] = {
        {utc(2024, 1, 1), "2024-01-01T00:00:00Z"},
        {utc(2024, 1, 1, 0, 0, 0, 500'000'000), "2024-01-01T00:00:00.500Z"},
        {utc(2024, 1, 1, 0, 0, 0, 123'456'000), "2024-01-01T00:00:00.123456Z"},
        {utc(2024, 1, 1, 0, 0, 0, 120'000), "2024-01-01T00:00:00.000120Z"},
        {utc(2024, 1, 1, 0, 0, 0, 1), "2024-01-01T00:00:00.000000001Z"},
        {Instant{-1, 500'000'000}, "1969-12-31T23:59:59.500Z"},
        {utc(1, 1, 1), "0001-01-01T00:00:00Z"},
        {utc(9999, 12, 31, 23, 59, 59), "9999-12-31T23:59:59Z"},
        {utc(0, 1, 1), "0000-01-01T00:00:00Z"},
        {utc(-1, 12, 31, 12), "-0001-12-31T12:00:00Z"},
        {utc(-12345, 6, 7), "-12345-06-07T00:00:00Z"},
        {utc(10000, 1, 1), "+10000-01-01T00:00:00Z"},
        {Instant::earliest(), "-262144-01-01T00:00:00Z"},
        {Instant::latest(), "+262143-12-31T23:59:59.999999999Z"},
    };
    for (const Case& c : cases) CHECK_EQ(kovalt::instant_text(c.instant), c.text);
    // An empty optional prints as "None", and a present one prints as Some(...) wrapped around
    // instant_text.
    CHECK_EQ(kovalt::optional_instant_debug(std::nullopt), "None");
    CHECK_EQ(kovalt::optional_instant_debug(utc(2024, 1, 1)), "Some(2024-01-01T00:00:00Z)");
}

// An empty OptionalInstant sorts before every instant, Instant::earliest() included, and is not
// less than itself.
TEST(optional_instants_order_none_first) {
    const kovalt::OptionalInstant none;
    const kovalt::OptionalInstant before_epoch = Instant{-1, 999'999'999};
    const kovalt::OptionalInstant epoch = Instant{0, 0};
    CHECK(none == kovalt::OptionalInstant{});
    CHECK(!(none < none));
    CHECK(none < Instant::earliest());
    CHECK(none < before_epoch);
    CHECK(before_epoch < epoch);
    CHECK(!(epoch <= before_epoch));
}

// Limits in each unit are the largest count that fits a signed 64-bit number of milliseconds.
// 9,223,372,036,854,775,807 / 1000 gives 9,223,372,036,854,775 seconds, and / 86,400,000 gives
// 106,751,991,167 days.
TEST(duration_range_and_unit_conversions) {
    struct Case {
        std::uint64_t count;
        DurationUnit unit;
        std::string_view expected; // "ok" or a part of the range error
    };
    // The duration range is a signed 64-bit count of milliseconds.
    static constexpr Case cases[] = {
        {9'223'372'036'854'775, DurationUnit::seconds, "ok"},
        {9'223'372'036'854'776, DurationUnit::seconds, "9223372036854776 seconds as a duration"},
        {UINT64_MAX, DurationUnit::seconds, "18446744073709551615 seconds as a duration"},
        {153'722'867'280'912, DurationUnit::minutes, "ok"},
        {153'722'867'280'913, DurationUnit::minutes, "minutes"},
        {2'562'047'788'015, DurationUnit::hours, "ok"},
        {2'562'047'788'016, DurationUnit::hours, "hours"},
        {106'751'991'167, DurationUnit::days, "ok"},
        {106'751'991'168, DurationUnit::days, "106751991168 days as a duration"},
        {15'250'284'452, DurationUnit::weeks, "ok"},
        {15'250'284'453, DurationUnit::weeks, "weeks"},
    };
    for (const Case& c : cases) {
        // The returned Duration is discarded; only whether from_count throws, and with what text,
        // is checked.
        const std::string outcome = error_text([&] { (void)Duration::from_count(c.count, c.unit); });
        if (c.expected == "ok") {
            CHECK_EQ(outcome, "no error");
        } else {
            // Every refusal is fatal and names the range, and the row's expected text must appear
            // in it.
            CHECK(contains(outcome, "fatal: date-time out of range: "));
            CHECK(contains(outcome, c.expected));
        }
    }
    CHECK((Duration::from_days(-2) == Duration::from_hours(-48)));
    CHECK((Duration::from_weeks(1) == Duration::from_seconds(604'800)));
    CHECK((Duration::max() == Duration::from_parts(9'223'372'036'854'775, 807'000'000)));
    CHECK((Duration::min() == Duration::from_parts(-9'223'372'036'854'775, -807'000'000)));
    CHECK_THROWS(Duration::from_parts(9'223'372'036'854'775, 808'000'000), kovalt::ErrorKind::fatal);
}

// timedelta_parts gives floored days, seconds in 0 to 86,399 and microseconds in 0 to 999,999. For
// -1.9 s: -1 day, 86,398 s and 100,000 µs, because -86,400 + 86,398.1 = -1.9. One nanosecond
// leaves 0 microseconds, since sub-microsecond parts are dropped.
TEST(duration_whole_seconds_and_timedelta_fields) {
    struct Case {
        Duration duration;
        std::int64_t whole_seconds;
        std::int64_t days;
        std::int32_t seconds, microseconds;
        std::string_view text;
    };
    const Case cases[] = {
        {Duration::from_parts(1, 900'000'000), 1, 0, 1, 900'000, "1.9s"},
        {Duration::from_parts(0, -500'000'000), 0, -1, 86'399, 500'000, "-0.5s"},
        {Duration::from_parts(-1, -900'000'000), -1, -1, 86'398, 100'000, "-1.9s"},
        {Duration::from_seconds(-1), -1, -1, 86'399, 0, "-1s"},
        {Duration::from_days(40), 3'456'000, 40, 0, 0, "3456000s"},
        {Duration::from_parts(0, 1), 0, 0, 0, 0, "0.000000001s"},
    };
    for (const Case& c : cases) {
        CHECK_EQ(c.duration.whole_seconds(), c.whole_seconds);
        const auto parts = c.duration.timedelta_parts();
        CHECK_EQ(parts.days, c.days);
        CHECK_EQ(parts.seconds, c.seconds);
        CHECK_EQ(parts.microseconds, c.microseconds);
        CHECK_EQ(kovalt::duration_text(c.duration), c.text);
    }
    // from_timedelta takes the same normalized parts back: -1 day + 86,399.5 s = -0.5 s.
    CHECK((Duration::from_timedelta(-1, 86'399, 500'000) == Duration::from_parts(0, -500'000'000)));
}

TEST(adding_durations_checks_the_range) {
    // Going one nanosecond back from the epoch borrows a whole second: {-1, 999'999'999}.
    CHECK((kovalt::add(utc(1970, 1, 1), Duration::from_parts(0, -1)) == Instant{-1, 999'999'999}));
    CHECK((kovalt::add(utc(2024, 2, 28, 12), Duration::from_days(1)) == utc(2024, 2, 29, 12)));
    // The range error names both operands as "<instant> + <duration>", each in its text form.
    CHECK_EQ(error_text([] { (void)kovalt::add(Instant::latest(), Duration::from_parts(0, 1)); }),
             "fatal: date-time out of range: +262143-12-31T23:59:59.999999999Z + 0.000000001s");
    CHECK(contains(error_text([] { (void)kovalt::add(Instant::earliest(), Duration::from_seconds(-1)); }),
                   "-262144-01-01T00:00:00Z + -1s"));
}

// Each floor returns the start of the cell of `count` units that holds the instant. Counts within
// the enclosing unit are aligned to it. Longer ones count from 1970; for example, with 100
// minutes, 2024-01-01 00:30 is minute 28,401,150 and starts at 28,401,100, which is 23:40 the day
// before.
TEST(grid_floors_including_before_1970) {
    using Floor = Instant (*)(Instant, std::uint64_t);
    struct Case {
        Floor floor;
        Instant instant;
        std::uint64_t count;
        Instant start;
    };
    const Case cases[] = {
        {kovalt::floor_years, utc(2024, 6, 1, 5), 5, utc(2020, 1, 1)},
        {kovalt::floor_years, utc(1968, 3, 1), 5, utc(1965, 1, 1)},
        {kovalt::floor_years, utc(1969, 12, 31, 23, 59, 59, 999'999'999), 1, utc(1969, 1, 1)},
        {kovalt::floor_years, utc(1, 3, 1), 5, utc(0, 1, 1)}, // outside Python's years
        {kovalt::floor_months, utc(2024, 5, 20), 3, utc(2024, 4, 1)},
        {kovalt::floor_months, utc(1969, 12, 15), 3, utc(1969, 10, 1)},
        {kovalt::floor_months, utc(1969, 2, 28), 12, utc(1969, 1, 1)},
        {kovalt::floor_months, utc(2024, 2, 29, 23), 1, utc(2024, 2, 1)},
        {kovalt::floor_weeks, utc(2024, 1, 3, 15), 1, utc(2024, 1, 1)},
        {kovalt::floor_weeks, utc(2024, 1, 1), 2, utc(2023, 12, 25)},
        {kovalt::floor_weeks, utc(1970, 1, 1), 1, utc(1969, 12, 29)},
        {kovalt::floor_weeks, utc(1970, 1, 4, 23), 2, utc(1969, 12, 22)},
        {kovalt::floor_weeks, utc(1970, 1, 5), 2, utc(1970, 1, 5)},
        {kovalt::floor_days, utc(1969, 12, 31, 12), 2, utc(1969, 12, 30)},
        {kovalt::floor_days, utc(1970, 1, 1, 5), 2, utc(1970, 1, 1)},
        {kovalt::floor_days, Instant{-1, 999'999'999}, 1, utc(1969, 12, 31)},
        {kovalt::floor_hours, utc(2024, 1, 1, 3, 59), 4, utc(2024, 1, 1)},
        {kovalt::floor_hours, utc(2024, 1, 1, 23, 30), 5, utc(2024, 1, 1, 20)},
        {kovalt::floor_hours, utc(1969, 12, 31, 22, 15), 4, utc(1969, 12, 31, 20)},
        {kovalt::floor_hours, utc(2024, 1, 1, 23), 24, utc(2024, 1, 1)},
        {kovalt::floor_minutes, utc(1969, 12, 31, 23, 59, 30), 15, utc(1969, 12, 31, 23, 45)},
        {kovalt::floor_minutes, utc(2024, 1, 1, 10, 7), 7, utc(2024, 1, 1, 10, 7)},
        {kovalt::floor_minutes, utc(2024, 1, 1, 10, 59), 45, utc(2024, 1, 1, 10, 45)},
        {kovalt::floor_minutes, utc(2024, 1, 1, 10, 59), 60, utc(2024, 1, 1, 10)},
        {kovalt::floor_seconds, Instant{-1, 500'000'000}, 10, utc(1969, 12, 31, 23, 59, 50)},
        {kovalt::floor_seconds, utc(2024, 1, 1, 0, 0, 59, 1), 60, utc(2024, 1, 1)},
        // Longer counts than the enclosing unit: cells counted from 1970.
        {kovalt::floor_minutes, utc(2024, 1, 1, 3, 59), 120, utc(2024, 1, 1, 2)},
        {kovalt::floor_minutes, utc(2024, 1, 1, 2, 59), 90, utc(2024, 1, 1, 1, 30)},
        {kovalt::floor_minutes, utc(2024, 1, 1, 0, 30), 100, utc(2023, 12, 31, 23, 40)},
        {kovalt::floor_minutes, utc(2024, 1, 1, 10, 59), 61, utc(2024, 1, 1, 10, 2)},
        {kovalt::floor_minutes, utc(1969, 12, 31, 23, 59), 120, utc(1969, 12, 31, 22)},
        {kovalt::floor_seconds, utc(2024, 1, 1, 0, 3, 59), 120, utc(2024, 1, 1, 0, 2)},
        {kovalt::floor_seconds, Instant{-1, 0}, 61, Instant{-61, 0}},
        {kovalt::floor_hours, utc(2024, 1, 1, 23), 100, utc(2023, 12, 29, 20)},
        {kovalt::floor_hours, utc(2024, 1, 1, 5), 48, utc(2023, 12, 31)},
        {kovalt::floor_hours, utc(1969, 12, 31, 5), 48, utc(1969, 12, 30)},
        {kovalt::floor_hours, utc(1969, 12, 29, 23), 25, utc(1969, 12, 29, 22)},
        // One cell from 1970 holds every later instant.
        {kovalt::floor_hours, utc(2024, 1, 1, 23), UINT64_MAX, utc(1970, 1, 1)},
        {kovalt::floor_minutes, Instant::latest(), std::uint64_t{1} << 63, utc(1970, 1, 1)},
        {kovalt::floor_seconds, utc(2024, 1, 1, 0, 0, 59, 1), UINT64_MAX, utc(1970, 1, 1)},
    };
    // Hours(48) lies on the cells of Days(2), before 1970 too.
    for (const std::int64_t day : {-3, -2, -1, 0, 1, 19'723, 19'724}) {
        // Noon of the given day as seconds since 1970, negative for days before it.
        const Instant noon{day * kovalt::seconds_per_day + 12 * 3600, 0};
        // Both floors must pick the same even day from 1970. For example, day 19,723 (2024-01-01)
        // floors to day 19,722.
        CHECK_EQ(kovalt::instant_text(kovalt::floor_hours(noon, 48)),
                 kovalt::instant_text(kovalt::floor_days(noon, 2)));
    }
    for (const Case& c : cases) {
        // Comparing the text forms makes a failing row print readable instants.
        CHECK_EQ(kovalt::instant_text(c.floor(c.instant, c.count)), kovalt::instant_text(c.start));
    }
    // The last second of 1969 is followed by midnight at the epoch itself.
    CHECK((kovalt::next_midnight(Instant{-1, 0}) == utc(1970, 1, 1)));
}

TEST(grid_floor_failures) {
    using Floor = Instant (*)(Instant, std::uint64_t);
    for (const Floor floor : {kovalt::floor_years, kovalt::floor_months, kovalt::floor_weeks, kovalt::floor_days,
                              kovalt::floor_hours, kovalt::floor_minutes, kovalt::floor_seconds}) {
        // A count of zero fails in every floor with the same division-by-zero message.
        CHECK_EQ(error_text([&] { (void)floor(utc(2024, 1, 1), 0); }),
                 "fatal: attempt to calculate the remainder with a divisor of zero");
    }
    // Grid cells anchored at 1970 that start before the earliest date.
    for (const Floor floor : {kovalt::floor_years, kovalt::floor_months, kovalt::floor_weeks, kovalt::floor_days}) {
        // A billion units counted back from 1970 lands before the earliest year, so the cell start
        // cannot be represented.
        CHECK(contains(error_text([&] { (void)floor(utc(1, 1, 1), 1'000'000'000); }),
                       "fatal: date-time out of range: start of the 1000000000-"));
    }
    // Cells of hours, minutes and seconds longer than their enclosing unit
    // count from 1970 too: before it, a huge count starts outside the range.
    CHECK_EQ(error_text([] { (void)kovalt::floor_hours(Instant{-1, 0}, UINT64_MAX); }),
             "fatal: date-time out of range: start of the 18446744073709551615-hour cell holding "
             "1969-12-31T23:59:59Z");
    // Instant::earliest() is not on a 61-minute boundary counted from 1970, so the start of its
    // cell lies before the range.
    CHECK_EQ(error_text([] { (void)kovalt::floor_minutes(Instant::earliest(), 61); }),
             "fatal: date-time out of range: start of the 61-minute cell holding -262144-01-01T00:00:00Z");
    CHECK_EQ(error_text([] { (void)kovalt::floor_seconds(Instant{-1, 0}, std::uint64_t{1} << 63); }),
             "fatal: date-time out of range: start of the 9223372036854775808-second cell holding "
             "1969-12-31T23:59:59Z");
    // The earliest date is a Tuesday: its Monday lies outside the range.
    CHECK_EQ(kovalt::weekday_from_days(kovalt::days_from_civil(kovalt::earliest_year, 1, 1)), 1u);
    CHECK(contains(error_text([] { (void)kovalt::floor_weeks(Instant::earliest(), 1); }), "Monday of the week"));
    // There is no midnight after the latest instant, so next_midnight throws.
    CHECK_THROWS(kovalt::next_midnight(Instant::latest()), kovalt::ErrorKind::fatal);
}
