/*
 * Converts between UTF-8 bytes and code points, checking strictly when reading and not at all when
 * writing.
 */
#include "base/utf8.h"

#include <cstdint>

namespace om {

// i must be below s.size(), as the first byte is read before any length check.
size_t decodeUtf8(std::string_view s, size_t i, char32_t& c) {
  auto b = [&](size_t k) { return uint8_t(s[i + k]); };
  uint8_t b0 = b(0);
  if (b0 < 0x80) {
    c = b0;
    return 1;
  }
  // C0 and C1 could only begin overlong forms, and F5 upwards would pass U+10FFFF.
  size_t n = b0 >= 0xF0 && b0 < 0xF5 ? 4 : b0 >= 0xE0 && b0 < 0xF0 ? 3 : b0 >= 0xC2 && b0 < 0xE0 ? 2 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  // Keeps the lead byte's payload: 5 bits for n = 2, 4 for 3, 3 for 4.
  char32_t v = b0 & (0x7F >> n);
  for (size_t k = 1; k < n; k++) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    v = (v << 6) | (b(k) & 0x3F);
  }
  if ((n == 3 && v < 0x800) || (n == 4 && (v < 0x10000 || v > 0x10FFFF)) || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  c = v;
  return n;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // U+20AC becomes E2 82 AC.
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

}  // namespace om
