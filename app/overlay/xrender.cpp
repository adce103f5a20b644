#include "overlay/xrender.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>

#include "overlay/raster.h"

namespace om {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180;

Shape rect(double x, double y, double hw, double hh, double a) {
  Shape s;
  s.k = 'r';
  s.x = x, s.y = y, s.hw = hw, s.hh = hh, s.a = a;
  return s;
}

// How far the outline reaches beyond a shape: a rectangle's corner moves by
// w x sqrt(2) and a triangle's points by 2w, so 2w covers every kind.
double outlineWidth(const XCfg& c, double scale) { return c.ol.w * std::max(1.0, 0.75 * c.sc) * scale; }
double outlineSpread(const XCfg& c, double scale) { return c.ol.on ? 2 * outlineWidth(c, scale) : 0; }

int glowRadius(const XCfg& c, double scale) {
  return std::max(1, int(std::lround(c.glow.r * c.sc * scale / 2)));
}
// Three box blurs of radius r carry coverage 3r pixels further.
double glowSpread(const XCfg& c, double scale) { return c.glow.on ? 3.0 * glowRadius(c, scale) : 0; }

// Half size of the shapes at scale 1 with the widest fire gap.
double shapesExtent(const XCfg& c) {
  const double s = c.sc, fg = c.fire.gap;
  double e = 2;
  if (c.arms.on) e = std::max(e, (c.arms.gap + fg + c.arms.len) * s + c.arms.th * s);
  if (c.dot.on) e = std::max(e, c.dot.s * s);
  if (c.ring.on) e = std::max(e, (c.ring.r + fg) * s + c.ring.th * s);
  if (c.chev.on) e = std::max(e, (c.chev.y + fg + c.chev.s) * s + c.chev.th * s);
  if (c.brk.on) e = std::max(e, (c.brk.s + fg) * s * 1.42 + c.brk.th * s);
  return e;
}

// Bitmap pixels per picture pixel.
double picScale(const XCfg& c, const Image& im, double scale) {
  return c.sc * c.img.s * scale / std::max(im.w, im.h);
}

// Half size of the picture in bitmap pixels: its turned corners plus the
// bilinear fringe of one picture pixel.
double pictureExtent(const XCfg& c, double scale) {
  if (!c.img.on) return 0;
  double e = c.img.s * c.sc * 0.72 * scale;
  if (auto im = decodePic(c.img.src)) {
    double k = picScale(c, *im, scale);
    e = std::max(e, k * (std::hypot(im->w, im->h) / 2 + 1) + 1);
  }
  return e;
}

double extentAt(const XCfg& c, double scale) {
  double drawn = shapesExtent(c) * scale + outlineSpread(c, scale) + glowSpread(c, scale);
  return std::max(drawn, pictureExtent(c, scale)) + 3 * std::max(1.0, scale);
}

void scaleShape(Shape& s, double k) {
  s.x *= k, s.y *= k, s.hw *= k, s.hh *= k, s.r *= k, s.r0 *= k, s.r1 *= k;
  for (double& v : s.p) v *= k;
}

// Working rasters, kept per thread so that large crosshairs do not touch
// fresh memory on every render; they hold nothing from one render to the next.
struct Scratch {
  std::vector<float> fill, outline, glow, tmp;
};
Scratch& scratch(size_t n) {
  static thread_local Scratch s;
  // After one giant crosshair the memory goes back once renders are small again.
  if (s.fill.capacity() > 4 * n + (1u << 16)) s = Scratch{};
  return s;
}

// The picture's samples kept from one render to the next (see PicKept): a
// place shown by two renders in a row (a crosshair at rest, then the first
// frame of a shot) is kept from the second on, one place at a time, or kept
// by keepPicture after the first (the overlay's frame after it). Only
// large pictures are kept: some 16 bytes a bitmap pixel the picture covers,
// up to 35 MB for the largest crosshair (about 17 MB for a 256 px picture at
// scale 4). A render of another place
// lets them go but keeps their memory for the next shot, as the working
// rasters do (fresh memory costs a large render several milliseconds); a
// render of a small crosshair, or of one without a picture, frees it.
constexpr int kKeepSide = 512;  // smaller bitmaps render in well under a frame
struct KeptPictures {
  std::mutex mu;
  std::shared_ptr<PicKept> kept;
  std::vector<float> spare;                  // the memory of samples let go
  std::shared_ptr<const PicTexels> lastTex;  // holds last.tex
  PicPlace last;                             // the last render's picture, if it had one
};
KeptPictures& keptPictures() {
  static KeptPictures k;
  return k;
}
// Whether a picture lies in the same place, pixel for pixel, in two renders.
bool samePlace(const PicPlace& a, const PicPlace& b) {
  return a.tex && a.tex == b.tex && a.k == b.k && a.cos == b.cos && a.sin == b.sin && a.half == b.half;
}

// A crosshair's picture on its N x N bitmap: the decoded picture (null
// without one), its texels and where it lies.
struct PicAt {
  std::shared_ptr<const Image> im;
  std::shared_ptr<const PicTexels> tex;
  PicPlace place;
  int N = 0;

