// Build-time painter of the voice changer's avatar pictures: 27 portraits,
// each written as NAME.webp (192 x 192, lossy) into the folder given on the
// command line. Every portrait is drawn here from simple shapes and a fixed
// seed per name, so the same build always gives the same bytes.
//
//   mkavatars OUT_DIR
#include <webp/encode.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "rng.h"

namespace {

// Paints each portrait into a square buffer of float colours by laying shapes over one another,
// then encodes it as WebP. A shape is a function giving the signed distance from a point to its
// outline, and Img turns that distance into coverage and mixes the colour in, so the order of
// calls decides what hides what. The list in avatars() pairs a name with a painter; most painters
// fill in a Face, let person() draw it and then add accessories on top. The name also seeds the
// random generator, which moves nothing but the dots in the background.
constexpr int N = 192;

// Channels run on the 0 to 255 scale but are not limited to it: shading may push one higher, and
// main() clamps it when it makes bytes.
struct Col {
  float r, g, b;
};
// Reads 0xRRGGBB, so 0xf1c7a5 becomes 241, 199, 165.
Col hex(uint32_t v) { return {float((v >> 16) & 255), float((v >> 8) & 255), float(v & 255)}; }
// t = 0 gives a and t = 1 gives b. t is not clamped here, so callers keep it within that range.
Col mix(Col a, Col b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Col mul(Col a, float k) { return {a.r * k, a.g * k, a.b * k}; }
float clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// A signed distance (negative inside) turned into coverage with a one-pixel edge.
using Shape = std::function<float(float, float)>;
// The distance is exact for a circle. For an ellipse it is scaled by the shorter radius, which
// keeps the zero line right but understates distances along the longer axis: with radii 46 and 54,
// one pixel below the bottom reads as about 0.85, so the edge there is slightly softer.
Shape ellipse(float cx, float cy, float rx, float ry) {
  return [=](float x, float y) {
    float dx = (x - cx) / rx, dy = (y - cy) / ry;
    return (std::sqrt(dx * dx + dy * dy) - 1) * std::min(rx, ry);
  };
}
Shape box(float x0, float y0, float x1, float y1, float r = 0) {
  return [=](float x, float y) {
    // The half sizes are shrunk by the corner radius, and the same radius is taken off the
    // distance at the end, which rounds the corners without making the box larger. For 56..136 by
    // 70..112 with r = 14 the core is 26 by 7 to each side. r must not exceed half the shorter
    // side.
    float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, hx = (x1 - x0) / 2 - r, hy = (y1 - y0) / 2 - r;
    float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
    // The first term measures points outside the core, corners included; the second gives the
    // negative depth of points inside it. One of the two is zero at any point.
    return std::hypot(std::max(qx, 0.f), std::max(qy, 0.f)) + std::min(std::max(qx, qy), 0.f) - r;
  };
}
Shape capsule(float ax, float ay, float bx, float by, float r) {
  return [=](float x, float y) {
    float px = x - ax, py = y - ay, vx = bx - ax, vy = by - ay;
    // Projects the point on the segment and holds it between the ends, which gives the round caps.
    // The two ends must differ, or this divides zero by zero.
    float t = clamp01((px * vx + py * vy) / (vx * vx + vy * vy));
    return std::hypot(px - vx * t, py - vy * t) - r;
  };
}
Shape tri(float ax, float ay, float bx, float by, float cx, float cy) {
  return [=](float x, float y) {
    auto edge = [&](float x0, float y0, float x1, float y1) {
      float ex = x1 - x0, ey = y1 - y0, l = std::hypot(ex, ey);
      return ((x - x0) * ey - (y - y0) * ex) / l;
    };
    float s = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax) > 0 ? -1.f : 1.f;
    return std::max({s * edge(ax, ay, bx, by), s * edge(bx, by, cx, cy), s * edge(cx, cy, ax, ay)});
  };
}
// Keeps what is in a and not in b: negating b swaps its inside and outside, and the larger
// distance wins.
Shape cut(Shape a, Shape b) { return [=](float x, float y) { return std::max(a(x, y), -b(x, y)); }; }

struct Img {
  std::vector<Col> px = std::vector<Col>(size_t(N) * N);
  // Samples at pixel centres. A centre on the outline gets half coverage, one half a pixel inside
  // gets all of it and one half a pixel outside gets none. a scales the coverage for see-through
  // layers.
  void fill(const Shape& s, Col c, float a = 1) {
    for (int y = 0; y < N; y++)
      for (int x = 0; x < N; x++) {
        float cov = clamp01(0.5f - s(x + 0.5f, y + 0.5f)) * a;
        if (cov > 0) px[size_t(y) * N + x] = mix(px[size_t(y) * N + x], c, cov);
      }
  }
  // Like fill, but the colour is asked for per pixel, and just where the shape covers something.
  void fillBy(const Shape& s, const std::function<Col(float, float)>& c) {
    for (int y = 0; y < N; y++)
      for (int x = 0; x < N; x++) {
        float cov = clamp01(0.5f - s(x + 0.5f, y + 0.5f));
        if (cov > 0) px[size_t(y) * N + x] = mix(px[size_t(y) * N + x], c(x + 0.5f, y + 0.5f), cov);
      }
  }
};

// A shaded fill: lighter towards the top left.
std::function<Col(float, float)> shaded(Col c, float cx, float cy, float r) {
  // The brightest point lies up and left of the centre by 0.35 r and 0.4 r. The factor falls from
  // 1.12 there to 0.82 at a distance of 1.6 r and stays at that value. For the head, with r = 50
  // around (96, 96), the light sits at (78.5, 76) and the darkest tone is reached 80 pixels away.
  return [=](float x, float y) { return mul(c, 1.12f - 0.3f * clamp01(std::hypot(x - cx + r * 0.35f, y - cy + r * 0.4f) / (r * 1.6f))); };
}

// Long, Curly and Ponytail have a part behind the head as well as one in front; Bald has neither.
enum Hair { Bald, Short, Long, Curly, Bun, Spiky, Side, Ponytail };

// The avatars set the first five members by position, so their order matters: inner and outer
// background, skin, hair colour, hair style. The hair colour also paints the brows, beard and
// moustache, so it counts for a Bald face too. eyeBig scales the white and the pupil but not the
// highlight.
struct Face {
  Col bg1, bg2, skin, hair;
  Hair style = Short;
  bool smile = true, glasses = false, beard = false, moustache = false, wrinkles = false, blush = false;
  float eyeBig = 1;
};

void background(Img& im, Col inner, Col outer, Rng& r) {
  // The outermost pixel centres lie 0.5 inside this box, so the whole picture is covered fully and
  // nothing of the initial black shows through.
  im.fillBy(box(0, 0, N, N), [=](float x, float y) { return mix(inner, outer, clamp01(std::hypot(x - 70, y - 60) / 170)); });
  for (int i = 0; i < 14; i++) {  // soft bokeh dots
    // Each dot takes three numbers from the generator, 42 for the picture. Taking more or fewer
    // would change the dots that follow.
    float x = r.f() * N, y = r.f() * N, rad = 6 + r.f() * 16;
    im.fill(ellipse(x, y, rad, rad), mix(inner, hex(0xffffff), 0.25f), 0.12f);
  }
}

void shoulders(Img& im, Col shirt) {
  // The centre lies below the picture, which ends at 192, so just the upper arc from y = 154 down
  // is seen.
  im.fillBy(ellipse(96, 206, 78, 52), shaded(shirt, 96, 190, 70));
}

void hairBack(Img& im, const Face& f) {
  if (f.style == Long) im.fillBy(box(42, 58, 150, 172, 34), shaded(f.hair, 96, 100, 60));
  if (f.style == Curly)
    for (int i = 0; i < 12; i++) {
      // Twelve curls, 30 degrees apart, on a ring around the head; the head drawn later covers the
      // inner side of it.
      float a = float(i) / 12 * 6.2832f;
      im.fill(ellipse(96 + std::cos(a) * 52, 88 + std::sin(a) * 50, 20, 20), f.hair);
    }
  if (f.style == Ponytail) im.fillBy(ellipse(150, 110, 18, 40), shaded(f.hair, 150, 110, 30));
}

void head(Img& im, const Face& f) {
  im.fill(box(82, 130, 110, 160, 6), mul(f.skin, 0.85f));  // neck
  // The ear centres sit at 96 - 46 and 96 + 46, right on the edge of the face, so the face ellipse
  // painted last hides their inner halves.
  im.fill(ellipse(50, 100, 9, 13), mul(f.skin, 0.92f));      // ears
  im.fill(ellipse(142, 100, 9, 13), mul(f.skin, 0.92f));
  im.fillBy(ellipse(96, 96, 46, 54), shaded(f.skin, 96, 96, 50));
}

void hairFront(Img& im, const Face& f) {
  switch (f.style) {
    case Bald:
      break;
    case Short:
    case Ponytail:
      // A cap of hair with an opening for the face cut out of its lower part. On the middle line
      // the hair runs from 78 - 40 = 38 to 104 - 34 = 70, and it reaches lower at the temples,
      // where the opening narrows.
      im.fillBy(cut(ellipse(96, 78, 50, 40), ellipse(96, 104, 52, 34)), shaded(f.hair, 96, 70, 50));
      break;
    case Long:
      // The opening is moved 8 pixels to the right of the cap, which leaves more hair on the left
      // side.
      im.fillBy(cut(ellipse(96, 76, 52, 42), ellipse(104, 106, 50, 38)), shaded(f.hair, 96, 70, 50));
      break;
    case Curly:
      // Seven curls along the hairline; the middle one, i = 3, is highest at y = 52 and the outer
      // ones sit at 61.
      for (int i = 0; i < 7; i++) im.fill(ellipse(62 + i * 11.5f, 52 + std::abs(i - 3) * 3.0f, 14, 13), f.hair);
      break;
    case Bun:
      im.fillBy(ellipse(96, 34, 20, 18), shaded(f.hair, 96, 34, 20));
      im.fillBy(cut(ellipse(96, 78, 50, 38), ellipse(96, 102, 52, 32)), shaded(f.hair, 96, 70, 50));
      break;
    case Spiky:
      for (int i = 0; i < 6; i++) {
        float x = 58 + i * 15.f;
        im.fill(tri(x - 12, 66, x + 12, 66, x + 4, 26 + (i % 2) * 10), f.hair);
      }
      im.fill(cut(ellipse(96, 74, 48, 30), ellipse(96, 98, 52, 30)), f.hair);
      break;
    case Side:
      im.fillBy(cut(ellipse(90, 74, 54, 36), ellipse(110, 102, 56, 34)), shaded(f.hair, 96, 70, 50));
      break;
  }
}

void features(Img& im, const Face& f) {
  Col dark = hex(0x1e1a22), white = hex(0xffffff);
  // The eyes lie 18 pixels to each side of the middle line at x = 96. The glasses below use the
  // same two centres, so the two must be moved together.
  for (float ex : {78.f, 114.f}) {
    im.fill(ellipse(ex, 98, 8 * f.eyeBig, 9 * f.eyeBig), white);
    im.fill(ellipse(ex + 1, 99, 4.5f * f.eyeBig, 5.5f * f.eyeBig), dark);
    im.fill(ellipse(ex + 2.5f, 96.5f, 1.6f, 1.6f), white);
    im.fill(capsule(ex - 9, 84 - (f.wrinkles ? 0 : 2), ex + 8, 84, 2), mul(f.hair, 0.8f));  // brows
  }
  if (f.blush) {
    im.fill(ellipse(70, 116, 8, 5), hex(0xff7a9a), 0.45f);
    im.fill(ellipse(122, 116, 8, 5), hex(0xff7a9a), 0.45f);
  }
  im.fill(capsule(96, 104, 93, 116, 2.2f), mul(f.skin, 0.75f));  // nose
  // The upper part of the mouth ellipse is cut away, leaving a crescent. In the middle it reaches
  // from 116 + 9 = 125 to 122 + 10 = 132.
  if (f.smile) im.fill(cut(ellipse(96, 122, 14, 10), ellipse(96, 116, 16, 9)), hex(0x7a2a2a));
  else im.fill(capsule(86, 128, 106, 128, 2.5f), hex(0x7a3a3a));
  if (f.wrinkles) {
    im.fill(capsule(64, 112, 68, 124, 1.2f), mul(f.skin, 0.7f));
    im.fill(capsule(128, 112, 124, 124, 1.2f), mul(f.skin, 0.7f));
  }
  if (f.beard) im.fillBy(cut(ellipse(96, 124, 46, 34), ellipse(96, 100, 40, 26)), shaded(f.hair, 96, 130, 40));
  if (f.moustache) im.fill(cut(ellipse(96, 118, 18, 7), ellipse(96, 123, 14, 5)), f.hair);
  if (f.glasses) {
    // The inner ellipse is 3 pixels smaller each way, which leaves a rim of that width and keeps
    // the eyes visible.
    for (float ex : {78.f, 114.f}) im.fill(cut(ellipse(ex, 98, 15, 13), ellipse(ex, 98, 12, 10)), hex(0x202020));
    im.fill(capsule(91, 96, 101, 96, 1.6f), hex(0x202020));
  }
}

// Paints from back to front: back hair before shoulders and head, front hair over the forehead,
// features last. Anything a painter adds after this call lies over the finished face.
void person(Img& im, const Face& f, Col shirt, Rng& r) {
  background(im, f.bg1, f.bg2, r);
  hairBack(im, f);
  shoulders(im, shirt);
  head(im, f);
  hairFront(im, f);
  features(im, f);
}

const Col SKIN1 = hex(0xf1c7a5), SKIN2 = hex(0xd9a27c), SKIN3 = hex(0xa8714c), SKIN4 = hex(0x7a4e32);

// Accessories drawn over a face.
void headset(Img& im, Col c) {
  // Two nested ellipses leave a ring 7 pixels thick at the sides and 6 at the top; the box then
  // removes the half below y = 96, where the ear cups take over.
  im.fill(cut(cut(ellipse(96, 96, 56, 62), ellipse(96, 96, 49, 56)), box(0, 96, N, N)), c);  // the band over the head
  im.fill(box(38, 86, 54, 118, 6), c);
  im.fill(box(138, 86, 154, 118, 6), c);
  im.fill(capsule(46, 112, 80, 132, 2.5f), c);
  im.fill(ellipse(82, 132, 5, 5), hex(0x303030));
}
void cap(Img& im, Col c) {
  im.fillBy(cut(ellipse(96, 66, 50, 34), box(0, 66, N, N)), shaded(c, 96, 50, 40));
  im.fill(ellipse(120, 66, 38, 8), mul(c, 0.8f));
}
// The cowboy flag gives a wider brim and squarer crown corners. The band comes last because it
// lies across the crown, and the mobster repaints the same rectangle in another colour, so its
// numbers are shared with that painter.
void wideHat(Img& im, Col c, bool cowboy) {
  im.fill(ellipse(96, 58, cowboy ? 76 : 70, cowboy ? 14 : 12), mul(c, 0.85f));
  im.fillBy(box(60, 18, 132, 60, cowboy ? 14 : 24), shaded(c, 96, 40, 40));
  im.fill(box(60, 46, 132, 54), mul(c, 0.55f));
}
// Does not use person(), so it paints its own background and the same body ellipse as shoulders().
void robot(Img& im, Col body, Col eye, bool heart, Rng& r) {
  background(im, hex(0x243447), hex(0x0b121c), r);
  im.fillBy(ellipse(96, 206, 78, 52), shaded(body, 96, 190, 70));
  im.fill(capsule(96, 40, 96, 22, 3), mul(body, 0.8f));
  im.fill(ellipse(96, 20, 7, 7), heart ? hex(0xff4f8a) : eye);
  im.fillBy(box(44, 40, 148, 144, 22), shaded(body, 96, 90, 60));
  im.fill(box(56, 70, 136, 112, 14), hex(0x101820));
  for (float ex : {76.f, 116.f}) {
    if (heart) {
      im.fill(ellipse(ex - 5, 86, 7, 7), eye);
      im.fill(ellipse(ex + 5, 86, 7, 7), eye);
      im.fill(tri(ex - 12, 88, ex + 12, 88, ex, 102), eye);
    } else {
      im.fill(ellipse(ex, 91, 11, 11), eye);
      im.fill(ellipse(ex, 91, 5, 5), hex(0xffffff), 0.8f);
    }
  }
  // Five slots, 8 wide and 13 apart, from x = 66 to 126, which centres them on 96.
  for (int i = 0; i < 5; i++) im.fill(box(66 + i * 13.f, 122, 74 + i * 13.f, 134, 2), hex(0x101820));
  im.fill(box(36, 78, 46, 106, 4), mul(body, 0.7f));
  im.fill(box(146, 78, 156, 106, 4), mul(body, 0.7f));
}

struct Avatar {
  const char* name;
  std::function<void(Img&, Rng&)> paint;
};

// The list is built on the first call and shared by later ones. A name serves as both file name
// and seed, so renaming an entry also changes its dots.
const std::vector<Avatar>& avatars() {
  static const std::vector<Avatar> list = {
      {"anime", [](Img& im, Rng& r) {
         Face f{hex(0xff5f9e), hex(0x3b0b2b), SKIN1, hex(0xe8384f), Spiky};
         f.eyeBig = 1.35f;
         person(im, f, hex(0x1b1b2b), r);
       }},
      {"autotoon", [](Img& im, Rng& r) {
         Face f{hex(0x00e5ff), hex(0x0b1b3b), SKIN2, hex(0x2b1b12), Short};
         person(im, f, hex(0x6a2bd8), r);
         headset(im, hex(0xff4fd8));
         im.fill(capsule(150, 170, 128, 128, 5), hex(0x303038));
         im.fillBy(ellipse(126, 124, 12, 12), shaded(hex(0xc0c8d0), 126, 124, 12));
       }},
      {"beard", [](Img& im, Rng& r) {
         Face f{hex(0x8a5a2b), hex(0x1f140b), SKIN2, hex(0x4a2c16), Short};
         f.beard = true;
         f.moustache = true;
         person(im, f, hex(0x2b4a6a), r);
       }},
      {"bot", [](Img& im, Rng& r) { robot(im, hex(0x9aa8b8), hex(0x00e5ff), false, r); }},
      {"caller", [](Img& im, Rng& r) {
         Face f{hex(0x7ab8ff), hex(0x0b1b33), SKIN1, hex(0x8a5a2b), Side};
         person(im, f, hex(0x3a7a5a), r);
         // Phone, screen and hand are drawn in this order so that the hand covers the lower end of
         // the phone.
         im.fill(box(136, 84, 156, 136, 6), hex(0x202830));
         im.fill(box(139, 88, 153, 130, 4), hex(0x5a8ac8));
         im.fill(ellipse(144, 140, 12, 8), SKIN1);
       }},
      {"calm", [](Img& im, Rng& r) {
         Face f{hex(0x9fd8ff), hex(0x1b2b4b), SKIN1, hex(0x3a4a8a), Long};
         f.eyeBig = 1.3f;
         f.smile = false;
         person(im, f, hex(0xeef2f7), r);
       }},
      {"cap", [](Img& im, Rng& r) {
         Face f{hex(0xffc400), hex(0x3b2b0b), SKIN2, hex(0x4a2c16), Short};
         f.eyeBig = 1.2f;
         f.blush = true;
         person(im, f, hex(0x2ba84a), r);
         cap(im, hex(0xe8384f));
       }},
      {"cowboy", [](Img& im, Rng& r) {
         Face f{hex(0xe8a050), hex(0x3b1d0b), SKIN3, hex(0x3a2412), Short};
         f.moustache = true;
         person(im, f, hex(0x8a3a2a), r);
         wideHat(im, hex(0x8a5a2b), true);
       }},
      {"cowgirl", [](Img& im, Rng& r) {
         Face f{hex(0xffa0c8), hex(0x3b0b2b), SKIN1, hex(0xd8a040), Long};
         f.blush = true;
         person(im, f, hex(0x3a6ac8), r);
         wideHat(im, hex(0xc87a3a), true);
       }},
      {"curls", [](Img& im, Rng& r) {
         Face f{hex(0xa66bff), hex(0x1b0b3b), SKIN4, hex(0x1a1410), Curly};
         person(im, f, hex(0xd8d8e8), r);
       }},
      {"dubstep", [](Img& im, Rng& r) {
         background(im, hex(0xff2e4d), hex(0x1a0008), r);
         im.fillBy(ellipse(96, 206, 78, 52), shaded(hex(0x1a1a1a), 96, 190, 70));
         im.fill(tri(52, 70, 66, 20, 80, 60), hex(0x2a2a2a));
         im.fill(tri(140, 70, 126, 20, 112, 60), hex(0x2a2a2a));
         im.fillBy(ellipse(96, 98, 48, 54), shaded(hex(0x8a1020), 96, 98, 50));
         im.fill(tri(62, 84, 90, 96, 66, 104), hex(0xffe600));
         im.fill(tri(130, 84, 102, 96, 126, 104), hex(0xffe600));
         im.fill(cut(ellipse(96, 128, 24, 14), ellipse(96, 120, 26, 10)), hex(0x1a0008));
         for (int i = 0; i < 3; i++) im.fill(box(80 + i * 12.f, 134, 86 + i * 12.f, 160), hex(0x00e5ff), 0.8f);
         headset(im, hex(0x101010));
       }},
      {"elegant", [](Img& im, Rng& r) {
         Face f{hex(0xffd0e0), hex(0x4b1b2b), SKIN1, hex(0x2a1a12), Bun};
         f.smile = false;
         person(im, f, hex(0x2a0b1b), r);
         im.fill(ellipse(52, 118, 4, 4), hex(0xffe9a0));
         im.fill(ellipse(140, 118, 4, 4), hex(0xffe9a0));
       }},
      {"grandpa", [](Img& im, Rng& r) {
         Face f{hex(0x9ab8a0), hex(0x1b2b22), SKIN1, hex(0xdadada), Bald};
         f.wrinkles = true;
         f.moustache = true;
         f.glasses = true;
         person(im, f, hex(0x6a5a4a), r);
         // Bald draws no hair at all, so the two grey tufts are added by hand over the ears.
         im.fill(ellipse(52, 88, 10, 16), hex(0xdadada));
         im.fill(ellipse(140, 88, 10, 16), hex(0xdadada));
       }},
      {"granny", [](Img& im, Rng& r) {
         Face f{hex(0xd8b0e8), hex(0x2b1b3b), SKIN1, hex(0xe8e8f0), Bun};
         f.wrinkles = true;
         f.glasses = true;
         person(im, f, hex(0x8a3a6a), r);
       }},
      {"headset", [](Img& im, Rng& r) {
         Face f{hex(0x39ff88), hex(0x0b2b1b), SKIN2, hex(0x2a1a10), Short};
         person(im, f, hex(0x1b1b1b), r);
         headset(im, hex(0x202830));
         // A faint tint over the left cup that headset() has just drawn, using the same box.
         im.fill(box(38, 86, 54, 118, 6), hex(0x39ff88), 0.35f);
       }},
      {"idol", [](Img& im, Rng& r) {
         Face f{hex(0xff8ad8), hex(0x3b0b3b), SKIN1, hex(0xff8ad8), Ponytail};
         f.eyeBig = 1.4f;
         f.blush = true;
         person(im, f, hex(0xffffff), r);
         im.fill(tri(96, 36, 86, 52, 106, 52), hex(0xffe600));
       }},
      {"lovebot", [](Img& im, Rng& r) { robot(im, hex(0xf0b8d0), hex(0xff2e6d), true, r); }},
      {"mobster", [](Img& im, Rng& r) {
         Face f{hex(0x6a6a6a), hex(0x101010), SKIN2, hex(0x101010), Side};
         f.smile = false;
         person(im, f, hex(0x202020), r);
         im.fill(tri(96, 150, 86, 192, 106, 192), hex(0xc8102e));
         wideHat(im, hex(0x2a2a2a), false);
         im.fill(box(60, 46, 132, 54), hex(0xc8a040));
       }},
      {"monster", [](Img& im, Rng& r) {
         background(im, hex(0x7ac52a), hex(0x0b1b05), r);
         im.fillBy(ellipse(96, 206, 82, 56), shaded(hex(0x3a5a1a), 96, 190, 70));
         im.fill(tri(50, 60, 40, 18, 70, 50), hex(0xe8e0c8));
         im.fill(tri(142, 60, 152, 18, 122, 50), hex(0xe8e0c8));
         im.fillBy(ellipse(96, 100, 54, 58), shaded(hex(0x5a8a2a), 96, 100, 54));
         im.fill(ellipse(96, 90, 20, 18), hex(0xffffff));
         im.fill(ellipse(96, 92, 9, 11), hex(0xc8102e));
         im.fill(cut(ellipse(96, 128, 30, 18), ellipse(96, 118, 32, 12)), hex(0x1a0a0a));
         for (float x : {80.f, 112.f}) im.fill(tri(x - 5, 130, x + 5, 130, x, 142), hex(0xffffff));
       }},
      {"nerd", [](Img& im, Rng& r) {
         Face f{hex(0x7ad8ff), hex(0x0b2b3b), SKIN1, hex(0xc8702a), Side};
         f.glasses = true;
         person(im, f, hex(0xffc400), r);
       }},
      {"oldtimer", [](Img& im, Rng& r) {
         Face f{hex(0xc8b090), hex(0x2b2014), SKIN2, hex(0xb8b8b8), Short};
         f.wrinkles = true;
         f.beard = true;
         person(im, f, hex(0x5a4a3a), r);
         wideHat(im, hex(0x4a3a2a), false);
       }},
      {"professor", [](Img& im, Rng& r) {
         Face f{hex(0xa0b8d8), hex(0x14202e), SKIN1, hex(0xe0e0e0), Curly};
         f.wrinkles = true;
         f.glasses = true;
         f.moustache = true;
         person(im, f, hex(0x6a4a2a), r);
         im.fill(tri(96, 150, 88, 176, 104, 176), hex(0xc8102e));
       }},
      {"retro", [](Img& im, Rng& r) {
         background(im, hex(0xffc47a), hex(0x3b1d0b), r);
         im.fill(capsule(70, 58, 50, 24, 2.5f), hex(0x303030));
         im.fillBy(box(30, 56, 162, 156, 18), shaded(hex(0x8a4a1a), 96, 100, 70));
         im.fill(box(42, 68, 150, 144, 12), hex(0xe8d8b8));
         // Eight bars, 3 pixels high, at y = 76, 84 and so on to 132.
         for (int y = 76; y < 140; y += 8) im.fill(box(50, float(y), 108, float(y + 3)), hex(0x5a3a1a));
         im.fill(ellipse(132, 90, 12, 12), hex(0x3a2a1a));
         im.fill(ellipse(132, 124, 9, 9), hex(0x3a2a1a));
       }},
      {"shout", [](Img& im, Rng& r) {
         Face f{hex(0xff8a00), hex(0x3b1600), SKIN3, hex(0x1a1410), Short};
         f.smile = false;
         person(im, f, hex(0xe8384f), r);
         im.fill(ellipse(96, 126, 10, 12), hex(0x5a1010));
         im.fill(tri(100, 124, 176, 84, 176, 168), hex(0xf0f0f0));
         im.fill(ellipse(176, 126, 10, 42), hex(0xd0d0d0));
         im.fill(box(96, 116, 116, 136, 4), hex(0xe8384f));
       }},
      {"streamer", [](Img& im, Rng& r) {
         Face f{hex(0xa66bff), hex(0x1b0b3b), SKIN1, hex(0x7a3aff), Long};
         f.blush = true;
         person(im, f, hex(0x1b1b2b), r);
         headset(im, hex(0xffffff));
         im.fill(ellipse(46, 102, 5, 10), hex(0xa66bff), 0.7f);
       }},
      {"sunhat", [](Img& im, Rng& r) {
         Face f{hex(0x00c8b8), hex(0x0b2b2b), SKIN3, hex(0x2a1a10), Short};
         f.glasses = true;
         person(im, f, hex(0xff6a3a), r);
         // These ellipses have the size of the openings in the glasses, 12 by 10, so they fill the
         // lenses and leave the rims as they were.
         for (float ex : {78.f, 114.f}) im.fill(ellipse(ex, 98, 12, 10), hex(0x101010));
         wideHat(im, hex(0xf0d890), false);
       }},
      {"whisper", [](Img& im, Rng& r) {
         Face f{hex(0x6a7ab8), hex(0x0b0f22), SKIN1, hex(0x3a2a4a), Long};
         f.smile = false;
         person(im, f, hex(0x2a2a4a), r);
         im.fill(capsule(96, 150, 96, 112, 5), SKIN1);
         im.fill(ellipse(96, 150, 12, 10), SKIN1);
       }},
  };
  return list;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: mkavatars OUT_DIR\n");
    return 2;
  }
  std::string dir = argv[1];
  for (const Avatar& a : avatars()) {
    Img im;
    uint64_t seed = 1469598103934665603ull;  // FNV-1a of the name
    // The cast makes the character unsigned before it is mixed in; a signed char above 127 would
    // otherwise be widened with set upper bits.
    for (const char* k = a.name; *k; k++) seed = (seed ^ uint8_t(*k)) * 1099511628211ull;
    // Setting the lowest bit rules out a zero seed.
    Rng r{seed | 1};
    a.paint(im, r);
    std::vector<uint8_t> rgb(size_t(N) * N * 3);
    for (size_t i = 0; i < im.px.size(); i++) {
      // Clamping comes before rounding because shading can leave the range: 241 * 1.12 is about
      // 270 and must become 255 instead of wrapping. Adding 0.5 makes the cast round to the
      // nearest value.
      rgb[i * 3] = uint8_t(std::min(255.f, std::clamp(im.px[i].r, 0.f, 255.f) + 0.5f));
      rgb[i * 3 + 1] = uint8_t(std::min(255.f, std::clamp(im.px[i].g, 0.f, 255.f) + 0.5f));
      rgb[i * 3 + 2] = uint8_t(std::min(255.f, std::clamp(im.px[i].b, 0.f, 255.f) + 0.5f));
    }
    uint8_t* out = nullptr;
    // Returns the number of bytes, or 0 on failure, and allocates the output itself, hence
    // WebPFree below. N * 3 is the length of a row in bytes, 82 the quality.
    size_t n = WebPEncodeRGB(rgb.data(), N, N, N * 3, 82, &out);
    std::string path = dir + "/" + a.name + ".webp";
    // After a failed encode no file is opened, so f stays null and ok becomes false.
    FILE* f = n ? std::fopen(path.c_str(), "wb") : nullptr;
    bool ok = f && std::fwrite(out, 1, n, f) == n;
    // fclose stands first in the expression so that the file is closed even after a short write.
    // Its result counts too, since buffered data may fail to reach the disk just then.
    if (f) ok = std::fclose(f) == 0 && ok;
    WebPFree(out);
    if (!ok) {
      std::fprintf(stderr, "mkavatars: cannot write %s\n", path.c_str());
      // The first failure ends the run; pictures written before it stay in the folder.
      return 1;
    }
  }
  std::printf("mkavatars: %zu avatars\n", avatars().size());
  return 0;
}
