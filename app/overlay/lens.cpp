/*
 * Paints the lens and the dim layer straight into the caller's bitmaps and keeps nothing between
 * calls. For the lens, the screen copy lands in the square inside the shadow margin, the reticle
 * goes over it through PixBuf's shapes, and the edge rule comes last. That order matters: the rule
 * multiplies the colours already there and replaces the alpha of 255 that blend leaves behind.
 * Depth inside the edge decides how a pixel is treated, and symmetry lets one quarter of the
 * square serve the other three.
 */
#include "overlay/lens.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "core/crosshair.h"
#include "os/screencopy.h"
#include "overlay/xrender.h"

namespace om {

void PixBuf::blend(int x, int y, float r, float g, float b, float a) {
  // The shapes below lean on this test: they pass pixels of zero coverage freely, and those are
  // dropped here without touching the alpha byte.
  if (x < 0 || y < 0 || x >= w || y >= h || a <= 0) return;
  uint8_t* p = px + (size_t(y) * size_t(stride > 0 ? stride : w) + size_t(x)) * 4;
  float k = 1 - a;
  // The sum is cut, not rounded: 255 at alpha 0.25 over 100 gives 138.75, stored as 138.
  p[0] = uint8_t(b * a + float(p[0]) * k);
  p[1] = uint8_t(g * a + float(p[1]) * k);
  p[2] = uint8_t(r * a + float(p[2]) * k);
  p[3] = 255;
}

void PixBuf::rect(float x0, float y0, float x1, float y1, float r, float g, float b, float a) {
  int j0 = std::max(0, int(std::floor(x0))), j1 = std::min(w - 1, int(std::ceil(x1)));
  int i0 = std::max(0, int(std::floor(y0))), i1 = std::min(h - 1, int(std::ceil(y1)));
  for (int i = i0; i <= i1; i++) {
    float cy = std::max(0.f, std::min(float(i + 1), y1) - std::max(float(i), y0));
    if (cy <= 0) continue;
    for (int j = j0; j <= j1; j++) {
      // Width of the overlap between column j and the rectangle. From 2.25 to 4.5, columns 2, 3
      // and 4 get 0.75, 1 and 0.5; column 5, let in by the ceil above, gets 0.
      float cx = std::max(0.f, std::min(float(j + 1), x1) - std::max(float(j), x0));
      blend(j, i, r, g, b, cx * cy * a);
    }
  }
}

void PixBuf::ring(float cx, float cy, float radius, float width, float r, float g, float b, float a) {
  int x0 = std::max(0, int(cx - radius - width - 1)), x1 = std::min(w - 1, int(cx + radius + width + 1));
  int y0 = std::max(0, int(cy - radius - width - 1)), y1 = std::min(h - 1, int(cy + radius + width + 1));
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++) {
      float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
      // The stroke is centred on the radius and softens over one pixel at each side. With radius
      // 10 and width 2, coverage is 1 at distance 10, 0.5 at 11 and 0 from 11.5 on.
      blend(x, y, r, g, b, std::clamp(width / 2 - std::fabs(d - radius) + 0.5f, 0.f, 1.f) * a);
    }
}

void PixBuf::disc(float cx, float cy, float radius, float r, float g, float b, float a) {
  int x0 = std::max(0, int(cx - radius - 1)), x1 = std::min(w - 1, int(cx + radius + 1));
  int y0 = std::max(0, int(cy - radius - 1)), y1 = std::min(h - 1, int(cy + radius + 1));
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++) {
      float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
      blend(x, y, r, g, b, std::clamp(radius - d + 0.5f, 0.f, 1.f) * a);
    }
}

