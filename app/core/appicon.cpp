#include "core/appicon.h"

#include <algorithm>
#include <cmath>

#include "core/png.h"

namespace om {

// A dark rounded tile with a green crosshair: a ring and four arms.
std::vector<uint8_t> appIconBGRA(int n) {
  std::vector<uint8_t> px(size_t(n) * size_t(n) * 4, 0);
  const double c = (n - 1) / 2.0, r = n * 0.5;
  for (int y = 0; y < n; y++)
    for (int x = 0; x < n; x++) {
      double dx = x - c, dy = y - c;
      double d = std::sqrt(dx * dx + dy * dy);
      // Tile: a rounded square.
      double q = std::max(std::abs(dx), std::abs(dy));
      double tile = std::clamp(r - q + 0.5, 0.0, 1.0);
      double R = 0x0b, G = 0x12, B = 0x1c, A = tile;
      double ringD = std::abs(d - n * 0.30);
      double arm = (std::abs(dx) < n * 0.045 || std::abs(dy) < n * 0.045) && d > n * 0.12 && d < n * 0.44 ? 1 : 0;
      double ring = std::clamp(n * 0.045 - ringD + 0.5, 0.0, 1.0);
      double g = std::max(arm, ring);
      R = R * (1 - g) + 0x00 * g;
      G = G * (1 - g) + 0xff * g;
      B = B * (1 - g) + 0x66 * g;
      uint8_t* p = &px[(size_t(y) * size_t(n) + size_t(x)) * 4];
      p[0] = uint8_t(B * A + 0.5);
      p[1] = uint8_t(G * A + 0.5);
      p[2] = uint8_t(R * A + 0.5);
      p[3] = uint8_t(A * 255 + 0.5);
    }
  return px;
}

std::string appIconPNG(int n) { return encodePNG(appIconBGRA(n), n, n); }

}  // namespace om
