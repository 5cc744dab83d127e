// Bar periods: text and debug forms, parsing, and the conversions to and from
// a length of time with their limits.
#include <cstdint>
#include <string>
#include <string_view>

#include "check.hpp"
#include "base/error.hpp"
#include "market/timeframe.hpp"

namespace {

using kovalt::Duration;
using kovalt::Timeframe;

// "fatal: <message>", "value: <message>", or "no error".
template <class Call>
std::string error_text(Call&& call) {
    // Only a kovalt::Error is caught and turned into text. Any other exception leaves the helper
    // and fails the test that called it.
    try {
        call();
    } catch (const kovalt::Error& error) {
        // Every error kind other than fatal gets the "value: " prefix. The text therefore tells
        // fatal errors apart from all others, and nothing finer.
        return std::string(error.kind() == kovalt::ErrorKind::fatal ? "fatal: " : "value: ") + error.message();
    }
    // This text is returned only when the call finishes without throwing.
    return "no error";
}

// Parsing and then printing the debug form lets the parsing cases compare plain strings. Text that
// does not parse shows as "Unknown".
std::string parsed(std::string_view text) { return kovalt::timeframe_debug(kovalt::timeframe_from_str(text)); }

} // namespace

TEST(timeframe_text_and_debug_forms) {
    struct Case {
        Timeframe timeframe;
        std::string_view text, debug;
    };
    // Zero counts and the full 64-bit count both print and parse back. Upper-case letters mark
    // calendar units and lower-case letters mark clock units, so "M" is months and "m" is minutes.
    static constexpr Case cases[] = {
        {Timeframe::Years(5), "5Y", "Years(5)"},          {Timeframe::Months(3), "3M", "Months(3)"},
        {Timeframe::Weeks(0), "0W", "Weeks(0)"},          {Timeframe::Days(1), "1D", "Days(1)"},
        {Timeframe::Hours(4), "4h", "Hours(4)"},          {Timeframe::Minutes(15), "15m", "Minutes(15)"},
        {Timeframe::Seconds(30), "30s", "Seconds(30)"},   {Timeframe::Ticks(100), "100T", "Ticks(100)"},
        {Timeframe::Ranges(UINT64_MAX), "18446744073709551615R", "Ranges(18446744073709551615)"},
        {Timeframe::Unknown(), "?", "Unknown"},
    };
    for (const Case& c : cases) {
        CHECK_EQ(kovalt::timeframe_text(c.timeframe), c.text);
        CHECK_EQ(kovalt::timeframe_debug(c.timeframe), c.debug);
        // Parsing the text form gives the value back.
        CHECK((kovalt::timeframe_from_str(kovalt::timeframe_text(c.timeframe)) == c.timeframe));
    }
}

// The unit letter may stand before or after the digits, and digits on both sides join: "1h2" reads
// as Hours(12). Leading zeros are accepted, so "01W" is Weeks(1). Wrong-case letters, spaces,
// signs, decimals, a repeated unit, counts past 18446744073709551615 and non-ASCII bytes all give
// Unknown rather than an error.
TEST(timeframe_parsing_never_fails) {
    struct Case {
        std::string_view text, debug;
    };
    static constexpr Case cases[] = {
        {"1D", "Days(1)"},      {"D1", "Days(1)"},        {"h1", "Hours(1)"},     {"1h2", "Hours(12)"},
        {"15m", "Minutes(15)"}, {"1M", "Months(1)"},      {"01W", "Weeks(1)"},    {"0s", "Seconds(0)"},
        {"100T", "Ticks(100)"}, {"18446744073709551615R", "Ranges(18446744073709551615)"},
        {"", "Unknown"},        {"?", "Unknown"},          {"1", "Unknown"},       {"h", "Unknown"},
        {"1H", "Unknown"},      {"1d", "Unknown"},         {"1 h", "Unknown"},     {" 1h", "Unknown"},
        {"+1h", "Unknown"},     {"-1h", "Unknown"},        {"1hh", "Unknown"},     {"1.5h", "Unknown"},
        {"18446744073709551616h", "Unknown"},              {"1\xc3\xa9", "Unknown"},
    };
    for (const Case& c : cases) CHECK_EQ(parsed(c.text), c.debug);
}

// count_if yields the count only when the asked kind matches. Unknown yields nothing even when
// asked for its own kind. Of these, Ticks and Ranges count bars, while Days does not.
TEST(timeframe_count_getters) {
    const Timeframe minutes = Timeframe::Minutes(15);
    CHECK((minutes.count_if(Timeframe::Kind::Minutes) == std::optional<std::uint64_t>{15}));
    CHECK(!minutes.count_if(Timeframe::Kind::Hours));
    CHECK(!Timeframe::Unknown().count_if(Timeframe::Kind::Unknown));
    CHECK(Timeframe::Unknown().is_unknown());
    CHECK(Timeframe::Ticks(3).counts_bars() && Timeframe::Ranges(3).counts_bars());
    CHECK(!Timeframe::Days(3).counts_bars());
}

