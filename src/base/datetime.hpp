// UTC instants and signed durations with nanosecond precision, the proleptic
// Gregorian calendar behind them, Unix milliseconds, the instant text, and the
// UTC floors of the resampling grids.
//
// An instant is whole seconds since 1970-01-01T00:00:00Z, counted downward
// before it, plus a nanosecond within the second that is never negative, so
// every calendar and floor computation below uses floor division and the
// non-negative remainder and stays right before 1970.
//
// Every computation that would leave the representable range ends the call
// with the date-time range fatal error, whose message names the computation.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kovalt {

inline constexpr std::int64_t nanoseconds_per_second = 1'000'000'000;
inline constexpr std::int64_t seconds_per_day = 86'400;

// ---- Calendar ---------------------------------------------------------------

struct CivilDate {
    std::int64_t year;
    unsigned month; // 1 to 12
    unsigned day;   // 1 to the length of the month

    friend constexpr bool operator==(const CivilDate&, const CivilDate&) = default;
};

bool is_leap_year(std::int64_t year) noexcept;
unsigned days_in_month(std::int64_t year, unsigned month) noexcept;

// Days from 1970-01-01 to the date, negative before it. The date must be valid.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) noexcept;
// Any day an instant can fall on; days near the ends of 64 bits are not dates.
CivilDate civil_from_days(std::int64_t days_since_epoch) noexcept;

// 0 for Monday up to 6 for Sunday.
unsigned weekday_from_days(std::int64_t days_since_epoch) noexcept;

// The range of dates every instant and floor stays within. Python's datetime
// holds years 1 to 9999; the grids of resampling can step outside it (a
// five-year grid puts 0001 into the bucket of year 0), so the range is wider.
inline constexpr std::int64_t earliest_year = -262'144;
inline constexpr std::int64_t latest_year = 262'143;

// The years Python's datetime holds, 1 to 9999: a bar time outside them is
// kept, but cannot be read back as a datetime.
inline constexpr std::int64_t earliest_datetime_year = 1;
inline constexpr std::int64_t latest_datetime_year = 9999;

// ---- Instants ---------------------------------------------------------------

struct Instant {
    std::int64_t seconds = 0;     // since 1970-01-01T00:00:00Z, floored
    std::uint32_t nanoseconds = 0; // within the second, 0 to 999999999

    // Orders by time, since seconds are floored and nanoseconds never negative.
    friend constexpr auto operator<=>(const Instant&, const Instant&) = default;

    static Instant earliest() noexcept; // earliest_year-01-01T00:00:00Z
    static Instant latest() noexcept;   // latest_year-12-31T23:59:59.999999999Z
};

// An optional instant of a bar. std::optional already orders the way bars need:
// None before every instant, two None values equal. Sorting, merging and the
// sanity check rely on exactly that order.
using OptionalInstant = std::optional<Instant>;

struct CivilDateTime {
    std::int64_t year;
    unsigned month;  // 1 to 12
    unsigned day;    // 1 to 31
    unsigned hour;   // 0 to 23
    unsigned minute; // 0 to 59
    unsigned second; // 0 to 59
    std::uint32_t nanosecond; // 0 to 999999999

    friend constexpr bool operator==(const CivilDateTime&, const CivilDateTime&) = default;
};

CivilDateTime civil_from_instant(Instant instant) noexcept;

// None for fields that name no moment (month 13, February 30, hour 24, ...) or
// a date outside the range above.
std::optional<Instant> instant_from_civil(const CivilDateTime& civil) noexcept;

// The instant of a UTC wall-clock time; fields that name no moment are a fatal
// error. For code and tests that write instants literally.
Instant utc(std::int64_t year, unsigned month, unsigned day, unsigned hour = 0, unsigned minute = 0,
            unsigned second = 0, std::uint32_t nanosecond = 0);

// Whole milliseconds since the epoch, rounded toward minus infinity: the floored
// seconds times 1000 plus the truncated milliseconds of the non-negative
// nanosecond part, so half a second before the epoch is -500. The indicators'
// time series and the Pine Script export both use it.
std::int64_t unix_millis(Instant instant) noexcept;

// "YYYY-MM-DDTHH:MM:SS" with an optional fraction and a final "Z". The fraction
// appears only when the nanosecond is not 0 and has 3, 6 or 9 digits: the
// fewest of those that show it exactly. A year outside 0 to 9999 carries its
// sign and at least four digits ("-0001", "+10000").
std::string instant_text(Instant instant);
// Whether the instant falls in the years Python's datetime holds.
bool within_datetime_years(Instant instant) noexcept;
void append_instant_text(std::string& out, Instant instant);

// "None" or "Some(" + the instant text + ")".
std::string optional_instant_debug(const OptionalInstant& instant);
void append_optional_instant_debug(std::string& out, const OptionalInstant& instant);

// ---- Durations --------------------------------------------------------------

enum class DurationUnit { seconds, minutes, hours, days, weeks };

