#include "base/text.hpp"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <system_error>

#include "base/unicode_tables.hpp"

namespace kovalt {
namespace {

// ---------------------------------------------------------------------------
// Floats

// The shortest decimal that reads back as a finite double, as its significant
// digits and the place of the decimal point. Both text forms lay out the same
// digits, so they always agree on the value they show.
struct ShortestDecimal {
    bool negative;
    char digits[24];    // a double never needs more than 17 significant digits
    int digit_count;
    int point_position; // digits before the decimal point: 1 for "1.5", 0 for "0.15",
                        // -2 for "0.0015", 5 for "15000"
};

ShortestDecimal shortest_decimal(double value) {
    // std::to_chars without a precision gives the shortest round-trip digits;
    // the scientific form hands them over with the exponent, "-1.2345e-07",
    // whatever the magnitude, which is easier to take apart than the general
    // form that switches between layouts on its own terms.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const char* cursor = buffer;
    const char* const end = result.ptr;

    ShortestDecimal decimal{};
    decimal.negative = *cursor == '-';
    if (decimal.negative) ++cursor;
    for (; cursor != end && *cursor != 'e'; ++cursor) {
        if (*cursor != '.') decimal.digits[decimal.digit_count++] = *cursor;
    }
    ++cursor; // the 'e'
    const bool negative_exponent = *cursor == '-';
    ++cursor; // to_chars always writes the exponent's sign
    int exponent = 0;
    std::from_chars(cursor, end, exponent);
    if (negative_exponent) exponent = -exponent;
    decimal.point_position = exponent + 1;
    return decimal;
}

// NaN, inf and -inf read the same in both forms; NaN drops its sign because
// the sign of a NaN carries no meaning a reader could use.
bool append_special_value(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "NaN";
        return true;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-inf" : "inf";
        return true;
    }
    return false;
}

// The digits in positional notation, padded with zeros on either side as the
// point position asks. With keep_fraction an integral value still shows ".0",
// so the debug form of a float never reads like an integer.
void append_positional(std::string& out, const ShortestDecimal& decimal, bool keep_fraction) {
    const std::string_view digits(decimal.digits, static_cast<std::size_t>(decimal.digit_count));
    if (decimal.negative) out += '-';
    if (decimal.point_position <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-decimal.point_position), '0');
        out += digits;
    } else if (decimal.point_position >= decimal.digit_count) {
        out += digits;
        out.append(static_cast<std::size_t>(decimal.point_position - decimal.digit_count), '0');
        if (keep_fraction) out += ".0";
    } else {
        const auto integer_digits = static_cast<std::size_t>(decimal.point_position);
        out += digits.substr(0, integer_digits);
        out += '.';
        out += digits.substr(integer_digits);
    }
}

// "1.5e-5", "1e16", "-2.5e20": the point only when there is more than one digit,
// no plus sign and no leading zeros in the exponent.
void append_scientific(std::string& out, const ShortestDecimal& decimal) {
    if (decimal.negative) out += '-';
    out += decimal.digits[0];
    if (decimal.digit_count > 1) {
        out += '.';
        out.append(decimal.digits + 1, static_cast<std::size_t>(decimal.digit_count - 1));
    }
    out += 'e';
    char exponent[8];
    const auto result = std::to_chars(exponent, exponent + sizeof exponent, decimal.point_position - 1);
    out.append(exponent, result.ptr);
}

// ---------------------------------------------------------------------------
// Texts

constexpr std::string_view replacement_character_utf8 = "\xEF\xBF\xBD"; // U+FFFD

// A character read from UTF-8: its code point and how many bytes it took. An
// ill-formed sequence reads as U+FFFD with valid == false.
struct DecodedCharacter {
    char32_t code_point;
    std::size_t length;
    bool valid;
};

