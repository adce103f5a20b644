// Web addresses: parsing, percent-encoding and -decoding, queries and the
// resolution of redirects, all on Boost.URL's grammar.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace om {

struct WebUrl {
  std::string scheme;  // "http" or "https"
  std::string host;    // lower-case; IPv6 literals keep their brackets
  int port = 0;        // the explicit port, or the scheme's default
  std::string path;    // from the first "/" on, query included; "/" when absent
  std::string origin() const;  // scheme://host[:port] (default port left out)
};

// An absolute http(s) address; nothing for anything else (user info, spaces,
// control characters, a bad port, an escape in the host name).
std::optional<WebUrl> parseWebUrl(std::string_view text);

// A redirect's Location resolved against the address that answered, as a
// browser does ("." and ".." segments removed); nothing when it is not a
// well-formed reference or does not end at an http(s) address.
std::optional<WebUrl> resolveLocation(const WebUrl& base, std::string_view location);

// True when `url` is an http address of this computer's loopback host
// ("127.0.0.1" or "localhost", compared as the parsed host, any port).
bool isLoopbackURL(std::string_view url);

// Percent-encoding as a query value (space as "+") and as one path segment.
std::string queryEscape(std::string_view s);
std::string pathEscape(std::string_view s);
// Percent-decoding; nothing for a malformed escape. plusSpace reads "+" as a space.
std::optional<std::string> unescape(std::string_view s, bool plusSpace);

// A query's parameters in order ("&" between pairs, "+" a space); pairs that
// do not decode, or that hold a ";", are skipped.
std::vector<std::pair<std::string, std::string>> parseQuery(std::string_view query);

}  // namespace om
