// Character properties behind the debug form of texts. The tables are
// generated from the Unicode character database by tools/gen_unicode_tables.py.
#pragma once

namespace kovalt::unicode {

// The Unicode version the tables were generated from, e.g. "14.0.0".
const char* unicode_version();

// False for the general categories Cc, Cf, Cs, Co, Cn, Zl, Zp, and for Zs
// except the plain space U+0020; true for every other code point.
bool is_printable(char32_t code_point);

// The Grapheme_Extend property: combining marks (Mn, Me) and the few other
// characters that attach to the character before them.
bool is_grapheme_extender(char32_t code_point);

} // namespace kovalt::unicode
