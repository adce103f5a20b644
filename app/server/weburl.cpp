/*
 * Parses, resolves and encodes web addresses, and decides which service addresses are trusted.
 * parseWebUrl is the one gate: resolveLocation turns each kind of redirect into a full address and
 * sends it through there, and trustedSite judges the parsed parts of anything but the built-in
 * service. The query functions share one escape and one unescape, which differ for paths only in
 * how they treat a space or "+".
 */
#include "server/weburl.h"

#include <algorithm>

#include "core/config.h"
#include "core/crosshair.h"

namespace om {

namespace {

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '~';
}

int hexVal(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string escape(std::string_view s, bool plusSpace) {
  static const char* hex = "0123456789ABCDEF";
  std::string r;
  // Reading the bytes as unsigned keeps c >> 4 within 0 to 15, a valid index into the digit table.
  // A two-byte UTF-8 letter becomes two escapes, such as "%C3%A9".
  for (unsigned char c : s) {
    if (unreserved(c)) r += char(c);
    else if (c == ' ' && plusSpace) r += '+';
    else r += '%', r += hex[c >> 4], r += hex[c & 15];
  }
  return r;
}

}  // namespace

std::string WebUrl::origin() const {
  std::string r = scheme + "://" + host;
  if (!((scheme == "http" && port == 80) || (scheme == "https" && port == 443))) r += ":" + std::to_string(port);
  return r;
}

std::optional<WebUrl> parseWebUrl(std::string_view text) {
  for (unsigned char c : text)
    if (c <= 0x20 || c == 0x7f || c == '\\') return std::nullopt;
  WebUrl u;
  size_t p = text.find("://");
  if (p == std::string_view::npos) return std::nullopt;
  u.scheme = lowerAscii(text.substr(0, p));
  if (u.scheme != "http" && u.scheme != "https") return std::nullopt;
  std::string_view rest = text.substr(p + 3);
  size_t end = rest.find_first_of("/?#");
  std::string_view auth = rest.substr(0, end);
  std::string_view tail = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  if (auth.empty() || auth.find('@') != std::string_view::npos) return std::nullopt;
  std::string_view host = auth, port;
  // An IPv6 literal has colons of its own, so the port is looked for only after the closing
  // bracket: "[::1]:8080" gives host "[::1]" and port 8080.
  if (auth[0] == '[') {
    size_t close = auth.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = auth.substr(0, close + 1);
    std::string_view after = auth.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return std::nullopt;
      port = after.substr(1);
    }
  } else {
    size_t colon = auth.find(':');
    if (colon != std::string_view::npos) host = auth.substr(0, colon), port = auth.substr(colon + 1);
  }
  if (host.empty()) return std::nullopt;
  u.host = lowerAscii(host);
  if (!port.empty()) {
    // At most five digits keep the sum at 99999 or less, so it can't overflow before the range
    // check.
    if (port.size() > 5) return std::nullopt;
    int n = 0;
    for (char c : port) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + (c - '0');
    }
    if (n < 1 || n > 65535) return std::nullopt;
    u.port = n;
  } else {
    u.port = u.scheme == "https" ? 443 : 80;
  }
  // The fragment is dropped, as it is never part of what is requested from a server.
  size_t hash = tail.find('#');
  if (hash != std::string_view::npos) tail = tail.substr(0, hash);
  u.path = std::string(tail);
  // A tail that starts with a query gets its slash here: "?a=1" becomes "/?a=1".
  if (u.path.empty() || u.path[0] != '/') u.path = "/" + u.path;
  return u;
}

std::optional<WebUrl> resolveLocation(const WebUrl& base, std::string_view loc) {
  if (loc.empty()) return std::nullopt;
  if (loc.find("://") != std::string_view::npos) return parseWebUrl(loc);
  // A location starting with "//" names a new host and inherits only the scheme.
  if (loc.size() >= 2 && loc[0] == '/' && loc[1] == '/') return parseWebUrl(base.scheme + ":" + std::string(loc));
  std::string path;
  if (loc[0] == '/') {
    path = std::string(loc);
  } else {
    // The query goes first, because a slash inside it would be taken for the end of the folder.
    // With base path "/a/b?x=/y" and location "c", the folder is "/a/" and the result "/a/c".
    std::string dir = base.path.substr(0, base.path.find('?'));
    dir = dir.substr(0, dir.rfind('/') + 1);
    path = dir + std::string(loc);
  }
  return parseWebUrl(base.origin() + path);
}

bool trustedSite(std::string_view site) {
  if (site == kDefaultSite) return true;
  auto u = parseWebUrl(site);
  if (!u || u->scheme != "http" || u->path != "/") return false;
  // The text must be exactly scheme://host[:port], nothing after.
  if (site.size() > 0 && (site.back() == '/' || site.find('?') != std::string_view::npos ||
                          site.find('#') != std::string_view::npos))
    return false;
  if (lowerAscii(site.substr(0, 7)) != "http://") return false;
  // The whole host must match, so "localhost.example" is refused; any valid port is accepted.
  return u->host == "127.0.0.1" || u->host == "localhost";
}

std::string queryEscape(std::string_view s) { return escape(s, true); }
std::string pathEscape(std::string_view s) { return escape(s, false); }

std::optional<std::string> unescape(std::string_view s, bool plusSpace) {
  std::string r;
  for (size_t i = 0; i < s.size(); i++) {
    char c = s[i];
    if (c == '%') {
      // Both digits must lie inside the text: "%4" fails, while "%41" gives 4 * 16 + 1 = 65, the
      // letter "A".
      if (i + 2 >= s.size()) return std::nullopt;
      int a = hexVal(s[i + 1]), b = hexVal(s[i + 2]);
      if (a < 0 || b < 0) return std::nullopt;
      r += char(a * 16 + b);
      i += 2;
    } else if (c == '+' && plusSpace) {
      r += ' ';
    } else {
      r += c;
    }
  }
  return r;
}

std::vector<std::pair<std::string, std::string>> parseQuery(std::string_view q) {
  std::vector<std::pair<std::string, std::string>> out;
  while (!q.empty()) {
    size_t amp = q.find('&');
    std::string_view part = q.substr(0, amp);
    // Pairs are split before decoding, so an escaped "%26" stays inside its value. The rest is
    // advanced before any continue, which is what lets the loop end.
    q = amp == std::string_view::npos ? std::string_view() : q.substr(amp + 1);
    if (part.empty() || part.find(';') != std::string_view::npos) continue;
    size_t eq = part.find('=');
    auto k = unescape(part.substr(0, eq), true);
    // A name without "=" gets an empty value: "a=1&&b&c=%zz" yields a = "1" and b = "", with the
    // empty part and the malformed pair skipped.
    auto v = unescape(eq == std::string_view::npos ? std::string_view() : part.substr(eq + 1), true);
    if (!k || !v) continue;
    out.emplace_back(std::move(*k), std::move(*v));
  }
  return out;
}

}  // namespace om
