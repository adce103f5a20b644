/*
 * Renders a fixed crosshair at the icon's scale, lays it over an anti-aliased dark disc and gives
 * out the result as raw pixels or as a PNG. The two bitmaps may differ in size, so the compositing
 * step aligns their centres.
 */
#include "core/appicon.h"

#include <algorithm>
#include <cmath>

#include "base/png.h"
#include "overlay/xrender.h"

namespace om {

XCfg appIconCrosshair() {
  return cleanJSON(
      R"({"color":"#00e5ff","arms":{"len":6,"gap":3,"th":2.5},"ring":{"on":true,"r":9,"th":1.6},)"
      R"("ol":{"on":false},"fire":{"on":false,"gap":0}})");
}

std::vector<uint8_t> composeAppIcon(int n, int side, const std::vector<uint8_t>& xpx) {
  std::vector<uint8_t> px(size_t(n) * size_t(n) * 4, 0);
  const double k = n / double(kAppIconSide);
  const double mid = n / 2.0, edge = 15.5 * k;
  const bool haveX = side > 0 && xpx.size() >= size_t(side) * size_t(side) * 4;
  for (int y = 0; y < n; y++)
    for (int x = 0; x < n; x++) {
      double dx = x + 0.5 - mid, dy = y + 0.5 - mid;
      // Coverage fades over one pixel at the rim: at n = 32 a pixel 15 from the centre gets 15.5 -
      // 15 = 0.5.
      double c = std::clamp(edge - std::sqrt(dx * dx + dy * dy), 0.0, 1.0);
      double b = 32 * c, g = 18 * c, r = 11 * c;
      // With n = 32 and side = 40, x = 0 reads crosshair column 0 + 20 - 16 = 4.
      int sx = x + side / 2 - n / 2, sy = y + side / 2 - n / 2;
      if (haveX && sx >= 0 && sy >= 0 && sx < side && sy < side) {
        const uint8_t* q = &xpx[(size_t(sy) * size_t(side) + size_t(sx)) * 4];
        double keep = 1 - q[3] / 255.0;
        b = b * keep + q[0];
        g = g * keep + q[1];
        r = r * keep + q[2];
      }
      // Alpha is the disc's alone, so the crosshair never shows outside it.
      double a = c * 255;
      uint8_t* p = &px[(size_t(y) * size_t(n) + size_t(x)) * 4];
      // A premultiplied colour may not exceed its alpha, hence the cap.
      p[0] = uint8_t(std::min(b, a));
      p[1] = uint8_t(std::min(g, a));
      p[2] = uint8_t(std::min(r, a));
      p[3] = uint8_t(a);
    }
  return px;
}

std::vector<uint8_t> appIconBGRA(int n) {
  XBitmap x = renderX(appIconCrosshair(), 0, n / double(kAppIconSide));
  return composeAppIcon(n, x.side, x.px);
}

std::string appIconPNG(int n) { return encodePNG(appIconBGRA(n), n, n); }

}  // namespace om
