// UTF-8 one code point at a time, for the readers and writers that need more
// than byte-wise checks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace om {

// Decodes the sequence at s[i] into c and answers its length; 0 (c untouched)
// for a byte that does not start a valid sequence: a stray continuation byte,
// an overlong form, a surrogate, a value past U+10FFFF or a cut-off end.
size_t decodeUtf8(std::string_view s, size_t i, char32_t& c);
// Appends one code point (at most U+10FFFF) as UTF-8.
void appendUtf8(std::string& out, char32_t c);

}  // namespace om