  // The bitmap columns of row py where the picture can show: its turned
  // rectangle with the one-pixel bilinear fringe, and a spare pixel each
  // side; empty (lo > hi) without a picture.
  void span(int py, int& lo, int& hi) const {
    lo = 0, hi = -1;
    if (!im) return;
    const double half = place.half, k = place.k, pcr = place.cos, psr = place.sin;
    const double dy = py + 0.5 - half, su = k * (im->w / 2.0 + 0.5) + 1e-6, sv = k * (im->h / 2.0 + 0.5) + 1e-6;
    Span sp;  // in dx, the offset of a pixel centre from the middle
    sp.atMost(pcr, su + dy * psr);
    sp.atMost(-pcr, su - dy * psr);
    sp.atMost(psr, sv - dy * pcr);
    sp.atMost(-psr, sv + dy * pcr);
    if (!(sp.lo <= sp.hi)) return;
    auto col = [&](double dx) { return std::clamp(dx + half - 0.5, -2.0, double(N + 1)); };
    lo = std::max(0, int(std::ceil(col(sp.lo))) - 1), hi = std::min(N - 1, int(std::floor(col(sp.hi))) + 1);
  }
};

PicAt pictureAt(const XCfg& c, double scale, int N) {
  PicAt p;
  p.N = N;
  p.im = c.img.on ? decodePic(c.img.src) : nullptr;
  if (!p.im) return p;
  const double r = -c.rot * kDeg;
  p.tex = picTexels(p.im);
  p.place = {p.tex.get(), picScale(c, *p.im, scale), std::cos(r), std::sin(r), N / 2.0, c.img.a, c.a};
  return p;
}

// Lets the kept samples go when they are of another place than `place`,
// keeping their memory (called under the lock). Answers whether they are of
// this place.
bool keptHere(KeptPictures& kp, const PicPlace& place) {
  if (kp.kept && samePlace(kp.kept->place, place)) return true;
  // Every copy is taken under this lock: with none left elsewhere, the
  // memory can go to the next samples.
  if (kp.kept && kp.kept.use_count() == 1) kp.spare = std::move(kp.kept->v);
  kp.kept.reset();
  return false;
}

// Room for the samples of the picture's place, from the spare memory (called
// under the lock): every row's span and its four runs, each run's spare
// float +0.
std::shared_ptr<PicKept> startKeeping(KeptPictures& kp, const PicAt& p) {
  auto kk = std::make_shared<PicKept>();
  kk->tex = p.tex, kk->place = p.place, kk->v = std::move(kp.spare);
  const int N = p.N;
  kk->lo.resize(size_t(N)), kk->hi.resize(size_t(N)), kk->at.resize(size_t(N));
  size_t total = 0;
  for (int py = 0; py < N; py++) {
    p.span(py, kk->lo[size_t(py)], kk->hi[size_t(py)]);
    kk->at[size_t(py)] = total;
    if (kk->lo[size_t(py)] <= kk->hi[size_t(py)]) total += 4 * kk->stride(py);
  }
  kk->v.resize(total);  // the spans' other floats are written as the picture is sampled
  for (int py = 0; py < N; py++)
    if (kk->lo[size_t(py)] <= kk->hi[size_t(py)])
      for (size_t run = 1; run <= 4; run++) kk->v[kk->at[size_t(py)] + run * kk->stride(py) - 1] = 0;
  return kk;
}

// Keeps the samples for the next renders, unless another place was shown
// meanwhile.
void finishKeeping(std::shared_ptr<PicKept>&& keeping) {
  KeptPictures& kp = keptPictures();
  std::lock_guard<std::mutex> l(kp.mu);
  if (samePlace(kp.last, keeping->place)) kp.kept = std::move(keeping);
}

int sideAt(const XCfg& c, double scale) { return 2 * int(std::ceil(extentAt(c, scale))); }

int hexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return 0;
}

}  // namespace

