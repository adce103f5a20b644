// What the crosshair, badge and toast windows show, frame by frame, on the
// fake desktop (one 1920 x 1080 monitor).
#include <gtest/gtest.h>

#include <set>

#include "core/compose.h"
#include "core/context.h"
#include "core/frame.h"
#include "core/hotkeys.h"
#include "core/store.h"
#include "core/ui_util.h"
#include "overlay/hud.h"
#include "fakeos.h"

using namespace om;
using namespace std::chrono_literals;

namespace {

fakeos::FakeWindow win(const char* cls) {
  fakeos::FakeWindow w;
  fakeos::desk([&](fakeos::Desktop& d) {
    for (auto& x : d.windows)
      if (x.cls == cls) w = x;
  });
  return w;
}

class Compose : public ::testing::Test {
 protected:
  void SetUp() override {
    test::freshUi();
    resetComposition();
    {
      std::lock_guard<std::mutex> l(uiState().mu);
      uiState().panic = false;
      uiState().toast = {};
      uiState().profileExe.clear();
    }
    saved = actionServices();
    savedContext = contextServices();
    contextServices().learn = [](unsigned, const std::string&) {};  // no library worker outliving the test
    actionServices().levels = [this] { return mic; };
    actionServices().lensShown = [this] { return lens; };
  }
  void TearDown() override {
    actionServices() = saved;
    contextServices() = savedContext;
  }
  void setPanic(bool on) {
    std::lock_guard<std::mutex> l(uiState().mu);
    uiState().panic = on;
  }
  ActionServices saved;
  ContextServices savedContext;
  AudioLevels mic{true, false};
  bool lens = false;
};

}  // namespace

TEST(ComposeRules, Visibility) {
  Config c = defaultConfig();
  c.show = true;
  GameCfg plain, off, adsOn, adsOff;
  off.xhair = "off";
  adsOn.ads = "on";
  adsOff.ads = "off";
  struct Case {
    const char* what;
    bool show, panic, onlyGames, hideADS, crossOverLens;
    const GameCfg* game;
    bool lens, rmb, want;
  } cases[] = {
      {"shown", true, false, false, false, false, nullptr, false, false, true},
      {"show off", false, false, false, false, false, nullptr, false, false, false},
      {"panic", true, true, false, false, false, nullptr, false, false, false},
      {"only in games, none", true, false, true, false, false, nullptr, false, false, false},
      {"only in games, one", true, false, true, false, false, &plain, false, false, true},
      {"game says off", true, false, false, false, false, &off, false, false, false},
      {"hideADS, right button", true, false, false, true, false, nullptr, false, true, false},
      {"hideADS, button up", true, false, false, true, false, nullptr, false, false, true},
      {"game ads on", true, false, false, false, false, &adsOn, false, true, false},
      {"game ads off beats hideADS", true, false, false, true, false, &adsOff, false, true, true},
      {"game without ads follows hideADS", true, false, false, true, false, &plain, false, true, false},
      {"lens with cross, right button", true, false, false, true, true, nullptr, true, true, true},
      {"lens without cross", true, false, false, false, false, nullptr, true, false, false},
  };
  for (const Case& k : cases) {
    c.show = k.show, c.onlyGames = k.onlyGames, c.hideADS = k.hideADS, c.scope.cross = k.crossOverLens;
    EXPECT_EQ(crosshairVisible(c, k.panic, k.game, k.lens, k.rmb), k.want) << k.what;
  }
}

TEST(ComposeRules, FireCurveAndSteps) {
  struct Case {
    double ms;
    bool held;
    double want;
  } cases[] = {{0, false, 0}, {35, false, 1}, {17.5, false, 0.5}, {87.5, false, 0.5}, {140, false, 0},
               {500, true, 1}, {1000, false, 0}};
  for (const Case& k : cases) EXPECT_DOUBLE_EQ(fireCurve(k.ms, 140, k.held), k.want) << k.ms;
  EXPECT_DOUBLE_EQ(fireStep(0.5), 0.5);
  EXPECT_DOUBLE_EQ(fireStep(1.0 / 24), 1.0 / 12);  // halves away from zero
  EXPECT_DOUBLE_EQ(fireStep(0.03), 0);
  EXPECT_DOUBLE_EQ(fireStep(0.99), 1);
}

TEST_F(Compose, DefaultCrosshairAtTheMonitorCentre) {
  update([](Config& c) {
    c.show = true;
    c.offX = 5;
    c.offY = -7;
  });
  test::FrameLoop l;
  l.frame();
  fakeos::FakeWindow w = win("TMX_Cross");
  EXPECT_TRUE(w.shown);
  EXPECT_EQ(w.w, 42);
  EXPECT_EQ(w.x, 960 + 5 - 21);
  EXPECT_EQ(w.y, 540 - 7 - 21);
  XBitmap want = renderX(decodeCode(snapshot()->list[0].code).first, 0, 1);
  EXPECT_EQ(w.px, want.px);
  EXPECT_EQ(l.waitMs, 8);
  // Presented every visible frame; hidden when switched off.
  l.frame();
  EXPECT_EQ(win("TMX_Cross").presents, w.presents + 1);
  update([](Config& c) { c.show = false; });
  l.frame();
  EXPECT_FALSE(win("TMX_Cross").shown);
}

