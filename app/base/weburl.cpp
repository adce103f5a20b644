#include "base/weburl.h"

#include <boost/url/encode.hpp>
#include <boost/url/grammar/ci_string.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/pct_string_view.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>
#include <boost/url/url.hpp>

namespace om {

namespace urls = boost::urls;

namespace {

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = urls::grammar::to_lower(c);
  return r;
}

std::string escape(std::string_view s, bool plusSpace) {
  urls::encoding_opts opt;
  opt.space_as_plus = plusSpace;
  return urls::encode(urls::string_view(s.data(), s.size()), urls::unreserved_chars, opt);
}

std::optional<WebUrl> fromView(const urls::url_view_base& v) {
  WebUrl u;
  u.scheme = lower(v.scheme());
  if ((u.scheme != "http" && u.scheme != "https") || !v.has_authority() || v.has_userinfo()) return std::nullopt;
  switch (v.host_type()) {
    case urls::host_type::name:
      // A name with escapes is no name a resolver would look up.
      if (v.encoded_host().find('%') != urls::string_view::npos) return std::nullopt;
      u.host = lower(v.encoded_host());
      break;
    case urls::host_type::ipv4: u.host = std::string(v.encoded_host()); break;
    case urls::host_type::ipv6: u.host = "[" + lower(v.encoded_host_address()) + "]"; break;
    default: return std::nullopt;
  }
  if (u.host.empty()) return std::nullopt;
  if (v.has_port()) {
    urls::string_view p = v.port();  // digits only, by the grammar
    if (p.empty() || p.size() > 5) return std::nullopt;
    int n = 0;
    for (char c : p) n = n * 10 + (c - '0');
    if (n < 1 || n > 65535) return std::nullopt;
    u.port = n;
  } else {
    u.port = u.scheme == "https" ? 443 : 80;
  }
  u.path = std::string(v.encoded_path());
  // After an authority the path is empty or starts with "/". Boost's grammar
  // ends an IPv4 host or a port at its last digit and takes the rest as the
  // path ("http://127.0.0.1.nip.io", "http://h:80evil"): such text is refused.
  if (!u.path.empty() && u.path[0] != '/') return std::nullopt;
  if (v.has_query()) u.path += "?" + std::string(v.encoded_query());
  if (u.path.empty() || u.path[0] != '/') u.path = "/" + u.path;  // "?query" alone
  return u;
}

}  // namespace

std::string WebUrl::origin() const {
  std::string r = scheme + "://" + host;
  if (!((scheme == "http" && port == 80) || (scheme == "https" && port == 443))) r += ":" + std::to_string(port);
  return r;
}

std::optional<WebUrl> parseWebUrl(std::string_view text) {
  auto v = urls::parse_uri(urls::string_view(text.data(), text.size()));
  if (!v) return std::nullopt;
  return fromView(*v);
}

std::optional<WebUrl> resolveLocation(const WebUrl& base, std::string_view loc) {
  if (loc.empty()) return std::nullopt;
  std::string baseText = base.origin() + base.path;
  auto b = urls::parse_uri(baseText);
  auto ref = urls::parse_uri_reference(urls::string_view(loc.data(), loc.size()));
  if (!b || !ref) return std::nullopt;
  urls::url out;
  if (!urls::resolve(*b, *ref, out)) return std::nullopt;
  // ".." segments that would climb above the root are dropped, as a browser
  // drops them (Boost keeps them).
  std::string path(out.encoded_path());
  size_t climb = 0;
  while (path.compare(climb, 4, "/../") == 0) climb += 3;
  if (path.compare(climb, std::string::npos, "/..") == 0) climb += 3;
  if (climb) {
    path.erase(0, climb);
    if (path.empty()) path = "/";
    out.set_encoded_path(path);
  }
  return fromView(out);
}

bool isLoopbackURL(std::string_view url) {
  auto u = parseWebUrl(url);
  return u && u->scheme == "http" && (u->host == "127.0.0.1" || u->host == "localhost");
}

std::string queryEscape(std::string_view s) { return escape(s, true); }
std::string pathEscape(std::string_view s) { return escape(s, false); }

std::optional<std::string> unescape(std::string_view s, bool plusSpace) {
  auto pct = urls::make_pct_string_view(urls::string_view(s.data(), s.size()));
  if (!pct) return std::nullopt;
  urls::encoding_opts opt;
  opt.space_as_plus = plusSpace;
  return pct->decode(opt);
}

std::vector<std::pair<std::string, std::string>> parseQuery(std::string_view q) {
  // Split by hand rather than by Boost's query grammar: the raw queries this
  // reads may hold spaces and other characters a browser would have escaped,
  // and one bad pair must not lose the others.
  std::vector<std::pair<std::string, std::string>> out;
  while (!q.empty()) {
    size_t amp = q.find('&');
    std::string_view part = q.substr(0, amp);
    q = amp == std::string_view::npos ? std::string_view() : q.substr(amp + 1);
    if (part.empty() || part.find(';') != std::string_view::npos) continue;
    size_t eq = part.find('=');
    auto k = unescape(part.substr(0, eq), true);
    auto v = unescape(eq == std::string_view::npos ? std::string_view() : part.substr(eq + 1), true);
    if (!k || !v) continue;
    out.emplace_back(std::move(*k), std::move(*v));
  }
  return out;
}

}  // namespace om
