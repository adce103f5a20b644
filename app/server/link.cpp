// The account link: a code from the service, a poller that waits for the user
// to confirm it on the website, and unlinking.
#include <chrono>
#include <mutex>
#include <thread>

#include "base/json.h"
#include "server/site.h"
#include "base/weburl.h"

namespace om {
namespace linkwire {
// The member names are the JSON keys that fromJson fills. poll goes back to the service with each
// request of the poller and is left out of the reply to the page.
struct StartReply {
  std::string code, poll, url, error;
};
struct PollReply {
  std::string token, username, error;
};
}  // namespace linkwire
}  // namespace om

OM_FIELDS(om::linkwire::StartReply, OM_F(code), OM_F(poll), OM_F(url), OM_F(error))
OM_FIELDS(om::linkwire::PollReply, OM_F(token), OM_F(username), OM_F(error))

namespace om {

using linkwire::PollReply;
using linkwire::StartReply;

// With the defaults one wait makes at most about 300 requests: 600000 ms over 2000 ms.
int gLinkPollMs = 2000;
int gLinkDeadlineMs = 10 * 60 * 1000;

namespace {

// mu guards the other fields. linkGen numbers the attempts: a new start raises it, and a poller
// holding an older number ends without touching them.
struct LinkState {
  std::mutex mu;
  std::string code, url, error, user;
  uint64_t linkGen = 0;
};
// Never destroyed: a poller may still be waiting while the process ends.
LinkState& linkState() {
  static LinkState* s = new LinkState;
  return *s;
}

std::string errorJson(const std::string& sentence) {
  Json j = Json::object();
  j["error"] = sentence;
  return dumpJson(j);
}

void poller(uint64_t gen, std::string poll) {
  using Clock = std::chrono::steady_clock;
  auto deadline = Clock::now() + std::chrono::milliseconds(gLinkDeadlineMs);
  LinkState& ls = linkState();
  for (;;) {
    if (Clock::now() > deadline) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(gLinkPollMs));
    {
      std::lock_guard<std::mutex> l(ls.mu);
      if (ls.linkGen != gen) return;
    }
    SiteReply r = siteDo("GET", "/api/app/link/poll?poll=" + queryEscape(poll));
    PollReply p;
    fromJson(r.body, p);
    // Of the replies, only a 404 or a 200 with a token ends the wait. A 502, for example, goes
    // round again until the deadline.
    if (r.status == 404) {
      std::lock_guard<std::mutex> l(ls.mu);
      // Checked again because a new start may have come during the request, and its code must not
      // be cleared.
      if (ls.linkGen != gen) return;
      ls.error = "That code ran out. Press Link account again.";
      ls.code.clear();
      return;
    }
    if (r.status == 200 && !p.token.empty()) {
      {
        std::lock_guard<std::mutex> l(ls.mu);
        if (ls.linkGen != gen) return;
      }
      setToken(p.token, p.username);
      std::lock_guard<std::mutex> l(ls.mu);
      ls.user = p.username;
      ls.code.clear();
      return;
    }
  }
}

}  // namespace

RouteOut linkStart() {
  SiteReply r = siteDo("POST", "/api/app/link/start", std::string("{}"));
  StartReply s;
  fromJson(r.body, s);  // a reply that is not JSON leaves every field empty
  if (r.status != 200 || s.code.empty())
    return {400, errorJson(s.error.empty() ? "Couldn't reach the site." : s.error)};
  uint64_t gen;
  LinkState& ls = linkState();
  {
    std::lock_guard<std::mutex> l(ls.mu);
    ls.code = s.code;
    ls.url = s.url;
    ls.error.clear();
    ls.user.clear();
    // Raised under the same lock that stores the new code, so an older poller can't pass its check
    // and then clear that code.
    gen = ++ls.linkGen;
  }
  std::thread(poller, gen, s.poll).detach();
  Json j = Json::object();
  j["code"] = s.code;
  j["url"] = s.url;
  return {200, dumpJson(j)};
}

RouteOut linkStatus() {
  LinkState& ls = linkState();
  Json j = Json::object();
  std::lock_guard<std::mutex> l(ls.mu);
  j["code"] = ls.code;
  j["error"] = ls.error;
  j["url"] = ls.url;
  j["user"] = ls.user;
  return {200, dumpJson(j)};
}

RouteOut unlinkRoute() {
  // The service is told first, while the token is still there to send. Its reply is ignored, so
  // the account is forgotten here even when the service can't be reached.
  siteDo("POST", "/api/app/unlink");
  setToken("", "");
  return {200, R"({"ok":true})"};
}

}  // namespace om
