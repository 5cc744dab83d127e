/*
 * Parses, prints and measures timeframes through one table of the nine counted kinds. The table is
 * ordered coarsest first and gives each kind's letter, its debug name and its seconds per unit,
 * with a year taken as 365 days and a month as 30. timeframe_from_str and timeframe_text handle
 * text; timeframe_from_duration and timeframe_to_duration handle durations. Ticks and Ranges have
 * no length, so they have no duration and never compare as shorter. Unknown has no row: lookups
 * give nullptr, and it prints as "?" or "Unknown". The fatal helpers at the end are for callers
 * that need a known, nonzero bar length.
 */
#include "market/timeframe.hpp"

#include <array>

#include "base/error.hpp"

namespace kovalt {
namespace {

// Fixed lengths, not calendar ones: 1Y is 31,536,000 s and 1M is 2,592,000 s.
constexpr std::int64_t seconds_per_year = 365 * seconds_per_day;
constexpr std::int64_t seconds_per_month = 30 * seconds_per_day;

// Letters are case-sensitive: 'M' is months and 'm' is minutes.
struct KindInfo {
    Timeframe::Kind kind;
    char letter;
    std::string_view name;
    std::int64_t seconds; // of one unit; 0 for the kinds without a length
};

// Coarsest first.
constexpr std::array<KindInfo, 9> counted_kinds{{
    {Timeframe::Kind::Years, 'Y', "Years", seconds_per_year},
    {Timeframe::Kind::Months, 'M', "Months", seconds_per_month},
    {Timeframe::Kind::Weeks, 'W', "Weeks", 7 * seconds_per_day},
    {Timeframe::Kind::Days, 'D', "Days", seconds_per_day},
    {Timeframe::Kind::Hours, 'h', "Hours", 3'600},
    {Timeframe::Kind::Minutes, 'm', "Minutes", 60},
    {Timeframe::Kind::Seconds, 's', "Seconds", 1},
    {Timeframe::Kind::Ticks, 'T', "Ticks", 0},
    {Timeframe::Kind::Ranges, 'R', "Ranges", 0},
}};

// Returns nullptr only for Unknown.
const KindInfo* info_of(Timeframe::Kind kind) {
    for (const auto& info : counted_kinds) {
        if (info.kind == kind) return &info;
    }
    return nullptr;
}

// The length in seconds, wide enough for every count; none without a length.
std::optional<unsigned __int128> wide_length(Timeframe timeframe) {
    const KindInfo* info = info_of(timeframe.kind);
    if (info == nullptr || info->seconds == 0) return std::nullopt;
    // 128 bits because the largest count, 2^64 - 1, times 31,536,000 s per year does not fit in 64
    // bits.
    return static_cast<unsigned __int128>(timeframe.count) * static_cast<unsigned __int128>(info->seconds);
}

} // namespace

std::string timeframe_text(Timeframe timeframe) {
    const KindInfo* info = info_of(timeframe.kind);
    if (info == nullptr) return "?";
    // Minutes with count 5 gives "5m"; Unknown gives "?", which timeframe_from_str maps back to
    // Unknown.
    return std::to_string(timeframe.count) + info->letter;
}

void append_timeframe_debug(std::string& out, Timeframe timeframe) {
    const KindInfo* info = info_of(timeframe.kind);
    if (info == nullptr) {
        out += "Unknown";
        return;
    }
    out += info->name;
    out += '(';
    out += std::to_string(timeframe.count);
    out += ')';
}

std::string timeframe_debug(Timeframe timeframe) {
    std::string out;
    append_timeframe_debug(out, timeframe);
    return out;
}

Timeframe timeframe_from_str(std::string_view text) noexcept {
    if (text.empty() || text == "?") return Timeframe::Unknown();
    std::uint64_t count = 0;
    bool has_digit = false;
    char unit = 0;
    std::size_t unit_length = 0;
    // Digits accumulate wherever they appear: "1h5" gives count 15 and unit 'h', so Hours(15);
    // "0m" gives Minutes(0).
    for (const char character : text) {
        if (character >= '0' && character <= '9') {
            const auto digit = static_cast<std::uint64_t>(character - '0');
            // Refuses the digit that would pass 2^64 - 1: "18446744073709551615s" parses, but
            // "18446744073709551616s" gives Unknown.
            if (count > (UINT64_MAX - digit) / 10) return Timeframe::Unknown();
            count = count * 10 + digit;
            has_digit = true;
        } else {
            // unit keeps the last non-digit byte, and unit_length counts every non-digit byte.
            unit = character;
            ++unit_length;
        }
    }
    // A unit of two or more bytes (a second letter, or any non-ASCII
    // character) is not one of the nine letters either.
    if (!has_digit || unit_length != 1) return Timeframe::Unknown();
    // Any byte other than the nine letters gives Unknown.
    for (const auto& info : counted_kinds) {
        if (info.letter == unit) return Timeframe{info.kind, count};
    }
    return Timeframe::Unknown();
}

Timeframe timeframe_from_duration(Duration duration) {
    const std::int64_t seconds = duration.whole_seconds();
    // whole_seconds drops any fraction, so a duration under one second, zero or a negative one
    // raises the value error.
    if (seconds < 1) value_error("Invalid duration");
    // Seconds, the last unit with a length, always holds at least one.
    for (const KindInfo& unit : counted_kinds) {
        // Takes the coarsest unit that holds at least one whole step and drops the remainder: 90 s
        // gives Minutes(1), 8 days gives Weeks(1) and 40 days gives Months(1).
        if (unit.seconds != 0 && seconds >= unit.seconds) {
            return Timeframe{unit.kind, static_cast<std::uint64_t>(seconds / unit.seconds)};
        }
    }
    return Timeframe::Seconds(static_cast<std::uint64_t>(seconds));
}

bool is_shorter_period(Timeframe shorter, Timeframe longer) noexcept {
    const std::optional<unsigned __int128> shorter_length = wide_length(shorter);
    const std::optional<unsigned __int128> longer_length = wide_length(longer);
    // False when either side has no length, and false for equal lengths: Seconds(60) is not
    // shorter than Minutes(1).
    return shorter_length && longer_length && *shorter_length < *longer_length;
}

std::optional<Duration> timeframe_to_duration(Timeframe timeframe) {
    const std::uint64_t count = timeframe.count;
    switch (timeframe.kind) {
    case Timeframe::Kind::Years:
    case Timeframe::Kind::Months: {
        // Years and months become days first, so their range error names the
        // days; a product beyond 64 bits is out of range all the same.
        const std::uint64_t days_per_unit = timeframe.kind == Timeframe::Kind::Years ? 365 : 30;
        // The multiplication is checked before it happens, so 64-bit wraparound never reaches
        // Duration::from_count.
        if (count > UINT64_MAX / days_per_unit) {
            datetime_range_error(std::to_string(count) + " * " + std::to_string(days_per_unit) +
                                 " days as a duration");
        }
        return Duration::from_count(count * days_per_unit, DurationUnit::days);
    }
    case Timeframe::Kind::Weeks: return Duration::from_count(count, DurationUnit::weeks);
    case Timeframe::Kind::Days: return Duration::from_count(count, DurationUnit::days);
    case Timeframe::Kind::Hours: return Duration::from_count(count, DurationUnit::hours);
    case Timeframe::Kind::Minutes: return Duration::from_count(count, DurationUnit::minutes);
    case Timeframe::Kind::Seconds: return Duration::from_count(count, DurationUnit::seconds);
    case Timeframe::Kind::Ticks:
    case Timeframe::Kind::Ranges:
    case Timeframe::Kind::Unknown: return std::nullopt;
    }
    // Reached only for a kind value outside the listed enumerators.
    return std::nullopt;
}

Duration timeframe_duration_or_fatal(Timeframe timeframe) {
    const auto duration = timeframe_to_duration(timeframe);
    // Ticks, Ranges and Unknown raise this error; a zero count passes here.
    if (!duration) fatal(std::string(unknown_timeframe_message));
    return *duration;
}

const std::string& zero_length_timeframe_note() {
    // Built once on first use and returned by reference, so every caller gets the same string.
    static const std::string note = std::string(zero_length_timeframe_reason) +
                                    ": set a count of 1 or more with bars.timeframe = Timeframe.Days(1) (or Hours(1), "
                                    "Minutes(5), ...)";
    return note;
}

std::string zero_length_timeframe_message(Timeframe timeframe) {
    // Days(0) gives "Zero-length timeframe 0D".
    return "Zero-length timeframe " + timeframe_text(timeframe);
}

Duration annualization_bar_length(Timeframe timeframe) {
    // The length is checked first, so Ticks(0) reports the unknown-timeframe error rather than the
    // zero-length one.
    const Duration length = timeframe_duration_or_fatal(timeframe);
    if (timeframe.count == 0) fatal(zero_length_timeframe_message(timeframe));
    return length;
}

} // namespace kovalt
