// Build-time painter of the panel's scene photos: 23 procedural landscapes,
// each written as KEY.jpg (1920 x 1080) and KEY-s.jpg (480 x 270) into the
// folder given on the command line. Every picture is drawn here from noise and
// simple shapes; the same seed always gives the same bytes.
//
//   mkscenes OUT_DIR
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <atomic>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "rng.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace {

// Paints landscapes and rooms into full-size buffers of float colours and writes each one as a
// large and a small JPEG. A scene function works from back to front: sky or room first, then
// ridges, ground or water, then objects, with fog and a darkened border near the end. The noise
// helpers depend just on position and seed, and each scene gets its own generator seeded from its
// key, so a picture does not depend on which thread paints it or when. main() selects the scenes
// and lets up to eight threads take them one by one from a shared counter.
constexpr int W = 1920, H = 1080;

// Channels use the 0 to 255 scale without a limit, so glow can add light beyond 255; bytesOf
// brings them back into range.
struct Col {
  float r, g, b;
};
Col hex(uint32_t v) { return {float((v >> 16) & 255), float((v >> 8) & 255), float(v & 255)}; }
Col mix(Col a, Col b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Col mul(Col a, float k) { return {a.r * k, a.g * k, a.b * k}; }
float clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }
// Rises from 0 at a to 1 at b with a flat start and end: a quarter of the way gives 0.156, half
// way 0.5. a must differ from b, as their difference is the divisor.
float smooth(float a, float b, float x) {
  float t = clamp01((x - a) / (b - a));
  return t * t * (3 - 2 * t);
}

uint32_t hash2(int x, int y, uint32_t seed) {
  // The arithmetic is unsigned on purpose: it wraps in a defined way, and a negative coordinate
  // converts to a large value, so the result is the same on each platform.
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}
// Uses the low 16 bits of the hash, giving a value from 0 to 1 with both ends possible.
float lattice(int x, int y, uint32_t seed) { return float(hash2(x, y, seed) & 0xffff) / 65535.0f; }
float vnoise(float x, float y, uint32_t seed) {
  // floor rather than a plain cast, which would round negative coordinates towards zero and fold
  // the pattern at the origin. ground() does pass negative x, since it measures from the middle of
  // the frame.
  int xi = int(std::floor(x)), yi = int(std::floor(y));
  float fx = x - xi, fy = y - yi;
  // Easing the fractions makes the slope zero at the cell borders, which hides the grid that
  // straight interpolation would show.
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  float a = lattice(xi, yi, seed), b = lattice(xi + 1, yi, seed);
  float c = lattice(xi, yi + 1, seed), d = lattice(xi + 1, yi + 1, seed);
  // Blends the four corners. At fx = fy = 1 the terms cancel down to d, and with both at 0 just a
  // is left, so neighbouring cells meet without a step.
  return a + (b - a) * fx + (c - a) * fy + (a - b - c + d) * fx * fy;
}
// Adds layers of noise, each with about twice the detail and half the weight of the one before.
// Dividing by the sum of the weights, 0.96875 for five layers, keeps the result between 0 and 1.
// oct must be at least 1, or the division has a zero below.
float fbm(float x, float y, uint32_t seed, int oct = 5) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int i = 0; i < oct; i++) {
    // Each layer gets another seed, so that the layers do not repeat one pattern at different
    // sizes.
    sum += amp * vnoise(x, y, seed + uint32_t(i) * 101u);
    norm += amp;
    // Slightly more than 2, so the grid points of the layers do not fall on each other.
    x *= 2.03f;
    y *= 2.03f;
    amp *= 0.5f;
  }
  return sum / norm;
}

// One picture takes 1920 * 1080 * 12 bytes, about 25 MB, and each working thread holds one at a
// time.
struct Img {
  std::vector<Col> px = std::vector<Col>(size_t(W) * H);
  // Makes no bounds check, so loops that use it must clip to the frame first.
  Col& at(int x, int y) { return px[size_t(y) * W + x]; }
  void blend(int x, int y, Col c, float a) {
    // Points off the frame are dropped here, which lets scenes place trees and roads partly
    // outside. An alpha of zero or less does nothing, and one above 1 counts as 1.
    if (x < 0 || y < 0 || x >= W || y >= H || a <= 0) return;
    Col& p = at(x, y);
    p = mix(p, c, std::min(a, 1.0f));
  }
};

struct Pt {
  float x, y;
};

// Even-odd scanline fill with a soft horizontal edge, enough for the
// silhouettes and perspective planes drawn here.
void poly(Img& im, const std::vector<Pt>& p, const std::function<Col(int, int)>& shade, float alpha = 1) {
  // Finds the rows the outline spans, then clips them to the frame.
  float y0 = 1e9f, y1 = -1e9f;
  for (auto& q : p) y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
  int ya = std::max(0, int(std::floor(y0))), yb = std::min(H - 1, int(std::ceil(y1)));
  std::vector<float> xs;
  for (int y = ya; y <= yb; y++) {
    float yc = y + 0.5f;
    xs.clear();
    for (size_t i = 0; i < p.size(); i++) {
      Pt a = p[i], b = p[(i + 1) % p.size()];
      // Counts an edge whose lower y is at or above the row centre and whose upper y lies strictly
      // beyond it. A corner shared by two edges is thus counted once as the outline passes
      // through, and a horizontal edge never counts, so the division is never by zero.
      if ((a.y <= yc && b.y > yc) || (b.y <= yc && a.y > yc)) xs.push_back(a.x + (yc - a.y) / (b.y - a.y) * (b.x - a.x));
    }
    std::sort(xs.begin(), xs.end());
    // Sorted crossings are taken in pairs: inside between the first and second, outside up to the
    // third, and so on.
    for (size_t i = 0; i + 1 < xs.size(); i += 2) {
      int xa = std::max(0, int(std::floor(xs[i]))), xb = std::min(W - 1, int(std::ceil(xs[i + 1])));
      for (int x = xa; x <= xb; x++) {
        // The share of the pixel to the right of the left edge or to the left of the right one,
        // whichever is less. With edges at 10.3 and 20.25, pixel 10 gets 0.7 and pixel 20 gets
        // 0.25. Upper and lower edges are not softened: a row is in or out by its centre.
        float cov = clamp01(std::min(x + 1 - xs[i], xs[i + 1] - x));
        im.blend(x, y, shade(x, y), cov * alpha);
      }
    }
  }
}
void polyC(Img& im, const std::vector<Pt>& p, Col c, float a = 1) {
  poly(im, p, [c](int, int) { return c; }, a);
}
// The corners may come in either order, since poly sorts the crossings. A rectangle that spans no
// row centre draws nothing.
void rect(Img& im, float x0, float y0, float x1, float y1, Col c, float a = 1) {
  polyC(im, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, c, a);
}
void disc(Img& im, float cx, float cy, float r, Col c, float a = 1, float soft = 1.5f) {
  int x0 = std::max(0, int(cx - r - soft)), x1 = std::min(W - 1, int(cx + r + soft));
  int y0 = std::max(0, int(cy - r - soft)), y1 = std::min(H - 1, int(cy + r + soft));
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++) {
      float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
      // The edge fades over soft pixels on both sides of r, with half the strength at r itself;
      // this is why the loops above reach out to r + soft. soft must be above zero.
      im.blend(x, y, c, a * (1 - smooth(r - soft, r + soft, d)));
    }
}
// A wide radial light (sun haze, fire glow, lamp).
void glow(Img& im, float cx, float cy, float r, Col c, float a) {
  int x0 = std::max(0, int(cx - r)), x1 = std::min(W - 1, int(cx + r));
  int y0 = std::max(0, int(cy - r)), y1 = std::min(H - 1, int(cy + r));
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++) {
      float d = std::hypot(x - cx, y - cy) / r;
      if (d >= 1) continue;
      Col& p = im.at(x, y);
      float k = a * (1 - d) * (1 - d);
      p = {p.r + c.r * k, p.g + c.g * k, p.b + c.b * k};
    }
}

// Writes each pixel of the frame outright, so it has to come before anything else in a scene. Rows
// below the horizon get the plain horizon colour.
void sky(Img& im, Col top, Col hor, float horizon, uint32_t seed, float cloud = 0.4f, Col cloudCol = {255, 255, 255}) {
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      float t = clamp01(y / std::max(1.0f, horizon));
      Col c = mix(top, hor, std::pow(t, 1.4f));
      if (cloud > 0 && y < horizon) {
        // The larger divisor for x stretches the noise sideways into flat cloud banks.
        float n = fbm(x / 420.0f, y / 150.0f, seed, 6);
        // Noise below 0.52 leaves clear sky and above 0.78 gives full cloud. The last factor thins
        // the clouds to 0.4 of their strength at the top of the frame.
        float k = smooth(0.52f, 0.78f, n) * cloud * (0.4f + 0.6f * t);
        c = mix(c, cloudCol, k);
      }
      im.at(x, y) = c;
    }
}

