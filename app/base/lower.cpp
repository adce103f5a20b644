/*
 * Lower-cases code points through a table of runs, each shifting its members by one offset.
 * lowerText settles ASCII without decoding and sends other sequences through decodeUtf8, lowerChar
 * and appendUtf8.
 */
#include "base/lower.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "base/utf8.h"

namespace om {

namespace {

struct Run {
  uint32_t first, last;
  int32_t offset;
  uint32_t stride;
};

const Run kRuns[] = {
#include "base/lower_table.inc"
};

}  // namespace

char32_t lowerChar(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  // Finds the first run starting past c, so the one before it is the only candidate; the runs must
  // be sorted by first.
  auto it = std::upper_bound(std::begin(kRuns), std::end(kRuns), uint32_t(c),
                             [](uint32_t v, const Run& r) { return v < r.first; });
  if (it == std::begin(kRuns)) return c;
  const Run& r = *std::prev(it);
  // With stride 2 only first, first + 2 and so on are mapped.
  if (c > r.last || (c - r.first) % r.stride != 0) return c;
  return char32_t(int32_t(c) + r.offset);
}

std::string lowerText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    if (uint8_t(s[i]) < 0x80) {  // plain ASCII, the common case
      out += s[i] >= 'A' && s[i] <= 'Z' ? char(s[i] + 32) : s[i];
      i++;
      continue;
    }
    char32_t c;
    size_t n = decodeUtf8(s, i, c);
    if (n == 0) {
      out += s[i++];
      continue;
    }
    if (n == 1) out += char(lowerChar(c));
    else appendUtf8(out, lowerChar(c));
    i += n;
  }
  return out;
}

}  // namespace om