Rgb rgbOf(std::string_view s) {
  auto at = [&](size_t i) { return i < s.size() ? hexDigit(s[i]) : 0; };
  auto pair = [&](size_t i) { return double(at(i) * 16 + at(i + 1)); };
  return {pair(1), pair(3), pair(5)};
}

std::vector<Shape> shapesOf(double g, const XCfg& c) {
  std::vector<Shape> out;
  const double s = c.sc;
  if (c.arms.on) {
    int n = int(c.arms.n);
    double len = c.arms.len * s, th = c.arms.th * s / 2, gap = (c.arms.gap + g) * s;
    for (int i = 0; i < n; i++) {
      if (c.arms.t && n == 4 && i == 2) continue;
      double ang = (i * 360.0 / n + 90) * kDeg;
      double ux = std::cos(ang), uy = std::sin(ang);
      if (c.arms.tip == "point") {
        Shape t;
        t.k = 't';
        double nx = -uy * 1.6 * th, ny = ux * 1.6 * th;
        double pts[6] = {(gap + len) * ux, (gap + len) * uy, gap * ux + nx, gap * uy + ny, gap * ux - nx, gap * uy - ny};
        std::copy(pts, pts + 6, t.p);
        out.push_back(t);
      } else {
        out.push_back(rect((gap + len / 2) * ux, (gap + len / 2) * uy, len / 2, th, ang));
      }
    }
  }
  if (c.dot.on) {
    double h = c.dot.s * s / 2;
    if (c.dot.shape == "ci") {
      Shape d;
      d.k = 'c';
      d.r = h;
      out.push_back(d);
    } else {
      out.push_back(rect(0, 0, h, h, c.dot.shape == "dia" ? 45 * kDeg : 0));
    }
  }
  if (c.ring.on) {
    double r = (c.ring.r + g) * s, t = c.ring.th * s / 2;
    Shape ring;
    ring.k = 'a';
    ring.r0 = std::max(0.0, r - t), ring.r1 = r + t, ring.n = int(c.ring.dash);
    out.push_back(ring);
  }
  if (c.chev.on) {
    double half = c.chev.s * s / 2, th = c.chev.th * s / 2, y = (c.chev.y + g) * s;
    for (int sign : {-1, 1})
      out.push_back(rect(sign * half / 2, y + half / 2, std::sqrt(2.0) * half / 2 + th / 2, th, sign * -45 * kDeg));
  }
  if (c.brk.on) {
    double sz = (c.brk.s + g) * s, l = c.brk.len * s, th = c.brk.th * s / 2;
    const int corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& cn : corners) {
      double sx = cn[0], sy = cn[1];
      out.push_back(rect(sx * (sz - l / 2 + th / 2), sy * sz, (l + th) / 2, th, 0));
      out.push_back(rect(sx * sz, sy * (sz - l / 2 + th / 2), th, (l + th) / 2, 0));
    }
  }
  if (c.rot != 0) {
    double r = c.rot * kDeg, cr = std::cos(r), sr = std::sin(r);
    auto turn = [&](double& x, double& y) {
      double nx = x * cr - y * sr, ny = x * sr + y * cr;
      x = nx, y = ny;
    };
    for (Shape& sh : out) {
      if (sh.k == 't') {
        for (int i = 0; i < 6; i += 2) turn(sh.p[i], sh.p[i + 1]);
      } else {
        turn(sh.x, sh.y);
      }
      if (sh.k == 'r') sh.a += r;
      if (sh.k == 'a') sh.off += r;
    }
  }
  return out;
}

