// A 40 x 30 crosshair picture whose colour and alpha change across it: the
// first three columns fully transparent, the rest from alpha 60 at the top to
// 234 at the bottom. As a data URL.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/base64.h"
#include "base/png.h"

namespace om::test {

inline std::string gradientPictureURL() {
  std::vector<uint8_t> bgra(40 * 30 * 4);
  for (int y = 0; y < 30; y++)
    for (int x = 0; x < 40; x++) {
      uint8_t* p = &bgra[(y * 40 + x) * 4];
      p[0] = uint8_t(x * 6), p[1] = uint8_t(y * 8), p[2] = uint8_t(255 - x * 3), p[3] = uint8_t(x < 3 ? 0 : 60 + y * 6);
    }
  return "data:image/png;base64," + b64encode(encodePNG(bgra, 40, 30));
}

}  // namespace om::test
