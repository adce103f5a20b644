// The crosshair renderer in the Windows build: its layers worked out two, four
// or eight pixels side by side (as this processor allows) give the same
// bytes, so the wider paths this compiler builds for Windows run and agree.
#include <gtest/gtest.h>

#include "overlay/picture.h"
#include "overlay/raster.h"
#include "overlay/xrender.h"

using namespace om;

TEST(WinRender, SameAtEveryWidth) {
  // A turned, half-transparent picture under a glow and an outline.
  XCfg c = cleanJSON(R"({"sc":2,"rot":15,"ol":{"on":true,"w":4},"glow":{"on":true,"r":12,"a":0.6},)"
                     R"("img":{"on":true,"s":128,"a":0.8,"src":")" +
                     test::gradientPictureURL() + R"("}})");
  ASSERT_TRUE(c.img.on);
  const int was = layerLanes(2);
  const XBitmap two = renderX(c, 0.5, 1.5);
  size_t inked = 0;
  for (size_t i = 3; i < two.px.size(); i += 4) inked += two.px[i] > 0;
  EXPECT_GT(inked, size_t(two.side) * two.side / 4);
  for (int lanes : {4, 8}) {
    layerLanes(lanes);
    EXPECT_TRUE(renderX(c, 0.5, 1.5).px == two.px) << lanes << " lanes";
  }
  layerLanes(was);
  std::printf("layers worked out up to %d pixels side by side\n", was);
}