// Reads one character of a non-ASCII lead byte at text[position]. An
// ill-formed sequence is replaced by one U+FFFD per maximal subpart (the
// longest prefix that could still have begun a well-formed sequence), as the
// Unicode standard recommends and as Python's bytes.decode(errors="replace")
// does, so a text shows the same replacement characters here as in Python.
// Overlong forms, surrogates and code points past U+10FFFF are ill-formed.
DecodedCharacter decode_utf8(std::string_view text, std::size_t position) {
    const auto byte_at = [&](std::size_t index) { return static_cast<unsigned char>(text[index]); };
    const unsigned char lead = byte_at(position);

    std::size_t length = 0;
    char32_t code_point = 0;
    // The allowed second bytes are narrower than 80..BF after a few lead bytes:
    // that is where overlong forms, surrogates and values past U+10FFFF are cut off.
    unsigned char second_low = 0x80;
    unsigned char second_high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code_point = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code_point = lead & 0x0Fu;
        if (lead == 0xE0) second_low = 0xA0;
        if (lead == 0xED) second_high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code_point = lead & 0x07u;
        if (lead == 0xF0) second_low = 0x90;
        if (lead == 0xF4) second_high = 0x8F;
    } else {
        // A continuation byte without a lead, or a byte that never occurs in UTF-8.
        return {0xFFFD, 1, false};
    }

    for (std::size_t offset = 1; offset < length; ++offset) {
        const std::size_t index = position + offset;
        const unsigned char low = offset == 1 ? second_low : 0x80;
        const unsigned char high = offset == 1 ? second_high : 0xBF;
        if (index >= text.size() || byte_at(index) < low || byte_at(index) > high) {
            return {0xFFFD, offset, false};
        }
        code_point = (code_point << 6) | (byte_at(index) & 0x3Fu);
    }
    return {code_point, length, true};
}

void append_code_point_escape(std::string& out, char32_t code_point) {
    char hex[8];
    const auto result = std::to_chars(hex, hex + sizeof hex, static_cast<unsigned>(code_point), 16);
    out += "\\u{";
    out.append(hex, result.ptr);
    out += '}';
}

void append_ascii_escape(std::string& out, unsigned char byte) {
    switch (byte) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\t': out += "\\t"; break;
    case '\r': out += "\\r"; break;
    case '\n': out += "\\n"; break;
    case '\0': out += "\\0"; break;
    default: append_code_point_escape(out, byte); break;
    }
}

// The ASCII bytes written as they are: the printable ones except the two that
// close or start an escape.
bool is_plain_ascii(char byte) {
    return byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\';
}

} // namespace

void append_float_debug(std::string& out, double value) {
    if (append_special_value(out, value)) return;
    const ShortestDecimal decimal = shortest_decimal(value);
    // Positional notation where it stays short and readable; outside that the
    // zeros it would need make the magnitude hard to read.
    const double magnitude = std::fabs(value);
    if (magnitude == 0.0 || (magnitude >= 1e-4 && magnitude < 1e16)) {
        append_positional(out, decimal, /*keep_fraction=*/true);
    } else {
        append_scientific(out, decimal);
    }
}

std::string float_debug(double value) {
    std::string out;
    append_float_debug(out, value);
    return out;
}

// Negative zero shows as "-0": it is what the shortest positional form of -0.0
// gives, and it keeps the sign a reader may need (1 / -0.0 is -inf).
void append_float_display(std::string& out, double value) {
    if (append_special_value(out, value)) return;
    append_positional(out, shortest_decimal(value), /*keep_fraction=*/false);
}

std::string float_display(double value) {
    std::string out;
    append_float_display(out, value);
    return out;
}

void append_string_debug(std::string& out, std::string_view text) {
    out.reserve(out.size() + text.size() + 2);
    out += '"';
    std::size_t position = 0;
    while (position < text.size()) {
        // Most texts are plain ASCII: copy each run of it with one append.
        std::size_t run_end = position;
        while (run_end < text.size() && is_plain_ascii(text[run_end])) ++run_end;
        out.append(text, position, run_end - position);
        position = run_end;
        if (position == text.size()) break;

        const auto byte = static_cast<unsigned char>(text[position]);
        if (byte < 0x80) {
            append_ascii_escape(out, byte);
            ++position;
            continue;
        }
        const DecodedCharacter character = decode_utf8(text, position);
        if (!character.valid) {
            // U+FFFD is printable, so it is written as it is: the debug form of
            // a text is itself valid UTF-8 whatever the input was.
            out += replacement_character_utf8;
        } else if (!unicode::is_printable(character.code_point) ||
                   // A combining mark written as it is would attach to the
                   // quote or escape before it and hide; escaped, it is seen.
                   unicode::is_grapheme_extender(character.code_point)) {
            append_code_point_escape(out, character.code_point);
        } else {
            out.append(text, position, character.length);
        }
        position += character.length;
    }
    out += '"';
}

std::string string_debug(std::string_view text) {
    std::string out;
    append_string_debug(out, text);
    return out;
}

std::string optional_string_debug(const std::optional<std::string>& text) {
    if (!text) return "None";
    std::string out = "Some(";
    append_string_debug(out, *text);
    out += ')';
    return out;
}

} // namespace kovalt
