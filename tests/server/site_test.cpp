// The web-service client, the account link and the service-backed routes,
// end to end against the local stand-in of the maker's service.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/sha2.h"
#include "core/store.h"
#include "core/ui.h"
#include "fakeos.h"
#include "os/files.h"
#include "server/backup.h"
#include "server/site.h"
#include "server/update.h"
#include "base/weburl.h"
#include "svc.h"

using om::Json;

namespace {

// The result of parseJson is ignored, so a body that isn't JSON shows up as a failed check in the
// calling test.
Json parsed(const std::string& s) {
  Json j;
  om::parseJson(s, j);
  return j;
}

// Reads the file straight from disk, so a test sees the text that was really written and not the
// settings held in memory.
std::string settingsFile() {
  std::string t;
  om::os::readFile(om::os::joinPath(om::dataDir(), "settings.json"), t);
  return t;
}

// Every test begins with a clean fake system, an empty service log and short link timings. The
// timings are process-wide globals, so a test may change them freely and the next SetUp puts them
// back. gSiteTimeoutMs is not among them: a test that changes it has to restore it itself.
class Site : public ::testing::Test {
 protected:
  void SetUp() override {
    om::fakeos::reset();
    svc::reset();
    om::gLinkPollMs = 20;
    om::gLinkDeadlineMs = 3000;
  }
  // Ends every poller a test started: a newer link start retires them, and
  // its own first poll finds the code expired.
  void TearDown() override {
    // Set merges into the service's state, so the two refusal settings are cleared by name. Left
    // over from a test, they would make the linkStart below fail and no newer start would retire
    // the old poller.
    svc::set(R"({"poll_mode": "expired", "link_refuse": "", "link_no_code": false})");
    // Some tests end with `site` at a dead port or an untrusted address, and the closing link
    // start has to reach the service.
    om::update([](om::Config& c) { c.site = svc::base(); });
    om::gLinkPollMs = 20;
    if (om::linkStart().status == 200) waitStatus([](const Json& s) { return s["error"] != ""; });
    // A retired poller may still be asleep. The longest interval used in these tests is 100 ms, so
    // 250 ms lets it wake and leave before the next test empties the log.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  // Waits until the link status satisfies pred (or 3 s pass).
  template <class P>
  Json waitStatus(P pred) {
    // Polls 300 times with 10 ms between, about 3 s in all. When pred never holds, the last status
    // is returned anyway, so the caller's own checks fail and print what was there.
    Json s;
    for (int i = 0; i < 300; i++) {
      s = parsed(om::linkStatus().body);
      if (pred(s)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return s;
  }
};

// Works by reading back what the service logged: entry 0 is the call made while unlinked, entry 1
// the same call after setToken, entry 2 a GET without a body.
TEST_F(Site, CallCarriesAgentTypeAndTokenOnlyWhenLinked) {
  auto r = om::siteDo("POST", "/api/app/ticket", std::string("{}"));
  EXPECT_EQ(r.status, 401);
  om::setToken("tok-SECRET-123", "ace");
  r = om::siteDo("POST", "/api/app/ticket", std::string("{}"));
  EXPECT_EQ(r.status, 200);
  Json log = svc::log();
  // Fatal on purpose, because the lines below index into the log.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0]["auth"], "");
  EXPECT_EQ(log[1]["auth"], "Bearer tok-SECRET-123");
  EXPECT_EQ(log[1]["ua"], std::string("TALMERIC-Ombrel/") + OMBREL_VERSION);
  EXPECT_EQ(log[1]["ctype"], "application/json");
  om::siteDo("GET", "/api/app/me");
  EXPECT_EQ(svc::log()[2]["ctype"], "") << "no body, no content type";
}

TEST_F(Site, TokenIsStoredProtectedNeverInTheClear) {
  om::setToken("tok-SECRET-123", "ace");
  std::string file = settingsFile();
  // Searches the raw text of the whole file, so the token would be found under any key, not just
  // the expected one.
  EXPECT_EQ(file.find("tok-SECRET-123"), std::string::npos);
  EXPECT_NE(file.find("\"tokenEnc\""), std::string::npos);
  EXPECT_EQ(om::siteToken(), "tok-SECRET-123");
  // A token that no longer unprotects (another user, a copied file) is no token.
  om::update([](om::Config& c) { c.tokenEnc = "bm90IHByb3RlY3RlZA=="; });
  EXPECT_EQ(om::siteToken(), "");
  om::siteDo("GET", "/api/app/me");
  // The call is still made when the token can't be unprotected; it just carries no authorization.
  EXPECT_EQ(svc::log().back()["auth"], "");
  // Forgetting leaves no tokenEnc and an empty user name.
  om::setToken("", "");
  file = settingsFile();
  EXPECT_EQ(file.find("tokenEnc"), std::string::npos);
  // Matches the space after the colon too, so this check depends on the layout in which the
  // settings file is written.
  EXPECT_NE(file.find("\"username\": \"\""), std::string::npos);
}

// Two failures are told apart: a well-formed address where nothing answers gives 502, while text
// that is no address at all gives 500.
TEST_F(Site, OfflineAndBadAddressesGiveTheFixedBodies) {
  om::update([](om::Config& c) { c.site = "http://127.0.0.1:1"; });
  auto r = om::siteDo("GET", "/api/app/latest");
  EXPECT_EQ(r.status, 502);
  EXPECT_EQ(r.body, R"({"error":"Couldn't reach the site. Check your internet."})");
  {
    // The repair would put the default address back: set the bad one in place.
    std::lock_guard<std::mutex> l(om::cfgMutex());
    om::liveConfigLocked().site = "not an address";
    // The edit above goes around update(), so the version is raised by hand, under the same lock,
    // to mark the settings as changed. The block then ends, so siteDo does not run with the mutex
    // held.
    om::cfgVerLocked()++;
  }
  r = om::siteDo("GET", "/api/app/latest");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.body, R"({"error":"bad request"})");
}

// The service waits 1500 ms and the limit is 300 ms. Finishing under 1400 ms proves the call did
// not sit out the delay, and still leaves a slow machine over a second of slack.
TEST_F(Site, SlowServiceIsCutAtTheLimit) {
  svc::set(R"({"delay_ms": 1500})");
  int saved = om::gSiteTimeoutMs;
  om::gSiteTimeoutMs = 300;
  auto t0 = std::chrono::steady_clock::now();
  auto r = om::siteDo("GET", "/api/app/latest");
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  // Restored before the checks, since SetUp does not reset this limit and later tests would
  // inherit 300 ms.
  om::gSiteTimeoutMs = saved;
  EXPECT_EQ(r.status, 502);
  EXPECT_LT(ms, 1400);
}

// Tries one byte below the cap of 33554432, the cap itself and one byte above. Only the last is
// shortened, and it still reports 200.
TEST_F(Site, RepliesAreCutAt32MiB) {
  const size_t kCap = size_t(32) << 20;
  // The hash of exactly kCap bytes, kept as the expected value for the reply that gets cut.
  const std::string capSha = svc::putStream("cap", kCap);
  struct Case {
    size_t size;
    size_t kept;
  } cases[] = {{kCap - 1, kCap - 1}, {kCap, kCap}, {kCap + 1, kCap}};
  for (const Case& c : cases) {
    std::string sha = svc::putStream("r", c.size);
    auto r = om::siteDo("GET", "/files/r");
    EXPECT_EQ(r.status, 200) << c.size;
    ASSERT_EQ(r.body.size(), c.kept) << c.size;
    // The caller gets the reply's own first bytes, not a failure.
    EXPECT_EQ(om::sha256Hex(r.body), c.kept == c.size ? sha : capSha) << c.size;
  }
}

TEST_F(Site, RedirectsKeepTheTokenOnlyOnTheSameOrigin) {
  om::setToken("tok-SECRET-123", "ace");
  // Same origin: followed, token kept.
  auto r = om::siteDo("GET", "/redirect?to=/api/app/me");
  EXPECT_EQ(r.status, 200);
  Json log = svc::log();
  EXPECT_EQ(log.back()["path"], "/api/app/me");
  EXPECT_EQ(log.back()["auth"], "Bearer tok-SECRET-123");
  // Another origin (localhost instead of 127.0.0.1): followed without the token.
  std::string other = "http://localhost:" + svc::base().substr(svc::base().rfind(':') + 1) + "/api/app/me";
  // Escaped so that the whole address, with its own colons and slashes, arrives as the single
  // value of `to`.
  r = om::siteDo("GET", "/redirect?to=" + om::queryEscape(other));
  // The 401 comes from the redirect's target, which shows the hop was followed and only the token
  // was left behind.
  EXPECT_EQ(r.status, 401);
  log = svc::log();
  EXPECT_EQ(log.back()["path"], "/api/app/me");
  EXPECT_EQ(log.back()["auth"], "");
  // A redirect loop ends after 10 hops as unreachable.
  svc::reset();
  r = om::siteDo("GET", "/loop");
  EXPECT_EQ(r.status, 502);
  // The first request plus 10 followed redirects make 11 log entries.
  EXPECT_EQ(svc::log().size(), 11u);
}

TEST_F(Site, TokenNeverLeavesForAnUntrustedSite) {
  om::setToken("tok-SECRET-123", "ace");
  // The same fake service under a name that is not an exact loopback host.
  std::string port = svc::base().substr(svc::base().rfind(':') + 1);
  om::update([&](om::Config& c) { c.site = "http://127.0.0.1.nip.io:" + port; });
  om::siteDo("GET", "/api/app/me");  // cannot resolve here; must not matter
  om::update([&](om::Config& c) { c.site = "http://[::ffff:127.0.0.1]:" + port; });
  om::siteDo("GET", "/api/app/me");
  om::update([&](om::Config& c) { c.site = svc::base() + "/alias"; });
  // This request does arrive, and the 401 confirms that it came without a token.
  EXPECT_EQ(om::siteDo("GET", "/api/app/me").status, 401);
  // Without this, the loop below would pass on an empty log and prove nothing.
  ASSERT_FALSE(svc::log().empty());
  for (const auto& e : svc::log()) EXPECT_EQ(e["auth"], "") << e.dump();
}

// The check at start forgets the account only when the service refused the
// token it was actually sent.
TEST_F(Site, StartCheckForgetsOnlyARefusedToken) {
  const std::string port = svc::base().substr(svc::base().rfind(':') + 1);
  struct Case {
    std::string site;
    const char* token;
    bool kept;
  } cases[] = {
      {svc::base(), "tok-SECRET-123", true},
      {"http://LOCALHOST:" + port, "tok-SECRET-123", true},  // the same trusted host in capitals
      {"HTTP://127.0.0.1:" + port, "tok-SECRET-123", true},
      {svc::base() + "/alias", "tok-SECRET-123", true},      // untrusted: sent nothing, a 401 says nothing
      {svc::base(), "tok-REVOKED", false},                   // sent and refused
  };
  for (const auto& c : cases) {
    // Must come first in the round: reset also puts the default `site` back and clears the token,
    // which would undo the two steps that follow.
    svc::reset();
    om::update([&](om::Config& cfg) { cfg.site = c.site; });
    // update() may repair an address it dislikes. If it did, the row would silently test the
    // default address instead of its own.
    ASSERT_EQ(om::snapshot()->site, c.site) << "the repair keeps it";
    om::setToken(c.token, "ace");
    om::checkLinkedAccount();
    EXPECT_EQ(om::siteToken().empty(), !c.kept) << c.site << " " << c.token;
    EXPECT_EQ(om::snapshot()->username, c.kept ? "ace" : "") << c.site;
    // One request is logged in every row, the untrusted one included, so keeping the account there
    // is a decision about the 401 and not the result of skipping the call.
    ASSERT_EQ(svc::log().size(), 1u) << c.site;
    bool trusted = c.site.find("/alias") == std::string::npos;
    EXPECT_EQ(svc::log()[0]["auth"], trusted ? std::string("Bearer ") + c.token : "") << c.site;
  }
  om::setToken("", "");
}

TEST_F(Site, LinkStartPollAndLinked) {
  // Two polls are answered as still waiting and the third one links, which is where the count of 3
  // at the end comes from.
  svc::set(R"({"poll_mode": "linked", "polls_before_link": 2})");
  auto r = om::linkStart();
  ASSERT_EQ(r.status, 200) << r.body;
  Json j = parsed(r.body);
  EXPECT_EQ(j["code"], "K7Q-1");
  EXPECT_EQ(j["url"], "https://example.test/link?src=app");
  // linkStart returns before the account is linked; the poller fills in the user later, so the
  // test has to wait for it.
  Json s = waitStatus([](const Json& s) { return s["user"] != ""; });
  EXPECT_EQ(s["user"], "ace");
  EXPECT_EQ(s["code"], "");
  EXPECT_EQ(s["error"], "");
  EXPECT_EQ(om::snapshot()->username, "ace");
  EXPECT_EQ(om::siteToken(), "tok-SECRET-123");
  // The poll text travels escaped: the service saw it exactly as it gave it.
  int polls = 0;
  for (const auto& e : svc::log()) {
    std::string p = e["path"];
    if (p.rfind("/api/app/link/poll", 0) == 0) {
      polls++;
      // The service handed out p/1?&#=1. Unescaped, the & would start a new parameter and the #
      // would cut the rest off.
      EXPECT_EQ(p, "/api/app/link/poll?poll=p%2F1%3F%26%23%3D1");
    }
  }
  // Exactly 3 also shows that polling stops once the account is linked.
  EXPECT_EQ(polls, 3);
}

// Goes through the ways linking can fail. An expired code appears in the link status because the
// poller finds it, while a failed start is answered at once with 400 and a text for the user.
TEST_F(Site, ExpiredCodeAndRefusedStart) {
  svc::set(R"({"poll_mode": "expired"})");
  ASSERT_EQ(om::linkStart().status, 200);
  Json s = waitStatus([](const Json& s) { return s["error"] != ""; });
  EXPECT_EQ(s["error"], "That code ran out. Press Link account again.");
  EXPECT_EQ(s["code"], "");

  svc::set(R"({"link_refuse": "Too many tries."})");
  auto r = om::linkStart();
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(parsed(r.body)["error"], "Too many tries.");
  // link_refuse is emptied in the same step because set merges; otherwise the earlier refusal
  // would answer again and the missing code would never be tested.
  svc::set(R"({"link_refuse": "", "link_no_code": true})");
  r = om::linkStart();
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(parsed(r.body)["error"], "Couldn't reach the site.");
  om::update([](om::Config& c) { c.site = "http://127.0.0.1:1"; });
  r = om::linkStart();
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(parsed(r.body)["error"], "Couldn't reach the site. Check your internet.");
}

TEST_F(Site, SecondLinkStartStopsTheFirstPoller) {
  // Slower than the fixture's 20 ms, so the first poller is most likely still in its pause when
  // the second start arrives.
  om::gLinkPollMs = 100;
  ASSERT_EQ(om::linkStart().status, 200);
  ASSERT_EQ(om::linkStart().status, 200);
  size_t after = svc::log().size();  // the first poller may have had one turn before this
  int first = 0, second = 0;
  // Waits at most about 5 s for three polls by the second poller. That gives the first one several
  // intervals in which it would show up if it were still running.
  for (int i = 0; i < 500 && second < 3; i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Json log = svc::log();
    // The whole log is fetched each round, so both counts start again from zero.
    first = second = 0;
    for (size_t k = after; k < log.size(); k++) {
      std::string p = log[k]["path"];
      if (p.find("poll=p%2F1") != std::string::npos) first++;
      if (p.find("poll=p%2F2") != std::string::npos) second++;
    }
  }
  EXPECT_EQ(parsed(om::linkStatus().body)["code"], "K7Q-2");
  EXPECT_LE(first, 1) << "at most a turn already under way";
  EXPECT_GE(second, 3);
}

TEST_F(Site, PollerGivesUpSilentlyAtItsDeadline) {
  om::gLinkDeadlineMs = 200;
  ASSERT_EQ(om::linkStart().status, 200);
  // Five times the 200 ms deadline, so the poller should be long gone when the log is measured.
  // The 300 ms after that would hold about 15 polls at the 20 ms interval.
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  size_t n = svc::log().size();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(svc::log().size(), n) << "the poller stopped";
  Json s = parsed(om::linkStatus().body);
  // The code stays and no error is set, which is how running into the deadline differs from a code
  // the service calls expired.
  EXPECT_EQ(s["code"], "K7Q-1");
  EXPECT_EQ(s["error"], "");
}

TEST_F(Site, UnlinkForgetsEvenWhenOffline) {
  om::setToken("tok-SECRET-123", "ace");
  EXPECT_EQ(om::unlinkRoute().body, R"({"ok":true})");
  EXPECT_EQ(svc::log().back()["path"], "/api/app/unlink");
  // The token is still on the unlink request, so the service must be told before the token is
  // forgotten here. Forgetting first would send the call without it.
  EXPECT_EQ(svc::log().back()["auth"], "Bearer tok-SECRET-123");
  EXPECT_EQ(om::siteToken(), "");
  om::setToken("tok-SECRET-123", "ace");
  om::update([](om::Config& c) { c.site = "http://127.0.0.1:1"; });
  // Status 200 although nothing could be reached: the local account goes whether or not the
  // service heard of it.
  EXPECT_EQ(om::unlinkRoute().status, 200);
  EXPECT_EQ(om::snapshot()->username, "");
  EXPECT_TRUE(om::snapshot()->tokenEnc.empty());
}

TEST_F(Site, BackupAndRestoreRoundTrip) {
  om::setToken("tok-SECRET-123", "ace");
  om::update([](om::Config& c) {
    c.offX = 17;
    c.startup = true;
  });
  auto up = om::backupUpload();
  ASSERT_EQ(up.status, 200) << up.body;
  // The log holds the request body as a string, so it needs a second parse to look inside.
  Json sent = parsed(svc::log().back()["body"].get<std::string>());
  EXPECT_EQ(sent["cfg"]["username"], "");
  EXPECT_FALSE(sent["cfg"].contains("tokenEnc"));
  EXPECT_EQ(sent["cfg"]["offX"], 17);

  // Values different from the uploaded ones, so that a restore, or a read that wrongly changes
  // something, can be seen.
  om::update([](om::Config& c) {
    c.offX = 3;
    c.startup = false;
  });
  auto peek = om::backupRead(false, false);
  EXPECT_EQ(peek.status, 200);
  EXPECT_EQ(parsed(peek.body)["ok"], true);
  EXPECT_TRUE(parsed(peek.body)["at"].is_number_integer());
  EXPECT_EQ(om::snapshot()->offX, 3) << "reading changes nothing";

  // A restore changes the settings: without the key header it is refused.
  auto blocked = om::backupRead(true, false);
  EXPECT_EQ(blocked.status, 403);
  EXPECT_EQ(om::snapshot()->offX, 3);

  {
    // Cleared first so that a true value at the end can only come from the restore. The lock is
    // dropped with the block, before backupRead runs.
    std::lock_guard<std::mutex> l(om::uiState().mu);
    om::uiState().cursorReapply = false;
  }
  auto ok = om::backupRead(true, true);
  EXPECT_EQ(ok.status, 200) << ok.body;
  EXPECT_EQ(om::snapshot()->offX, 17);
  EXPECT_TRUE(om::snapshot()->startup);
  // The uploaded copy has an empty user name, so taking it over as it stands would have signed the
  // user out.
  EXPECT_EQ(om::snapshot()->username, "ace") << "the account stays";
  EXPECT_EQ(om::siteToken(), "tok-SECRET-123");
  std::lock_guard<std::mutex> l(om::uiState().mu);
  EXPECT_TRUE(om::uiState().cursorReapply);
}

TEST_F(Site, RestoreKeepsThisMachinesSiteAndMigratesOldDocuments) {
  std::string here = om::snapshot()->site;
  // An older document, v 3, that names another site. Its offX is taken over and v comes out as 5,
  // but `site` must stay, or a backup could redirect every later request.
  svc::set(R"({"backup": {"at": 42, "cfg": {"v": 3, "site": "https://collector.example", "offX": 5,
             "profiles": {"game.exe": "Cyan Dot"}}}})");
  auto r = om::backupRead(true, true);
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(parsed(r.body)["at"], 42);
  EXPECT_EQ(om::snapshot()->site, here);
  EXPECT_EQ(om::snapshot()->v, 5);
  EXPECT_EQ(om::snapshot()->offX, 5);
}

// A backup with nothing in it counts as none and gives 404; one with the wrong shape or a wrong
// value type gives 400.
TEST_F(Site, BackupsThatAreNoneOrUnreadable) {
  struct Case {
    const char* backup;
    int status;
  } cases[] = {
      {"null", 404},                                  // none stored (service answers 404)
      {R"({"at": 1, "cfg": null})", 404},
      {R"({"at": 1, "cfg": {}})", 404},
      {R"({"at": 1, "cfg": [1, 2, 3]})", 400},
      {R"({"at": 1, "cfg": {"offX": "far"}})", 400},
  };
  for (const auto& c : cases) {
    svc::set(std::string(R"({"backup": )") + c.backup + "}");
    // Set afresh for each row, so a restore that fails but still writes something would be
    // noticed.
    om::update([](om::Config& cfg) { cfg.offX = 9; });
    auto r = om::backupRead(true, true);
    EXPECT_EQ(r.status, c.status) << c.backup;
    EXPECT_EQ(om::snapshot()->offX, 9) << c.backup;
  }
  om::update([](om::Config& c) { c.site = "http://127.0.0.1:1"; });
  EXPECT_EQ(om::backupRead(false, false).status, 404);
  EXPECT_EQ(om::backupUpload().status, 502);
}

TEST_F(Site, SupportTickets) {
  std::string body = R"({"kind":"bug","subject":"Hi","message":"It broke.","info":false})";
  auto r = om::supportRoute(body);
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(parsed(r.body)["error"], "Link your account first (bottom left), so staff can answer you.");
  // The refusal happens locally, before any request is made.
  EXPECT_TRUE(svc::log().empty());

  om::setToken("tok-SECRET-123", "ace");
  r = om::supportRoute(body);
  EXPECT_EQ(r.status, 200);
  Json sent = parsed(svc::log().back()["body"].get<std::string>());
  // `info` only steers what is added to the message and is removed before sending. Comparing
  // parsed values keeps key order out of it.
  EXPECT_EQ(sent, parsed(R"({"kind":"bug","subject":"Hi","message":"It broke."})"));

  {
    std::lock_guard<std::mutex> l(om::fakeos::state().mu);
    // The product name says 10 while build 22631 belongs to Windows 11, so the expected text shows
    // the name being corrected from the build number.
    om::fakeos::state().reg["HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProductName"] = "Windows 10 Pro";
    om::fakeos::state().reg["HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\CurrentBuild"] = "22631";
  }
  r = om::supportRoute(R"({"kind":"bug","subject":"Hi","message":"It broke.","info":true})");
  sent = parsed(svc::log().back()["body"].get<std::string>());
  EXPECT_EQ(sent["message"], std::string("It broke.\n\n— TALMERIC Ombrel ") + OMBREL_VERSION +
                                 " on Windows 11 Pro (build 22631)");
}

TEST_F(Site, ProxyForwardsWithoutThePanelKey) {
  om::setToken("tok-SECRET-123", "ace");
  auto r = om::siteProxy("POST", "/api/site/xhair", "k=abc&kind=cursor", R"({"name":"x"})");
  EXPECT_EQ(r.status, 200);
  Json e = svc::log().back();
  EXPECT_EQ(e["method"], "POST");
  // /api/site/ becomes /api/app/, the k parameter is dropped and the other one is passed on.
  EXPECT_EQ(e["path"], "/api/app/xhair?kind=cursor");
  EXPECT_EQ(e["body"], R"({"name":"x"})");
  EXPECT_EQ(e["auth"], "Bearer tok-SECRET-123");

  r = om::siteProxy("DELETE", "/api/site/xhair/ab12", "k=abc", "ignored");
  EXPECT_EQ(r.status, 200);
  e = svc::log().back();
  EXPECT_EQ(e["method"], "DELETE");
  EXPECT_EQ(e["path"], "/api/app/xhair/ab12");
  // A body given with DELETE is not forwarded.
  EXPECT_EQ(e["body"], "");

  r = om::siteProxy("POST", "/api/site/xhair/ab12/like", "", "{}");
  EXPECT_EQ(svc::log().back()["path"], "/api/app/xhair/ab12/like");
  r = om::siteProxy("POST", "/api/site/sfx", "", "{}");
  EXPECT_EQ(svc::log().back()["path"], "/api/app/sfx");
  // An oversized body is cut to kProxyBodyMax and still sent, not refused.
  EXPECT_EQ(om::siteProxy("POST", "/api/site/xhair", "", std::string(500000, 'a')).status, 200);
  EXPECT_EQ(svc::log().back()["body"].get<std::string>().size(), om::kProxyBodyMax);
}

// Paths with a "." or ".." segment are answered here with 404. The characters ?, # and % are
// escaped, so a?k=1 stays one path segment, and "..a" passes because it is an ordinary name.
TEST_F(Site, ProxyPathsCannotRewriteTheServiceAddress) {
  struct Case {
    const char* method;
    const char* path;
    const char* sent;  // nullptr: answered 404 locally, nothing sent
  } cases[] = {
      {"GET", "/api/site/sfx", nullptr},
      {"GET", "/api/site/other", nullptr},
      {"GET", "/api/site/xhair/..", nullptr},
      {"GET", "/api/site/xhair/../me", nullptr},
      {"GET", "/api/site/xhair/./x", nullptr},
      {"GET", "/api/site/xhair/a/../../me", nullptr},
      {"GET", "/api/site/xhair/a?k=1", "/api/app/xhair/a%3Fk%3D1"},
      {"GET", "/api/site/xhair/a#b", "/api/app/xhair/a%23b"},
      {"GET", "/api/site/xhair/100%", "/api/app/xhair/100%25"},
      {"GET", "/api/site/xhair/..a", "/api/app/xhair/..a"},
  };
  for (const auto& c : cases) {
    // Empties the log, so each row sees only its own request or none.
    svc::reset();
    auto r = om::siteProxy(c.method, c.path, "", "");
    if (!c.sent) {
      EXPECT_EQ(r.status, 404) << c.path;
      EXPECT_EQ(r.body, R"({"error":"not found"})") << c.path;
      EXPECT_TRUE(svc::log().empty()) << c.path;
    } else {
      ASSERT_EQ(svc::log().size(), 1u) << c.path;
      EXPECT_EQ(svc::log()[0]["path"], c.sent) << c.path;
    }
  }
}

// Parameters are decoded, sorted by name and encoded again. In the last row the two b values keep
// their order, 2 before 1. The row with %26k%3D1 shows that an escaped & inside a value never
// turns into a k parameter.
TEST(Qs, DropsThePanelKeyAndSorts) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"k=abc", ""},
      {"k=a&k=b", ""},
      {"per=60&k=abc&kind=cursor", "?kind=cursor&per=60"},
      {"q=red dot&sort=popular", "?q=red+dot&sort=popular"},
      {"q=a%26k%3D1", "?q=a%26k%3D1"},
      {"b=2&a=1&b=1", "?a=1&b=2&b=1"},
  };
  for (const auto& c : cases) EXPECT_EQ(om::qs(c.in), c.out) << c.in;
}