// A mountain or hill ridge: everything under the noise line takes the colour,
// fading towards `haze` at its top edge for depth.
void ridge(Img& im, float base, float amp, float freq, Col c, Col haze, uint32_t seed, float sharp = 0) {
  for (int x = 0; x < W; x++) {
    // Holding the second coordinate fixed turns the noise into a line along x, one height per
    // column.
    float n = fbm(x * freq, 0.5f, seed, 6);
    // The folded term peaks where the noise is 0.5 and drops on both sides, which makes crests.
    // With sharp = 0.7, noise of 0.5 gives 0.3 * 0.5 + 0.7 * 1 = 0.85.
    if (sharp > 0) n = (1 - sharp) * n + sharp * (1 - std::fabs(2 * n - 1));
    // The line stays between base - amp and base. The column is filled from there to the bottom of
    // the frame, so ridges must be drawn from far to near, with ground or water after them.
    float top = base - amp * n;
    for (int y = std::max(0, int(top)); y < H; y++) {
      float k = smooth(top, top + 260, float(y));
      float tex = 0.9f + 0.2f * vnoise(x / 9.0f, y / 9.0f, seed + 7);
      Col col = mix(haze, mul(c, tex), 0.55f + 0.45f * k);
      // Softens the crest: for a top of 400.3, row 400 is covered by 0.7 and the rows below fully.
      im.blend(x, y, col, clamp01(y - top + 1));
    }
  }
}

// Replaces the pixels from y0 down, so whatever should stand on the ground is drawn afterwards. y0
// is passed as a whole number, because a row above it would give pow a negative base.
void ground(Img& im, float y0, Col near, Col far, uint32_t seed, float grain = 0.18f, float sx = 60) {
  for (int y = std::max(0, int(y0)); y < H; y++) {
    float t = (y - y0) / std::max(1.0f, H - y0);
    // Grows from about 0.94 at the bottom to 16.7 at the horizon, which squeezes the noise
    // together with distance as perspective does.
    float depth = 1 / (0.06f + t);
    for (int x = 0; x < W; x++) {
      // The grain is also narrower at the horizon: with sx = 60 one step of noise is 18 pixels
      // wide there and 78 at the bottom.
      float n = fbm((x - W / 2) / (sx * (0.3f + t)) * 1.0f, depth * 0.9f, seed, 4);
      Col c = mix(far, near, std::pow(t, 0.7f));
      im.at(x, y) = mul(c, 1 - grain + 2 * grain * n);
    }
  }
}

// A road or track seen from its middle, vanishing at (vx, hor).
void road(Img& im, float vx, float hor, float half, Col asphalt, Col line, bool dashed, bool kerbs, uint32_t seed) {
  // The road is 8 pixels wide at the horizon and 2 * half at the bottom, where it is centred on
  // the frame whatever vx is; a vx off the middle therefore makes it slant.
  poly(im, {{vx - 4, hor}, {vx + 4, hor}, {W / 2.0f + half, float(H)}, {W / 2.0f - half, float(H)}},
       [&](int x, int y) { return mul(asphalt, 0.85f + 0.3f * vnoise(x / 3.0f, y / 3.0f, seed)); });
  // Starts one row below the horizon so that t is above zero.
  for (int y = int(hor) + 1; y < H; y++) {
    float t = (y - hor) / (H - hor);
    float cx = vx + (W / 2.0f - vx) * t;
    float hw = 4 + (half - 4) * t;
    // One over t stands for the distance from the viewer. Marks spaced evenly in z come out
    // shorter towards the horizon; the limit of 0.02 stops the value from running away there.
    float z = 1 / std::max(0.02f, t);
    // A dash is drawn while z * 3 is in the first half of each step of 2. One runs from z * 3 = 4
    // to 5, which is t = 0.75 up to 0.6, and the next from 6 to 7, t = 0.5 to 0.43.
    if (!dashed || std::fmod(z * 3, 2.0f) < 1.0f) {
      float lw = std::max(1.0f, 14 * t);
      for (int x = int(cx - lw / 2); x <= int(cx + lw / 2); x++) im.blend(x, y, line, 0.9f);
    }
    float ew = std::max(1.0f, 10 * t);
    for (int side = -1; side <= 1; side += 2) {
      float ex = cx + side * hw * 0.94f;
      // Kerbs use the same depth value to alternate red and white; without them the edges take the
      // colour of the centre line.
      Col ec = kerbs ? (std::fmod(z * 4, 2.0f) < 1 ? hex(0xd8262c) : hex(0xf2f2f2)) : line;
      float kw = kerbs ? ew * 2.5f : ew;
      for (int x = int(ex - kw / 2); x <= int(ex + kw / 2); x++) im.blend(x, y, ec, 0.9f);
    }
  }
}

// y is the foot of the trunk. Four triangles overlap upwards, each narrower and a little lighter
// than the one below. The last tip ends at 0.7 + 0.4 = 1.1, so the tree stands a tenth higher than
// h.
void conifer(Img& im, float x, float y, float h, Col c, Rng& r) {
  float w = h * r.in(0.22f, 0.32f);
  rect(im, x - h * 0.02f, y - h * 0.15f, x + h * 0.02f, y, mul(c, 0.6f));
  for (int i = 0; i < 4; i++) {
    float t0 = 0.1f + i * 0.2f, ww = w * (1 - i * 0.2f);
    polyC(im, {{x, y - h * (t0 + 0.4f)}, {x + ww, y - h * t0}, {x - ww, y - h * t0}}, mul(c, 0.9f + 0.06f * i));
  }
}
void broadTree(Img& im, float x, float y, float h, Col c, Rng& r, uint32_t seed) {
  rect(im, x - h * 0.03f, y - h * 0.5f, x + h * 0.03f, y, hex(0x2b1d12));
  // The crown is made of seven blobs scattered over the upper half of the tree; each takes three
  // random numbers for its place and size.
  for (int i = 0; i < 7; i++) {
    float bx = x + r.in(-0.28f, 0.28f) * h, by = y - h * r.in(0.45f, 0.9f), br = h * r.in(0.16f, 0.28f);
    int x0 = int(bx - br), x1 = int(bx + br), y0 = int(by - br), y1 = int(by + br);
    for (int yy = std::max(0, y0); yy <= std::min(H - 1, y1); yy++)
      for (int xx = std::max(0, x0); xx <= std::min(W - 1, x1); xx++) {
        // The noise shifts the edge by up to 0.175 of the radius, which breaks the circle into a
        // leafy outline.
        float d = std::hypot(xx - bx, yy - by) / br + 0.35f * (vnoise(xx / 7.0f, yy / 7.0f, seed) - 0.5f);
        if (d < 1) {
          // Lighter above the centre of a blob and darker below it, from 1.2 down to 0.7, as if
          // lit from the sky.
          float shade = 0.7f + 0.5f * clamp01((by - yy) / br * 0.5f + 0.5f);
          im.blend(xx, yy, mul(c, shade * (0.85f + 0.3f * vnoise(xx / 4.0f, yy / 4.0f, seed + 3))), 1);
        }
      }
  }
}
void palm(Img& im, float x, float y, float h, Col c, Rng& r) {
  float lean = r.in(-0.15f, 0.15f) * h;
  polyC(im, {{x - h * 0.025f, y}, {x + h * 0.025f, y}, {x + lean + h * 0.012f, y - h}, {x + lean - h * 0.012f, y - h}},
        hex(0x3a2a18));
  for (int i = 0; i < 9; i++) {
    // Nine fronds at 40 degree steps. The vertical part is flattened to 0.45, and a fifth of the
    // length is added downwards, which makes the tips droop.
    float a = i / 9.0f * 6.283f, len = h * r.in(0.3f, 0.45f);
    float tx = x + lean + std::cos(a) * len, ty = y - h + std::sin(a) * len * 0.45f + len * 0.2f;
    polyC(im, {{x + lean, y - h - 6}, {tx, ty}, {x + lean, y - h + 8}}, mul(c, r.in(0.8f, 1.1f)));
  }
}

