// The shared text forms: debug and display forms of floats, the debug form of
// texts, and the character tables behind it.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "check.hpp"
#include "base/text.hpp"
#include "base/unicode_tables.hpp"

namespace {

using kovalt::float_debug;
using kovalt::float_display;
using kovalt::string_debug;

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

struct FloatCase {
    double value;
    std::string_view expected;
};

struct TextCase {
    std::string_view input;
    std::string_view expected;
};

std::string zeros(std::size_t count) { return std::string(count, '0'); }

} // namespace

TEST(float_debug_forms) {
    const FloatCase cases[] = {
        {1.0, "1.0"},
        {0.5, "0.5"},
        {-0.5, "-0.5"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {0.1, "0.1"},
        {100.0, "100.0"},
        {123.456, "123.456"},
        {123456789.0, "123456789.0"},
        {0.30000000000000004, "0.30000000000000004"},
        // The edges of positional notation: [1e-4, 1e16).
        {1e-4, "0.0001"},
        {-1e-4, "-0.0001"},
        {9.999999999999999e-05, "9.999999999999999e-5"},
        {9999999999999998.0, "9999999999999998.0"},
        {1e16, "1e16"},
        {-1e16, "-1e16"},
        {1.5e-5, "1.5e-5"},
        {1e-7, "1e-7"},
        {-2.5e20, "-2.5e20"},
        {1e300, "1e300"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
        {nan_value, "NaN"},
        {-nan_value, "NaN"},
        {infinity, "inf"},
        {-infinity, "-inf"},
    };
    for (const auto& test_case : cases) CHECK_EQ(float_debug(test_case.value), test_case.expected);
}

TEST(float_display_forms) {
    const FloatCase cases[] = {
        {1000.0, "1000"},
        {0.5, "0.5"},
        {0.1, "0.1"},
        {-0.25, "-0.25"},
        {-2.0, "-2"},
        {0.0, "0"},
        {-0.0, "-0"},
        {123.456, "123.456"},
        {1e20, "100000000000000000000"},
        // Only the shortest digits are significant; the rest is padding.
        {1.2345678901234568e20, "123456789012345680000"},
        {1.5e-7, "0.00000015"},
        {nan_value, "NaN"},
        {infinity, "inf"},
        {-infinity, "-inf"},
    };
    for (const auto& test_case : cases) CHECK_EQ(float_display(test_case.value), test_case.expected);

    CHECK_EQ(float_display(5e-324), "0." + zeros(323) + "5");
    CHECK_EQ(float_display(-1e300), "-1" + zeros(300));
}

// Every finite double, read back from either form, is the same double bit for
// bit; random bit patterns reach every exponent, subnormals and both signs.
TEST(float_forms_read_back_exactly) {
    std::mt19937_64 generator(20240611);
    for (int draw = 0; draw < 5000; ++draw) {
        const double value = std::bit_cast<double>(generator());
        if (std::isnan(value)) {
            CHECK_EQ(float_debug(value), "NaN");
            CHECK_EQ(float_display(value), "NaN");
            continue;
        }
        for (const std::string& text : {float_debug(value), float_display(value)}) {
            const double read_back = std::strtod(text.c_str(), nullptr);
            if (std::bit_cast<std::uint64_t>(read_back) != std::bit_cast<std::uint64_t>(value)) {
                CHECK_EQ(text, float_debug(value) + " read back exactly");
            }
        }
        // The display form never uses an exponent, the debug form always shows
        // a point or an exponent so it never reads like an integer.
        CHECK(float_display(value).find('e') == std::string::npos);
        const std::string debug = float_debug(value);
        CHECK(debug.find('.') != std::string::npos || debug.find('e') != std::string::npos ||
              debug.find("inf") != std::string::npos);
    }
}

TEST(float_appends_keep_what_is_there) {
    std::string out = "x=";
    kovalt::append_float_debug(out, 2.0);
    out += ", y=";
    kovalt::append_float_display(out, 2.0);
    CHECK_EQ(out, "x=2.0, y=2");
}

TEST(string_debug_forms) {
    const TextCase cases[] = {
        {"", R"("")"},
        {"plain text", R"("plain text")"},
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(C:\dir)", R"("C:\\dir")"},
        {"it's", R"("it's")"},
        {std::string_view("\t\r\n\0", 4), R"("\t\r\n\0")"},
        {"\a", R"("\u{7}")"},
        {"\x1b[0m", R"("\u{1b}[0m")"},
        {"\x7f", R"("\u{7f}")"},
        {"\u0301", R"("\u{301}")"},                  // combining acute accent alone
        {"e\u0301", R"("e\u{301}")"},                // and after the letter it marks
        {"\u00e9", "\"\u00e9\""},                   // precomposed é as it is
        {"caf\u00e9 \u65e5\u672c", "\"caf\u00e9 \u65e5\u672c\""},
        {"\U0001F600", "\"\U0001F600\""},           // emoji as it is
        {"\u200b", R"("\u{200b}")"},                 // zero width space, Cf
        {"\u00a0", R"("\u{a0}")"},                   // no-break space, Zs
        {"\u3000", R"("\u{3000}")"},                 // ideographic space, Zs
        {"\u0085", R"("\u{85}")"},                   // next line, Cc
        {"\u2028", R"("\u{2028}")"},                 // line separator, Zl
        {"\u2029", R"("\u{2029}")"},                 // paragraph separator, Zp
        {"\ue000", R"("\u{e000}")"},                 // private use, Co
        {"\xcd\xb8", R"("\u{378}")"},                // unassigned U+0378, Cn
        {"\U0010FFFF", R"("\u{10ffff}")"},           // noncharacter, Cn
        {"\U000E0041", R"("\u{e0041}")"},            // tag letter: Cf and an extender
        {"\u09be", R"("\u{9be}")"},                  // Other_Grapheme_Extend, a spacing mark
        {"\uff9e", R"("\u{ff9e}")"},                 // Other_Grapheme_Extend, a letter modifier
        {"\u20dd", R"("\u{20dd}")"},                 // enclosing circle, Me
        {"\ufe0f", R"("\u{fe0f}")"},                 // variation selector, Mn
        {"\ufffd", "\"\ufffd\""},
    };
    for (const auto& test_case : cases) CHECK_EQ(string_debug(test_case.input), test_case.expected);
}

// Each maximal subpart of an ill-formed sequence becomes one U+FFFD, as in
// Python's bytes.decode("utf-8", errors="replace").
TEST(string_debug_replaces_ill_formed_utf8) {
    const TextCase cases[] = {
        {"\x80", "\"\ufffd\""},                        // continuation without a lead
        {"\xff", "\"\ufffd\""},                        // never in UTF-8
        {"\xc0\xaf", "\"\ufffd\ufffd\""},              // overlong '/'
        {"\xe0\x80\xaf", "\"\ufffd\ufffd\ufffd\""},    // overlong, cut at the second byte
        {"\xed\xa0\x80", "\"\ufffd\ufffd\ufffd\""},    // surrogate U+D800
        {"\xf4\x90\x80\x80", "\"\ufffd\ufffd\ufffd\ufffd\""}, // past U+10FFFF
        {"\xe2\x82", "\"\ufffd\""},                    // truncated euro sign at the end
        {"\xe2\x82x", "\"\ufffdx\""},                  // truncated, then ASCII
        {"\xf0\x9f\x98", "\"\ufffd\""},                // truncated emoji
        {"a\xc3(b", "\"a\ufffd(b\""},
        {"\xc3\"", "\"\ufffd\\\"\""},                  // the quote after it is still escaped
    };
    for (const auto& test_case : cases) CHECK_EQ(string_debug(test_case.input), test_case.expected);
}

TEST(string_debug_appends_and_optional_form) {
    std::string out = "name=";
    kovalt::append_string_debug(out, "a\"b");
    CHECK_EQ(out, R"(name="a\"b")");

    CHECK_EQ(kovalt::optional_string_debug(std::nullopt), "None");
    CHECK_EQ(kovalt::optional_string_debug(std::string("x\ny")), R"(Some("x\ny"))");
    CHECK_EQ(kovalt::optional_string_debug(std::string()), R"(Some(""))");
}

// The edges of the generated ranges, where an off-by-one in the tables or in
// their search would show.
TEST(unicode_table_edges) {
    struct PropertyCase {
        char32_t code_point;
        bool printable;
        bool grapheme_extender;
    };
    const PropertyCase cases[] = {
        {0x0, false, false},       {0x1F, false, false},     {0x20, true, false},
        {0x7E, true, false},       {0x7F, false, false},     {0xA0, false, false},
        {0xA1, true, false},       {0xAD, false, false},     {0x2FF, true, false},
        {0x300, true, true},       {0x36F, true, true},      {0x370, true, false},
        {0x200B, false, false},    {0x200C, false, true},    {0x200D, false, false},
        {0xD800, false, false},    {0xDFFF, false, false},   {0xFFFD, true, false},
        {0xE0001, false, false},   {0xE0020, false, true},   {0xE007F, false, true},
        {0xE0100, true, true},     {0xE01EF, true, true},    {0xE01F0, false, false},
        {0x10FFFF, false, false},
    };
    for (const auto& test_case : cases) {
        CHECK_EQ(kovalt::unicode::is_printable(test_case.code_point), test_case.printable);
        CHECK_EQ(kovalt::unicode::is_grapheme_extender(test_case.code_point), test_case.grapheme_extender);
    }
}
