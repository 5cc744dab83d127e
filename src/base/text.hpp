// Text forms shared by every subsystem: the debug form of floats, texts and
// optional values (used by __str__/__repr__, error texts and the backtester's
// debug line) and the display form of floats (used by the Pine Script export).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kovalt {

// Shortest decimal that reads back as the same double, with at least one digit
// after the point ("1.0", "-0.0", "0.5"); exponent form with a lower-case "e"
// and no plus sign when |x| >= 1e16 or 0 < |x| < 1e-4 ("1e16", "1.5e-5");
// "NaN", "inf", "-inf" for the special values.
std::string float_debug(double value);
void append_float_debug(std::string& out, double value);

// Shortest decimal that reads back as the same double, never in exponent form,
// without a fractional part for integral values ("1000", "0.5", "-0.25").
std::string float_display(double value);
void append_float_display(std::string& out, double value);

// The text between double quotes, with backslash escapes: \" \\ \t \r \n \0,
// and \u{hex} for every other character that is not printable or that is a
// combining mark (grapheme extender). Other characters, non-ASCII ones
// included, are written as they are. The input is UTF-8.
std::string string_debug(std::string_view text);
void append_string_debug(std::string& out, std::string_view text);

// "None", or "Some(" + the debug form of the text + ")".
std::string optional_string_debug(const std::optional<std::string>& text);

} // namespace kovalt
