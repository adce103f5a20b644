/*
 * Pins down what the server promises to its page: which panel addresses and keys it accepts, how a
 * request target becomes a path, which headers a reply carries, and how a route is chosen and its
 * body decoded. Most tests call serverSetUp and hand a Request built in memory to http::serve; the
 * others call the parsing helpers directly. Routes that a test needs for itself are added with
 * http::addRoute before the first request to them.
 */
#include <gtest/gtest.h>

#include <set>

#include "server/urlparts.h"
#include "server/webfiles.h"
#include "server_util.h"

using namespace om;
using namespace om::testing;

TEST(PanelUrl, TakenOverOnlyWithAPortAndAHexKey) {
  const std::string k48 = kKey;
  struct Case {
    std::string url;
    bool ok;
    int port;
  } cases[] = {
      {"http://127.0.0.1:8123/?k=" + k48, true, 8123},
      {"http://127.0.0.1:65535/?k=" + k48, true, 65535},
      {"http://127.0.0.1:1/?k=ABCDEF0123456789abcdef0123456789abcdef0123456789", true, 1},
      {"http://127.0.0.1:8123/?k=" + k48.substr(1), false, 0},      // 47 key characters
      {"http://127.0.0.1:8123/?k=" + k48 + "0", false, 0},          // 49
      {"http://127.0.0.1:8123/?k=" + std::string(48, 'z'), false, 0},  // not hexadecimal
      {"http://127.0.0.1:8123/?k=" + k48.substr(0, 44) + "\"><x", false, 0},
      {"http://127.0.0.1:0/?k=" + k48, false, 0},
      {"http://127.0.0.1:65536/?k=" + k48, false, 0},
      {"http://127.0.0.1:999999/?k=" + k48, false, 0},
      {"http://127.0.0.1:+80/?k=" + k48, false, 0},
      {"http://127.0.0.1:/?k=" + k48, false, 0},
      {"http://127.0.0.1:80x/?k=" + k48, false, 0},
      {"http://localhost:8123/?k=" + k48, false, 0},
      {"", false, 0},
  };
  for (const auto& c : cases) {
    int port = 0;
    std::string key;
    EXPECT_EQ(http::reusablePanelURL(c.url, port, key), c.ok) << c.url;
    // Port and key are outputs that count just on success, so refused rows do not look at them.
    // The key must come back as written: the row with capitals would fail if it were lower-cased.
    if (c.ok) {
      EXPECT_EQ(port, c.port) << c.url;
      EXPECT_EQ(key, c.url.substr(c.url.size() - 48)) << c.url;
    }
  }
}

TEST(PanelUrl, FreshKeysAre48LowerCaseHexDigitsAndDiffer) {
  std::set<std::string> seen;
  for (int i = 0; i < 20; i++) {
    std::string k = http::newPanelKey();
    ASSERT_EQ(k.size(), 48u);
    EXPECT_EQ(k.find_first_not_of("0123456789abcdef"), std::string::npos) << k;
    // The set drops duplicates, so a size of 20 at the end means that no key came up twice.
    seen.insert(k);
  }
  EXPECT_EQ(seen.size(), 20u);
}

