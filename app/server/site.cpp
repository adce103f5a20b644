/*
 * Makes the calls to the web service and keeps the account token. siteDo takes the address from
 * the settings snapshot, asks trustedSite whether the token may go along, and follows redirects
 * itself so that it can decide about the token again at each hop. siteToken and setToken turn the
 * token between clear text and the protected, base64 form held in the settings.
 */
#include "server/site.h"

#include <algorithm>
#include <chrono>

#include "base/base64.h"
#include "core/config.h"
#include "core/startup.h"
#include "core/store.h"
#include "os/crypto.h"
#include "os/http.h"
#include "base/weburl.h"

namespace om {

int gSiteTimeoutMs = 20000;

namespace {

constexpr size_t kMaxReply = 33554432;
constexpr int kMaxRedirects = 10;

bool isRedirect(int s) { return s == 301 || s == 302 || s == 303 || s == 307 || s == 308; }

}  // namespace

bool trustedSite(std::string_view site) {
  // The parsed path is "/" for a bare address too, so the last character is tested as well to
  // refuse a closing slash.
  auto u = parseWebUrl(site);
  // The paths of the calls are appended to `site`: nothing may follow the port.
  if (!u || u->path != "/" || site.back() == '/' || site.find_first_of("?#") != std::string_view::npos) return false;
  static const WebUrl builtIn = *parseWebUrl(kDefaultSite);
  if (u->scheme == builtIn.scheme && u->host == builtIn.host && u->port == builtIn.port) return true;
  return isLoopbackURL(site);
}

SiteReply siteDo(const std::string& method, const std::string& path, const std::optional<std::string>& body) {
  std::string site = snapshot()->site;
  auto url = parseWebUrl(site + path);
  if (!url || method.empty()) return {500, kSiteBadRequest};
  // The token goes only to the built-in service or a loopback test address,
  // so a `site` from an imported file or a restored backup cannot collect it.
  std::string token = trustedSite(site) ? siteToken() : std::string();
  // url moves on with each redirect; first stays as the origin the token was meant for.
  const WebUrl first = *url;

  using Clock = std::chrono::steady_clock;
  // One deadline covers all hops: if the first takes 15 s of the 20, the next gets 5.
  auto deadline = Clock::now() + std::chrono::milliseconds(gSiteTimeoutMs);
  os::HttpRequest req;
  req.method = method;
  req.maxBody = kMaxReply;
  if (body) req.body = *body, req.hasBody = true;
  for (int hop = 0;; hop++) {
    req.url = url->origin() + url->path;
    req.headers.clear();
    req.headers.push_back({"User-Agent", std::string("TALMERIC-Ombrel/") + appVersion});
    if (req.hasBody) req.headers.push_back({"Content-Type", "application/json"});
    // After a redirect the token follows only to the very same origin (never
    // to another host, nor from https down to http).
    bool sendToken = !token.empty() && url->origin() == first.origin();
    if (sendToken) req.headers.push_back({"Authorization", "Bearer " + token});
    int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    if (left <= 0) return {502, kSiteUnreachable};
    req.timeoutMs = left;
    os::HttpReply rep = os::httpDo(req);
    // On the first hop the address is our own, so the request was bad. Later it came from a
    // redirect and counts as the site failing.
    if (rep.badRequest) return hop == 0 ? SiteReply{500, kSiteBadRequest} : SiteReply{502, kSiteUnreachable};
    if (!rep.replied) return {502, kSiteUnreachable};
    if (!isRedirect(rep.status) || rep.location.empty()) return {rep.status, std::move(rep.body), sendToken};
    // hop starts at 0, so the tenth redirect is still followed and the eleventh ends here.
    if (hop + 1 > kMaxRedirects) return {502, kSiteUnreachable};
    auto next = resolveLocation(*url, rep.location);
    if (!next) return {502, kSiteUnreachable};
    // 307 and 308 repeat the method and body; the other redirects go on as a GET without a body.
    if (rep.status != 307 && rep.status != 308 && method != "HEAD") {
      req.method = "GET";
      req.body.clear();
      req.hasBody = false;
    }
    url = next;
  }
}

std::string qs(std::string_view raw) {
  auto params = parseQuery(raw);
  // The panel key must not reach the service: "b=2&k=x&a=1" becomes "?a=1&b=2".
  std::erase_if(params, [](const auto& p) { return p.first == "k"; });
  if (params.empty()) return "";
  // A stable sort keeps repeated names in the order they were sent.
  std::stable_sort(params.begin(), params.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string r = "?";
  for (size_t i = 0; i < params.size(); i++) {
    if (i) r += '&';
    r += queryEscape(params[i].first) + "=" + queryEscape(params[i].second);
  }
  return r;
}

std::string siteToken() {
  std::string enc;
  {
    std::lock_guard<std::mutex> l(cfgMutex());
    // Only the copy is made under the lock; decoding and unprotecting come after it is released.
    enc = liveConfigLocked().tokenEnc;
  }
  if (enc.empty()) return "";
  auto raw = b64decode(enc);
  if (!raw) return "";
  auto plain = os::protect(*raw, true);
  return plain ? *plain : "";
}

void setToken(const std::string& token, const std::string& username) {
  std::string enc;
  if (!token.empty()) {
    auto p = os::protect(token, false);
    if (p) enc = b64encode(*p);
  }
  update([&](Config& c) {
    c.tokenEnc = enc;
    c.username = username;
  });
}

}  // namespace om