Shape growShape(const Shape& in, double w) {
  Shape s = in;
  switch (s.k) {
    case 'r': s.hw += w, s.hh += w; break;
    case 'c': s.r += w; break;
    case 'a':
      s.r0 = std::max(0.0, s.r0 - w), s.r1 += w, s.gr = w;
      break;
    case 't': {
      double cx = (s.p[0] + s.p[2] + s.p[4]) / 3, cy = (s.p[1] + s.p[3] + s.p[5]) / 3;
      for (int i = 0; i < 6; i += 2) {
        double dx = s.p[i] - cx, dy = s.p[i + 1] - cy, d = std::hypot(dx, dy);
        if (d == 0) d = 1;
        double f = (d + 2 * w) / d;
        s.p[i] = cx + dx * f, s.p[i + 1] = cy + dy * f;
      }
      break;
    }
  }
  return s;
}

bool inside(const Shape& s, double x, double y) {
  switch (s.k) {
    case 'r': {
      double dx = x - s.x, dy = y - s.y, ca = std::cos(s.a), sa = std::sin(s.a);
      return std::abs(dx * ca + dy * sa) <= s.hw && std::abs(-dx * sa + dy * ca) <= s.hh;
    }
    case 'c': {
      double dx = x - s.x, dy = y - s.y;
      return dx * dx + dy * dy <= s.r * s.r;
    }
    case 'a': {
      double dx = x - s.x, dy = y - s.y, d2 = dx * dx + dy * dy;
      if (d2 < s.r0 * s.r0 || d2 > s.r1 * s.r1) return false;
      if (s.n <= 0) return true;
      double t = std::fmod(std::atan2(dy, dx) - s.off + kPi / 2, 2 * kPi);
      if (t < 0) t += 2 * kPi;
      double seg = 2 * kPi / s.n, pos = std::fmod(t, seg);
      double mid = (s.r0 + s.r1) / 2;
      if (mid == 0) mid = 1;
      double slack = s.gr / mid;
      return pos >= 0.2 * seg - slack && pos <= 0.8 * seg + slack;
    }
    case 't': {
      const double* p = s.p;
      auto cross = [&](int a, int b) {
        return (p[b] - p[a]) * (y - p[a + 1]) - (p[b + 1] - p[a + 1]) * (x - p[a]);
      };
      double c0 = cross(0, 2), c1 = cross(2, 4), c2 = cross(4, 0);
      return (c0 >= 0 && c1 >= 0 && c2 >= 0) || (c0 <= 0 && c1 <= 0 && c2 <= 0);
    }
  }
  return false;
}

int extentOf(const XCfg& c) { return int(std::ceil(extentAt(c, 1))); }

