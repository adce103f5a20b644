/*
 * Checks the state poll and some core routes by building requests in memory and passing them to
 * http::serve. serverSetUp has to run first, as it loads the settings and adds the routes, but it
 * does its work only once per process. Settings, UI state and the fake system are therefore shared
 * between the tests, which write the values they check or read the present ones first.
 */
#include <gtest/gtest.h>

#include "core/ui.h"
#include "os/fake_host.h"
#include "server_util.h"

using namespace om;
using namespace om::testing;

namespace {
// The query brings its own "?". A poll is not a pure read: it stores the tab, or the empty text
// when none is given, and it uses up a waiting notice.
Json poll(const std::string& query) {
  http::Reply r = http::serve(req("GET", "/api/state" + query));
  EXPECT_EQ(r.status, 200);
  return bodyJson(r);
}
}  // namespace

TEST(StatusPoll, SendsTheDocumentOnlyWhenThePageHoldsAnotherVersion) {
  serverSetUp();
  update([](Config& c) {
    c.username = "ana";
    c.tokenEnc = "secret-token";
  });
  Json first = poll("");
  ASSERT_TRUE(first.contains("cfg"));
  EXPECT_FALSE(first["cfg"].contains("tokenEnc"));
  EXPECT_EQ(first["cfg"]["username"], "ana");
  // The protected token is left out of cfg, so this flag is how the page learns that an account is
  // linked.
  EXPECT_TRUE(first["linked"].get<bool>());
  std::string ver = std::to_string(first["cfgVer"].get<uint64_t>());
  // The version is compared as text. If it is 7, then v=7 leaves the document out, while 70, an
  // empty value and +7 all bring it back.
  EXPECT_FALSE(poll("?v=" + ver).contains("cfg"));
  EXPECT_TRUE(poll("?v=" + ver + "0").contains("cfg"));
  EXPECT_TRUE(poll("?v=").contains("cfg"));
  EXPECT_TRUE(poll("?v=+" + ver).contains("cfg")) << "only the exact decimal text counts";
}

TEST(StatusPoll, EveryKeyInSortedOrder) {
  serverSetUp();
  // Version 0 is not the current one, so the reply includes cfg and the full set of keys can be
  // compared.
  Json s = poll("?v=0");
  std::vector<std::string> keys;
  for (auto it = s.begin(); it != s.end(); ++it) keys.push_back(it.key());
  std::vector<std::string> want = {"bright", "cfg", "cfgVer", "clipFail", "cursorOn", "discord", "discordReady",
                                   "dispInfo", "dispManual", "display", "eq", "eqInfo", "fg", "hw", "keeps",
                                   "levels", "linked", "monitors", "notice", "panic", "profile", "replay",
                                   "update", "version", "vibrance", "voice"};
  EXPECT_EQ(keys, want);
  EXPECT_TRUE(s["hw"].is_array());
  EXPECT_TRUE(s["keeps"].is_array());
  EXPECT_EQ(s["version"], OMBREL_VERSION);
}

TEST(StatusPoll, TabNoticeAndUiFields) {
  serverSetUp();
  {
    std::lock_guard<std::mutex> l(uiState().mu);
    // A marker value, so that a tab which is ignored can be told from one stored as empty.
    uiState().panelTab = "old";
    uiState().fgExe = "game.exe";
    uiState().monitors = {{0, 0, 1920, 1080, true}};
  }
  poll("?tab=" + std::string(20, 'x'));
  {
    std::lock_guard<std::mutex> l(uiState().mu);
    EXPECT_EQ(uiState().panelTab, "old") << "a tab of 20 bytes or more is not stored";
  }
  poll("?tab=" + std::string(19, 'y'));
  {
    std::lock_guard<std::mutex> l(uiState().mu);
    EXPECT_EQ(uiState().panelTab, std::string(19, 'y'));
  }
  poll("");
  {
    std::lock_guard<std::mutex> l(uiState().mu);
    EXPECT_EQ(uiState().panelTab, "") << "no tab stores the empty text";
  }

  setNotice("Updated to version 9.");
  Json a = poll("");
  Json b = poll("");
  EXPECT_EQ(a["notice"], "Updated to version 9.");
  EXPECT_EQ(b["notice"], "") << "a notice reaches one poll only";
  EXPECT_EQ(a["fg"], "game.exe");
  // Compared as text, which fixes the order of the fields as well as their values.
  EXPECT_EQ(dumpJson(a["monitors"]), R"([{"X":0,"Y":0,"W":1920,"H":1080,"Primary":true}])");
}

TEST(CoreRoutes, BrightnessFlipsAndGamesAreSortedWithoutCase) {
  serverSetUp();
  bool before;
  {
    std::lock_guard<std::mutex> l(uiState().mu);
    before = uiState().bright;
  }
  // Flipping twice tests both directions and leaves the state as it was found.
  EXPECT_EQ(bodyJson(http::serve(req("POST", "/api/brightness")))["on"], !before);
  EXPECT_EQ(bodyJson(http::serve(req("POST", "/api/brightness")))["on"], before);
  {
    std::lock_guard<std::mutex> l(fakeos::state().mu);
    fakeos::state().desk.processes = {
        {1, "C:\\zeta.exe"}, {2, "C:\\Alpha.exe"}, {3, "C:\\beta.EXE"}, {4, "System"}};
  }
  // A plain byte order would put System before beta.EXE, since capitals sort first. The names are
  // the last part of each path.
  EXPECT_EQ(http::serve(req("GET", "/api/games")).body,
            "{\"list\":[\"Alpha.exe\",\"beta.EXE\",\"System\",\"zeta.exe\"]}\n");
}

TEST(CoreRoutes, OpenReachesOnlyItsFixedTargets) {
  serverSetUp();
  // Takes the list and empties it, so each call returns only what was opened since the one before.
  auto opened = [] {
    std::lock_guard<std::mutex> l(fakeos::state().mu);
    auto v = fakeos::state().opened;
    fakeos::state().opened.clear();
    return v;
  };
  auto started = [] {
    std::lock_guard<std::mutex> l(fakeos::state().mu);
    auto v = fakeos::state().started;
    fakeos::state().started.clear();
    return v;
  };
  opened();
  started();
  std::string site = snapshot()->site;
  struct Case {
    const char* what;
    std::string opens;
  } cases[] = {
      {"site", site + "/crosshairs"},   {"link", site + "/ombrel/link"},
      {"discordlink", site + "/settings#discord"}, {"sound", "ms-settings:sound"},
      {"soundpanel", "mmsys.cpl"},      {"nothing", ""},
      {"SITE", ""},
  };
  for (const auto& c : cases) {
    // The answer is the same for unknown names, so only the recorded list shows whether something
    // was opened.
    EXPECT_EQ(http::serve(req("POST", std::string("/api/open?what=") + c.what)).body, "{\"ok\":true}\n");
    auto o = opened();
    if (c.opens.empty()) EXPECT_TRUE(o.empty()) << c.what;
    else EXPECT_EQ(o, std::vector<std::string>{c.opens}) << c.what;
  }
  {
    std::lock_guard<std::mutex> l(fakeos::state().mu);
    // The fake system must know the program before the request for the route to find and start it.
    fakeos::state().existingFiles.insert("/fake/windows/system32/control.exe");
  }
  http::serve(req("POST", "/api/open?what=soundset"));
  auto s = started();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].path, "/fake/windows/system32/control.exe") << "started by full path";
  EXPECT_EQ(s[0].args, std::vector<std::string>{"mmsys.cpl,,1"});
}