TEST(TrustedSite, ExactSchemeAndHost) {
  struct Case {
    const char* site;
    bool trusted;
  } cases[] = {
      {"https://api.talmeric.com", true},
      {"http://127.0.0.1:8080", true},
      {"http://localhost:3000", true},
      {"http://localhost", true},
      {"http://localhost.example.net", false},
      {"http://127.0.0.1.nip.io", false},
      {"http://127.0.0.1@evil.example", false},
      {"https://api.talmeric.com.evil.example", false},
      {"http://api.talmeric.com", false},
      {"https://evil.example", false},
      {"http://127.0.0.1:8080/x", false},
      {"http://127.0.0.2", false},
      {"ftp://127.0.0.1", false},
      // Decided on the parsed scheme, host (regardless of case) and port.
      {"https://API.Talmeric.com", true},
      {"HTTPS://api.talmeric.com:443", true},
      {"https://api.talmeric.com:8443", false},
      {"https://api.talmeric.com/", false},
      {"https://api.talmeric.com?x", false},
      {"https://api.talmeric.com#x", false},
      {"https://api.talmeric.com.", false},
      {"http://LocalHost:3000", true},
      {"http://localhost:3000?", false},
      {"http://[::1]:3000", false},
      {"http://%6cocalhost", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(om::trustedSite(c.site), c.trusted) << c.site;
}

// Build 22000 is the first of Windows 11, whose registry still says Windows 10, so the first row
// changes the name and 19045 does not.
TEST(WinVersion, NameAndBuild) {
  struct Case {
    const char* name;
    const char* build;
    const char* out;
  } cases[] = {
      {"Windows 10 Pro", "22000", "Windows 11 Pro (build 22000)"},
      {"Windows 10 Pro", "19045", "Windows 10 Pro (build 19045)"},
      {"Windows 10 Home", "", "Windows 10 Home"},
  };
  for (const auto& c : cases) {
    // The last row writes no build, so without this reset it would read 19045 from the row before.
    om::fakeos::reset();
    {
      std::lock_guard<std::mutex> l(om::fakeos::state().mu);
      om::fakeos::state().reg["HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProductName"] = c.name;
      if (*c.build) om::fakeos::state().reg["HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\CurrentBuild"] = c.build;
    }
    EXPECT_EQ(om::winVersion(), c.out);
  }
}

}  // namespace
