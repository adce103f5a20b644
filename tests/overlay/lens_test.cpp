// The lens and dim pictures over a synthetic screen (the fake platform's
// screen copy).
#include <gtest/gtest.h>

#include "core/config.h"
#include "os/fake_sys_host.h"
#include "os/window.h"
#include "overlay/lens.h"

using namespace om;

namespace {

struct Bmp {
  os::Dib d;
  Bmp(int w, int h) : d(os::newDIB(w, h)) {}
  ~Bmp() { os::freeDIB(d); }
  const uint8_t* at(int x, int y) const { return d.bits + (size_t(y) * size_t(d.w) + size_t(x)) * 4; }
  uint64_t sum() const {  // FNV-1a of every byte
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < size_t(d.w) * size_t(d.h) * 4; i++) h = (h ^ d.bits[i]) * 1099511628211ull;
    return h;
  }
};

ScopeCfg plain() {
  ScopeCfg s = defaultConfig().scope;
  s.shape = "circle", s.shadow = 0, s.feather = 0, s.border = false, s.reticle = "none";
  return s;
}

// How much a reticle darkens a row a quarter down (its vertical line), in pixels at full black.
double lineWidth(const std::string& kind, int side) {
  std::vector<uint8_t> px(size_t(side) * size_t(side) * 4, 255);
  PixBuf b{px.data(), side, side};
  drawReticle(b, side, kind, "#ff0000");
  int y = side / 4;
  double n = 0;
  for (int x = 0; x < side; x++) n += (255 - px[(size_t(y) * size_t(side) + size_t(x)) * 4]) / 255.0;
  return n;
}

}  // namespace

TEST(Lens, ShadowMarginFadeAndRing) {
  fakeos::resetSysFake();
  ScopeCfg s = plain();
  EXPECT_EQ(lensMargin(s), 0);
  {
    Bmp b(320, 320);
    drawScope(b.d, 960, 540, "", 2.5, 1, s);
    EXPECT_EQ(b.at(0, 0)[3], 0);        // round lens, no shadow: corners clear
    EXPECT_EQ(b.at(160, 160)[3], 255);  // the centre shows the screen
    // Zoom 1 copies the screen square 1:1, centred on the aim point.
    drawScope(b.d, 960, 540, "", 1, 1, s);
    uint32_t want = fakeos::sysFake().screen(960, 540);
    EXPECT_EQ(b.at(160, 160)[0], uint8_t(want));
    EXPECT_EQ(b.at(160, 160)[2], uint8_t(want >> 16));
    drawScope(b.d, 960, 540, "", 2.5, 0, s);  // fade 0: all transparent
    bool clear = true;
    for (int i = 0; i < 320 * 320; i++) clear = clear && b.d.bits[i * 4 + 3] == 0;
    EXPECT_TRUE(clear);
  }
  // A bad ring colour and a bad fallback give the light default ring.
  s.border = true, s.ringW = 4, s.ringA = 1, s.ringColor = "red";
  {
    Bmp b(320, 320);
    drawScope(b.d, 960, 540, "blue", 2.5, 1, s);
    const uint8_t* p = b.at(160, 2);  // inside the band at the top edge
    EXPECT_EQ(p[0], 0xff);
    EXPECT_EQ(p[1], 0xf6);
    EXPECT_EQ(p[2], 0xf0);
    s.ringColor = "";
    drawScope(b.d, 960, 540, "#00ff00", 2.5, 1, s);  // the crosshair's colour stands in
    EXPECT_EQ(b.at(160, 2)[1], 0xff);
    EXPECT_EQ(b.at(160, 2)[2], 0x00);
  }
  // A shadow: margin 22 at size 320, 10 at size 100; it darkens outside the lens.
  s.shadow = 0.5;
  EXPECT_EQ(lensMargin(s), 22);
  {
    Bmp b(364, 364);
    drawScope(b.d, 960, 540, "", 2.5, 1, s);
    EXPECT_EQ(b.at(182, 10)[3] > 0 && b.at(182, 10)[0] == 0, true);
    EXPECT_EQ(b.at(0, 0)[3], 0);
    EXPECT_EQ(b.sum(), 0x98f20e1abf8bd8f5ull) << std::hex << b.sum();  // pins the whole picture
    // A reticle goes in the lens square inside the margin.
    s.reticle = "mildot", s.retColor = "#ff0000";
    drawScope(b.d, 960, 540, "", 2.5, 1, s);
    EXPECT_EQ(b.sum(), 0x66f4522e4d022de0ull) << std::hex << b.sum();
    s.reticle = "none";
  }
  s.size = 100;
  EXPECT_EQ(lensMargin(s), 10);
}

TEST(Lens, Reticles) {
  EXPECT_NEAR(lineWidth("fine", 320), 0.8 * 0.9, 0.02);
  EXPECT_NEAR(lineWidth("mildot", 320), 1.2 * 0.9, 0.02);
  EXPECT_NEAR(lineWidth("mildot", 640), 2.4 * 0.9, 0.02);  // u = 2: twice as wide
  for (const char* none : {"none", "", "crosshair"}) {
    std::vector<uint8_t> px(320 * 320 * 4, 7);
    PixBuf b{px.data(), 320, 320};
    drawReticle(b, 320, none, "#ff0000");
    EXPECT_EQ(std::count(px.begin(), px.end(), 7), long(px.size())) << none;
  }
  // Every kind draws, and only the dot-like ones leave the corners alone.
  for (const char* k : {"bdc", "tri", "fine", "holo", "circle", "duplex", "german", "mildot", "reddot", "chevron",
                        "horseshoe"}) {
    std::vector<uint8_t> px(320 * 320 * 4, 255);
    PixBuf b{px.data(), 320, 320};
    drawReticle(b, 320, k, "#ff0000");
    EXPECT_LT(std::count(px.begin(), px.end(), 255), long(px.size())) << k;
  }
  // "bdc": four bars below the centre, shorter each step.
  std::vector<uint8_t> px(320 * 320 * 4, 255);
  PixBuf b{px.data(), 320, 320};
  drawReticle(b, 320, "bdc", "#ff0000");
  int last = 1000;
  for (int i = 1; i <= 4; i++) {
    int y = int(160 + 0.12 * i * 160), n = 0;
    for (int x = 0; x < 320; x++) n += px[(size_t(y) * 320 + size_t(x)) * 4 + 2] < 128;
    EXPECT_LT(n, last) << i;
    last = n;
  }
}

TEST(Lens, DimLayer) {
  Bmp b(400, 300);
  drawDim(b.d, 200, 150, 100, "circle", 0);
  bool clear = true;
  for (int i = 0; i < 400 * 300; i++) clear = clear && b.d.bits[i * 4 + 3] == 0;
  EXPECT_TRUE(clear);
  drawDim(b.d, 200, 150, 100, "circle", 1);
  EXPECT_EQ(b.at(0, 0)[3], 255);
  EXPECT_EQ(b.at(200, 150)[3], 0);
  EXPECT_EQ(b.at(249, 150)[3], 0);   // inside radius 51
  EXPECT_EQ(b.at(253, 150)[3], 255);  // past it
  EXPECT_EQ(b.at(245, 195)[3], 255);  // the corner of the square lies outside a round hole
  drawDim(b.d, 200, 150, 100, "square", 0.5);
  EXPECT_EQ(b.at(245, 195)[3], 0);
  EXPECT_EQ(b.at(0, 0)[3], 127);
  EXPECT_EQ(b.at(251, 150)[3], 127);
}