namespace {

// Renders into the N x N x 4 bytes that `zeroed` answers, all 0: it is called
// once, on the calling thread, while the other threads work out the coverage.
void drawX(const XCfg& c, double fire, double scale, int N, const std::function<uint8_t*()>& zeroed) {
  double g = c.fire.on ? c.fire.gap * fire : 0;
  std::vector<Shape> shapes = shapesOf(g, c);
  for (Shape& s : shapes) scaleShape(s, scale);
  const int SS = scale >= 6 ? 2 : scale >= 3 ? 3 : 4;

  // Each raster is +0 outside its rectangle, and only that part is cleared,
  // written or read.
  Scratch& sc = scratch(size_t(N) * N);
  std::vector<float>& fill = sc.fill;
  const PixRect fillArea = shapeArea(shapes, N);
  std::vector<float>& outline = sc.outline;
  PixRect outlineArea;
  std::vector<Shape> grown;
  std::vector<CoverJob> jobs = {{&shapes, &fill}};
  if (c.ol.on) {
    double w = outlineWidth(c, scale);
    for (const Shape& s : shapes) grown.push_back(growShape(s, w));
    outlineArea = shapeArea(grown, N);
    jobs.push_back({&grown, &outline});
  }
  // The bitmap's bytes start as 0 (what no layer reaches keeps), set while
  // the other threads work out the coverage.
  uint8_t* px = nullptr;
  cover(jobs, N, SS, [&] { px = zeroed(); });
  std::vector<float>& glow = sc.glow;
  PixRect glowArea;
  if (c.glow.on) glowArea = blur3(fill, glow, sc.tmp, N, glowRadius(c, scale), fillArea);

  // The picture, sampled bilinearly where the final pass needs it.
  const PicAt pic = pictureAt(c, scale, N);
  const PicPlace& place = pic.place;
  Rgb col = rgbOf(c.color);
  if (!c.fire.col.empty() && fire > 0) {
    Rgb fc = rgbOf(c.fire.col);
    double t = std::min(1.0, fire);
    col = {col.r + (fc.r - col.r) * t, col.g + (fc.g - col.g) * t, col.b + (fc.b - col.b) * t};
  }
  const Rgb olc = rgbOf(c.ol.color);

  // The picture's samples: read from the last render's when it kept this
  // place, or kept from this render when the last one showed it too.
  std::shared_ptr<const PicKept> kept;
  std::shared_ptr<PicKept> keeping;
  {
    KeptPictures& kp = keptPictures();
    std::lock_guard<std::mutex> l(kp.mu);
    if (keptHere(kp, place)) {
      kept = kp.kept;
    } else {
      if (!pic.im || N < kKeepSide) std::vector<float>().swap(kp.spare);
      if (samePlace(kp.last, place) && N >= kKeepSide) keeping = startKeeping(kp, pic);
      kp.lastTex = pic.tex, kp.last = place;
    }
  }

  auto rowIn = [](const PixRect& r, int py) { return r.y0 <= py && py <= r.y1 && r.x0 <= r.x1; };
  const double glowA = c.glow.a;
  forRowBands(0, N - 1, N, [&](int b0, int b1) {
    Chunk L{};
    for (int py = b0; py <= b1; py++) {
      const bool inFill = rowIn(fillArea, py), inOutline = c.ol.on && rowIn(outlineArea, py),
                 inGlow = c.glow.on && rowIn(glowArea, py);
      int lo = N, hi = -1, picLo, picHi;
      pic.span(py, picLo, picHi);
      if (picLo <= picHi) lo = picLo, hi = picHi;
      if (inFill) lo = std::min(lo, fillArea.x0), hi = std::max(hi, fillArea.x1);
      if (inOutline) lo = std::min(lo, outlineArea.x0), hi = std::max(hi, outlineArea.x1);
      if (inGlow) lo = std::min(lo, glowArea.x0), hi = std::max(hi, glowArea.x1);
      const size_t row = size_t(py) * N;
      for (int x0 = lo; x0 <= hi; x0 += kChunk) {
        const int n = std::min(kChunk, hi - x0 + 1), x1 = x0 + n - 1;
        // The columns of this chunk a layer covers, as chunk indices (empty when i0 > i1).
        int i0, i1;
        auto part = [&](bool on, int a0, int a1) {
          i0 = on ? std::max(a0, x0) - x0 : 0, i1 = on ? std::min(a1, x1) - x0 : -1;
          return i0 <= i1;
        };
        auto clear = [&](int from, int to) {
          for (double* v : {L.r, L.g, L.b, L.a}) std::fill(v + from, v + to, 0.0);
        };
        // The layers bottom up: picture, glow, outline, shapes. Each one's
        // alpha is +0 outside its rectangle, which leaves those pixels alone.
        if (part(picLo <= picHi, picLo, picHi)) {
          clear(0, i0);
          const size_t from = size_t(x0 + i0 - picLo);  // the first pixel's place in the row's span
          if (kept) {
            pictureKept(L, i0, i1 - i0 + 1, &kept->v[kept->at[size_t(py)] + from], kept->stride(py), place);
          } else if (keeping) {
            pictureUnder(L, i0, x0 + i0, i1 - i0 + 1, py, place, &keeping->v[keeping->at[size_t(py)] + from],
                         keeping->stride(py));
          } else {
            pictureUnder(L, i0, x0 + i0, i1 - i0 + 1, py, place);
          }
          clear(i1 + 1, n);
        } else {
          clear(0, n);
        }
        // A layer whose alpha is +0 all along this chunk leaves it as it is.
        auto bare = [&](const std::vector<float>& v) {
          uint32_t any = 0;
          for (int i = i0; i <= i1; i++) any |= std::bit_cast<uint32_t>(v[row + x0 + i]);
          return any == 0;
        };
        if (part(inGlow, glowArea.x0, glowArea.x1) && !bare(glow)) {
          layerAlphas(L, i0, i1, &glow[row + x0], glowA, c.a, true);
          overColour(L, i0, i1, col);
        }
        if (part(inOutline, outlineArea.x0, outlineArea.x1) && !bare(outline)) {
          layerAlphas(L, i0, i1, &outline[row + x0], c.ol.a, c.a, false);
          overColourSparse(L, i0, i1, olc);
        }
        if (part(inFill, fillArea.x0, fillArea.x1) && !bare(fill)) {
          layerAlphas(L, i0, i1, &fill[row + x0], c.a, 1, false);
          overColourSparse(L, i0, i1, col);
        }
        writeChunk(L, n, &px[(row + x0) * 4]);
      }
    }
  });
  if (keeping) finishKeeping(std::move(keeping));
}

}  // namespace