// The key is looked for in k, then in the tmx cookie, then in X-Key. An empty value passes the
// search on, but a wrong one ends it, so a right key further down no longer helps. Whatever the
// key, there must be exactly one Host header and it must equal kHost to the character.
TEST(Authed, HostAndKeySources) {
  serverSetUp();
  struct Case {
    const char* what;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    bool ok;
  } cases[] = {
      {"key in k", "/api/state?k=" + kKey, {{"Host", kHost}}, true},
      {"key in cookie", "/api/state", {{"Host", kHost}, {"Cookie", "tmx=" + kKey}}, true},
      {"quoted cookie among others", "/api/state", {{"Host", kHost}, {"Cookie", "a=1; tmx=\"" + kKey + "\"; b=2"}}, true},
      {"key in X-Key", "/api/state", {{"Host", kHost}, {"x-key", kKey}}, true},
      {"empty k, then cookie", "/api/state?k=", {{"Host", kHost}, {"Cookie", "tmx=" + kKey}}, true},
      {"empty k and cookie, then header", "/api/state?k=", {{"Host", kHost}, {"Cookie", "tmx="}, {"X-Key", kKey}}, true},
      {"a wrong k wins over a right header", "/api/state?k=00", {{"Host", kHost}, {"X-Key", kKey}}, false},
      {"a cookie of another name", "/api/state", {{"Host", kHost}, {"Cookie", "xtmx=" + kKey}}, false},
      {"the first tmx cookie counts", "/api/state", {{"Host", kHost}, {"Cookie", "tmx=bad; tmx=" + kKey}}, false},
      {"the key in other letter case", "/api/state?k=0123456789ABCDEF0123456789abcdef0123456789abcdef", {{"Host", kHost}}, false},
      {"no Host", "/api/state?k=" + kKey, {}, false},
      {"Host localhost", "/api/state?k=" + kKey, {{"Host", "localhost:41234"}}, false},
      {"Host with another port", "/api/state?k=" + kKey, {{"Host", "127.0.0.1:41235"}}, false},
      {"Host with a trailing dot", "/api/state?k=" + kKey, {{"Host", kHost + "."}}, false},
      {"two Host headers", "/api/state?k=" + kKey, {{"Host", kHost}, {"Host", "evil"}}, false},
  };
  for (const auto& c : cases) {
    // Built by hand because the rows need exact control over the headers, including none or two of
    // Host.
    http::Request r;
    r.method = "GET";
    http::setTarget(r, c.target);
    r.headers = c.headers;
    EXPECT_EQ(http::authed(r), c.ok) << c.what;
    http::Reply rep = http::serve(r);
    // Asks the same question through serve, to show that it acts on the answer of authed. Each row
    // targets /api/state, an existing route, so an accepted request gives 200.
    EXPECT_EQ(rep.status, c.ok ? 200 : 403) << c.what;
  }
}

TEST(Serve, RefusalsCarryNoSecurityHeadersAndEverythingElseDoes) {
  serverSetUp();
  http::Request wrongHost = req("GET", "/api/state");
  // Relies on req putting the Host header first.
  wrongHost.headers[0].second = "localhost:41234";
  http::Reply r403 = http::serve(wrongHost);
  EXPECT_EQ(r403.status, 403);
  EXPECT_EQ(r403.body, "Open this from the TALMERIC Ombrel app.\n");
  EXPECT_EQ(headerOf(r403, "Content-Security-Policy"), "");

  // The right key in a cookie is enough for a GET, as the Authed table shows, but not for a POST.
  // This refusal is a JSON body, while the one for a wrong Host is plain text.
  http::Request cookiePost = req("POST", "/api/config", "{}", false);
  cookiePost.headers.push_back({"Cookie", "tmx=" + kKey});
  http::Reply blocked = http::serve(cookiePost);
  EXPECT_EQ(blocked.status, 403);
  EXPECT_EQ(blocked.body, "{\"error\":\"blocked\"}\n");
  EXPECT_EQ(headerOf(blocked, "Content-Security-Policy"), "");
  EXPECT_EQ(http::bodyLimitFor(cookiePost), 0u) << "no body is read for a refused request";

  // Mixes existing and unknown targets, since a reply for something not found must carry the
  // headers as well.
  for (const char* target : {"/api/state", "/nothing", "/api/nothing", "/web/none.js", "/"}) {
    http::Reply r = http::serve(req("GET", target));
    EXPECT_NE(r.status, 403) << target;
    EXPECT_NE(headerOf(r, "Content-Security-Policy"), "") << target;
    EXPECT_EQ(headerOf(r, "X-Frame-Options"), "DENY") << target;
    EXPECT_EQ(headerOf(r, "Referrer-Policy"), "no-referrer") << target;
  }
}

// setTarget leaves the path empty when it cannot decode the target: an encoded slash or zero byte,
// a broken or short escape, or a target that does not begin with a slash. An encoded slash is
// refused because, once decoded, it could not be told from a real separator.
TEST(Serve, PathsDecodeCleanlyOrMatchNothing) {
  struct Case {
    const char* target;
    const char* path;  // "" when it must match nothing
  } cases[] = {
      {"/api/state?v=3", "/api/state"},
      {"/web/a%20b.js", "/web/a b.js"},
      {"/web/%2e%2e/x", "/web/../x"},  // decoded, then refused by the file table
      {"/web/a%2Fb", ""},
      {"/web/a%2fb", ""},
      {"/web/a%00", ""},
      {"/web/%zz", ""},
      {"/web/%4", ""},
      {"web/panel.html", ""},
      {"http://127.0.0.1:1/", ""},
  };
  for (const auto& c : cases) {
    http::Request r;
    http::setTarget(r, c.target);
    EXPECT_EQ(r.path, c.path) << c.target;
  }
  // Names are looked up as they stand, without tidying: dot segments, doubled or trailing slashes,
  // backslashes and control characters find nothing, even where a cleaned-up name would match.
  for (const char* name : {"web/../x", "web/./panel.html", "web//panel.html", "web/", "web", "web\\panel.html",
                           "web/panel.html/", "web/x\x01"})
    EXPECT_EQ(findWebFile(name), nullptr) << name;
  // Shows that the table is filled, so the null results above come from the names.
  EXPECT_NE(findWebFile("web/panel.html"), nullptr);
}

