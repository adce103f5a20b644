/*
 * Converts bytes to base64 text and back; the decoder reads a lookup table built from the
 * encoder's alphabet, so the two cannot disagree.
 */
#include "base/base64.h"

#include <array>

namespace om {

static const char kAlpha[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// -1 marks characters outside the alphabet, "=" included, which is why b64decode and
// b64alphabetOnly treat "=" apart.
static const std::array<signed char, 256> kValue = [] {
  std::array<signed char, 256> t{};
  t.fill(-1);
  for (int i = 0; i < 64; i++) t[(unsigned char)kAlpha[i]] = (signed char)i;
  return t;
}();

std::string b64encode(std::string_view in) {
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= in.size(); i += 3) {
    unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
    out += kAlpha[v >> 18];
    out += kAlpha[(v >> 12) & 63];
    out += kAlpha[(v >> 6) & 63];
    out += kAlpha[v & 63];
  }
  size_t rest = in.size() - i;
  if (rest) {
    // The missing bytes count as zero bits: "M" (77) gives the indexes 19 and 16, so "TQ==".
    unsigned v = (unsigned char)in[i] << 16 | (rest == 2 ? (unsigned char)in[i + 1] << 8 : 0);
    out += kAlpha[v >> 18];
    out += kAlpha[(v >> 12) & 63];
    out += rest == 2 ? kAlpha[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::string> b64decode(std::string_view in) {
  std::string out;
  out.reserve(in.size() / 4 * 3);
  unsigned acc = 0;
  int n = 0, pad = 0;
  for (char ch : in) {
    if (ch == '\r' || ch == '\n') continue;
    if (ch == '=') {
      pad++;
      continue;
    }
    if (pad) return std::nullopt;  // data after padding
    int v = kValue[(unsigned char)ch];
    if (v < 0) return std::nullopt;
    acc = acc << 6 | unsigned(v);
    // Four characters make 24 bits, or three bytes; the char conversion keeps the low 8 bits of
    // each shift.
    if (++n == 4) {
      out += char(acc >> 16);
      out += char(acc >> 8);
      out += char(acc);
      acc = 0;
      n = 0;
    }
  }
  // A final group of 2 or 3 characters needs exactly 2 or 1 "=".
  if (n == 0) {
    if (pad) return std::nullopt;
  } else if (n == 2) {
    if (pad != 2) return std::nullopt;
    // 12 bits are held, 8 of them data; the 4 left over are dropped.
    out += char(acc >> 4);
  } else if (n == 3) {
    if (pad != 1) return std::nullopt;
    // 18 bits are held: two bytes, then 2 bits that are dropped.
    out += char(acc >> 10);
    out += char(acc >> 2);
  } else {
    return std::nullopt;
  }
  return out;
}

bool b64alphabetOnly(std::string_view text) {
  for (char ch : text)
    if (ch != '=' && kValue[(unsigned char)ch] < 0) return false;
  return true;
}

}  // namespace om
