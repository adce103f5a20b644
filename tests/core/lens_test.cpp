// The lens control frame by frame on the fake desktop: its key (hold and
// toggle), the mouse speed while it shows, easing, bitmap sides, window order.
#include <gtest/gtest.h>

#include "core/compose.h"
#include "core/context.h"
#include "core/frame_hooks.h"
#include "core/hotkeys.h"
#include "core/lens.h"
#include "core/store.h"
#include "core/ui_util.h"
#include "fakeos.h"
#include "os/fake_sys_host.h"

using namespace om;
using namespace std::chrono_literals;

namespace {

constexpr int kLensKey = 6;  // the default "scope" key, Mouse 5

fakeos::FakeWindow win(const char* cls) {
  fakeos::FakeWindow w;
  fakeos::desk([&](fakeos::Desktop& d) {
    for (auto& x : d.windows)
      if (x.cls == cls) w = x;
  });
  return w;
}

int zIndex(const char* cls) {
  int at = -1;
  fakeos::desk([&](fakeos::Desktop& d) {
    for (size_t i = 0; i < d.zOrder.size(); i++)
      if (d.windows[size_t(d.zOrder[i])].cls == cls) at = int(i);
  });
  return at;
}

struct LensCtl : ::testing::Test {
  void SetUp() override {
    test::freshUi();
    fakeos::resetSysFake();
    resetComposition();
    saved = contextServices();
    contextServices().learn = [](unsigned, const std::string&) {};  // no library worker outliving the test
    std::lock_guard<std::mutex> l(uiState().mu);
    uiState().panic = false, uiState().zoomWanted = false, uiState().profileExe.clear();
  }
  void TearDown() override {
    lensRestoreMouseSpeed();
    contextServices() = saved;
  }
  ContextServices saved;
};

}  // namespace

TEST_F(LensCtl, HoldDelay) {
  for (int delay : {150, 0}) {
    update([&](Config& c) { c.scopeOn = true, c.scope.delay = delay, c.scope.toggle = false; });
    resetComposition();
    test::FrameLoop l;
    l.frame();
    l.frame({kLensKey}, 10ms);
    EXPECT_EQ(lensShown(), delay == 0) << delay;
    l.frame({kLensKey}, 90ms);  // held 90 ms
    EXPECT_EQ(lensShown(), delay == 0) << delay;
    l.frame({kLensKey}, 60ms);  // 150 ms
    EXPECT_TRUE(lensShown()) << delay;
    EXPECT_TRUE(win("TMX_Scope").shown);
    EXPECT_EQ(l.waitMs, 4);
    l.frame({}, 10ms);
    EXPECT_FALSE(lensShown());
    EXPECT_FALSE(win("TMX_Scope").shown);
  }
}

TEST_F(LensCtl, ToggleAndGameRules) {
  update([](Config& c) { c.scopeOn = false, c.scope.toggle = true; });
  test::FrameLoop l;
  l.frame({kLensKey});  // pressed while the lens is off: consumed
  update([](Config& c) { c.scopeOn = true; });
  l.frame({kLensKey});
  EXPECT_FALSE(lensShown());
  l.frame({});
  l.frame({kLensKey});
  EXPECT_TRUE(lensShown());
  {  // panic hides it; the wish survives
    std::lock_guard<std::mutex> g(uiState().mu);
    uiState().panic = true;
  }
  l.frame({});
  EXPECT_FALSE(lensShown());
  {
    std::lock_guard<std::mutex> g(uiState().mu);
    uiState().panic = false;
  }
  l.frame({});
  EXPECT_TRUE(lensShown());
  // A game in front with zoom "off" hides it and clears the wish.
  update([](Config& c) { c.games["g.exe"].zoom = "off"; });
  fakeos::desk([](fakeos::Desktop& d) {
    d.processes = {{7, "C:\\g\\g.exe"}};
    d.fgPid = 7;
  });
  l.frame({}, 600ms);
  EXPECT_FALSE(lensShown());
  std::lock_guard<std::mutex> g(uiState().mu);
  EXPECT_FALSE(uiState().zoomWanted);
}

