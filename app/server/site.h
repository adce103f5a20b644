// The client of the maker's web service: one call (`siteDo`), the panel query
// forwarded without the panel key (`qs`), the account token at rest
// (`siteToken`, `setToken`) and the account link routes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace om {

struct SiteReply {
  int status = 0;
  std::string body;
  bool tokenSent = false;  // the request that got this reply carried the token
};

// True for the service addresses that may receive the account token and
// serve updates, decided on the parsed address: the built-in service's scheme,
// host (regardless of case) and port, or an http address of a loopback host
// (see isLoopbackURL), with nothing after the host and port.
bool trustedSite(std::string_view site);

// One call to the service: `site` + path (path begins "/api/app/"). 20 s for
// the whole exchange, redirects followed by hand (at most 10) with the token
// only to the same scheme, host and port, the reply cut at 32 MiB.
// 500 {"error":"bad request"} when the request cannot be made,
// 502 {"error":"Couldn't reach the site. Check your internet."} when no reply came.
SiteReply siteDo(const std::string& method, const std::string& path,
                 const std::optional<std::string>& body = std::nullopt);

// The panel request's raw query (without "?") for forwarding: "?" and the
// parameters without `k`, sorted by name and percent-encoded; "" when none are left.
std::string qs(std::string_view rawQuery);

// The account token in clear text ("" when none or unreadable).
std::string siteToken();
// Stores the token protected (empty token and name forget the account).
void setToken(const std::string& token, const std::string& username);

inline constexpr const char* kSiteBadRequest = R"({"error":"bad request"})";
inline constexpr const char* kSiteUnreachable = R"({"error":"Couldn't reach the site. Check your internet."})";

// The whole-exchange limit of siteDo in milliseconds (tests shorten it).
extern int gSiteTimeoutMs;

// ---- account link --------------------------------------------------------
struct RouteOut {
  int status = 200;
  std::string body;  // JSON
};

RouteOut linkStart();   // "/api/link/start", POST
RouteOut linkStatus();  // "/api/link/status"
RouteOut unlinkRoute(); // "/api/unlink", POST

// Poller timing (tests shorten them).
extern int gLinkPollMs;
extern int gLinkDeadlineMs;

}  // namespace om
