// System cursors over the fake platform: pictures, roles, the applied flag
// and the re-apply request of the UI frame.
#include <gtest/gtest.h>

#include "base/base64.h"
#include "base/png.h"
#include "core/frame.h"
#include "core/frame_hooks.h"
#include "core/services.h"
#include "core/store.h"
#include "fakeos.h"
#include "overlay/cursors.h"
#include "overlay/fresh.h"

namespace om {
namespace {

using fakeos::FakeDisplay;

// A picture of w x h pixels as the panel sends it; its first pixel is (r, 0, 0, a).
std::string pngURL(int w, int h, uint8_t r = 200, uint8_t a = 128) {
  std::vector<uint8_t> px(size_t(w) * size_t(h) * 4, 0);
  px[0] = r;
  px[3] = a;
  return "data:image/png;base64," + b64encode(encodeRGBA(px, w, h));
}

// A PNG whose header claims a side of `side` pixels over the bytes of a small one.
std::string claimingURL(uint32_t side) {
  std::string png = encodeRGBA(std::vector<uint8_t>(8 * 8 * 4, 0), 8, 8);
  for (int i = 0; i < 4; i++) png[size_t(16 + i)] = png[size_t(20 + i)] = char(side >> (24 - 8 * i));
  return "data:image/png;base64," + b64encode(png);
}

struct CursorTest : ::testing::Test {
  void SetUp() override { test::freshDisplay(); }
  // The installed picture's first pixel red value of a system cursor id (-1: none).
  static int redOf(int id) {
    int r = -1;
    fakeos::disp([&](FakeDisplay& d) {
      auto it = d.installed.find(id);
      if (it != d.installed.end()) r = d.cursors[size_t(it->second - 1)].rgba[0];
    });
    return r;
  }
};

TEST_F(CursorTest, PicturesThatMakeNoCursor) {
  struct Row {
    const char* what;
    std::string url;
    bool ok;
  } rows[] = {
      {"32 x 32", pngURL(32, 32), true},
      {"8 x 8", pngURL(8, 8), true},
      {"256 x 40", pngURL(256, 40), true},
      {"6 x 6", pngURL(6, 6), false},
      {"300 x 300", pngURL(300, 300), false},
      {"257 x 8", pngURL(257, 8), false},
      {"header claiming 100000 x 100000", claimingURL(100000), false},
      {"not a data URL", pngURL(32, 32).substr(5), false},
      {"a JPEG's type", "data:image/jpeg;base64," + pngURL(32, 32).substr(22), false},
      {"bad base64", "data:image/png;base64,@@@@", false},
      {"not a picture", "data:image/png;base64," + b64encode("hello, this is text"), false},
      {"empty", "", false},
  };
  for (const auto& row : rows) {
    os::Cursor c = cursorFromPNG(row.url, 3, 4);
    EXPECT_EQ(c != nullptr, row.ok) << row.what;
    os::freeCursor(c);
  }
  // Straight alpha and the hot spot reach the cursor as given.
  os::Cursor c = cursorFromPNG(pngURL(16, 16, 200, 128), 5, 6);
  fakeos::disp([&](FakeDisplay& d) {
    const auto& made = d.cursors[size_t(reinterpret_cast<uintptr_t>(c)) - 1];
    EXPECT_EQ(made.w, 16);
    EXPECT_EQ(made.hotX, 5);
    EXPECT_EQ(made.hotY, 6);
    EXPECT_EQ(made.rgba[0], 200);
    EXPECT_EQ(made.rgba[3], 128);
  });
}

TEST_F(CursorTest, RolesOfArrowHandAndSet) {
  CursorCfg c;
  c.on = true;
  c.png = pngURL(32, 32, 1);
  c.only = true;
  c.hand = true;
  c.set["ibeam"] = {pngURL(32, 32, 3), 0, 0};
  EXPECT_TRUE(applyCursor(c));
  EXPECT_TRUE(cursorApplied());
  EXPECT_EQ(redOf(32512), 1);
  EXPECT_EQ(redOf(32649), 1);
  EXPECT_EQ(redOf(32513), -1);  // `only`: the set is not consulted

  // The whole set: the arrow from `png`, the set's own "normal" ignored; the
  // user's scheme comes back first, so the hand is no longer ours.
  c.only = false;
  c.set = {{"normal", {pngURL(32, 32, 9), 0, 0}},
           {"ibeam", {pngURL(32, 32, 3), 0, 0}},
           {"wait", {pngURL(300, 300, 4), 0, 0}},  // unusable: that role is skipped
           {"help", {pngURL(32, 32, 5), 0, 0}},
           {"bogus", {pngURL(32, 32, 6), 0, 0}}};
  fakeos::disp([](FakeDisplay& d) { d.refuseIds = {32651}; });
  EXPECT_TRUE(applyCursor(c));
  EXPECT_EQ(redOf(32512), 1);
  EXPECT_EQ(redOf(32513), 3);
  EXPECT_EQ(redOf(32514), -1);
  EXPECT_EQ(redOf(32649), -1);
  EXPECT_EQ(redOf(32651), -1);
  fakeos::disp([](FakeDisplay& d) {
    EXPECT_EQ(d.cursorResets, 2);
    EXPECT_EQ(d.cursorsFreed, 1);  // the refused "help" cursor
  });

  // A bad arrow and nothing else: false, and the flag follows.
  c.png = pngURL(300, 300);
  c.set.clear();
  EXPECT_FALSE(applyCursor(c));
  EXPECT_FALSE(cursorApplied());
  // A bad arrow with a good set still applies the set.
  c.set["ibeam"] = {pngURL(32, 32, 3), 0, 0};
  EXPECT_TRUE(applyCursor(c));

  // Off: false, the flag untouched, nothing reset.
  c.on = false;
  EXPECT_FALSE(applyCursor(c));
  EXPECT_TRUE(cursorApplied());
  c.on = true;
  c.png.clear();
  EXPECT_FALSE(applyCursor(c));
  EXPECT_TRUE(cursorApplied());
  fakeos::disp([](FakeDisplay& d) { EXPECT_EQ(d.cursorResets, 4); });
}

TEST_F(CursorTest, ReapplyRequest) {
  Frame f;
  auto request = [&](const CursorCfg& c) {
    update([&](Config& live) { live.cursor = c; });
    f.cfg = snapshot();
    {
      std::lock_guard<std::mutex> l(uiState().mu);
      uiState().cursorReapply = true;
    }
    cursorReapplyStep(f);
    std::lock_guard<std::mutex> l(uiState().mu);
    EXPECT_FALSE(uiState().cursorReapply);
  };
  CursorCfg c;
  c.on = true;
  c.only = true;
  c.png = pngURL(32, 32, 1);
  request(c);
  EXPECT_TRUE(cursorApplied());

  // No request: nothing happens.
  fakeos::disp([](FakeDisplay& d) { d.installed.clear(); });
  cursorReapplyStep(f);
  EXPECT_EQ(redOf(32512), -1);

  // The game in front keeps Windows' cursors: the request leaves them.
  setGameCursorNormal(true);
  request(c);
  EXPECT_EQ(redOf(32512), -1);
  setGameCursorNormal(false);

  // Switched off: the user's cursors come back once.
  c.on = false;
  request(c);
  EXPECT_FALSE(cursorApplied());
  request(c);
  fakeos::disp([](FakeDisplay& d) { EXPECT_EQ(d.cursorResets, 2); });  // the apply's and the off one
}

TEST_F(CursorTest, ResetClearsTheFlagEvenWhenWindowsRefuses) {
  CursorCfg c;
  c.on = true;
  c.png = pngURL(32, 32);
  applyCursor(c);
  fakeos::disp([](FakeDisplay& d) { d.resetFails = true; });
  resetCursors();
  EXPECT_FALSE(cursorApplied());
}

}  // namespace
}  // namespace om