void drawReticle(PixBuf& p, int side, const std::string& kind, const std::string& colour) {
  // u scales stroke widths: 1 up to a side of 320, 2 at 640, so small lenses keep their lines from
  // thinning away. g is both the centre and the half side, so lengths given as parts of g grow
  // with the lens.
  const float u = std::max(1.f, float(side) / 320), g = float(side) / 2, S = float(side);
  Rgb c = rgbOf(colour);
  const float R = float(c.r), G = float(c.g), B = float(c.b);
  auto black = [&](float x0, float y0, float x1, float y1, float a) { p.rect(x0, y0, x1, y1, 0, 0, 0, a); };
  auto vline = [&](float w, float y0, float y1, float a) { black(g - w / 2, y0, g + w / 2, y1, a); };
  auto hline = [&](float w, float x0, float x1, float a) { black(x0, g - w / 2, x1, g + w / 2, a); };
  auto dot = [&](float r) { p.disc(g, g, r, R, G, B, 1); };
  if (kind == "bdc") {
    vline(1.1f * u, 0, S, 0.9f), hline(1.1f * u, 0, S, 0.9f);
    for (int i = 1; i <= 4; i++) {
      // Four marks below the centre, each shorter than the last: half widths of 0.17, 0.14, 0.11
      // and 0.08 of g.
      float y = g + 0.12f * float(i) * g, hw = (0.2f - 0.03f * float(i)) * g;
      black(g - hw, y - 0.55f * u, g + hw, y + 0.55f * u, 0.9f);
    }
    dot(1.8f * u);
  } else if (kind == "tri") {
    // Strips 0.6 high at steps of 0.5 overlap, so no gap shows between them. They widen downwards
    // from a tip at the centre, and the post starts where they end.
    for (float v = 0; v < 0.07f * g; v += 0.5f) p.rect(g - 0.6f * v, g + v, g + 0.6f * v, g + v + 0.6f, R, G, B, 1);
    vline(2.4f * u, g + 0.07f * g, S, 0.9f);
  } else if (kind == "fine") {
    vline(0.8f * u, 0, S, 0.9f), hline(0.8f * u, 0, S, 0.9f);
    dot(1.2f * u);
  } else if (kind == "holo") {
    p.ring(g, g, 0.3f * g, 1.4f * u, R, G, B, 0.9f);
    for (float d = 0.3f * g; d < 0.36f * g; d += 0.5f) {
      p.disc(g + d, g, u, R, G, B, 0.9f), p.disc(g - d, g, u, R, G, B, 0.9f);
      p.disc(g, g + d, u, R, G, B, 0.9f), p.disc(g, g - d, u, R, G, B, 0.9f);
    }
    dot(2 * u);
  } else if (kind == "circle") {
    p.ring(g, g, 0.18f * g, 1.6f * u, R, G, B, 1);
    dot(1.8f * u);
  } else if (kind == "duplex") {
    vline(1.2f * u, g - 0.45f * g, g + 0.45f * g, 0.95f), hline(1.2f * u, g - 0.45f * g, g + 0.45f * g, 0.95f);
    vline(4 * u, 0, g - 0.45f * g, 0.95f), vline(4 * u, g + 0.45f * g, S, 0.95f);
    hline(4 * u, 0, g - 0.45f * g, 0.95f), hline(4 * u, g + 0.45f * g, S, 0.95f);
    dot(1.6f * u);
  } else if (kind == "german") {
    vline(4 * u, g + 0.08f * g, S, 0.95f);
    hline(4 * u, 0, g - 0.12f * g, 0.95f), hline(4 * u, g + 0.12f * g, S, 0.95f);
    for (float c2 = 0; c2 < 0.08f * g; c2 += 0.5f) {
      // The triangle is widest at the centre line and narrows to nothing at 0.08 g, where the post
      // begins.
      float hw = 0.35f * (0.08f * g - c2);
      p.rect(g - hw, g + c2, g + hw, g + c2 + 0.6f, R, G, B, 1);
    }
  } else if (kind == "mildot") {
    vline(1.2f * u, 0, S, 0.9f), hline(1.2f * u, 0, S, 0.9f);
    for (float k : {0.2f, 0.4f, 0.6f, 0.8f}) {
      float d = k * g;
      for (auto [x, y] : {std::pair{g + d, g}, {g - d, g}, {g, g + d}, {g, g - d}}) p.disc(x, y, 2.2f * u, 0, 0, 0, 0.95f);
    }
  } else if (kind == "reddot") {
    p.disc(g, g, 6 * u, R, G, B, 0.25f);
    dot(3.2f * u);
  } else if (kind == "chevron") {
    for (float t = 0; t < 18 * u; t += 0.5f) {
      p.disc(g - 0.8f * t, g + t, 1.4f * u, R, G, B, 1);
      p.disc(g + 0.8f * t, g + t, 1.4f * u, R, G, B, 1);
    }
    vline(1.6f * u, g + 18 * u, S, 0.8f);
  } else if (kind == "horseshoe") {
    const double pi = 3.141592653589793;
    // The angle a runs from 0.7 pi to 2.3 pi. As y grows downwards, the 72 degrees left out lie
    // around straight down, so the horseshoe opens at the bottom.
    for (double t = -0.9424777960769379; t < 4.084070449666731; t += 0.02) {
      double a = pi + t;
      p.disc(float(g + 0.14 * g * std::cos(a)), float(g + 0.14 * g * std::sin(a)), 1.3f * u, R, G, B, 1);
    }
    dot(2 * u);
  }
}

