// The one-decimal number text, the start-with-Windows value and the program icon.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/appicon.h"
#include "base/numfmt.h"
#include "core/services.h"
#include "fakeos.h"

using namespace om;

// Halves go away from zero, so 2.25 gives 2.3 and -2.25 gives -2.3. A value that rounds to zero
// has no sign, as -0.04 shows, and 99.96 carries over to 100.0. NaN reads as zero.
TEST(Ftoa1, RoundsHalfAwayFromZeroAndKeepsSmallNegativeSigns) {
  struct Case {
    double x;
    const char* want;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {2.25, "2.3"},   {-2.25, "-2.3"}, {0.25, "0.3"},    {-0.05, "-0.1"},        {-0.04, "0.0"},
      {99.96, "100.0"}, {12, "12.0"},   {0, "0.0"},       {-12.34, "-12.3"},      {-0.96, "-1.0"},
      // Values no integer can hold are held at the limit, never converted as they are.
      {std::nan(""), "0.0"}, {inf, "1000000000000000.0"}, {-inf, "-1000000000000000.0"},
      {1e300, "1000000000000000.0"}, {-1e300, "-1000000000000000.0"},
  };
  for (const Case& c : cases) EXPECT_EQ(ftoa1(c.x), c.want) << c.x;
}

TEST(Startup, WritesTheQuotedPathWithTrayAndAlwaysDropsTheFormerName) {
  fakeos::reset();
  const std::string run = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\";
  // Returns a copy of the fake registry, so each use sees the present state, and indexing a
  // missing name adds it to the copy only.
  auto reg = [] { return fakeos::state().reg; };
  fakeos::state().reg[run + "TALMERIC Overlay"] = "\"C:\\old.exe\"";
  EXPECT_TRUE(setStartup(true, "C:\\Program Files\\TALMERIC\\ombrel.exe"));
  EXPECT_EQ(reg()[run + "TALMERIC Ombrel"], "\"C:\\Program Files\\TALMERIC\\ombrel.exe\" --tray");
  EXPECT_EQ(reg().count(run + "TALMERIC Overlay"), 0u);

  // The first call removed the former name, so it is put back to show that switching off drops it
  // too.
  fakeos::state().reg[run + "TALMERIC Overlay"] = "\"C:\\old.exe\"";
  // The path differs from the registered one on purpose: the entry is removed by its name,
  // whatever program it holds.
  EXPECT_TRUE(setStartup(false, "C:\\ombrel.exe"));
  EXPECT_EQ(reg().count(run + "TALMERIC Ombrel"), 0u);
  EXPECT_EQ(reg().count(run + "TALMERIC Overlay"), 0u);

  // Makes the registry write fail, which setStartup has to report by returning false.
  fakeos::failCall("regSet");
  EXPECT_FALSE(setStartup(true, "C:\\ombrel.exe"));
  fakeos::reset();
}

TEST(AppIcon, DiscIsOpaqueInsideTransparentOutsideAndHoldsTheCrosshairIn) {
  const int n = kAppIconSide;
  // A crosshair square larger than the icon, all opaque white: only the disc may show it.
  const int side = 40;
  std::vector<uint8_t> white(size_t(side) * side * 4, 255);
  for (const auto& px : {composeAppIcon(n, 0, {}), composeAppIcon(n, side, white)}) {
    // The loops below read through raw pointers, so a wrong size must stop the test first.
    ASSERT_EQ(px.size(), size_t(n) * n * 4);
    for (int y = 0; y < n; y++)
      for (int x = 0; x < n; x++) {
        const uint8_t* p = &px[(size_t(y) * n + x) * 4];
        // Measures from the pixel's middle to the icon's centre at (16, 16). The corner pixel is
        // about 21.9 away and must be clear; pixels between 14.5 and 15.5 are the soft edge, where
        // only the colour limit below applies.
        double d = std::hypot(x + 0.5 - 16, y + 0.5 - 16);
        if (d >= 15.5) {
          EXPECT_EQ(p[3], 0) << x << "," << y;
          EXPECT_EQ(p[0] | p[1] | p[2], 0) << x << "," << y;
        }
        if (d <= 14.5) {
          EXPECT_EQ(p[3], 255) << x << "," << y;
        }
        // Colours are stored already multiplied by alpha, so no channel may exceed it, also on the
        // soft edge.
        EXPECT_LE(p[0], p[3]);
        EXPECT_LE(p[1], p[3]);
        EXPECT_LE(p[2], p[3]);
      }
  }
  // The disc's own colour, where no crosshair is drawn.
  std::vector<uint8_t> bare = composeAppIcon(n, 0, {});
  // Bytes run blue, green, red, alpha, so the disc is a dark blue with blue 32, green 18 and red
  // 11.
  const uint8_t* c = &bare[(16 * n + 16) * 4];
  EXPECT_EQ(c[0], 32);
  EXPECT_EQ(c[1], 18);
  EXPECT_EQ(c[2], 11);
  // The crosshair is laid centred: its middle pixel lands on the icon's (16, 16).
  std::vector<uint8_t> x(size_t(side) * side * 4, 0);
  // The middle pixel is (20, 20) of a 40-pixel square. Centring it on 32 pixels cuts 4 from each
  // side, which puts it at (16, 16).
  uint8_t* m = &x[(size_t(side / 2) * side + side / 2) * 4];
  m[0] = 255, m[1] = 229, m[2] = 0, m[3] = 255;
  std::vector<uint8_t> withX = composeAppIcon(n, side, x);
  const uint8_t* p = &withX[(16 * n + 16) * 4];
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[1], 229);
  EXPECT_EQ(p[2], 0);
}

TEST(AppIcon, CrosshairIsTheProgramsCyanOne) {
  XCfg x = appIconCrosshair();
  EXPECT_EQ(x.color, "#00e5ff");
  EXPECT_TRUE(x.ring.on);
  EXPECT_EQ(x.ring.r, 9);
  EXPECT_EQ(x.arms.len, 6);
  EXPECT_FALSE(x.ol.on);
  EXPECT_FALSE(x.fire.on);
}