// Blocks of buildings standing on `baseY`, with lit or dark windows.
void skyline(Img& im, float baseY, float minH, float maxH, Col c, Col win, float lit, Rng& r, float x0 = 0,
             float x1 = W) {
  float x = x0;
  while (x < x1) {
    float w = r.in(80, 220), h = r.in(minH, maxH);
    Col bc = mul(c, r.in(0.8f, 1.15f));
    rect(im, x, baseY - h, x + w, baseY, bc);
    for (float wy = baseY - h + 14; wy < baseY - 18; wy += 26)
      for (float wx = x + 10; wx < x + w - 16; wx += 22)
        if (r.f() < lit) rect(im, wx, wy, wx + 10, wy + 14, win, r.in(0.5f, 0.95f));
    // The step varies from 10 pixels of overlap to a gap of 14, so the blocks do not stand in an
    // even row.
    x += w + r.in(-10, 14);
  }
}

void fog(Img& im, Col c, float y0, float y1, float amount, uint32_t seed) {
  for (int y = 0; y < H; y++) {
    // Fades in over the 200 rows above y0, is full from y0 to y1 and fades out over the 300 rows
    // below. Rows without any fog are skipped before the noise is worked out.
    float band = smooth(y0 - 200, y0, float(y)) * (1 - smooth(y1, y1 + 300, float(y)));
    if (band <= 0) continue;
    for (int x = 0; x < W; x++) {
      float n = fbm(x / 500.0f, y / 160.0f, seed, 4);
      // The noise varies the strength between half and one and a half times amount.
      im.blend(x, y, c, amount * band * (0.5f + n));
    }
  }
}

// Mirrors what is already painted above y0, so sky and ridges must be finished first. Things drawn
// later get no reflection.
void water(Img& im, float y0, float y1, Col deep, uint32_t seed) {
  for (int y = int(y0); y < int(y1) && y < H; y++) {
    float t = (y - y0) / std::max(1.0f, y1 - y0);
    for (int x = 0; x < W; x++) {
      // Row y0 + d shows row y0 - d: with y0 = 600, row 700 takes row 500. The sine moves this by
      // up to 4 rows, growing towards the viewer.
      int my = int(2 * y0 - y - 4 * std::sin(x / 30.0f + y / 6.0f) * t);
      // A mirrored row beyond the top of the frame has no pixel to copy, so the deep colour stands
      // in.
      Col refl = my >= 0 && my < H ? im.at(x, my) : deep;
      float sparkle = vnoise(x / 6.0f, y * 1.5f, seed) > 0.9f ? 0.25f : 0;
      // The reflection is darkened and gives way to the deep colour, which makes up a quarter at
      // the far edge and three quarters at the near one.
      Col c = mix(mul(refl, 0.75f), deep, 0.25f + 0.5f * t);
      im.at(x, y) = mix(c, hex(0xffffff), sparkle * (1 - t));
    }
  }
}

// One-point perspective room or street: back rectangle (bx0..bx1, by0..by1),
// the rest of the frame split into floor, ceiling and two walls.
struct Room {
  float bx0, by0, bx1, by1;
};
void roomPlanes(Img& im, Room r, Col floorC, Col ceilC, Col wallL, Col wallR, Col back, uint32_t seed, bool ceiling = true) {
  auto tex = [seed](Col c, float k) {
    // Returns a shading function that keeps its own copies of colour, strength and seed; the noise
    // varies the colour by at most k either way.
    return [c, k, seed](int x, int y) { return mul(c, 1 - k + 2 * k * fbm(x / 40.0f, y / 40.0f, seed, 4)); };
  };
  poly(im, {{0, float(H)}, {float(W), float(H)}, {r.bx1, r.by1}, {r.bx0, r.by1}}, tex(floorC, 0.15f));
  // With ceiling false the sky painted earlier stays visible between the walls, and ceilC is not
  // used; such callers pass hex(0).
  if (ceiling) poly(im, {{0, 0}, {float(W), 0}, {r.bx1, r.by0}, {r.bx0, r.by0}}, tex(ceilC, 0.1f));
  poly(im, {{0, 0}, {r.bx0, r.by0}, {r.bx0, r.by1}, {0, float(H)}}, tex(wallL, 0.14f));
  poly(im, {{float(W), 0}, {r.bx1, r.by0}, {r.bx1, r.by1}, {float(W), float(H)}}, tex(wallR, 0.14f));
  poly(im, {{r.bx0, r.by0}, {r.bx1, r.by0}, {r.bx1, r.by1}, {r.bx0, r.by1}}, tex(back, 0.12f));
}
// A point on the left (side -1) or right wall at depth t (0 front, 1 back) and height v (0 top, 1 bottom).
Pt wallPt(Room r, int side, float t, float v) {
  float fx = side < 0 ? 0 : W, bx = side < 0 ? r.bx0 : r.bx1;
  // t runs evenly over the screen, not over real distance. In the warehouse room, side -1 with t =
  // 0.5 gives x = 330, with the wall reaching from y = 150 to 900. Callers scale their objects by
  // 1 - t to match.
  float x = fx + (bx - fx) * t;
  float top = 0 + (r.by0 - 0) * t, bot = H + (r.by1 - H) * t;
  return {x, top + (bot - top) * v};
}

void crate(Img& im, float x, float y, float s, Col c) {
  rect(im, x, y - s, x + s, y, c);
  polyC(im, {{x, y - s}, {x + s * 0.3f, y - s * 1.2f}, {x + s * 1.3f, y - s * 1.2f}, {x + s, y - s}}, mul(c, 1.2f));
  polyC(im, {{x + s, y}, {x + s, y - s}, {x + s * 1.3f, y - s * 1.2f}, {x + s * 1.3f, y - s * 0.2f}}, mul(c, 0.7f));
  for (float k : {0.05f, 0.95f}) rect(im, x + s * k - 3, y - s, x + s * k + 3, y, mul(c, 0.6f));
  polyC(im, {{x, y - 4}, {x + s - 6, y - s}, {x + s, y - s}, {x + 6, y}}, mul(c, 0.6f));
}

void vignette(Img& im, float k) {
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      float dx = (x - W / 2.0f) / (W / 2.0f), dy = (y - H / 2.0f) / (H / 2.0f);
      // The distance is 1 at the middle of a side and 1.41 in a corner. With k = 0.35 the picture
      // keeps full brightness up to half way, about 0.83 at the sides and 0.66 in the corners. It
      // scales what is there, so scenes call it last.
      float v = 1 - k * smooth(0.5f, 1.5f, std::sqrt(dx * dx + dy * dy));
      im.at(x, y) = mul(im.at(x, y), v);
    }
}
void grade(Img& im, Col tint, float a) {
  // Multiplies by the tint as a coloured filter would, then mixes that with the original by a.
  for (auto& p : im.px) p = mix(p, {p.r * tint.r / 255, p.g * tint.g / 255, p.b * tint.b / 255}, a);
}

// ---- the scenes -------------------------------------------------------------