// A signed span of time with nanosecond precision. Its range is that of a
// signed 64-bit count of milliseconds (about 292 million years either way),
// which fixes the largest bar periods: Seconds(9223372036854775) still fits,
// Seconds(9223372036854776) does not.
class Duration {
public:
    constexpr Duration() noexcept = default;

    // Whole units; a count whose length leaves the range is the date-time
    // range fatal error naming the unit ("... 106751991168 days as a duration").
    static Duration from_seconds(std::int64_t count);
    static Duration from_minutes(std::int64_t count);
    static Duration from_hours(std::int64_t count);
    static Duration from_days(std::int64_t count);
    static Duration from_weeks(std::int64_t count);
    // Bar periods count their units unsigned; same checks and messages.
    static Duration from_count(std::uint64_t count, DurationUnit unit);

    // Any combination of seconds and nanoseconds, both of either sign.
    static Duration from_parts(std::int64_t seconds, std::int64_t nanoseconds);
    // Python's timedelta fields; the binding layer reads them as they are.
    static Duration from_timedelta(std::int64_t days, std::int64_t seconds, std::int64_t microseconds);

    static Duration max() noexcept;
    static Duration min() noexcept;

    constexpr std::int64_t floor_seconds() const noexcept { return seconds_; }
    constexpr std::uint32_t subsecond_nanoseconds() const noexcept { return nanoseconds_; }
    // Whole seconds rounded toward zero: 1.9 s gives 1 and -0.5 s gives 0.
    std::int64_t whole_seconds() const noexcept;

    // Python's normalized timedelta fields (seconds 0 to 86399, microseconds 0
    // to 999999); nanoseconds below a microsecond are dropped toward minus
    // infinity, as the timedelta's own normalization does for its fields.
    struct TimedeltaParts {
        std::int64_t days;
        std::int32_t seconds;
        std::int32_t microseconds;
    };
    TimedeltaParts timedelta_parts() const noexcept;

    friend constexpr auto operator<=>(const Duration&, const Duration&) = default;

private:
    constexpr Duration(std::int64_t seconds, std::uint32_t nanoseconds) noexcept
        : seconds_(seconds), nanoseconds_(nanoseconds) {}
    // The checked construction from exact totals, kept in datetime.cpp.
    friend struct DurationAccess;

    std::int64_t seconds_ = 0;      // floored, like an instant's
    std::uint32_t nanoseconds_ = 0; // 0 to 999999999
};

// "90s", "-1.5s", "0.000000001s".
std::string duration_text(Duration duration);

// instant + duration; leaving the range of instants is the date-time range
// fatal error naming both operands.
Instant add(Instant instant, Duration duration);

// Ends the call with the date-time range fatal error for `computation`.
[[noreturn]] void datetime_range_error(std::string_view computation);

// ---- UTC floors of the resampling grids -------------------------------------
//
// Each returns the start of the grid cell that holds the instant; every field
// below the cell's unit is zero. A count of 0 is the fatal error "attempt to
// calculate the remainder with a divisor of zero", and a cell start outside the
// range of dates the date-time range fatal error. Counts of any size follow the
// same arithmetic exactly (no narrowing): a count so long that one cell holds
// every instant from 1970 on puts them into the cell that starts at 1970, and
// instants before it into a cell that starts outside the range.
//
// Hours, minutes and seconds of a count that fits in the enclosing unit (up to
// these) restart their grid with each day, hour and minute, so a count that
// does not divide the enclosing unit leaves a short last cell in each. A longer
// count runs its cells unbroken from 1970-01-01T00:00:00Z, as days do: 120
// minutes start a cell at every even hour, 90 minutes at 00:00, 01:30, ...
inline constexpr std::uint64_t hours_per_day = 24;
inline constexpr std::uint64_t minutes_per_hour = 60;
inline constexpr std::uint64_t seconds_per_minute = 60;

// January 1 of y - ((y - 1970) mod count).
Instant floor_years(Instant instant, std::uint64_t count);
// Day 1 of the month k - (k mod count), k counting months from January 1970.
Instant floor_months(Instant instant, std::uint64_t count);
// The Monday on or before the day, then back to a multiple of count weeks after
// Monday 1970-01-05.
Instant floor_weeks(Instant instant, std::uint64_t count);
// Midnight of day D - (D mod count), D counting days from 1970-01-01.
Instant floor_days(Instant instant, std::uint64_t count);
// Up to 24: hour h - (h mod count) of the same day, the grid restarting at
// every midnight. Longer: hour H - (H mod count), H counting hours from 1970.
Instant floor_hours(Instant instant, std::uint64_t count);
// Up to 60: minute m - (m mod count) of the same hour, the grid restarting
// every hour. Longer: minute M - (M mod count), M counting minutes from 1970.
Instant floor_minutes(Instant instant, std::uint64_t count);
// Up to 60: second s - (s mod count) of the same minute, the grid restarting
// every minute. Longer: second S - (S mod count), S counting seconds from 1970.
Instant floor_seconds(Instant instant, std::uint64_t count);

// Midnight at the end of the instant's day.
Instant next_midnight(Instant instant);

} // namespace kovalt