TEST(Serve, EmbeddedFilesIgnoreTheQuery) {
  serverSetUp();
  http::Reply a = http::serve(req("GET", "/web/panel.html"));
  http::Reply b = http::serve(req("GET", "/web/panel.html?v=9.9&x=1"));
  ASSERT_EQ(a.status, 200);
  // An embedded file travels in fixedBody, whereas the generated page in the next test is read
  // from body. The no-cache value lets a browser keep a copy but makes it ask again before using
  // it.
  EXPECT_EQ(a.fixedBody, b.fixedBody);
  EXPECT_EQ(headerOf(a, "Cache-Control"), "no-cache");
  EXPECT_EQ(http::serve(req("GET", "/web/")).status, 404);
  EXPECT_EQ(http::serve(req("GET", "/web/%2e%2e/x")).body, "404 page not found\n");
}

TEST(Serve, ThePageCarriesTheKeyAndSetsTheCookie) {
  serverSetUp();
  http::Reply r = http::serve(req("GET", "/"));
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(headerOf(r, "Set-Cookie"), "tmx=" + kKey + "; Path=/; SameSite=Strict");
  EXPECT_EQ(headerOf(r, "Content-Type"), "text/html; charset=utf-8");
  // The page contains the key, and no-store tells the browser to keep no copy of it.
  EXPECT_EQ(headerOf(r, "Cache-Control"), "no-store");
  EXPECT_NE(r.body.find(kKey), std::string::npos);
  // The template's placeholder must have been filled in before the page is sent.
  EXPECT_EQ(r.body.find("{{VER}}"), std::string::npos);
}

TEST(Routes, PostOnlyRoutesFallThroughAndPrefixGroupsFollowTheFixedOrder) {
  serverSetUp();
  // A group registered after the exact path under it still answers a POST
  // to that path, because the group comes first in the fixed order.
  http::addRoute({"/api/mods/icon", http::kAnyMethod, 0, [](const http::Request&) { return http::textReply(200, "icon"); }});
  // This group is POST only, so a GET to /api/mods/icon passes over it and reaches the exact
  // route, while a POST to the same path stops here. The body limit comes from the route that
  // matches both method and path: 4000 for the POST, 0 for the GET.
  http::addRoute({"/api/mods/", http::kPostOnly | http::kPrefix, 4000,
                  [](const http::Request&) { return http::textReply(200, "group"); }});
  EXPECT_EQ(http::serve(req("GET", "/api/mods/icon")).body, "icon\n");
  EXPECT_EQ(http::serve(req("POST", "/api/mods/icon")).body, "group\n");
  EXPECT_EQ(http::serve(req("POST", "/api/mods/anything/else")).body, "group\n");
  EXPECT_EQ(http::serve(req("GET", "/api/mods/anything")).status, 404);
  EXPECT_EQ(http::bodyLimitFor(req("POST", "/api/mods/x")), 4000u);
  EXPECT_EQ(http::bodyLimitFor(req("GET", "/api/mods/icon")), 0u);

  // A known path with the wrong method answers 404 like an unknown one, not 405.
  EXPECT_EQ(http::serve(req("GET", "/api/config")).body, "404 page not found\n");
  // The limits are 32 MiB for settings, 4 MiB for a cursor and 64 KiB for the equaliser.
  EXPECT_EQ(http::bodyLimitFor(req("POST", "/api/config")), 33554432u);
  EXPECT_EQ(http::bodyLimitFor(req("POST", "/api/cursor")), 4194304u);
  EXPECT_EQ(http::bodyLimitFor(req("POST", "/api/eq")), 65536u);
  http::Reply meter = http::serve(req("POST", "/api/meter"));
  EXPECT_EQ(meter.status, 200) << "a route of any method takes a POST with X-Key";
  EXPECT_TRUE(bodyJson(meter).contains("out"));
  EXPECT_EQ(http::serve(req("GET", "/API/STATE")).status, 404) << "paths are case-sensitive";
}