void forest(Img& im, Rng& r) {
  sky(im, hex(0x7fa8c9), hex(0xd9e4dc), 560, 11, 0.5f);
  ridge(im, 520, 160, 1 / 700.0f, hex(0x51667a), hex(0xb9cad0), 12);
  ridge(im, 600, 120, 1 / 420.0f, hex(0x2f4a3c), hex(0x9fb4ae), 13);
  ground(im, 640, hex(0x3b4a22), hex(0x4a5e3a), 14);
  for (int i = 0; i < 60; i++) conifer(im, r.in(0, W), r.in(600, 680), r.in(90, 170), hex(0x23402c), r);
  // The fog goes over the distant trees but before the near ones, so the near trees stay dark and
  // crisp. The jungle scene uses the same order.
  fog(im, hex(0xdfe8e2), 600, 700, 0.25f, 15);
  for (int i = 0; i < 14; i++) conifer(im, r.in(-100, W + 100), r.in(900, 1150), r.in(420, 780), hex(0x162a1c), r);
  vignette(im, 0.35f);
}
void jungle(Img& im, Rng& r) {
  sky(im, hex(0x86b7b0), hex(0xe8efd2), 520, 21, 0.6f);
  ridge(im, 520, 220, 1 / 500.0f, hex(0x2f5a40), hex(0xa9c6b0), 22, 0.4f);
  ground(im, 640, hex(0x2f3d14), hex(0x4b6a2a), 23);
  for (int i = 0; i < 30; i++) broadTree(im, r.in(0, W), r.in(640, 720), r.in(150, 260), hex(0x2e5a22), r, 24);
  fog(im, hex(0xe8f2dc), 560, 720, 0.35f, 25);
  for (int i = 0; i < 8; i++) palm(im, r.in(0, W), r.in(980, 1120), r.in(500, 760), hex(0x2c6a28), r);
  for (int i = 0; i < 12; i++) broadTree(im, r.in(-100, W + 100), r.in(1080, 1200), r.in(300, 500), hex(0x1d3f16), r, 26);
  vignette(im, 0.4f);
}
void snowline(Img& im, Rng& r) {
  sky(im, hex(0x5d86b5), hex(0xdde8f2), 560, 31, 0.35f);
  // A high sharp value gives the far range its crests; the nearer one is rounder and lower.
  ridge(im, 560, 360, 1 / 520.0f, hex(0xf1f5fa), hex(0xc5d3e2), 32, 0.7f);
  ridge(im, 640, 160, 1 / 380.0f, hex(0xe3ebf3), hex(0xc9d6e3), 33, 0.3f);
  ground(im, 680, hex(0xf4f7fb), hex(0xd6e0ea), 34, 0.06f);
  for (int i = 0; i < 40; i++) conifer(im, r.in(0, W), r.in(660, 760), r.in(80, 160), hex(0x1f3340), r);
  for (int i = 0; i < 6; i++) conifer(im, r.in(-100, W + 100), r.in(1000, 1150), r.in(380, 620), hex(0x1c2c36), r);
  fog(im, hex(0xffffff), 700, 760, 0.2f, 35);
  vignette(im, 0.3f);
}
void trenches(Img& im, Rng& r) {
  sky(im, hex(0x5e6468), hex(0xb8b1a0), 560, 41, 0.7f, hex(0x8c8f90));
  ridge(im, 560, 60, 1 / 600.0f, hex(0x4a463c), hex(0xa09a88), 42);
  ground(im, 600, hex(0x3a2f22), hex(0x6a5e48), 43, 0.25f);
  // The trench walls running away from the viewer.
  Room t{860, 580, 1060, 640};
  poly(im, {{300, float(H)}, {t.bx0, t.by1}, {t.bx0, t.by1 - 20}, {0, 760}, {0, float(H)}},
       [](int x, int y) { return mul(hex(0x4a3b28), 0.8f + 0.4f * fbm(x / 30.0f, y / 30.0f, 44, 4)); });
  poly(im, {{1620, float(H)}, {t.bx1, t.by1}, {t.bx1, t.by1 - 20}, {float(W), 760}, {float(W), float(H)}},
       [](int x, int y) { return mul(hex(0x433523), 0.8f + 0.4f * fbm(x / 30.0f, y / 30.0f, 45, 4)); });
  polyC(im, {{300, float(H)}, {1620, float(H)}, {t.bx1, t.by1}, {t.bx0, t.by1}}, hex(0x2d241a));
  for (int i = 0; i < 12; i++) {  // duckboards
    float tt = std::pow(i / 12.0f, 1.8f), y = H + (t.by1 - H) * tt, hw = 660 * (1 - tt) + 100 * tt;
    rect(im, 960 - hw * 0.5f, y - 18 * (1 - tt) - 2, 960 + hw * 0.5f, y, hex(0x5a4630));
  }
  for (int i = 0; i < 18; i++) {  // posts and sandbags along the rims
    float tt = r.f(), side = i % 2 ? 1 : -1;
    float x = 960 + side * (660 * (1 - tt) + 100 * tt), y = 760 + (t.by1 - 20 - 760) * tt;
    rect(im, x - 6 * (1 - tt) - 2, y - 120 * (1 - tt) - 10, x + 6 * (1 - tt) + 2, y, hex(0x2a2118));
  }
  for (int i = 0; i < 40; i++) {  // wire posts along the horizon
    float x = r.in(0, W), y = r.in(585, 610);
    rect(im, x - 2, y - r.in(20, 40), x + 2, y, hex(0x2a241c));
  }
  fog(im, hex(0xb0aa9a), 560, 660, 0.25f, 46);
  glow(im, 1450, 420, 520, hex(0xffc080), 0.25f);
  grade(im, hex(0xd8cbb0), 0.25f);
  vignette(im, 0.55f);
}
void marsh(Img& im, Rng& r) {
  sky(im, hex(0x7c8fa0), hex(0xe2d8c0), 600, 51, 0.5f);
  ridge(im, 590, 70, 1 / 500.0f, hex(0x3e4e44), hex(0xa8b0a4), 52);
  // The far ridge comes before this line to be mirrored; grass and trees come after it.
  water(im, 600, H, hex(0x2e3b36), 53);
  for (int i = 0; i < 9; i++) {  // grass islands
    // Islands lower in the frame are nearer, so width and blade height grow with cy, from 0.83 to
    // 1.25 times.
    float cx = r.in(0, W), cy = r.in(660, 1000), w = r.in(120, 420) * (cy / 800);
    polyC(im, {{cx - w, cy}, {cx - w * 0.6f, cy - 12}, {cx + w * 0.7f, cy - 10}, {cx + w, cy}}, hex(0x4e5a2e));
    for (int k = 0; k < int(w / 3); k++) {
      float x = cx + r.in(-w, w) * 0.9f, h = r.in(30, 90) * (cy / 800);
      polyC(im, {{x - 2, cy}, {x + 2, cy}, {x + r.in(-10, 10), cy - h}}, mul(hex(0x6b7a3a), r.in(0.7f, 1.2f)));
    }
  }
  for (int i = 0; i < 5; i++) broadTree(im, r.in(0, W), r.in(600, 620), r.in(120, 200), hex(0x33412c), r, 54);
  fog(im, hex(0xe0ddd0), 580, 700, 0.4f, 55);
  vignette(im, 0.4f);
}
void inferno(Img& im, Rng& r) {
  sky(im, hex(0x1a0806), hex(0xc2481a), 560, 61, 0.6f, hex(0x3a1a14));
  ridge(im, 560, 260, 1 / 360.0f, hex(0x1c0d0a), hex(0x7a2a12), 62, 0.8f);
  ground(im, 640, hex(0x1a0f0c), hex(0x3a1a10), 63, 0.3f);
  for (int y = 640; y < H; y++)  // lava cracks
    for (int x = 0; x < W; x++) {
      // Noise crosses the value 0.5 along thin winding lines. Taking the pixels within 0.035 of
      // it, strongest at 0.5 itself, turns those lines into glowing cracks.
      float n = fbm(x / 120.0f, y / 40.0f, 64, 5);
      float k = 1 - smooth(0.0f, 0.035f, std::fabs(n - 0.5f));
      if (k > 0) im.blend(x, y, hex(0xff7a1a), k);
    }
  for (int i = 0; i < 10; i++) glow(im, r.in(0, W), r.in(600, 1000), r.in(200, 420), hex(0xff5a10), 0.5f);
  for (int i = 0; i < 400; i++) disc(im, r.in(0, W), r.in(0, 900), r.in(1, 3), hex(0xffb060), r.in(0.4f, 1));
  vignette(im, 0.5f);
}
void assault(Img& im, Rng& r) {
  sky(im, hex(0x9cb3c4), hex(0xe9dcc0), 560, 71, 0.3f);
  ridge(im, 570, 120, 1 / 600.0f, hex(0x8a7658), hex(0xcfc1a4), 72);
  ground(im, 640, hex(0x8e7350), hex(0xb89d74), 73);
  // The skyline has its own generator, so the number of windows it lights does not shift the
  // random numbers that the smoke and barriers take from r.
  Rng q{7};
  skyline(im, 650, 60, 180, hex(0xa58d6a), hex(0x3a2e22), 0.5f, q, 200, 1700);
  for (int i = 0; i < 4; i++) {  // smoke columns
    float sx = r.in(300, 1600);
    // Forty faint discs, each higher, further right and larger than the last. At 0.08 apiece it is
    // their overlap that makes the column dense.
    for (int k = 0; k < 40; k++)
      disc(im, sx + k * 6 + r.in(-30, 30), 600 - k * 14, 30 + k * 2.5f, hex(0x4a4440), 0.08f, 30);
  }
  for (int i = 0; i < 5; i++) {  // barriers in front
    float x = r.in(0, W), y = r.in(900, 1060), w = r.in(160, 320);
    polyC(im, {{x, y}, {x + w, y}, {x + w * 0.85f, y - w * 0.4f}, {x + w * 0.15f, y - w * 0.4f}}, hex(0x9a9488));
  }
  vignette(im, 0.35f);
}
void helicopter(Img& im, Rng& r) {
  sky(im, hex(0x3f6e9e), hex(0xf0c89a), 700, 81, 0.55f, hex(0xf4dcc4));
  glow(im, 1500, 650, 700, hex(0xffb070), 0.5f);
  ridge(im, 760, 140, 1 / 500.0f, hex(0x3a3c4a), hex(0xc49a88), 82, 0.5f);
  ridge(im, 860, 90, 1 / 300.0f, hex(0x25283a), hex(0x8a7080), 83);
  // The aircraft: body, tail, rotor blur.
  Col s = hex(0x1a1c22);
  float hx = 760, hy = 360;
  disc(im, hx, hy, 70, s);
  polyC(im, {{hx - 60, hy - 40}, {hx + 20, hy - 60}, {hx + 120, hy - 10}, {hx + 40, hy + 60}, {hx - 80, hy + 40}}, s);
  polyC(im, {{hx + 60, hy - 12}, {hx + 380, hy - 30}, {hx + 380, hy - 14}, {hx + 60, hy + 20}}, s);
  polyC(im, {{hx + 360, hy - 80}, {hx + 390, hy - 80}, {hx + 384, hy - 10}, {hx + 366, hy - 10}}, s);
  rect(im, hx - 4, hy - 96, hx + 4, hy - 60, s);
  polyC(im, {{hx - 420, hy - 104}, {hx + 420, hy - 92}, {hx + 420, hy - 86}, {hx - 420, hy - 96}}, s, 0.55f);
  rect(im, hx - 70, hy + 84, hx + 70, hy + 90, s);
  for (int i = 0; i < 3; i++) rect(im, hx - 50 + i * 50, hy + 50, hx - 46 + i * 50, hy + 86, s);
  polyC(im, {{hx - 40, hy - 30}, {hx + 10, hy - 44}, {hx + 10, hy + 4}, {hx - 50, hy + 8}}, hex(0x5a7088), 0.6f);
  // Simplified copies of the aircraft for the distance; sc scales the offsets and sizes alike.
  for (int i = 0; i < 3; i++) {
    float bx = r.in(100, 1800), by = r.in(150, 500), sc = r.in(0.2f, 0.35f);
    disc(im, bx, by, 70 * sc, s, 0.8f);
    polyC(im, {{bx, by - 10 * sc}, {bx + 380 * sc, by - 26 * sc}, {bx + 380 * sc, by}, {bx, by + 20 * sc}}, s, 0.8f);
    polyC(im, {{bx - 400 * sc, by - 100 * sc}, {bx + 400 * sc, by - 90 * sc}, {bx + 400 * sc, by - 84 * sc},
               {bx - 400 * sc, by - 94 * sc}},
          s, 0.4f);
  }
  vignette(im, 0.35f);
}
void overpass(Img& im, Rng&) {
  sky(im, hex(0x6f8fae), hex(0xd8d4cc), 520, 101, 0.4f);
  Rng q{101};
  skyline(im, 600, 120, 380, hex(0x5a6470), hex(0xe8d890), 0.2f, q);
  ground(im, 600, hex(0x3a3c40), hex(0x6c6e70), 102, 0.1f);
  road(im, 960, 600, 1100, hex(0x3e4044), hex(0xe8e0c8), true, false, 103);
  // The bridge deck across the view with its pillars.
  auto conc = [](int x, int y) { return mul(hex(0x8d8b86), 0.8f + 0.35f * fbm(x / 25.0f, y / 25.0f, 104, 4)); };
  poly(im, {{0, 150}, {float(W), 180}, {float(W), 330}, {0, 300}}, conc);
  rect(im, 0, 300, W, 340, hex(0x4c4a46));
  for (float x : {240.0f, 760.0f, 1180.0f, 1700.0f})
    poly(im, {{x - 60, 330}, {x + 60, 330}, {x + 70, float(H)}, {x - 70, float(H)}}, conc);
  for (float x : {240.0f, 760.0f, 1180.0f, 1700.0f}) rect(im, x + 30, 330, x + 70, H, hex(0x55534e), 0.6f);
  rect(im, 0, 0, W, 150, hex(0x4a4845));
  for (float x = 0; x < W; x += 34) rect(im, x, 120, x + 8, 160, hex(0x2a2a2a));
  vignette(im, 0.4f);
}
void warehouse(Img& im, Rng& r) {
  Room rm{660, 300, 1260, 720};
  roomPlanes(im, rm, hex(0x5c5a55), hex(0x3a3d42), hex(0x6d6558), hex(0x655e52), hex(0x7a7264), 111);
  for (int i = 1; i < 8; i++) {  // roof trusses and lights
    float t = i / 8.0f;
    // Both points share t and therefore y, so each truss is level. Thickness, glow and lamp shrink
    // with 1 - t.
    Pt a = wallPt(rm, -1, t, 0), b = wallPt(rm, 1, t, 0);
    rect(im, a.x, a.y, b.x, a.y + 26 * (1 - t) + 4, hex(0x2a2c30));
    glow(im, (a.x + b.x) / 2, a.y + 40 * (1 - t) + 10, 260 * (1 - t) + 40, hex(0xfff0c8), 0.35f);
    disc(im, (a.x + b.x) / 2, a.y + 40 * (1 - t) + 10, 10 * (1 - t) + 2, hex(0xfff8e0));
  }
  rect(im, 860, 480, 1060, 720, hex(0x2a2a28));  // the open gate
  glow(im, 960, 620, 300, hex(0xd0e0ff), 0.3f);
  for (int i = 0; i < 9; i++) {
    // Five crates stand on the left and four on the right, which keeps the view to the gate open.
    float x = i < 5 ? r.in(60, 560) : r.in(1300, 1780), y = r.in(800, 1040), s = r.in(110, 220);
    crate(im, x, y, s, mul(hex(0x8a6a3e), r.in(0.8f, 1.1f)));
  }
  vignette(im, 0.5f);
}
void ruins(Img& im, Rng& r) {
  sky(im, hex(0x8aa0b0), hex(0xe0d2b8), 560, 121, 0.5f);
  ridge(im, 570, 90, 1 / 500.0f, hex(0x6c6a5c), hex(0xc2bca8), 122);
  ground(im, 620, hex(0x6a5e4a), hex(0x9a8e74), 123, 0.22f);
  auto stone = [](int x, int y) {
    float n = fbm(x / 18.0f, y / 18.0f, 124, 4);
    // Courses are 46 pixels high with a joint of 3. Upright joints come every 90 pixels, moved by
    // 40 from one course to the next so that they do not line up.
    bool joint = (int(y) % 46 < 3) || ((int(x) + (int(y) / 46) * 40) % 90 < 3);
    return mul(hex(0xa49a88), (joint ? 0.6f : 0.85f) + 0.3f * n);
  };
  // Broken walls with jagged tops and empty window arches.
  for (int i = 0; i < 5; i++) {
    float x = i * 420 - 80 + r.in(-40, 40), w = r.in(260, 380), base = r.in(720, 900), h = r.in(260, 520);
    std::vector<Pt> p{{x, base}};
    // Just the odd points are moved, by up to 0.35 of the height, while the even ones stay level;
    // this gives the jagged top. The random number is taken for the even ones as well.
    for (int k = 0; k <= 8; k++) p.push_back({x + w * k / 8, base - h + r.in(-1, 1) * h * 0.35f * (k % 2)});
    p.push_back({x + w, base});
    poly(im, p, stone);
    rect(im, x + w * 0.35f, base - h * 0.55f, x + w * 0.65f, base - h * 0.15f, hex(0x3a342c), 0.85f);
    for (int k = 0; k < 6; k++) disc(im, x + r.in(0, w), base + r.in(0, 30), r.in(10, 36), hex(0x8e8472));
  }
  fog(im, hex(0xe6dcc6), 600, 700, 0.2f, 125);
  vignette(im, 0.4f);
}
void dust(Img& im, Rng&) {
  sky(im, hex(0x8fb6d8), hex(0xf2e0c0), 520, 131, 0.2f);
  // This texture and the next depend on the pixel position alone, so planes sharing one of them
  // meet without a visible seam in the pattern.
  auto sand = [](int x, int y) { return mul(hex(0xd2b07a), 0.85f + 0.25f * fbm(x / 30.0f, y / 30.0f, 132, 4)); };
  auto wallC = [](int x, int y) { return mul(hex(0xd9bf8e), 0.82f + 0.28f * fbm(x / 22.0f, y / 22.0f, 133, 4)); };
  Room rm{780, 380, 1140, 700};
  poly(im, {{0, float(H)}, {float(W), float(H)}, {rm.bx1, rm.by1}, {rm.bx0, rm.by1}}, sand);
  poly(im, {{0, 80}, {rm.bx0, rm.by0}, {rm.bx0, rm.by1}, {0, float(H)}}, wallC);
  poly(im, {{float(W), 200}, {rm.bx1, 420}, {rm.bx1, rm.by1}, {float(W), float(H)}},
       [&](int x, int y) { return mul(wallC(x, y), 0.8f); });
  poly(im, {{rm.bx0, 470}, {rm.bx1, 470}, {rm.bx1, rm.by1}, {rm.bx0, rm.by1}}, wallC);
  polyC(im, {{rm.bx0 + 120, 560}, {rm.bx0 + 240, 560}, {rm.bx0 + 240, rm.by1}, {rm.bx0 + 120, rm.by1}}, hex(0x4a3a26));
  for (int i = 0; i < 4; i++) {
    float t = 0.2f + i * 0.18f;
    Pt a = wallPt(rm, 1, t, 0.5f);
    rect(im, a.x - 60 * (1 - t), a.y - 100 * (1 - t), a.x, a.y, hex(0x2e2418), 0.85f);
  }
  crate(im, 180, 1000, 240, hex(0x7a5a30));
  fog(im, hex(0xf2dcb0), 600, 800, 0.25f, 134);
  vignette(im, 0.3f);
}
void market(Img& im, Rng& r) {
  sky(im, hex(0x7fa6c8), hex(0xf0dcc0), 420, 141, 0.3f);
  Room rm{800, 360, 1120, 660};
  // No ceiling, as the sky from the line above has to remain.
  roomPlanes(im, rm, hex(0xb29a78), hex(0), hex(0xc8a878), hex(0xbf9d70), hex(0xd0b080), 142, false);
  Col awn[] = {hex(0xc83a2a), hex(0x2a7ac8), hex(0xe8b020), hex(0x3a9a4a), hex(0xd86a20)};
  for (int i = 0; i < 7; i++)
    for (int side = -1; side <= 1; side += 2) {
      float t0 = i / 7.0f, t1 = t0 + 0.1f;
      Pt a = wallPt(rm, side, t0, 0.45f), b = wallPt(rm, side, t1, 0.45f);
      Pt c = wallPt(rm, side, t1, 0.58f), d = wallPt(rm, side, t0, 0.58f);
      // The negative sign of side turns the awning inwards from either wall, 160 pixels at the
      // front and less with depth.
      float out = (1 - t0) * 160 * -side;
      // Shifting the index by one on the right gives facing stalls different colours.
      Col col = awn[(i + (side > 0)) % 5];
      polyC(im, {a, b, {c.x + out * 0.7f, c.y}, {d.x + out, d.y}}, col);
      for (int k = 0; k < 4; k++) {
        float fx = d.x + out + (c.x + out * 0.7f - d.x - out) * (k + 0.5f) / 4;
        disc(im, fx, d.y + (c.y - d.y) * (k + 0.5f) / 4 + 50 * (1 - t0), 18 * (1 - t0) + 3,
             k % 2 ? hex(0xe86a2a) : hex(0x8ac040));
      }
    }
  for (int i = 0; i < 12; i++) {  // people as soft silhouettes
    float t = r.in(0.3f, 0.95f), x = 960 + r.in(-1, 1) * (1 - t) * 500;
    // Feet position and height both follow t, so a person further back stands higher in the frame
    // and is smaller.
    float y = H + (rm.by1 - H) * t, h = 360 * (1 - t) + 40;
    polyC(im, {{x - h * 0.12f, y}, {x + h * 0.12f, y}, {x + h * 0.1f, y - h * 0.8f}, {x - h * 0.1f, y - h * 0.8f}},
          mul(awn[i % 5], 0.5f));
    disc(im, x, y - h * 0.88f, h * 0.09f, hex(0x4a3424));
  }
  vignette(im, 0.35f);
}
void alley(Img& im, Rng& r) {
  sky(im, hex(0x1a2438), hex(0x4a5a78), 420, 151, 0.3f, hex(0x5a6480));
  Room rm{900, 300, 1020, 700};
  roomPlanes(im, rm, hex(0x2a2c30), hex(0), hex(0x4a3a34), hex(0x3e3a3c), hex(0x2e3440), 152, false);
  for (int y = 700; y < H; y++)  // wet ground reflecting lamps
    for (int x = 0; x < W; x++)
      if (fbm(x / 90.0f, y / 20.0f, 153, 4) > 0.6f) im.blend(x, y, hex(0x5a6a90), 0.25f);
  for (int i = 0; i < 7; i++) {
    float t = i / 7.0f;
    for (int side = -1; side <= 1; side += 2) {
      Pt a = wallPt(rm, side, t + 0.02f, 0.3f), b = wallPt(rm, side, t + 0.06f, 0.42f);
      // On the right wall a larger t means a smaller x, hence the sorting of the two sides.
      rect(im, std::min(a.x, b.x), a.y, std::max(a.x, b.x), b.y, r.f() < 0.5f ? hex(0xe8c070) : hex(0x1a1c22), 0.9f);
    }
    Pt l = wallPt(rm, i % 2 ? 1 : -1, t + 0.05f, 0.22f);
    glow(im, l.x, l.y, 300 * (1 - t) + 40, hex(0xffb060), 0.45f);
    disc(im, l.x, l.y, 10 * (1 - t) + 3, hex(0xfff0c0));
  }
  Pt n = wallPt(rm, 1, 0.35f, 0.15f);
  rect(im, n.x - 120, n.y, n.x - 20, n.y + 180, hex(0xff3a8a), 0.85f);
  glow(im, n.x - 70, n.y + 90, 300, hex(0xff3a8a), 0.35f);
  for (int i = 0; i < 5; i++) crate(im, r.in(100, 500), r.in(950, 1060), r.in(90, 150), hex(0x2e4a3a));
  vignette(im, 0.55f);
}
void factory(Img& im, Rng& r) {
  sky(im, hex(0x5a6068), hex(0xd0a070), 620, 161, 0.5f, hex(0x9a8a80));
  glow(im, 1400, 640, 600, hex(0xff9040), 0.35f);
  Col s = hex(0x2a2a2e);
  for (int i = 0; i < 6; i++) {  // chimneys with smoke
    float x = 200 + i * 280 + r.in(-40, 40), top = r.in(180, 380);
    // The stacks reach down to y = 700 and are drawn before the hall, which hides their lower
    // ends.
    polyC(im, {{x - 30, 700}, {x + 30, 700}, {x + 20, top}, {x - 20, top}}, s);
    for (int k = 0; k < 30; k++) disc(im, x + k * 9, top - k * 10, 20 + k * 2.2f, hex(0x7a7470), 0.06f, 20);
  }
  rect(im, 0, 520, W, 720, s);
  for (float x = 0; x < W; x += 120) polyC(im, {{x, 520}, {x + 120, 520}, {x + 120, 460}}, s);
  for (float x = 20; x < W; x += 60) rect(im, x, 600, x + 26, 630, r.f() < 0.4f ? hex(0xffc060) : hex(0x1a1a1c), 0.9f);
  ground(im, 720, hex(0x3a3632), hex(0x5a5450), 162, 0.15f);
  for (float x = -200; x < W; x += 260) rect(im, x, 760, x + 12, H, hex(0x6a6258));  // pipes
  rect(im, 0, 800, W, 830, hex(0x8a3a24));
  rect(im, 0, 860, W, 880, hex(0x6a6a6a));
  vignette(im, 0.45f);
}
void street(Img& im, Rng&) {
  sky(im, hex(0x6a92c0), hex(0xdfe2e0), 480, 171, 0.4f);
  Room rm{820, 260, 1100, 660};
  roomPlanes(im, rm, hex(0x4a4c50), hex(0), hex(0xa08a74), hex(0x8c98a4), hex(0xa0aab4), 172, false);
  // The road ends at 660, the lower edge of the room's back wall, so both share one horizon. It
  // goes over the plain floor that roomPlanes has drawn.
  road(im, 960, 660, 700, hex(0x3c3e42), hex(0xf0f0e8), true, false, 173);
  for (int i = 0; i < 9; i++) {
    float t = i / 9.0f;
    for (int side = -1; side <= 1; side += 2)
      for (int row = 0; row < 4; row++) {
        Pt a = wallPt(rm, side, t + 0.02f, 0.1f + row * 0.14f), b = wallPt(rm, side, t + 0.07f, 0.18f + row * 0.14f);
        rect(im, std::min(a.x, b.x), a.y, std::max(a.x, b.x), b.y, hex(0x3a4a5a), 0.8f);
      }
  }
  for (int i = 0; i < 4; i++) {  // parked cars
    float t = 0.15f + i * 0.17f;
    Pt p = wallPt(rm, i % 2 ? 1 : -1, t, 1);
    // Cars on the right are moved left by their own width, so on both sides the car lies between
    // the wall and the middle of the street.
    float w = 300 * (1 - t) + 30, h = 110 * (1 - t) + 12, x = p.x + (i % 2 ? -w - 40 * (1 - t) : 40 * (1 - t));
    Col c = i % 2 ? hex(0xb03030) : hex(0x2a5a9a);
    rect(im, x, p.y - h, x + w, p.y - h * 0.2f, c);
    polyC(im, {{x + w * 0.2f, p.y - h}, {x + w * 0.3f, p.y - h * 1.5f}, {x + w * 0.7f, p.y - h * 1.5f}, {x + w * 0.8f, p.y - h}},
          mul(c, 0.8f));
    disc(im, x + w * 0.2f, p.y - h * 0.2f, h * 0.25f, hex(0x141414));
    disc(im, x + w * 0.8f, p.y - h * 0.2f, h * 0.25f, hex(0x141414));
  }
  vignette(im, 0.35f);
}
void courtyard(Img& im, Rng& r) {
  auto plaster = [](int x, int y) { return mul(hex(0xd8c8a8), 0.82f + 0.26f * fbm(x / 26.0f, y / 26.0f, 181, 5)); };
  // No sky here: this loop fills the whole frame in its place, so it must stay first.
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) im.at(x, y) = plaster(x, y);
  // A close wall with an archway, a wooden door beyond and a stone floor.
  rect(im, 0, 820, W, H, hex(0x9a8a70));
  for (float x = 0; x < W; x += 160) rect(im, x, 820, x + 4, H, hex(0x6a5c48));
  for (float y = 820; y < H; y += 60) rect(im, 0, y, W, y + 3, hex(0x6a5c48));
  float ax = 960, aw = 360, atop = 260;
  std::vector<Pt> arch;
  for (int k = 0; k <= 24; k++) {
    float a = 3.14159f * k / 24;
    // A half circle in 24 steps from left to right: it starts at (600, 620), passes the top at
    // (960, 260) and ends at (1320, 620). The two points after the loop close the straight sides
    // down to the floor.
    arch.push_back({ax - aw * std::cos(a), atop + aw - aw * std::sin(a)});
  }
  arch.push_back({ax + aw, 820});
  arch.push_back({ax - aw, 820});
  std::vector<Pt> archOuter = arch;
  // A copy 12 percent wider and 30 pixels higher. Painted first, it is left visible as a stone rim
  // around the dark opening.
  for (auto& p : archOuter) p = {ax + (p.x - ax) * 1.12f, p.y - 30};
  polyC(im, archOuter, hex(0xb8a480));
  polyC(im, arch, hex(0x3a3026));
  rect(im, ax - 200, 500, ax + 200, 820, hex(0x6a4426));
  for (float x = ax - 200; x < ax + 200; x += 50) rect(im, x, 500, x + 4, 820, hex(0x4a2e18));
  disc(im, ax + 150, 680, 10, hex(0xc8a040));
  for (int i = 0; i < 2; i++) {  // potted plants
    float px = i ? 1560 : 360;
    polyC(im, {{px - 90, 820}, {px + 90, 820}, {px + 110, 680}, {px - 110, 680}}, hex(0xa0522d));
    broadTree(im, px, 690, 300, hex(0x3a6a2a), r, 182 + i);
  }
  glow(im, 1700, 100, 900, hex(0xffe0a0), 0.18f);
  vignette(im, 0.35f);
}
void atrium(Img& im, Rng& r) {
  Room rm{620, 240, 1300, 760};
  roomPlanes(im, rm, hex(0xcfc8bc), hex(0xe8eef4), hex(0xd8d2c8), hex(0xd2ccc2), hex(0xe0dad0), 191);
  // Skylight grid, columns and a balcony line.
  for (int i = 0; i < 6; i++) {
    float t = i / 6.0f;
    Pt a = wallPt(rm, -1, t, 0), b = wallPt(rm, 1, t, 0);
    rect(im, a.x, a.y, b.x, a.y + 10 * (1 - t) + 2, hex(0x8a9098));
  }
  polyC(im, {{300, 0}, {1620, 0}, {rm.bx1 - 80, rm.by0}, {rm.bx0 + 80, rm.by0}}, hex(0xbfdcf0), 0.7f);
  for (int i = 0; i < 5; i++)
    for (int side = -1; side <= 1; side += 2) {
      float t = i / 5.0f + 0.05f;
      Pt top = wallPt(rm, side, t, 0), bot = wallPt(rm, side, t, 1);
      float w = 70 * (1 - t) + 10;
      // Moves the column off the wall towards the middle, by less the further back it stands.
      float x = top.x + side * -w * 1.4f;
      rect(im, x - w / 2, top.y, x + w / 2, bot.y, hex(0xf4f0ea));
      rect(im, x + w * 0.15f, top.y, x + w / 2, bot.y, hex(0xc8c0b4));
    }
  for (int side = -1; side <= 1; side += 2) {
    Pt a = wallPt(rm, side, 0, 0.45f), b = wallPt(rm, side, 1, 0.45f);
    polyC(im, {a, b, {b.x, b.y + 14}, {a.x, a.y + 40}}, hex(0x9a948a));
  }
  for (int i = 0; i < 4; i++) broadTree(im, 760 + i * 130, 760, 140, hex(0x4a8a3a), r, 192 + i);
  glow(im, 960, 200, 800, hex(0xffffff), 0.2f);
  vignette(im, 0.25f);
}
void sunset(Img& im, Rng& r) {
  sky(im, hex(0x2a2a6a), hex(0xff8a40), 600, 201, 0.45f, hex(0xff9a7a));
  glow(im, 960, 590, 900, hex(0xff7a30), 0.7f);
  disc(im, 960, 560, 90, hex(0xffe0a0), 1, 3);
  ridge(im, 620, 110, 1 / 450.0f, hex(0x3a1a3a), hex(0x9a4a5a), 202, 0.4f);
  ground(im, 620, hex(0x2a1a1a), hex(0x5a2a2a), 203, 0.15f);
  road(im, 960, 620, 900, hex(0x2a2428), hex(0xffd080), true, false, 204);
  for (int i = 0; i < 10; i++) {
    // The power packs the palms towards the viewer, where t is small. The first one stands beyond
    // the left edge, and just the fronds that reach into the frame show.
    float side = i % 2 ? 1 : -1, t = std::pow(i / 10.0f, 1.5f);
    palm(im, 960 + side * (1000 * (1 - t) + 60), H + (620 - H) * t, 700 * (1 - t) + 40, hex(0x1a0e18), r);
  }
  vignette(im, 0.35f);
}
void greenway(Img& im, Rng& r) {
  sky(im, hex(0x4a88c8), hex(0xd8ecf4), 560, 211, 0.5f);
  ridge(im, 580, 150, 1 / 700.0f, hex(0x5a8a5a), hex(0xb0ccc8), 212);
  ridge(im, 640, 100, 1 / 500.0f, hex(0x4a9a3a), hex(0x9ac4a0), 213);
  ground(im, 660, hex(0x4a8a2a), hex(0x6aaa4a), 214, 0.15f);
  road(im, 900, 660, 820, hex(0x4a4c50), hex(0xf8f8f0), true, false, 215);
  for (int i = 0; i < 14; i++) {
    // Raising a random number below 1 to this power makes small values more frequent, so more
    // trees stand near the viewer than far away.
    float side = i % 2 ? 1 : -1, t = std::pow(r.f(), 1.6f);
    broadTree(im, 900 + side * (900 * (1 - t) + 80), H + (660 - H) * t, 500 * (1 - t) + 50, hex(0x3a7a2a), r, 216 + i);
  }
  vignette(im, 0.3f);
}
void coastroad(Img& im, Rng&) {
  sky(im, hex(0x3a7ac0), hex(0xcfe6f4), 540, 221, 0.35f);
  ridge(im, 545, 40, 1 / 300.0f, hex(0x5a7088), hex(0xa8c0d4), 225);
  // The low ridge is painted first so that the sea mirrors it; the cliffs come later and are not
  // mirrored.
  water(im, 540, H, hex(0x1a5a8a), 222);
  // Cliffs on the right with the road running along their foot.
  poly(im, {{980, 545}, {1300, 380}, {1600, 260}, {float(W), 200}, {float(W), float(H)}, {1400, float(H)}},
       [](int x, int y) { return mul(hex(0x8a7456), 0.7f + 0.45f * fbm(x / 40.0f, y / 40.0f, 224, 5)); });
  poly(im, {{1200, 600}, {float(W), 520}, {float(W), float(H)}, {1500, float(H)}},
       [](int x, int y) { return mul(hex(0x4a7a3a), 0.75f + 0.4f * fbm(x / 20.0f, y / 20.0f, 226, 4)); });
  polyC(im, {{1000, 560}, {1060, 560}, {1600, float(H)}, {300, float(H)}}, hex(0x3c3e42));
  for (int y = 561; y < H; y++) {
    float t = (y - 560) / float(H - 560);
    float lx = 1030 + (950 - 1030) * t;
    // A rectangle of one row covers one row centre, so the dashes are built row by row. 3 / t
    // plays the same part as the depth value in road().
    if (std::fmod(3 / std::max(0.02f, t), 2.0f) < 1) rect(im, lx - 1 - 6 * t, y, lx + 1 + 6 * t, y + 1, hex(0xf0e8d0));
    float gx = 1000 + (300 - 1000) * t;
    // The small rectangles of neighbouring rows overlap and merge into one continuous rail that
    // grows taller towards the viewer.
    rect(im, gx - 3 - 6 * t, y - 30 * t - 4, gx + 3 + 6 * t, y, hex(0xd8d8d8));
  }
  vignette(im, 0.3f);
}
void circuit(Img& im, Rng& r) {
  sky(im, hex(0x5a9ad8), hex(0xe4eef4), 520, 231, 0.4f);
  Rng q{231};
  skyline(im, 560, 40, 110, hex(0x8a96a4), hex(0x30404c), 0.3f, q, 0, 700);
  rect(im, 1100, 430, W, 560, hex(0x5a6470));  // the grandstand
  // One small rectangle per seat, each with its own random brightness, which gives the look of a
  // crowd.
  for (float y = 440; y < 560; y += 14)
    for (float x = 1100; x < W; x += 10) rect(im, x, y, x + 6, y + 8, mul(hex(0xc83a3a), r.in(0.5f, 1.2f)), 0.7f);
  rect(im, 1080, 400, W, 430, hex(0xdcdcdc));
  ground(im, 560, hex(0x4a8a3a), hex(0x6aa05a), 232, 0.12f);
  road(im, 820, 560, 1000, hex(0x3a3c40), hex(0xffffff), false, true, 233);
  for (int i = 0; i < 3; i++) {
    float t = 0.25f + i * 0.2f;
    // Follows the same middle line and half width as road() for this track, then goes 1.3 times as
    // far, so the fence runs past both kerbs. A change to the road call has to be repeated here.
    float y = H + (560 - H) * t, cx = 820 + (960 - 820) * (1 - t), hw = 1000 * (1 - t) + 4 * t;
    for (float x = cx - hw * 1.3f; x < cx + hw * 1.3f; x += 30 * (1 - t) + 2)
      rect(im, x, y - 40 * (1 - t) - 4, x + 14 * (1 - t) + 1, y, hex(0xf0f0f0), 0.4f);
  }
  vignette(im, 0.3f);
}
void autumn(Img& im, Rng& r) {
  sky(im, hex(0x7aa2c8), hex(0xf4dcb8), 560, 241, 0.45f);
  ridge(im, 590, 140, 1 / 600.0f, hex(0x9a5a2a), hex(0xd4b8a0), 242);
  ground(im, 640, hex(0x7a4a1a), hex(0xa06a30), 243, 0.2f);
  road(im, 960, 640, 760, hex(0x4a4440), hex(0xf0e0c0), false, false, 244);
  Col leaves[] = {hex(0xd8641a), hex(0xe8a020), hex(0xb83a1a), hex(0xc88a2a)};
  for (int i = 0; i < 16; i++) {
    float side = i % 2 ? 1 : -1, t = std::pow(r.f(), 1.5f);
    broadTree(im, 960 + side * (900 * (1 - t) + 70), H + (640 - H) * t, 560 * (1 - t) + 50, leaves[i % 4], r, 245 + i);
  }
  // The fallen leaves are scattered last over ground, road and trees, in the four colours of the
  // crowns.
  for (int i = 0; i < 500; i++) disc(im, r.in(0, W), r.in(700, H), r.in(2, 6), leaves[i % 4], 0.8f);
  vignette(im, 0.3f);
}

