// Web addresses of the maker's service: parsing, trust, redirects and the
// percent-encoding of paths and queries sent to it.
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
// control characters, a bad port).
std::optional<WebUrl> parseWebUrl(std::string_view text);

// A redirect's Location resolved against the address that answered.
std::optional<WebUrl> resolveLocation(const WebUrl& base, std::string_view location);

// True for the service addresses that may receive the account token and
// serve updates: the built-in service, or a loopback address
// ("http://127.0.0.1" or "http://localhost", optional port, nothing after).
bool trustedSite(std::string_view site);

// Percent-encoding as a query value (space as "+") and as one path segment.
std::string queryEscape(std::string_view s);
std::string pathEscape(std::string_view s);
// Percent-decoding; nothing for a malformed escape. plusSpace reads "+" as a space.
std::optional<std::string> unescape(std::string_view s, bool plusSpace);

// A query's parameters in order; pairs that do not decode are skipped.
std::vector<std::pair<std::string, std::string>> parseQuery(std::string_view query);

}  // namespace om
