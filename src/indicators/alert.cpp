#include "indicators/alert.hpp"

namespace kovalt {

std::string alert_time_text(Instant time) {
    std::string text;
    text.reserve(40);
    append_instant_text(text, time);
    // The instant text ends in "Z"; the alert form spells UTC as an offset.
    text.pop_back();
    text += "+00:00";
    return text;
}

} // namespace kovalt