// The key names the files, selects the scene on the command line and seeds its generator, so
// renaming a scene changes its random parts.
struct Scene {
  const char* key;
  void (*paint)(Img&, Rng&);
};
// The order sets just when a scene is started, not how it looks.
const Scene kScenes[] = {
    {"forest", forest},       {"jungle", jungle},       {"snowline", snowline},   {"trenches", trenches},
    {"marsh", marsh},         {"inferno", inferno},     {"assault", assault},     {"helicopter", helicopter},
    {"overpass", overpass},   {"warehouse", warehouse}, {"ruins", ruins},         {"dust", dust},
    {"market", market},       {"alley", alley},         {"factory", factory},     {"street", street},
    {"courtyard", courtyard}, {"atrium", atrium},       {"sunset", sunset},       {"greenway", greenway},
    {"coastroad", coastroad}, {"circuit", circuit},     {"autumn", autumn},
};

std::vector<uint8_t> bytesOf(Img& im) {
  std::vector<uint8_t> out(size_t(W) * H * 3);
  for (size_t i = 0; i < im.px.size(); i++) {
    Col c = im.px[i];
    // Clamped first, because glow and lighter shades can pass 255 and the cast would not cap them;
    // 0.5 is added so that it rounds to the nearest value.
    out[i * 3] = uint8_t(std::min(255.0f, std::clamp(c.r, 0.0f, 255.0f) + 0.5f));
    out[i * 3 + 1] = uint8_t(std::min(255.0f, std::clamp(c.g, 0.0f, 255.0f) + 0.5f));
    out[i * 3 + 2] = uint8_t(std::min(255.0f, std::clamp(c.b, 0.0f, 255.0f) + 0.5f));
  }
  return out;
}

