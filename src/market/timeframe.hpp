// The bar period of a series: a count of calendar-like units, of ticks or of
// ranges, or unknown. A year is always 365 days and a month 30 days; no
// calendar is consulted when a period becomes a length of time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/datetime.hpp"

namespace kovalt {

struct Timeframe {
    // In declared order; the names are the Python constructors' names.
    enum class Kind : std::uint8_t { Years, Months, Weeks, Days, Hours, Minutes, Seconds, Ticks, Ranges, Unknown };

    Kind kind = Kind::Unknown;
    std::uint64_t count = 0; // any value, 0 included; always 0 for Unknown

    static constexpr Timeframe Years(std::uint64_t count) noexcept { return {Kind::Years, count}; }
    static constexpr Timeframe Months(std::uint64_t count) noexcept { return {Kind::Months, count}; }
    static constexpr Timeframe Weeks(std::uint64_t count) noexcept { return {Kind::Weeks, count}; }
    static constexpr Timeframe Days(std::uint64_t count) noexcept { return {Kind::Days, count}; }
    static constexpr Timeframe Hours(std::uint64_t count) noexcept { return {Kind::Hours, count}; }
    static constexpr Timeframe Minutes(std::uint64_t count) noexcept { return {Kind::Minutes, count}; }
    static constexpr Timeframe Seconds(std::uint64_t count) noexcept { return {Kind::Seconds, count}; }
    static constexpr Timeframe Ticks(std::uint64_t count) noexcept { return {Kind::Ticks, count}; }
    static constexpr Timeframe Ranges(std::uint64_t count) noexcept { return {Kind::Ranges, count}; }
    static constexpr Timeframe Unknown() noexcept { return {Kind::Unknown, 0}; }

    // The count when the value is of `of_kind`, else None: the Python getters
    // `years` ... `ranges` (`Days(3)` has days 3 and hours None).
    constexpr std::optional<std::uint64_t> count_if(Kind of_kind) const noexcept {
        if (kind != of_kind || kind == Kind::Unknown) return std::nullopt;
        return count;
    }
    constexpr bool is_unknown() const noexcept { return kind == Kind::Unknown; }
    // Ticks and Ranges group a fixed number of bars instead of a span of time.
    constexpr bool counts_bars() const noexcept { return kind == Kind::Ticks || kind == Kind::Ranges; }

    // For C++ callers and tests only; the Python class compares by identity.
    friend constexpr bool operator==(const Timeframe&, const Timeframe&) = default;
};

// "4h", "1D", "3M", "15m", "100T", "0W"; "?" for Unknown.
std::string timeframe_text(Timeframe timeframe);
// "Hours(4)", "Ticks(100)"; "Unknown" for Unknown.
std::string timeframe_debug(Timeframe timeframe);
void append_timeframe_debug(std::string& out, Timeframe timeframe);

// Reads the text form back and never fails: every ASCII digit, wherever it
// stands, goes to the count ("h1" reads like "1h"), every other character to
// the unit, which must be exactly one of Y M W D h m s T R. Anything else, an
// empty count or one beyond 64 bits gives Unknown.
Timeframe timeframe_from_str(std::string_view text) noexcept;

// The coarsest unit with at least one whole unit in the duration's whole
// seconds (rounded toward zero); the remainder is dropped, so 45 days give
// Months(1). Less than one positive second is ValueError "Invalid duration".
Timeframe timeframe_from_duration(Duration duration);

// Whether `shorter` is a shorter length of time than `longer`, by the lengths
// timeframe_to_duration gives (a month 30 days, a year 365 days); false when
// either has no length. Never fails: a count beyond the range of durations
// compares too.
bool is_shorter_period(Timeframe shorter, Timeframe longer) noexcept;

inline constexpr std::string_view unknown_timeframe_message = "Unknown timeframe";

// For the notes on a period refused as Unknown or given as a text: how a
// period is made, and the texts timeframe_from_str reads.
inline constexpr std::string_view timeframe_forms_note =
    "Timeframe.Days(1), Timeframe.Hours(4), Timeframe.Minutes(5) and the like (Seconds, Weeks, Months, Years, "
    "Ticks, Ranges) make a period; Timeframe.from_str reads a count and one case-sensitive letter: \"30s\", "
    "\"5m\", \"1h\", \"1D\", \"1W\", \"1M\" (months), \"1Y\", \"100T\" (ticks), \"5R\" (ranges), and "
    "gives Unknown for any other text, \"1d\" and \"1H\" among them";

// Why an annualisation refuses a period of count 0: the start of the note of
// every call that refuses one, which goes on with the fix that suits the call.
inline constexpr std::string_view zero_length_timeframe_reason =
    "a period of count 0 is 0 seconds long (infinitely many bars a year)";

// The note on the bars' period of count 0 refused by an annualisation: the
// reason, and how the bars get another period.
const std::string& zero_length_timeframe_note();

// The length of the period, count times the unit's seconds; None ("Unknown
// timeframe") for Ticks, Ranges and Unknown, which have no length of time.
// A length beyond the range of durations is the date-time range fatal error
// naming the unit it was converted from: days for Years, Months and Days.
std::optional<Duration> timeframe_to_duration(Timeframe timeframe);

// The same for internal callers (resampling), for which a period without a
// length is the fatal error "Unknown timeframe".
Duration timeframe_duration_or_fatal(Timeframe timeframe);

// The length of one bar for an annualisation, which divides a year by it:
// timeframe_duration_or_fatal, and for a period of count 0 (whose length of 0
// made infinitely many bars a year) the fatal error
// zero_length_timeframe_message(timeframe). Resampling keeps its own rules
// for such a period.
Duration annualization_bar_length(Timeframe timeframe);

// "Zero-length timeframe 0D": the period named by its text form.
std::string zero_length_timeframe_message(Timeframe timeframe);

} // namespace kovalt