TEST_F(Compose, GameEntryChoosesOrHidesTheCrosshair) {
  XCfg big = cleanJSON(R"({"sc":2})");
  std::string code = encodeCode(big);
  update([&](Config& c) {
    c.show = true;
    c.games["game.exe"].xhair = code;
    c.games["other.exe"].xhair = "off";
  });
  // The game context step finds the program in front on the fake desktop.
  fakeos::desk([](fakeos::Desktop& d) {
    d.processes = {{100, "C:\\g\\game.exe"}, {101, "C:\\o\\other.exe"}};
    d.fgPid = 100;
  });
  test::FrameLoop l;
  l.frame();
  EXPECT_EQ(win("TMX_Cross").w, renderX(big, 0, 1).side);
  // A code that does not decode keeps the previous crosshair.
  {  // set past the repair, which would empty it
    std::lock_guard<std::mutex> g(cfgMutex());
    liveConfigLocked().games["game.exe"].xhair = "TMX1:@@@";
    cfgVerLocked()++;
  }
  l.frame();
  EXPECT_TRUE(win("TMX_Cross").shown);
  EXPECT_EQ(win("TMX_Cross").w, renderX(big, 0, 1).side);
  fakeos::desk([](fakeos::Desktop& d) { d.fgPid = 101; });
  l.frame({}, 600ms);
  EXPECT_FALSE(win("TMX_Cross").shown);
}

TEST_F(Compose, FireFollowsTheLeftButton) {
  update([](Config& c) { c.show = true; });
  test::FrameLoop l;
  l.frame();
  std::vector<uint8_t> rest = win("TMX_Cross").px;
  l.frame({1});  // pressed: the bloom starts
  EXPECT_EQ(l.waitMs, 4);
  for (int i = 0; i < 20; i++) l.frame({1});  // held: fully open
  XCfg doc = decodeCode(snapshot()->list[0].code).first;
  EXPECT_EQ(win("TMX_Cross").px, renderX(doc, 1, 1).px);
  EXPECT_DOUBLE_EQ(composer().fire, 1);
  l.frame({}, 500ms);  // released long ago: back to rest
  EXPECT_EQ(win("TMX_Cross").px, rest);
  EXPECT_EQ(l.waitMs, 8);
  // noFire: the button never changes the crosshair.
  update([](Config& c) { c.noFire = true; });
  int renders = win("TMX_Cross").presents;
  l.frame({1});
  l.frame({1});
  EXPECT_EQ(win("TMX_Cross").px, rest);
  EXPECT_EQ(win("TMX_Cross").presents, renders + 2);
  EXPECT_EQ(l.waitMs, 8);
}

TEST_F(Compose, FallOfTheCurveAfterRelease) {
  update([](Config& c) { c.show = true; });
  test::FrameLoop l;
  l.frame();
  l.frame({1}, 10ms);  // press at t0
  l.frame({}, 88ms);   // released 88 ms after the press of a 140 ms shot: t = 0.63
  EXPECT_DOUBLE_EQ(composer().fire, 0.5);
}

TEST_F(Compose, ToastSizePlaceAndRepaint) {
  test::FrameLoop l;
  l.frame();
  flash("0123456789", 0x00E5FF);
  {  // the toast's time follows the loop's clock
    std::lock_guard<std::mutex> g(uiState().mu);
    uiState().toast.at = l.t;
  }
  l.frame();
  fakeos::FakeWindow t = win("TMX_Toast");
  EXPECT_TRUE(t.shown);
  EXPECT_EQ(t.w, 124);
  EXPECT_EQ(t.h, 38);
  EXPECT_EQ(t.x, (1920 - 124) / 2);
  EXPECT_EQ(t.y, 74);
  l.frame();
  EXPECT_EQ(win("TMX_Toast").presents, t.presents);  // unchanged: not presented again
  // The same text again repaints and restarts the 1.8 s.
  {
    std::lock_guard<std::mutex> g(uiState().mu);
    uiState().toast.at = l.t + 1s;
  }
  l.frame({}, 1s);
  EXPECT_EQ(win("TMX_Toast").presents, t.presents + 1);
  l.frame({}, 1500ms);
  EXPECT_TRUE(win("TMX_Toast").shown);
  l.frame({}, 400ms);
  EXPECT_FALSE(win("TMX_Toast").shown);
}