// The small twin: a 4 x 4 box average (1920 / 4 = 480, 1080 / 4 = 270).
std::vector<uint8_t> quarter(const std::vector<uint8_t>& big) {
  const int w = W / 4, h = H / 4;
  std::vector<uint8_t> out(size_t(w) * h * 3);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      for (int c = 0; c < 3; c++) {
        int sum = 0;
        // Sums 16 pixels of one channel, at most 4080. Adding 8 before the division rounds: a sum
        // of 1000 gives 63, not 62. Both frame sides divide by 4, so no pixels are left over.
        for (int dy = 0; dy < 4; dy++)
          for (int dx = 0; dx < 4; dx++) sum += big[((size_t(y) * 4 + dy) * W + x * 4 + dx) * 3 + c];
        out[(size_t(y) * w + x) * 3 + c] = uint8_t((sum + 8) / 16);
      }
  return out;
}

bool writeJpg(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb, int q) {
  return stbi_write_jpg(path.c_str(), w, h, 3, rgb.data(), q) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: mkscenes OUT_DIR [KEY...]\n");
    return 2;
  }
  std::string dir = argv[1];
  std::vector<const Scene*> todo;
  for (const Scene& s : kScenes) {
    // With just the folder given, all scenes are wanted; otherwise those whose key is listed. A
    // word that matches no key selects nothing.
    bool want = argc == 2;
    for (int i = 2; i < argc; i++) want = want || std::string(argv[i]) == s.key;
    // Points into the constant table, which outlives the threads.
    if (want) todo.push_back(&s);
  }
  std::atomic<size_t> nextJob{0};
  std::atomic<bool> failed{false};
  auto work = [&] {
    // The increment is atomic, so no two threads get the same index. Each thread stops at its
    // first index past the end.
    for (size_t j; (j = nextJob++) < todo.size();) {
      const Scene& s = *todo[j];
      // Picture and generator belong to this one job, so the scene functions need no locking.
      Img im;
      uint64_t seed = 1469598103934665603ull;  // FNV-1a of the key: stable across compilers
      for (const char* k = s.key; *k; k++) seed = (seed ^ uint8_t(*k)) * 1099511628211ull;
      Rng r{seed | 1};
      // These four numbers are thrown away; dropping a different count would change the random
      // parts of the scenes.
      for (int i = 0; i < 4; i++) r.next();
      s.paint(im, r);
      auto big = bytesOf(im);
      // The small picture is not tried when the large one could not be written. It is averaged
      // from the bytes of the large one, so both show the same scene.
      if (!writeJpg(dir + "/" + s.key + ".jpg", W, H, big, 84) ||
          !writeJpg(dir + "/" + s.key + "-s.jpg", W / 4, H / 4, quarter(big), 86)) {
        std::fprintf(stderr, "mkscenes: cannot write %s in %s\n", s.key, dir.c_str());
        // Just noted here: the remaining scenes are still painted, and the exit code reports the
        // failure at the end.
        failed = true;
      }
    }
  };
  // hardware_concurrency may return 0 when the number is unknown, so at least one thread is kept.
  // The upper limit of 8 also bounds the memory, as each thread holds a full picture.
  unsigned n = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  for (unsigned i = 0; i < n; i++) pool.emplace_back(work);
  // All threads must be done before failed is read, and before the variables they use by reference
  // go away.
  for (auto& t : pool) t.join();
  if (failed) return 1;
  int made = int(todo.size());
  std::printf("mkscenes: %d scenes\n", made);
  return 0;
}