// The count is rounded down in the coarsest unit that fits at least once, with a month taken as 30
// days and a year as 365. So 29 days is 29 / 7 = 4 weeks, 364 days is 364 / 30 = 12 months, and
// 1.9 seconds is one second.
TEST(timeframe_from_duration_takes_the_coarsest_whole_unit) {
    struct Case {
        Duration duration;
        std::string_view debug;
    };
    const Case cases[] = {
        {Duration::from_seconds(59), "Seconds(59)"},  {Duration::from_parts(1, 900'000'000), "Seconds(1)"},
        {Duration::from_seconds(90), "Minutes(1)"},   {Duration::from_hours(36), "Days(1)"},
        {Duration::from_days(8), "Weeks(1)"},         {Duration::from_days(29), "Weeks(4)"},
        {Duration::from_days(30), "Months(1)"},       {Duration::from_days(45), "Months(1)"},
        {Duration::from_days(364), "Months(12)"},     {Duration::from_days(365), "Years(1)"},
        {Duration::from_days(366), "Years(1)"},       {Duration::from_days(730), "Years(2)"},
    };
    for (const Case& c : cases) CHECK_EQ(kovalt::timeframe_debug(kovalt::timeframe_from_duration(c.duration)), c.debug);

    // Zero, anything under one second and negative lengths are all refused with a value error.
    const Duration refused[] = {Duration{}, Duration::from_parts(0, 999'000'000), Duration::from_seconds(-1),
                                Duration::from_days(-40)};
    for (const Duration& duration : refused) {
        CHECK_EQ(error_text([&] { (void)kovalt::timeframe_from_duration(duration); }), "value: Invalid duration");
    }
}

// Lengths use the same fixed 30-day months and 365-day years. Days(0) gives a zero length rather
// than an error.
TEST(timeframe_lengths) {
    struct Case {
        Timeframe timeframe;
        std::int64_t seconds;
    };
    static constexpr Case cases[] = {
        {Timeframe::Days(0), 0},           {Timeframe::Weeks(2), 14 * 86'400}, {Timeframe::Months(1), 30 * 86'400},
        {Timeframe::Years(1), 365 * 86'400}, {Timeframe::Hours(5), 18'000},    {Timeframe::Minutes(2), 120},
    };
    for (const Case& c : cases) {
        CHECK((kovalt::timeframe_to_duration(c.timeframe) == Duration::from_seconds(c.seconds)));
    }
    // Ticks, ranges and Unknown have no length. The plain conversion returns an empty result,
    // while the _or_fatal form raises a fatal error.
    for (const Timeframe none : {Timeframe::Ticks(5), Timeframe::Ranges(5), Timeframe::Unknown()}) {
        CHECK(!kovalt::timeframe_to_duration(none));
        CHECK_EQ(error_text([&] { (void)kovalt::timeframe_duration_or_fatal(none); }), "fatal: Unknown timeframe");
    }
}

// Each limit follows from the seconds limit, which is INT64_MAX / 1000 rounded down.
// Years(292'471'208) is 106'751'990'920 days, under the Days limit of 106'751'991'167. One more
// year is 106'751'991'285 days, which is why years and months overflow in days.
TEST(timeframe_length_limits_name_the_unit) {
    struct Case {
        Timeframe largest;       // still fits
        std::string_view unit;   // named when the count is one more
    };
    static constexpr Case cases[] = {
        {Timeframe::Years(292'471'208), "days"},           {Timeframe::Months(3'558'399'705), "days"},
        {Timeframe::Weeks(15'250'284'452), "weeks"},       {Timeframe::Days(106'751'991'167), "days"},
        {Timeframe::Hours(2'562'047'788'015), "hours"},    {Timeframe::Minutes(153'722'867'280'912), "minutes"},
        {Timeframe::Seconds(9'223'372'036'854'775), "seconds"},
    };
    for (const Case& c : cases) {
        CHECK_EQ(error_text([&] { (void)kovalt::timeframe_to_duration(c.largest); }), "no error");
        // Both one past the limit and the largest 64-bit count must give the same fatal error. The
        // check thus also covers a count whose product in the unit would not fit in 64 bits.
        for (const std::uint64_t count : {c.largest.count + 1, UINT64_MAX}) {
            const Timeframe too_long{c.largest.kind, count};
            const std::string outcome = error_text([&] { (void)kovalt::timeframe_to_duration(too_long); });
            CHECK(outcome.starts_with("fatal: date-time out of range: "));
            CHECK(outcome.ends_with(std::string(c.unit) + " as a duration"));
        }
    }
}
