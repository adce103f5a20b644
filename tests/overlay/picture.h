// Crosshair documents the renderer's tests, benchmarks and yardsticks share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/base64.h"
#include "base/png.h"
#include "core/crosshair.h"

namespace om::test {

// A 40 x 30 crosshair picture whose colour and alpha change across it: the
// first three columns fully transparent, the rest from alpha 60 at the top to
// 234 at the bottom. As a data URL.
inline std::string gradientPictureURL() {
  std::vector<uint8_t> bgra(40 * 30 * 4);
  for (int y = 0; y < 30; y++)
    for (int x = 0; x < 40; x++) {
      uint8_t* p = &bgra[(y * 40 + x) * 4];
      p[0] = uint8_t(x * 6), p[1] = uint8_t(y * 8), p[2] = uint8_t(255 - x * 3), p[3] = uint8_t(x < 3 ? 0 : 60 + y * 6);
    }
  return "data:image/png;base64," + b64encode(encodePNG(bgra, 40, 30));
}

// The largest crosshair the bounds allow: a 256 px opaque gradient picture
// under every kind of shape, glow 12, outline 4, scale 4, turned 15 degrees
// (a 1482 px bitmap at scale 1).
inline XCfg largestCrosshair() {
  std::vector<uint8_t> bgra(256 * 256 * 4);
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) {
      uint8_t* p = &bgra[(size_t(y) * 256 + x) * 4];
      p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t((x + y) / 2), p[3] = 255;
    }
  return cleanJSON(
      R"({"sc":4,"rot":15,"ol":{"on":true,"w":4},"glow":{"on":true,"r":12,"a":0.6},"dot":{"on":true,"s":16,"shape":"ci"},)"
      R"("arms":{"on":true,"n":8,"len":40,"th":10,"gap":40,"tip":"point"},"ring":{"on":true,"r":60,"th":8,"dash":12},)"
      R"("chev":{"on":true,"s":20,"th":6,"y":40},"brk":{"on":true,"s":50,"len":30,"th":6},)"
      R"("fire":{"on":true,"gap":20,"col":"#ff0000"},"img":{"on":true,"s":256,"a":1,"src":"data:image/png;base64,)" +
      b64encode(encodePNG(bgra, 256, 256)) + R"("}})");
}

}  // namespace om::test
