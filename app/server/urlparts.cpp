#include "server/urlparts.h"

namespace om::http {

namespace {

int hexVal(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes percent escapes (and "+" when asked); false on a malformed escape.
bool unescape(std::string_view in, bool plusSpace, std::string& out, bool* encodedSlash) {
  out.clear();
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); i++) {
    char c = in[i];
    if (c == '%') {
      if (i + 2 >= in.size()) return false;
      int h = hexVal(in[i + 1]), l = hexVal(in[i + 2]);
      if (h < 0 || l < 0) return false;
      char d = char(h * 16 + l);
      if (d == '/' && encodedSlash) *encodedSlash = true;
      out += d;
      i += 2;
    } else if (c == '+' && plusSpace) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return true;
}

}  // namespace

bool decodePath(std::string_view raw, std::string& out) {
  bool slash = false;
  if (!unescape(raw, false, out, &slash)) return false;
  if (slash || out.find('\0') != std::string::npos) return false;
  return true;
}

bool queryParam(std::string_view query, std::string_view name, std::string& value) {
  std::string key;
  while (!query.empty()) {
    size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    size_t eq = pair.find('=');
    std::string_view k = pair.substr(0, eq);
    std::string_view v = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
    if (!unescape(k, true, key, nullptr) || key != name) continue;
    if (!unescape(v, true, value, nullptr)) continue;
    return true;
  }
  value.clear();
  return false;
}

std::string cookieValue(std::string_view header, std::string_view name) {
  auto trim = [](std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
  };
  while (!header.empty()) {
    size_t semi = header.find(';');
    std::string_view part = trim(header.substr(0, semi));
    header = semi == std::string_view::npos ? std::string_view() : header.substr(semi + 1);
    size_t eq = part.find('=');
    if (eq == std::string_view::npos || trim(part.substr(0, eq)) != name) continue;
    std::string_view v = trim(part.substr(eq + 1));
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    return std::string(v);
  }
  return {};
}

bool sameSecret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); i++) diff |= (unsigned char)(a[i] ^ b[i]);
  return diff == 0;
}

bool allHex(std::string_view s) {
  for (char c : s)
    if (hexVal(c) < 0) return false;
  return true;
}

}  // namespace om::http
