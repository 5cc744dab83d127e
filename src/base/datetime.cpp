/*
 * Converts between instants and the proleptic Gregorian UTC calendar, formats instants and
 * durations as text, builds range-checked durations, adds durations to instants, and floors
 * instants to the cells of resampling grids. Instants are whole seconds plus a nanosecond part
 * kept in 0..999,999,999, and sums and products are done on exact 128-bit totals before being
 * split back by floor division. Results beyond the instant range or the duration limit go through
 * datetime_range_error, whose text is built only on failure. Year, month, week and day grids count
 * cells from 1970, while hour, minute and second grids restart within each day, hour or minute
 * when the count fits.
 */
#include "base/datetime.hpp"

#include <cstdio>

#include "base/error.hpp"

namespace kovalt {
namespace {

using Wide = __int128;

// Floor division and the non-negative remainder: the pair that keeps every
// calendar and grid computation right for instants before 1970, where C++'s
// truncating `/` and `%` would round toward the epoch instead of backward.
// The 64-bit pair serves the per-bar calendar work; the 128-bit one the grid
// arithmetic, where counts may be as large as 2^64 - 1 and must not wrap.
template <class Integer>
constexpr Integer floor_div_of(Integer value, Integer divisor) {
    // Truncating division, moved down one when a remainder exists and the signs differ:
    // floor_div(-7, 2) is -3 moved to -4, and floor_mod(-7, 2) is -7 - (-8) = 1.
    const Integer quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}
constexpr std::int64_t floor_div(std::int64_t value, std::int64_t divisor) { return floor_div_of(value, divisor); }
constexpr Wide wide_floor_div(Wide value, Wide divisor) { return floor_div_of(value, divisor); }
constexpr std::int64_t floor_mod(std::int64_t value, std::int64_t divisor) {
    return value - floor_div(value, divisor) * divisor;
}
constexpr Wide wide_floor_mod(Wide value, Wide divisor) { return value - wide_floor_div(value, divisor) * divisor; }

std::string wide_to_string(Wide value) {
    // Zero is handled apart since the digit loop below would emit nothing for it.
    if (value == 0) return "0";
    const bool negative = value < 0;
    // Work with the negative magnitude so that the most negative value needs
    // no special case.
    if (!negative) value = -value;
    std::string digits;
    while (value != 0) {
        // value % 10 lies in -9..0 for the negative magnitude, so '0' minus it is the digit;
        // digits are prepended, so -123 inserts 3, then 2, then 1 at the front, giving 123 and
        // then the sign.
        digits.insert(digits.begin(), static_cast<char>('0' - static_cast<int>(value % 10)));
        value /= 10;
    }
    return negative ? "-" + digits : digits;
}

// Hinnant's days_from_civil and civil_from_days: 400-year eras make the
// Gregorian cycle exact for every year, negative ones included.
constexpr std::int64_t days_from_civil_exact(std::int64_t year, unsigned month, unsigned day) {
    // Years are counted from March so that February, with its leap day, ends the year; January and
    // February fall in the previous year.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = floor_div(year, 400);
    const auto year_of_era = static_cast<unsigned>(year - era * 400);
    // Day within the March-based year: March 1 gives (0 + 2) / 5 = 0, January 1 gives (153 * 10 +
    // 2) / 5 = 306.
    const unsigned day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    // 719468 is the day count from 0000-03-01 to 1970-01-01: for 1970-01-01, year 1969 gives era
    // 4, year_of_era 369, day_of_year 306, day_of_era 135080, and 4 * 146097 + 135080 - 719468 =
    // 0.
    return era * 146097 + static_cast<std::int64_t>(day_of_era) - 719468;
}

constexpr std::int64_t earliest_day = days_from_civil_exact(earliest_year, 1, 1);
constexpr std::int64_t latest_day = days_from_civil_exact(latest_year, 12, 31);
constexpr Wide earliest_total_nanoseconds = Wide{earliest_day} * seconds_per_day * nanoseconds_per_second;
// The last nanosecond of December 31 of latest_year, one nanosecond before the following midnight.
constexpr Wide latest_total_nanoseconds =
    (Wide{latest_day} * seconds_per_day + seconds_per_day) * nanoseconds_per_second - 1;

// A signed 64-bit count of milliseconds, in nanoseconds.
constexpr Wide duration_limit_nanoseconds = Wide{INT64_MAX} * 1'000'000;

constexpr Wide total_nanoseconds(Instant instant) {
    return Wide{instant.seconds} * nanoseconds_per_second + instant.nanoseconds;
}

constexpr Wide total_nanoseconds(Duration duration) {
    return Wide{duration.floor_seconds()} * nanoseconds_per_second + duration.subsecond_nanoseconds();
}

// Splits by floor so the nanosecond part is never negative: a total of -1 ns becomes second -1 and
// nanosecond 999,999,999.
constexpr Instant instant_from_total(Wide total) {
    return Instant{static_cast<std::int64_t>(wide_floor_div(total, nanoseconds_per_second)),
                   static_cast<std::uint32_t>(wide_floor_mod(total, nanoseconds_per_second))};
}

// Midnight of the day, or None outside the range of dates. Callers build the
// error text only on failure, since floors run once per bar.
std::optional<Instant> midnight_of_day(Wide day) {
    if (day < earliest_day || day > latest_day) return std::nullopt;
    return Instant{static_cast<std::int64_t>(day * seconds_per_day), 0};
}

// Floor division keeps instants before 1970 in the right day: second -1 is day -1 at second of day
// 86,399, that is 1969-12-31 23:59:59.
constexpr std::int64_t day_of(Instant instant) { return floor_div(instant.seconds, seconds_per_day); }

constexpr std::int64_t second_of_day(Instant instant) { return floor_mod(instant.seconds, seconds_per_day); }

void require_count(std::uint64_t count) {
    // Every floor below calls this before reducing by count, so a zero count stops through fatal
    // instead of dividing by zero.
    if (count == 0) fatal("attempt to calculate the remainder with a divisor of zero");
}

std::string grid_computation(std::string_view cell, Instant instant, std::uint64_t count) {
    // For a month grid of 3 this reads start of the 3-month cell holding, followed by the
    // instant's text.
    return "start of the " + std::to_string(count) + "-" + std::string(cell) + " cell holding " +
           instant_text(instant);
}

const char* unit_name(DurationUnit unit) {
    switch (unit) {
    case DurationUnit::seconds: return "seconds";
    case DurationUnit::minutes: return "minutes";
    case DurationUnit::hours: return "hours";
    case DurationUnit::days: return "days";
    case DurationUnit::weeks: return "weeks";
    }
    // Only a value outside the enumerators reaches this fallback.
    return "?";
}

std::int64_t unit_seconds(DurationUnit unit) {
    switch (unit) {
    case DurationUnit::seconds: return 1;
    case DurationUnit::minutes: return 60;
    case DurationUnit::hours: return 3'600;
    case DurationUnit::days: return seconds_per_day;
    case DurationUnit::weeks: return 7 * seconds_per_day;
    }
    // An unknown unit counts as one second.
    return 1;
}

void append_padded(std::string& out, std::uint64_t value, int width) {
    char buffer[24];
    // Zero-padded to at least width digits and never truncated: 7 with width 2 is 07, 12345 with
    // width 4 stays 12345; 24 bytes hold the 20 digits of any 64-bit value.
    const int length = std::snprintf(buffer, sizeof buffer, "%0*llu", width, static_cast<unsigned long long>(value));
    out.append(buffer, static_cast<std::size_t>(length));
}

} // namespace

// ---- Calendar ---------------------------------------------------------------

bool is_leap_year(std::int64_t year) noexcept {
    // floor_mod keeps the rule for negative years: -4 and 2000 are leap years, 1900 is not.
    return floor_mod(year, 4) == 0 && (floor_mod(year, 100) != 0 || floor_mod(year, 400) == 0);
}

unsigned days_in_month(std::int64_t year, unsigned month) noexcept {
    static constexpr unsigned lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && is_leap_year(year)) return 29;
    // A month outside 1..12 has 0 days, so instant_from_civil rejects every day of it.
    return month >= 1 && month <= 12 ? lengths[month - 1] : 0;
}

