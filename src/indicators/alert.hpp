// The alert record a compiled script raises while it runs, and the time text
// of its dictionary form. The conversion of a list of alerts into Python
// dictionaries belongs to the binding side; this is the plain record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/datetime.hpp"

namespace kovalt {

struct Alert {
    std::optional<std::string> title;
    std::optional<std::string> message;
    std::uint64_t bar_index = 0; // the bar at which it was raised
    Instant time;                // UTC, nanosecond precision
};

// The RFC 3339 text of an alert's time, as its dictionary's "time" holds it:
// "2024-03-01T12:00:00+00:00"; a fraction only when the sub-second part is not
// zero, with 3, 6 or 9 digits (the fewest that show it exactly); a year outside
// 0 to 9999 with its sign and at least four digits ("+10000", "-0001").
std::string alert_time_text(Instant time);

} // namespace kovalt
