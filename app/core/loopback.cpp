/*
 * Matches the address piece by piece, cutting scheme, host and port off the front and then judging
 * the character that follows.
 */
#include "core/loopback.h"

namespace om {

bool isLoopbackURL(std::string_view url) {
  constexpr std::string_view scheme = "http://";
  if (url.substr(0, scheme.size()) != scheme) return false;
  url.remove_prefix(scheme.size());
  std::string_view host;
  for (std::string_view h : {std::string_view("127.0.0.1"), std::string_view("localhost")})
    if (url.substr(0, h.size()) == h) host = h;
  if (host.empty()) return false;
  url.remove_prefix(host.size());
  if (!url.empty() && url[0] == ':') {
    size_t n = 1;
    // The digit loop stops once port exceeds 65535, so a long run of digits cannot overflow it.
    long port = 0;
    while (n < url.size() && url[n] >= '0' && url[n] <= '9' && port <= 65535) port = port * 10 + (url[n++] - '0');
    if (n == 1 || port > 65535) return false;
    url.remove_prefix(n);
  }
  return url.empty() || url[0] == '/' || url[0] == '?' || url[0] == '#';
}

}  // namespace om