std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) noexcept {
    return days_from_civil_exact(year, month, day);
}

CivilDate civil_from_days(std::int64_t days_since_epoch) noexcept {
    const std::int64_t shifted = days_since_epoch + 719468; // days since 0000-03-01
    const std::int64_t era = floor_div(shifted, 146097);
    const auto day_of_era = static_cast<unsigned>(shifted - era * 146097);
    // Removes the leap days counted so far, one per 1460 days, added back each 36524 and removed
    // again at 146096, before dividing by 365.
    const unsigned year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const unsigned day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const unsigned shifted_month = (5 * day_of_year + 2) / 153; // 0 is March
    const unsigned day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
    // Shifted months 10 and 11 are January and February, which belong to the next civil year,
    // hence the added year below; day 0 traces to shifted 719468, era 4, day_of_era 135080,
    // year_of_era 369, day_of_year 306, shifted month 10, giving 1970-01-01.
    const unsigned month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
    const auto year = static_cast<std::int64_t>(era * 400 + year_of_era) + (month <= 2 ? 1 : 0);
    return CivilDate{year, month, day};
}

// Weekday 0 is Monday; day -1, 1969-12-31, gives floor_mod(2, 7) = 2, a Wednesday.
unsigned weekday_from_days(std::int64_t days_since_epoch) noexcept {
    // 1970-01-01 was a Thursday, weekday 3.
    return static_cast<unsigned>(floor_mod(days_since_epoch + 3, 7));
}