// drawScope takes this off every side of the bitmap to find the lens square, so the bitmap has to
// be sized with the same settings. A size of 250 with a shadow gives 17.
int lensMargin(const ScopeCfg& s) { return s.shadow > 0 ? int(std::max(10.0, double(s.size) * 0.07)) : 0; }

void drawScope(const os::Dib& d, int cx, int cy, const std::string& fallback, double zoom, double fade,
               const ScopeCfg& cfg) {
  if (!d.bits || d.w <= 0 || d.w != d.h) return;
  const int n = d.w, m = lensMargin(cfg), L = n - 2 * m;
  if (L <= 0) return;
  // Side of the screen square to be magnified: a lens of 250 at zoom 2.5 copies 100 pixels around
  // the aim point.
  int s = int(double(L) / std::max(zoom, 1e-6));
  // Every pixel's alpha is written below, so the copy's alpha bytes need no
  // pass of their own; a failed copy shows black.
  if (!os::copyScreen(d, m, m, L, cx - s / 2, cy - s / 2, s)) std::memset(d.bits, 0, size_t(n) * size_t(n) * 4);

  // The reticle is drawn into the lens square alone, in place (a copy of the
  // square in fresh memory each frame cost more than the drawing: some
  // 2.5 ms a megabyte under Wine).
  PixBuf pb{d.bits + (size_t(m) * size_t(n) + size_t(m)) * 4, L, L, n};
  // Has to follow the copy, which would overwrite it, and come before the edge rule, so that
  // feather, ring and fade act on the reticle too.
  drawReticle(pb, L, cfg.reticle, cfg.retColor);

  std::string ringText = cfg.ringColor.empty() ? fallback : cfg.ringColor;
  // An unreadable ring colour in the settings ends up here, not at the fallback, which is tried
  // only when the setting is empty.
  if (!isColour(ringText)) ringText = "#f0f6ff";
  const Rgb ring = rgbOf(ringText);
  const double rr[3] = {ring.b, ring.g, ring.r};  // in byte order
  const bool circle = cfg.shape == "circle";
  const double half = double(n) / 2, rad = double(L) / 2 - 1;
  // The shadow's strength under the lens edge. It equals the outer shadow's value at distance 0,
  // so the two meet without a step.
  const double S = m >= 1 ? cfg.shadow * 0.85 : 0;
  const bool band = cfg.border && cfg.ringW > 0;
  // Most pixels are plain lens inside (E = 1, no feather, no band: only the
  // fade) or clear outside the shadow; only the edge needs the whole rule.
  // Each row's two spans are kept a pixel on the safe side.
  const double inner = std::max({0.5, double(cfg.feather), band ? cfg.ringW + 1 : 0.0});
  // Columns of a row lying at least lim inside the edge, widened or narrowed by grow at both ends.
  // An empty span has its first value above its second. For a circle with n = 100, m = 0, lim = 0
  // and py = 0.5, columns 1 to 98 qualify; grow = -1 leaves 2 to 97.
  auto span = [&](double py, double lim, int grow) -> std::pair<int, int> {
    double x0, x1;
    if (circle) {
      double r = rad - lim;
      if (r < 0 || r * r < py * py) return {grow > 0 ? 0 : 1, grow > 0 ? -1 : 0};
      double w = std::sqrt(r * r - py * py);
      x0 = std::ceil(half - w - 0.5), x1 = std::floor(half + w - 0.5);
    } else {
      double ym = py + half - 0.5 - double(m);
      if (std::min(ym + 0.5, double(L) - ym - 0.5) - 1 < lim) return {1, 0};
      x0 = std::ceil(double(m) + lim + 0.5), x1 = std::floor(double(m) + double(L) - 1.5 - lim);
    }
    return {int(std::clamp(x0 - grow, -1.0, double(n))), int(std::clamp(x1 + grow, -1.0, double(n)))};
  };
  const uint8_t fadeA = uint8_t(std::clamp(fade * 255, 0.0, 255.0));
  // The rule of one edge pixel depends only on its distance Bd inside the
  // edge, which is the same at (x, y), (n-1-x, y), (x, n-1-y) and
  // (n-1-x, n-1-y): it is worked out once for the four.
  struct Edge {
    bool out;  // in the shadow or beyond: black
    uint8_t a;
    // E is the lens's own cover, J the ring's share of the colour, K the cover of lens and shadow
    // together, and F is K after the fade.
    double E, J, K, F;
  };
  auto edgeAt = [&](int x, int y, double py) {
    double Bd;
    if (circle) {
      Bd = rad - std::sqrt((double(x) + 0.5 - half) * (double(x) + 0.5 - half) + py * py);
    } else {
      double xm = double(x - m), ym = double(y - m);
      Bd = std::min({xm + 0.5, double(L) - xm - 0.5, ym + 0.5, double(L) - ym - 0.5}) - 1;
    }
    Edge e{};
    if (Bd < 0) {
      double E = 0;
      if (m > 0) {
        // t falls from 1 at the edge to 0 at m pixels out, and squaring it softens the tail. With
        // m = 20, shadow 0.8 and full fade, 10 pixels out gives 0.8 * 0.25 * 0.85 = 0.17, alpha
        // 43.
        double t = std::max(0.0, Bd / double(m) + 1);
        E = cfg.shadow * t * t * 0.85;
      }
      e.out = true;
      e.a = uint8_t(std::clamp(E * fade * 255, 0.0, 255.0));
      return e;
    }
    double E = std::clamp(0.5 + Bd, 0.0, 1.0);
    if (cfg.feather > 0 && double(cfg.feather) > Bd) {
      double q = std::max(0.0, Bd / double(cfg.feather)) * E;
      // A smooth step with no kink at either end: with a feather of 4, depth 1 gives about 0.16
      // and depth 2 gives 0.5.
      E = q * q * (3 - 2 * q);
    }
    if (band) {
      e.J = std::clamp(cfg.ringW / 2 - std::fabs(Bd - cfg.ringW / 2 - 0.5) + 0.5, 0.0, 1.0) * cfg.ringA;
      // Keeps the ring visible where the feather has already thinned the lens beneath it.
      E = std::max(E, e.J);
    }
    e.E = E, e.K = E + (1 - E) * S, e.F = e.K * fade;
    e.a = uint8_t(std::clamp(e.F * 255, 0.0, 255.0));
    return e;
  };
  auto paint = [&](uint8_t* p, const Edge& e) {
    if (e.out) {
      p[0] = p[1] = p[2] = 0;
      p[3] = e.a;
      return;
    }
    double col[3] = {double(p[0]), double(p[1]), double(p[2])};
    if (band)
      for (int k = 0; k < 3; k++) col[k] += (rr[k] - col[k]) * e.J;
    // The shadow adds alpha but no colour. With colour 200, E = 0.5, S = 0.4 and no fade, K is
    // 0.7: the colour becomes about 100 and the alpha 178. The test on K avoids dividing by zero.
    for (int k = 0; k < 3; k++)
      p[k] = uint8_t(std::clamp(e.K > 0 ? col[k] * e.E / e.K * e.F : col[k] * e.F, 0.0, 255.0));
    p[3] = e.a;
  };
  // The plain inside: only the fade.
  auto inside = [&](uint8_t* row, int x0, int x1) {
    if (fade < 1) {
      for (int i = x0 * 4; i < (x1 + 1) * 4; i += 4) {
        for (int k = 0; k < 3; k++) row[i + k] = uint8_t(std::clamp(double(row[i + k]) * fade, 0.0, 255.0));
        row[i + 3] = fadeA;
      }
    } else {
      // At full fade the colours stand as they are, so only every fourth byte is written.
      for (int i = x0 * 4 + 3; i < (x1 + 1) * 4; i += 4) row[i] = fadeA;
    }
  };
  const int mid = (n - 1) / 2;  // the last column (and row) of the left (top) half
  for (int y = 0; y <= mid; y++) {
    const int yb = n - 1 - y;
    uint8_t* rows[2] = {d.bits + size_t(y) * size_t(n) * 4, d.bits + size_t(yb) * size_t(n) * 4};
    const int nr = yb == y ? 1 : 2;
    const double py = double(y) + 0.5 - half;
    // Only the left ends of the spans are used; the right ends are their mirrors.
    auto [o0, o1] = span(py, -double(m) - 1, 1);
    // At depth inner the half-pixel edge, the feather and the ring have all run out, so the edge
    // rule would change nothing but the alpha here.
    auto [i0, i1] = span(py, inner, -1);
    o0 = std::max(o0, 0);
    if (o0 > o1 || o0 > mid) {
      for (int r = 0; r < nr; r++) std::memset(rows[r], 0, size_t(n) * 4);
      continue;
    }
    const bool in = i0 <= i1 && i0 <= mid;
    for (int r = 0; r < nr; r++) {
      std::memset(rows[r], 0, size_t(o0) * 4);
      std::memset(rows[r] + size_t(n - o0) * 4, 0, size_t(o0) * 4);
      if (in) inside(rows[r], i0, n - 1 - i0);
    }
    // The edge walk stops just short of the plain inside, or at the middle column when the row has
    // none.
    const int e1 = in ? i0 - 1 : mid;
    for (int x = o0; x <= e1; x++) {
      const Edge e = edgeAt(x, y, py);
      const int xr = n - 1 - x;
      for (int r = 0; r < nr; r++) {
        paint(rows[r] + size_t(x) * 4, e);
        // paint reads the pixel it changes, so a second pass would apply the rule twice. With n
        // odd, the middle column is its own mirror and is painted once; nr does the same for the
        // middle row.
        if (xr != x) paint(rows[r] + size_t(xr) * 4, e);
      }
    }
  }
}