TEST_F(LensCtl, MouseSpeed) {
  struct Case {
    double sens;
    int system, during;
  } cases[] = {{0.5, 10, 5}, {0.2, 10, 2}, {1, 10, 10}, {0.5, 0, 0}};  // the settings keep sens in 0.2..1
  for (const Case& k : cases) {
    update([&](Config& c) { c.scopeOn = true, c.scope.delay = 0, c.scope.toggle = false, c.scope.sens = k.sens; });
    {
      auto& f = fakeos::sysFake();
      std::lock_guard<std::mutex> g(f.mu);
      f.mouseSpeed = k.system, f.speedsSet.clear();
    }
    resetComposition();
    test::FrameLoop l;
    l.frame({kLensKey});
    l.frame({kLensKey});
    EXPECT_EQ(fakeos::sysFake().mouseSpeed, k.during) << k.sens;
    l.frame({});
    EXPECT_EQ(fakeos::sysFake().mouseSpeed, k.system) << k.sens;
    // A speed that could not be read (0) is never lowered nor written back.
    if (k.system == 0) {
      EXPECT_TRUE(fakeos::sysFake().speedsSet.empty());
    }
  }
  // Quitting while the lens shows puts the speed back.
  update([](Config& c) { c.scope.sens = 0.5; });
  {
    auto& f = fakeos::sysFake();
    std::lock_guard<std::mutex> g(f.mu);
    f.mouseSpeed = 12;
  }
  resetComposition();
  test::FrameLoop l;
  l.frame({kLensKey});
  EXPECT_EQ(fakeos::sysFake().mouseSpeed, 6);
  uiExit(l.u);
  EXPECT_EQ(fakeos::sysFake().mouseSpeed, 12);
}

TEST_F(LensCtl, EaseSidesDimAndOrder) {
  ScopeCfg s = defaultConfig().scope;
  s.zoom = 2.5, s.ease = 90;
  EXPECT_DOUBLE_EQ(lensZoomAt(s, 45), 2.3125);
  EXPECT_DOUBLE_EQ(lensZoomAt(s, 0), 1);
  s.ease = 0;
  EXPECT_DOUBLE_EQ(lensZoomAt(s, 0), 2.5);
  EXPECT_EQ(lensSpeed(10, 0.5), 5);
  EXPECT_EQ(lensSpeed(10, 0.01), 1);
  EXPECT_EQ(lensSpeed(20, 5), 20);

  struct Case {
    int size;
    double shadow;
    int side;
  } cases[] = {{320, 0.45, 364}, {120, 0.45, 140}, {200, 0, 200}};
  for (const Case& k : cases) {
    update([&](Config& c) {
      c.show = true, c.scopeOn = true, c.scope.delay = 0, c.scope.size = k.size, c.scope.shadow = k.shadow;
      c.scope.dim = 0.5;
    });
    resetComposition();
    test::FrameLoop l;
    l.frame({kLensKey});
    fakeos::FakeWindow w = win("TMX_Scope");
    EXPECT_EQ(w.w, k.side) << k.size;
    EXPECT_EQ(w.x, 960 - k.side / 2) << k.size;
    EXPECT_TRUE(win("TMX_Dim").shown);
    EXPECT_EQ(win("TMX_Dim").w, 1920);
    EXPECT_LT(zIndex("TMX_Dim"), zIndex("TMX_Scope"));
    EXPECT_LT(zIndex("TMX_Scope"), zIndex("TMX_Cross"));
    // A new dim level is drawn and shown in the next frame.
    int before = win("TMX_Dim").presents;
    update([](Config& c) { c.scope.dim = 0.8; });
    l.frame({kLensKey});
    EXPECT_EQ(win("TMX_Dim").presents, before + 1);
    EXPECT_EQ(win("TMX_Dim").px[3], 204);
    l.frame({});
    EXPECT_FALSE(win("TMX_Dim").shown);
  }
}

TEST_F(LensCtl, CrosshairFollowsTheLensInEffect) {
  // The game's own lens says whether the crosshair stays over it.
  update([](Config& c) {
    c.show = true, c.scopeOn = true, c.scope.delay = 0, c.scope.cross = true;
    GameCfg g;
    g.zoom = "own";
    g.scope = c.scope;
    g.scope->cross = false;
    c.games["g.exe"] = g;
  });
  fakeos::desk([](fakeos::Desktop& d) {
    d.processes = {{7, "C:\\g\\g.exe"}};
    d.fgPid = 7;
  });
  test::FrameLoop l;
  l.frame({});
  EXPECT_TRUE(win("TMX_Cross").shown);
  l.frame({kLensKey});
  EXPECT_TRUE(lensShown());
  EXPECT_FALSE(win("TMX_Cross").shown);
}