TEST(Routes, AHandlerThatThrowsAnswers500AndTheNextRequestIsServed) {
  serverSetUp();
  http::addRoute({"/api/throws", http::kAnyMethod, 0, [](const http::Request& r) -> http::Reply {
                    // The three failures differ in kind: a standard exception, a plain int that no
                    // handler for std::exception would catch, and the JSON library's own error
                    // when the key "x" is missing from the body.
                    if (r.param("what") == "alloc") throw std::bad_alloc();
                    if (r.param("what") == "int") throw 7;
                    return http::jsonOut(200, Json(nlohmann::ordered_json::parse(r.body).at("x")));
                  }});
  for (std::string what : {"alloc", "int", "json"}) {
    http::Reply r = http::serve(req("POST", "/api/throws?what=" + what, "{\"y\":1}"));
    EXPECT_EQ(r.status, 500) << what;
    EXPECT_EQ(r.body, "{\"error\":\"Something went wrong with that request; please try again.\"}\n") << what;
    EXPECT_EQ(headerOf(r, "X-Frame-Options"), "DENY") << what;
    // Sent without "what", so the handler reaches the last line and returns the 2 under "x". The
    // route's limit of 0 does not matter here, because serve gets a body that is already filled
    // in.
    EXPECT_EQ(http::serve(req("POST", "/api/throws", "{\"x\":2}")).body, "2\n") << "served after " << what;
  }
}

namespace {
struct Posted {
  std::string preset;
  std::vector<double> bands;
  int n = 0;
};
}  // namespace
// Names the members that the JSON decoder may fill, so a new member of Posted has to be added here
// too.
OM_FIELDS(Posted, OM_F(preset), OM_F(bands), OM_F(n))

TEST(Routes, BodiesDecodeAsOneValueOrLeaveTheRecordEmpty) {
  struct Case {
    std::string body;
    bool ok;
    std::string preset;
  } cases[] = {
      {R"({"preset":"bass","n":2})", true, "bass"},
      {R"({"PRESET":"bass"})", true, "bass"},               // keys regardless of case
      {R"({"preset":"bass"} trailing {"x")", true, "bass"},  // after the first value: ignored
      {R"({"preset":"bass","other":[1,2]})", true, "bass"},
      {R"({"preset":"bas)", false, ""},                      // cut inside the value
      {R"({"preset":"bass","n":"two"})", false, ""},         // wrong type
      {"", false, ""},
      {"not json", false, ""},
  };
  for (const auto& c : cases) {
    http::Request r;
    r.body = c.body;
    // Starts with every member set, so a failed decode must clear the record and not just leave it
    // alone. In the wrong-type row, preset is fine and n is not, yet preset must come back empty:
    // nothing half decoded is left behind.
    Posted p{"old", {1}, 9};
    EXPECT_EQ(http::decodeBody(r, p), c.ok) << c.body;
    EXPECT_EQ(p.preset, c.preset) << c.body;
    if (!c.ok) {
      EXPECT_TRUE(p.bands.empty() && p.n == 0) << c.body;
    }
  }
}

TEST(UrlParts, QueryParametersAndCookies) {
  std::string v;
  // The first of two equal names wins, and both %20 and + turn into a space, so x%20y+z reads as
  // "x y z".
  EXPECT_TRUE(http::queryParam("a=1&k=x%20y+z&k=second", "k", v));
  EXPECT_EQ(v, "x y z");
  // A name without "=" counts as present with an empty value; a missing name returns false
  // instead.
  EXPECT_TRUE(http::queryParam("k", "k", v));
  EXPECT_EQ(v, "");
  // Names match as a whole, not by their beginning. They are also decoded before the comparison,
  // so %6B in the next check is k.
  EXPECT_FALSE(http::queryParam("kk=1&k2=2", "k", v));
  EXPECT_TRUE(http::queryParam("%6B=enc", "k", v));
  EXPECT_EQ(v, "enc");
  // Spaces around both name and value are trimmed.
  EXPECT_EQ(http::cookieValue(" tmx = abc ;x=1", "tmx"), "abc");
  EXPECT_EQ(http::cookieValue("x=1;tmx", "tmx"), "");
  EXPECT_TRUE(http::sameSecret("abc", "abc"));
  EXPECT_FALSE(http::sameSecret("abc", "abd"));
  EXPECT_FALSE(http::sameSecret("abc", "abcd"));
}