void drawDim(const os::Dib& d, int cx, int cy, int size, const std::string& shape, double dim) {
  if (!d.bits || d.w <= 0 || d.h <= 0) return;
  const double e = 1 + double(size) / 2;
  const uint8_t A = uint8_t(std::clamp(255 * dim, 0.0, 255.0));
  const bool circle = shape == "circle";
  // Beyond e + 1 from the centre a round hole no longer reaches: full alpha there.
  const double far2 = (e + 1) * (e + 1);
  for (int y = 0; y < d.h; y++) {
    uint8_t* row = d.bits + size_t(y) * size_t(d.w) * 4;
    const double dy = double(y) + 0.5 - double(cy);
    for (int x = 0; x < d.w; x++) {
      double gv;
      if (circle) {
        double dx = double(x) + 0.5 - double(cx), d2 = dx * dx + dy * dy;
        // The rim softens over one pixel: for size 200, e is 101, and the cover rises from 0 at
        // distance 100.5 to 1 at 101.5.
        gv = d2 >= far2 ? 1 : std::clamp(std::sqrt(d2) - e + 0.5, 0.0, 1.0);
      } else {
        // The square hole has a hard edge and counts whole columns from cx: size 200 clears 100 on
        // each side and the centre one, 201 in all.
        gv = std::abs(double(x - cx)) < e && std::abs(double(y - cy)) < e ? 0 : 1;
      }
      uint8_t* p = row + size_t(x) * 4;
      p[0] = p[1] = p[2] = 0;
      p[3] = uint8_t(gv * double(A));
    }
  }
}

}  // namespace om