// ---- Instants ---------------------------------------------------------------

Instant Instant::earliest() noexcept { return instant_from_total(earliest_total_nanoseconds); }
Instant Instant::latest() noexcept { return instant_from_total(latest_total_nanoseconds); }

CivilDateTime civil_from_instant(Instant instant) noexcept {
    const CivilDate date = civil_from_days(day_of(instant));
    // second_of_day is 0..86399, so the hour never exceeds 23.
    const auto seconds = static_cast<unsigned>(second_of_day(instant));
    return CivilDateTime{date.year,          date.month,   date.day, seconds / 3600, seconds / 60 % 60,
                         seconds % 60, instant.nanoseconds};
}

// Returns none for any field out of range, including a second of 60, instead of failing.
std::optional<Instant> instant_from_civil(const CivilDateTime& civil) noexcept {
    if (civil.year < earliest_year || civil.year > latest_year) return std::nullopt;
    if (civil.month < 1 || civil.month > 12) return std::nullopt;
    if (civil.day < 1 || civil.day > days_in_month(civil.year, civil.month)) return std::nullopt;
    if (civil.hour > 23 || civil.minute > 59 || civil.second > 59) return std::nullopt;
    if (civil.nanosecond >= nanoseconds_per_second) return std::nullopt;
    const std::int64_t day = days_from_civil(civil.year, civil.month, civil.day);
    return Instant{day * seconds_per_day + civil.hour * 3600 + civil.minute * 60 + civil.second,
                   civil.nanosecond};
}

Instant utc(std::int64_t year, unsigned month, unsigned day, unsigned hour, unsigned minute, unsigned second,
            std::uint32_t nanosecond) {
    const auto instant = instant_from_civil({year, month, day, hour, minute, second, nanosecond});
    // utc is the failing form of instant_from_civil, listing every field in the fatal text.
    if (!instant) {
        fatal("not a UTC date-time in range: " + std::to_string(year) + "-" + std::to_string(month) + "-" +
              std::to_string(day) + " " + std::to_string(hour) + ":" + std::to_string(minute) + ":" +
              std::to_string(second) + " and " + std::to_string(nanosecond) + " ns");
    }
    return *instant;
}

std::int64_t unix_millis(Instant instant) noexcept {
    // Sub-millisecond nanoseconds are dropped toward the earlier time, since they are never
    // negative: Instant{-1, 500,000,000} gives -1000 + 500 = -500.
    return instant.seconds * 1000 + static_cast<std::int64_t>(instant.nanoseconds / 1'000'000);
}