int sideX(const XCfg& c, double scale) { return sideAt(c, scale); }

XBitmap renderX(const XCfg& c, double fire, double scale) {
  XBitmap out;
  out.side = sideAt(c, scale);
  drawX(c, fire, scale, out.side, [&] {
    out.px.assign(size_t(out.side) * size_t(out.side) * 4, 0);
    return out.px.data();
  });
  return out;
}

void renderXInto(const XCfg& c, double fire, double scale, uint8_t* px) {
  const int N = sideAt(c, scale);
  drawX(c, fire, scale, N, [&] {
    std::memset(px, 0, size_t(N) * size_t(N) * 4);
    return px;
  });
}

void keepPicture(const XCfg& c, double scale) {
  const int N = sideAt(c, scale);
  if (N < kKeepSide || !c.img.on) return;
  const PicAt pic = pictureAt(c, scale, N);
  if (!pic.im) return;
  std::shared_ptr<PicKept> keeping;
  {
    KeptPictures& kp = keptPictures();
    std::lock_guard<std::mutex> l(kp.mu);
    if (keptHere(kp, pic.place)) return;
    keeping = startKeeping(kp, pic);
    kp.lastTex = pic.tex, kp.last = pic.place;
  }
  // The samples alone, a chunk at a time as the final pass takes them; the
  // layer they make is not needed.
  PicKept& kk = *keeping;
  forRowBands(0, N - 1, N, [&](int b0, int b1) {
    Chunk L{};
    for (int py = b0; py <= b1; py++) {
      const int lo = kk.lo[size_t(py)], hi = kk.hi[size_t(py)];
      for (int x0 = lo; x0 <= hi; x0 += kChunk)
        pictureUnder(L, 0, x0, std::min(kChunk, hi - x0 + 1), py, kk.place, &kk.v[kk.at[size_t(py)] + size_t(x0 - lo)],
                     kk.stride(py));
    }
  });
  finishKeeping(std::move(keeping));
}

}  // namespace om
