/*
 * Pure helpers for text taken from a request: the path, the query string, cookies and secrets. The
 * path and query readers build on unescape and parseQuery, while cookies are split here without
 * percent-decoding. No state is kept, so the calls need no order.
 */
#include "server/urlparts.h"

#include <cctype>

#include "base/weburl.h"

namespace om::http {

bool decodePath(std::string_view raw, std::string& out) {
  auto d = unescape(raw, false);
  if (!d) return false;
  // The output is set before the last checks, so it counts only when the result is true. Because
  // unescape succeeded, two digits follow every "%" in the raw text; "%252F" passes, as it decodes
  // to the text "%2F".
  out = std::move(*d);
  // A slash that came from "%2F" would join two segments into one name.
  for (size_t i = 0; (i = raw.find('%', i)) != std::string_view::npos; i += 3)
    if (raw[i + 1] == '2' && (raw[i + 2] == 'f' || raw[i + 2] == 'F')) return false;
  return out.find('\0') == std::string::npos;
}

bool queryParam(std::string_view query, std::string_view name, std::string& value) {
  for (auto& [k, v] : parseQuery(query))
    if (k == name) {
      value = std::move(v);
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
  // Collects the differing bits of all bytes instead of stopping at the first mismatch, which
  // would make the time depend on the content.
  for (size_t i = 0; i < a.size(); i++) diff |= (unsigned char)(a[i] ^ b[i]);
  return diff == 0;
}

// An empty text passes, so a caller that needs a certain length must check it separately.
bool allHex(std::string_view s) {
  for (char c : s)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace om::http