void append_instant_text(std::string& out, Instant instant) {
    const CivilDateTime civil = civil_from_instant(instant);
    // Years 0 to 9999 print as four digits; others get an explicit sign and at least four digits,
    // so -44 is -0044 and 12345 is +12345.
    if (civil.year >= 0 && civil.year <= 9999) {
        append_padded(out, static_cast<std::uint64_t>(civil.year), 4);
    } else {
        out += civil.year < 0 ? '-' : '+';
        const std::uint64_t magnitude =
            civil.year < 0 ? 0 - static_cast<std::uint64_t>(civil.year) : static_cast<std::uint64_t>(civil.year);
        append_padded(out, magnitude, 4);
    }
    out += '-';
    append_padded(out, civil.month, 2);
    out += '-';
    append_padded(out, civil.day, 2);
    out += 'T';
    append_padded(out, civil.hour, 2);
    out += ':';
    append_padded(out, civil.minute, 2);
    out += ':';
    append_padded(out, civil.second, 2);
    if (civil.nanosecond != 0) {
        out += '.';
        // The fraction uses the shortest of 3, 6 or 9 digits that is exact: 500,000,000 ns prints
        // .500, 1,500,000 ns prints .001500.
        if (civil.nanosecond % 1'000'000 == 0) {
            append_padded(out, civil.nanosecond / 1'000'000, 3);
        } else if (civil.nanosecond % 1'000 == 0) {
            append_padded(out, civil.nanosecond / 1'000, 6);
        } else {
            append_padded(out, civil.nanosecond, 9);
        }
    }
    out += 'Z';
}

std::string instant_text(Instant instant) {
    std::string out;
    append_instant_text(out, instant);
    return out;
}

void append_optional_instant_debug(std::string& out, const OptionalInstant& instant) {
    // Writes None, or Some( with the instant text and a closing parenthesis.
    if (!instant) {
        out += "None";
        return;
    }
    out += "Some(";
    append_instant_text(out, *instant);
    out += ')';
}

std::string optional_instant_debug(const OptionalInstant& instant) {
    std::string out;
    append_optional_instant_debug(out, instant);
    return out;
}

// ---- Durations --------------------------------------------------------------

void datetime_range_error(std::string_view computation) {
    fatal("date-time out of range: " + std::string(computation));
}

// Every duration is built here, from its exact total in nanoseconds, checked
// against the range. The error text is built only on failure, since the
// resamplers convert a period once per bucket.
struct DurationAccess {
    template <class DescribeComputation>
    static Duration checked(Wide total, DescribeComputation&& describe) {
        // The bound is symmetric, so Duration::min is the exact negation of Duration::max.
        if (total > duration_limit_nanoseconds || total < -duration_limit_nanoseconds) {
            datetime_range_error(describe());
        }
        // Floor split as for instants: -1,500,000,000 ns is stored as -2 s and 500,000,000 ns.
        return Duration(static_cast<std::int64_t>(wide_floor_div(total, nanoseconds_per_second)),
                        static_cast<std::uint32_t>(wide_floor_mod(total, nanoseconds_per_second)));
    }

    // Whole units of either sign. Even the largest unsigned count of weeks
    // stays far inside 128 bits.
    static Duration of_units(Wide count, DurationUnit unit) {
        // The failure text reads like 5 weeks as a duration.
        return checked(count * unit_seconds(unit) * nanoseconds_per_second,
                       [&] { return wide_to_string(count) + " " + unit_name(unit) + " as a duration"; });
    }
};

Duration Duration::from_seconds(std::int64_t count) { return DurationAccess::of_units(count, DurationUnit::seconds); }
Duration Duration::from_minutes(std::int64_t count) { return DurationAccess::of_units(count, DurationUnit::minutes); }
Duration Duration::from_hours(std::int64_t count) { return DurationAccess::of_units(count, DurationUnit::hours); }
Duration Duration::from_days(std::int64_t count) { return DurationAccess::of_units(count, DurationUnit::days); }
Duration Duration::from_weeks(std::int64_t count) { return DurationAccess::of_units(count, DurationUnit::weeks); }
// The unsigned count is widened before scaling, so a count whose nanoseconds pass the limit fails
// rather than wrapping.
Duration Duration::from_count(std::uint64_t count, DurationUnit unit) { return DurationAccess::of_units(count, unit); }

Duration Duration::from_parts(std::int64_t seconds, std::int64_t nanoseconds) {
    // The nanosecond part need not be normalised: from_parts(1, -1) is 999,999,999 ns.
    return DurationAccess::checked(Wide{seconds} * nanoseconds_per_second + nanoseconds, [&] {
        return std::to_string(seconds) + " s and " + std::to_string(nanoseconds) + " ns as a duration";
    });
}

Duration Duration::from_timedelta(std::int64_t days, std::int64_t seconds, std::int64_t microseconds) {
    // Combined exactly, whatever the signs: days 0, seconds -1, microseconds 0 is -1,000,000,000
    // ns.
    const Wide total = (Wide{days} * seconds_per_day + seconds) * nanoseconds_per_second + Wide{microseconds} * 1000;
    return DurationAccess::checked(total, [&] {
        return "timedelta of " + std::to_string(days) + " days, " + std::to_string(seconds) + " s and " +
               std::to_string(microseconds) + " us as a duration";
    });
}

Duration Duration::max() noexcept {
    // The limit itself passes the check, so the empty describer is never called.
    return DurationAccess::checked(duration_limit_nanoseconds, [] { return std::string(); });
}

Duration Duration::min() noexcept {
    return DurationAccess::checked(-duration_limit_nanoseconds, [] { return std::string(); });
}

std::int64_t Duration::whole_seconds() const noexcept {
    // Rounds toward zero: -1.5 s, stored as -2 s and 500,000,000 ns, gives -1.
    return seconds_ < 0 && nanoseconds_ != 0 ? seconds_ + 1 : seconds_;
}

Duration::TimedeltaParts Duration::timedelta_parts() const noexcept {
    // Sub-microsecond nanoseconds are dropped toward the earlier time, and the day is floored so
    // seconds and microseconds are never negative: -1 ns becomes day -1, 86399 s, 999999
    // microseconds.
    const Wide microseconds = wide_floor_div(total_nanoseconds(*this), 1000);
    const Wide microseconds_per_day = Wide{seconds_per_day} * 1'000'000;
    const Wide day = wide_floor_div(microseconds, microseconds_per_day);
    const Wide within_day = microseconds - day * microseconds_per_day;
    return TimedeltaParts{static_cast<std::int64_t>(day), static_cast<std::int32_t>(within_day / 1'000'000),
                          static_cast<std::int32_t>(within_day % 1'000'000)};
}

std::string duration_text(Duration duration) {
    Wide total = total_nanoseconds(duration);
    std::string out;
    // The sign is taken off first so the seconds and fraction are printed from the magnitude: -1.5
    // s prints -1.5s.
    if (total < 0) {
        out += '-';
        total = -total;
    }
    out += wide_to_string(total / nanoseconds_per_second);
    auto fraction = static_cast<std::uint32_t>(total % nanoseconds_per_second);
    if (fraction != 0) {
        int width = 9;
        // Trailing zeros are trimmed by narrowing the width: 500,000,000 ns becomes 5 at width 1,
        // so 2.5 s prints 2.5s, while a whole 2 s prints 2s.
        while (fraction % 10 == 0) {
            fraction /= 10;
            --width;
        }
        out += '.';
        append_padded(out, fraction, width);
    }
    out += 's';
    return out;
}

Instant add(Instant instant, Duration duration) {
    const Wide total = total_nanoseconds(instant) + total_nanoseconds(duration);
    // Checked on the exact 128-bit sum, so neither part can overflow before the test.
    if (total < earliest_total_nanoseconds || total > latest_total_nanoseconds) {
        datetime_range_error(instant_text(instant) + " + " + duration_text(duration));
    }
    return instant_from_total(total);
}

// ---- UTC floors of the resampling grids -------------------------------------

Instant floor_years(Instant instant, std::uint64_t count) {
    require_count(count);
    const std::int64_t year = civil_from_days(day_of(instant)).year;
    // Cells of count years from 1970: year 2023 with count 5 gives 53 mod 5 = 3, start 2020; year
    // 1968 gives -2 mod 5 = 3, start 1965.
    const Wide start_year = year - wide_floor_mod(Wide{year} - 1970, count);
    // The start never lies after the instant, so only the lower bound can fail.
    if (start_year < earliest_year) datetime_range_error(grid_computation("year", instant, count));
    // start_year lies between earliest_year and the instant's year here, so the optional holds a
    // value.
    return *midnight_of_day(days_from_civil(static_cast<std::int64_t>(start_year), 1, 1));
}

Instant floor_months(Instant instant, std::uint64_t count) {
    require_count(count);
    const CivilDate date = civil_from_days(day_of(instant));
    // Months since 1970-01: August 2023 with count 3 is 53 * 12 + 7 = 643, cut to 642, which is
    // year 1970 + 53 and month 6 + 1, July 2023.
    const Wide month_index = (Wide{date.year} - 1970) * 12 + (date.month - 1);
    const Wide start_index = month_index - wide_floor_mod(month_index, count);
    const Wide start_year = 1970 + wide_floor_div(start_index, 12);
    if (start_year < earliest_year) datetime_range_error(grid_computation("month", instant, count));
    const auto start_month = static_cast<unsigned>(wide_floor_mod(start_index, 12)) + 1;
    return *midnight_of_day(days_from_civil(static_cast<std::int64_t>(start_year), start_month, 1));
}

Instant floor_weeks(Instant instant, std::uint64_t count) {
    require_count(count);
    const std::int64_t day = day_of(instant);
    // weekday_from_days counts Monday as 0, so subtracting it gives the Monday of the week.
    const auto monday = midnight_of_day(Wide{day} - weekday_from_days(day));
    if (!monday) datetime_range_error("Monday of the week holding " + instant_text(instant));
    if (count == 1) return *monday;
    // Multi-week cells count from the first Monday after the epoch, 1970-01-05.
    const Wide monday_day = day_of(*monday);
    // Day 4 is 1970-01-05; with count 2, the Monday day 11 gives (11 - 4) mod 14 = 7, so the cell
    // starts on day 4.
    const auto start = midnight_of_day(monday_day - wide_floor_mod(monday_day - 4, Wide{count} * 7));
    if (!start) datetime_range_error(grid_computation("week", instant, count));
    return *start;
}

Instant floor_days(Instant instant, std::uint64_t count) {
    require_count(count);
    const Wide day = day_of(instant);
    // Cells count from 1970-01-01 and ignore weekdays: with count 7, day 10 gives 10 mod 7 = 3, a
    // start on day 7, which is a Thursday.
    const auto start = midnight_of_day(day - wide_floor_mod(day, count));
    if (!start) datetime_range_error(grid_computation("day", instant, count));
    return *start;
}

namespace {
// The start of the cell of `count` units of `unit_seconds` that holds the
// instant, the cells running unbroken from 1970. Out of line: resampling to a
// count within the enclosing unit, the common case, stays a few instructions.
[[gnu::noinline]] Instant floor_from_1970(Instant instant, std::uint64_t count, std::int64_t unit_seconds,
                                          std::string_view cell) {
    // The nanosecond part is dropped, so cell starts are whole seconds; the product of count and
    // unit stays within 128 bits for any 64-bit count.
    const Wide start = instant.seconds - wide_floor_mod(instant.seconds, Wide{count} * unit_seconds);
    // The start never lies after the instant, so only the lower bound can fail.
    if (start < Wide{earliest_day} * seconds_per_day) datetime_range_error(grid_computation(cell, instant, count));
    return Instant{static_cast<std::int64_t>(start), 0};
}

// The start of the cell of `count` units (of `unit_seconds` each) that holds
// the instant, on a grid that restarts with each enclosing unit of
// `units_per_enclosing` units while the count fits in one, and otherwise runs
// unbroken from 1970. The restarting grid keeps its narrow arithmetic: the
// count is at most the units of the enclosing one there. The units are
// template arguments so that the per-bucket divisions are by constants.
template <std::int64_t unit_seconds, std::uint64_t units_per_enclosing>
Instant floor_clock_grid(Instant instant, std::uint64_t count, std::string_view cell) {
    require_count(count);
    // A count above the units of the enclosing unit, such as 25 hours, runs on the unbroken grid
    // from 1970.
    if (count > units_per_enclosing) return floor_from_1970(instant, count, unit_seconds, cell);
    constexpr std::int64_t enclosing_seconds = static_cast<std::int64_t>(units_per_enclosing) * unit_seconds;
    const std::int64_t enclosing_start = floor_div(instant.seconds, enclosing_seconds) * enclosing_seconds;
    // enclosing_start is floored, so this is never negative even before 1970.
    const std::int64_t unit = (instant.seconds - enclosing_start) / unit_seconds;
    // floor_hours with count 5 at 23:30 gives unit 23, cut to 20, so the start is 20:00; the grid
    // restarts at midnight, leaving the last cell of each day 4 hours long.
    return Instant{enclosing_start + (unit - unit % static_cast<std::int64_t>(count)) * unit_seconds, 0};
}
} // namespace

Instant floor_hours(Instant instant, std::uint64_t count) {
    return floor_clock_grid<3600, hours_per_day>(instant, count, "hour");
}

Instant floor_minutes(Instant instant, std::uint64_t count) {
    return floor_clock_grid<60, minutes_per_hour>(instant, count, "minute");
}

Instant floor_seconds(Instant instant, std::uint64_t count) {
    return floor_clock_grid<1, seconds_per_minute>(instant, count, "second");
}

Instant next_midnight(Instant instant) {
    const auto midnight = midnight_of_day(Wide{day_of(instant)} + 1);
    // Fails when the day after lies beyond the date range.
    if (!midnight) datetime_range_error("midnight after " + instant_text(instant));
    return *midnight;
}

bool within_datetime_years(Instant instant) noexcept {
    // Computed once; the range is half-open, up to but not including January 1 after
    // latest_datetime_year.
    static const std::int64_t earliest = days_from_civil(earliest_datetime_year, 1, 1) * seconds_per_day;
    static const std::int64_t beyond = days_from_civil(latest_datetime_year + 1, 1, 1) * seconds_per_day;
    return earliest <= instant.seconds && instant.seconds < beyond;
}

} // namespace kovalt