TEST_F(Compose, PanicHidesBadgeButNotToast) {
  update([](Config& c) { c.micSign = true; });
  mic = {true, true};
  test::FrameLoop l;
  flash("hi", 1);
  {
    std::lock_guard<std::mutex> g(uiState().mu);
    uiState().toast.at = l.t;
  }
  l.frame();
  fakeos::FakeWindow b = win("TMX_Mic");
  EXPECT_TRUE(b.shown);
  EXPECT_EQ(b.w, 115);
  EXPECT_EQ(b.x, (1920 - 115) / 2);
  EXPECT_EQ(b.y, 18);
  setPanic(true);
  l.frame();
  EXPECT_FALSE(win("TMX_Mic").shown);
  EXPECT_TRUE(win("TMX_Toast").shown);
  setPanic(false);
  mic = {false, true};  // a service that is not running never shows the badge
  l.frame();
  EXPECT_FALSE(win("TMX_Mic").shown);
}

TEST_F(Compose, HudPanelsFollowTheirPlaceLookAndPanic) {
  int paints = 0;
  actionServices().hudInfo = [&](const Config&, std::chrono::system_clock::time_point) {
    OvItem it;
    it.W = 200, it.H = 40, it.Text = "12:00", it.Col = 0xFFFFFF, it.Size = 15;
    return HudPanel{200, 40, "12:00", {it}};
  };
  actionServices().hudKeys = [](const Config& c) {
    OvItem it;
    it.W = 120, it.H = 30, it.Text = c.keys.at("toggle").label, it.Size = 12;
    return HudPanel{120, 30, "keys", {it}};
  };
  actionServices().hudNotes = [](const Config&) { return HudPanel{}; };
  actionServices().hudBg = [&](const HudCfg&) {
    paints++;
    return 0xC0060C14u;
  };
  update([](Config& c) {
    c.hud.info = {true, "free", 0.5, 0.0};
    c.hud.keys = {true, "bl", 0, 0};
    c.hud.notes = {true, "tr", 0, 0};
  });
  test::FrameLoop l;
  l.frame();
  fakeos::FakeWindow info = win("TMX_Hud");
  EXPECT_TRUE(info.shown);
  EXPECT_EQ(info.x, (1920 - 200) / 2);
  EXPECT_EQ(info.y, 0);
  EXPECT_EQ(win("TMX_Keys").y, 1080 - 30 - 58);
  EXPECT_FALSE(win("TMX_Notes").shown);  // nothing to show
  l.frame();
  EXPECT_EQ(win("TMX_Hud").presents, info.presents);
  // A new free place moves the panel in the next frame.
  update([](Config& c) { c.hud.info.x = 1; });
  l.frame();
  EXPECT_EQ(win("TMX_Hud").x, 1920 - 200);
  // A new corner style repaints, and so does a new key label.
  int keyPresents = win("TMX_Keys").presents;
  update([](Config& c) { c.keys["toggle"].label = "F7"; });
  l.frame();
  EXPECT_EQ(win("TMX_Keys").presents, keyPresents + 1);
  int infoPresents = win("TMX_Hud").presents;
  update([](Config& c) { c.hud.corners = "pill"; });
  l.frame();
  EXPECT_EQ(win("TMX_Hud").presents, infoPresents + 1);
  // Panic hides them; they come back with it off.
  setPanic(true);
  l.frame();
  EXPECT_FALSE(win("TMX_Hud").shown);
  EXPECT_FALSE(win("TMX_Keys").shown);
  setPanic(false);
  l.frame();
  EXPECT_TRUE(win("TMX_Hud").shown);
  EXPECT_GT(paints, 0);
}

// The info panel is looked at once a second, and at once when the ping turns
// between reachable and not, so "offline" never waits for the clock.
TEST_F(Compose, HudInfoIsLookedAtAgainWhenThePingTurns) {
  int asks = 0;
  actionServices().hudInfo = [&](const Config&, std::chrono::system_clock::time_point) {
    asks++;
    OvItem it;
    it.W = 200, it.H = 40, it.Text = "PING offline", it.Col = 0xFFFFFF, it.Size = 15;
    return HudPanel{200, 40, "PING offline", {it}};
  };
  actionServices().hudKeys = [](const Config&) { return HudPanel{}; };
  actionServices().hudNotes = [](const Config&) { return HudPanel{}; };
  update([](Config& c) {
    c.hud.info = {true, "tl", 0, 0};
    c.hud.keys.on = c.hud.notes.on = false;
  });
  test::FrameLoop l;
  l.frame();
  ASSERT_GT(asks, 0);
  for (int i = 0; i < 3; i++) {
    int before = asks;
    resetPing();  // counts as a turn, as a host going offline does
    l.frame();
    EXPECT_EQ(asks, before + 1) << i;
  }
}
