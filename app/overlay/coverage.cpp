// Shape coverage. Every pixel gets exactly the hits of testing its SS x SS
// samples with `inside`; the work is cut three ways without changing a hit:
// - each row visits only the columns where the shape, widened by more than a
//   pixel's reach, crosses it (a ring also leaves out its hole, and its gaps
//   between dashes shrunk by as much), and fills the columns inside the
//   shape (a ring's dashes) shrunk by as much without testing them;
// - a pixel wholly inside or outside the shape is decided once for all samples;
// - a ring pixel whose samples all lie within one dash's angles tests only the
//   radii of its samples; so does a sample that lies well within a dash's
//   angles, and one well between dashes is out. "Well" allows for the rough
//   angle these decisions use in place of atan2 (see roughAngle).
#include <algorithm>
#include <array>
#include <cmath>

#include "overlay/raster.h"

namespace om {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Every sample of a pixel lies within 0.375 x sqrt(2) < 0.531 of the pixel's
// centre (4 x 4 grid; the 3 x 3 and 2 x 2 grids lie closer). Whole-pixel
// decisions use a reach of 0.7072, so rounding in them has 0.17 px to spare.
constexpr double kReach = 0.7072;
// Row spans use a slightly larger reach again and a spare pixel each side, so
// that every pixel a span leaves out is one the whole-pixel test calls outside.
constexpr double kSpanReach = kReach + 0.01;

enum Kind { kOut, kIn, kEdge, kEdgeRadial };

// How far roughAngle may be from atan2, with a wide margin: measured at under
// 1e-8 radians over 1.5e8 points all round.
constexpr double kAngleSlack = 1e-6;

// The angle of (x, y) from the x axis, -pi .. pi, as atan2 gives it to within
// kAngleSlack: a polynomial for the arc tangent of the smaller side over the
// larger, turned into the right eighth of the circle.
double roughAngle(double y, double x) {
  const double ax = std::abs(x), ay = std::abs(y), lo = std::min(ax, ay), hi = std::max(ax, ay);
  const double z = hi > 0 ? lo / hi : 0, s = z * z;
  const double p =
      0.9999999817886558 +
      s * (-0.3333303670929285 +
           s * (0.1999187202926431 +
                s * (-0.1419779779540799 +
                     s * (0.10618370642479312 +
                          s * (-0.07456854838521723 +
                               s * (0.04213762374570251 + s * (-0.015731249223588546 + s * 0.0027662835283182277)))))));
  double a = z * p;
  if (ay > ax) a = kPi / 2 - a;
  if (x < 0) a = kPi - a;
  return y < 0 ? -a : a;
}

// A shape with what every pixel needs worked out once.
struct Prepared {
  Shape s;
  double ca = 1, sa = 0;
  double edge[3][3] = {};  // triangle edges as unit normals and offsets, inside >= 0
  bool flat = false;       // a triangle without area: always sampled
  // A dashed ring's dash pattern as `inside` reads it: each seg of angle holds
  // one dash from lo to hi. quick: the dashes leave gaps wide enough for the
  // rough angle to decide samples.
  double seg = 0, lo = 0, hi = 0, perSeg = 0;
  bool quick = false;
  // wedges: each dash, and each gap between two, is narrower than a half
  // turn, so the points well within one are those on the inner side of the
  // two lines along its edges. ray[2k] and ray[2k + 1]: the directions of
  // dash k's edges (cosine and sine of the angle), turning the way atan2 does.
  bool wedges = false;
  std::vector<std::array<double, 2>> ray;

  explicit Prepared(const Shape& sh) : s(sh) {
    if (s.k == 'r') ca = std::cos(s.a), sa = std::sin(s.a);
    if (s.k == 't') {
      const double* p = s.p;
      double area = (p[2] - p[0]) * (p[5] - p[1]) - (p[3] - p[1]) * (p[4] - p[0]);
      double sign = area >= 0 ? 1 : -1;
      for (int i = 0; i < 3; i++) {
        int a = 2 * i, b = 2 * ((i + 1) % 3);
        double ex = p[b] - p[a], ey = p[b + 1] - p[a + 1], len = std::hypot(ex, ey);
        if (len == 0 || area == 0) flat = true;
        if (flat) continue;
        // cross(edge, point - start) / len, oriented so that inside is positive
        edge[i][0] = -ey / len * sign, edge[i][1] = ex / len * sign;
        edge[i][2] = -(edge[i][0] * p[a] + edge[i][1] * p[a + 1]);
      }
    }
    if (s.k == 'a' && s.n > 0) {
      seg = 2 * kPi / s.n, perSeg = 1 / seg;
      double mid = (s.r0 + s.r1) / 2;
      if (mid == 0) mid = 1;
      const double slack = s.gr / mid;
      lo = 0.2 * seg - slack, hi = 0.8 * seg + slack;
      quick = lo > kAngleSlack && hi < seg - kAngleSlack;
      wedges = quick && hi - lo < 0.9 * kPi && seg - (hi - lo) < 0.9 * kPi;
      for (int k = 0; wedges && k < s.n; k++)
        for (double edge : {lo, hi}) {
          const double a = s.off - kPi / 2 + edge + k * seg;
          ray.push_back({std::cos(a), std::sin(a)});
        }
    }
  }

  // Where the direction (dx, dy) from a ring's centre falls in its dash
  // pattern, 0 .. seg, within kAngleSlack of what `inside` works out (or at
  // the other end of the pattern, where both lie between dashes). A whole
  // turn holds n patterns, so the turns need no reducing of their own.
  double dashPos(double dx, double dy) const {
    const double t = roughAngle(dy, dx) - s.off + kPi / 2, k = t * perSeg;
    const int whole = int(k) - (k < int(k));  // floor: |k| stays under a few n
    return t - seg * whole;
  }

  // Whether a whole pixel around (x, y) is out of the shape, in it, or on its
  // edge (sample it). kEdgeRadial: a ring pixel whose samples all pass the
  // dash test, so only their radii decide. Decided only where every sample
  // would agree, so the coverage is exactly that of sampling every point.
  Kind classify(double x, double y) const {
    const double m = kReach;
    switch (s.k) {
      case 'r': {
        double dx = x - s.x, dy = y - s.y;
        double lx = std::abs(dx * ca + dy * sa), ly = std::abs(-dx * sa + dy * ca);
        if (lx > s.hw + m || ly > s.hh + m) return kOut;
        return lx + m <= s.hw && ly + m <= s.hh ? kIn : kEdge;
      }
      case 'c': {
        double dx = x - s.x, dy = y - s.y, d = std::sqrt(dx * dx + dy * dy);
        if (d - m > s.r) return kOut;
        return d + m <= s.r ? kIn : kEdge;
      }
      case 't': {
        if (flat) return kEdge;
        bool in = true;
        for (const auto& e : edge) {
          double d = e[0] * x + e[1] * y + e[2];
          if (d < -m) return kOut;
          in = in && d >= m;
        }
        return in ? kIn : kEdge;
      }
      case 'a': {
        double dx = x - s.x, dy = y - s.y, d = std::sqrt(dx * dx + dy * dy);
        if (d - m > s.r1 || d + m < s.r0) return kOut;
        bool radial = d - m >= s.r0 && d + m <= s.r1;
        if (s.n <= 0) return radial ? kIn : kEdgeRadial;
        if (d <= 2 * m || lo <= 0 || hi >= seg) return kEdge;
        const double pos = dashPos(dx, dy);
        // The pixel's angular half-width seen from the centre, asin(m / d)
        // (at most 1.0472 m / d, as m / d < 0.5), widened by the rough angle's slack.
        const double da = 1.0472 * m / d + kAngleSlack;
        const double q = pos < lo ? pos + seg : pos;
        if (q - da > hi && q + da < lo + seg) return kOut;
        if (pos - da >= lo && pos + da <= hi) return radial ? kIn : kEdgeRadial;
        return kEdge;
      }
    }
    return kEdge;
  }

  // `inside` with the rotation's sine and cosine worked out once, and a
  // dashed ring's angle test left to atan2 only near a dash's ends.
  bool in(double x, double y) const {
    if (s.k == 'r') {
      double dx = x - s.x, dy = y - s.y;
      double lx = dx * ca + dy * sa, ly = -dx * sa + dy * ca;
      return std::abs(lx) <= s.hw && std::abs(ly) <= s.hh;
    }
    if (quick) {
      const double dx = x - s.x, dy = y - s.y;
      if (dx != 0 || dy != 0) {
        const double pos = dashPos(dx, dy);
        if (pos >= lo + kAngleSlack && pos <= hi - kAngleSlack) return inRadii(x, y);
        if (pos < lo - kAngleSlack || pos > hi + kAngleSlack) return false;
      }
    }
    return inside(s, x, y);
  }
  // A ring's radius test alone, as `inside` makes it.
  bool inRadii(double x, double y) const {
    double dx = x - s.x, dy = y - s.y, d2 = dx * dx + dy * dy;
    return !(d2 < s.r0 * s.r0 || d2 > s.r1 * s.r1);
  }
};

void bounds(const Shape& s, double& x0, double& y0, double& x1, double& y1) {
  double e = 0;
  switch (s.k) {
    case 't':
      x0 = std::min({s.p[0], s.p[2], s.p[4]}), x1 = std::max({s.p[0], s.p[2], s.p[4]});
      y0 = std::min({s.p[1], s.p[3], s.p[5]}), y1 = std::max({s.p[1], s.p[3], s.p[5]});
      return;
    case 'r': e = std::hypot(s.hw, s.hh); break;
    case 'c': e = s.r; break;
    case 'a': e = s.r1; break;
  }
  x0 = s.x - e, x1 = s.x + e, y0 = s.y - e, y1 = s.y + e;
}

PixRect boxOf(const Shape& sh, int N) {
  const double half = N / 2.0;
  double x0, y0, x1, y1;
  bounds(sh, x0, y0, x1, y1);
  return {std::max(0, int(std::floor(x0 + half)) - 1), std::max(0, int(std::floor(y0 + half)) - 1),
          std::min(N - 1, int(std::ceil(x1 + half)) + 1), std::min(N - 1, int(std::ceil(y1 + half)) + 1)};
}

}  // namespace

PixRect shapeArea(const std::vector<Shape>& shapes, int N) {
  PixRect a;
  bool any = false;
  for (const Shape& sh : shapes) {
    PixRect b = boxOf(sh, N);
    if (b.x0 > b.x1 || b.y0 > b.y1) continue;
    a = any ? PixRect{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)} : b;
    any = true;
  }
  return a;
}

// One raster's shapes, each with what every pixel needs worked out once, and
// their area.
struct CoverWork {
  const std::vector<Shape>* shapes;
  std::vector<float>* cov;
  std::vector<Prepared> prepared;
  std::vector<PixRect> boxes;
  PixRect area;
};

// Adds the coverage of the shapes, in order, to the raster's rows b0 .. b1.
void addShapes(const CoverWork& w, int N, int SS, int b0, int b1) {
  const double half = N / 2.0;
  const float unit = 1.0f / float(SS * SS);
  const double mr = kSpanReach;
  const std::vector<Shape>& shapes = *w.shapes;
  std::vector<float>& cov = *w.cov;
  const std::vector<Prepared>& prepared = w.prepared;
  const std::vector<PixRect>& boxes = w.boxes;
  struct Decided {
    int k0, k1;
    bool fill;  // else left out
  };
  std::vector<Decided> decided;
  for (size_t k = 0; k < shapes.size(); k++) {
    const Shape& sh = shapes[k];
    const Prepared& p = prepared[k];
    const PixRect& box = boxes[k];
    for (int py = std::max(box.y0, b0); py <= std::min(box.y1, b1); py++) {
      const double y = py - half + 0.5;  // pixel centre
      Span sp, hole{HUGE_VAL, -HUGE_VAL};
      switch (sh.k) {
        case 'r': {
          double dy = y - sh.y;
          sp.atMost(p.ca, sh.hw + mr - dy * p.sa);
          sp.atMost(-p.ca, sh.hw + mr + dy * p.sa);
          sp.atMost(-p.sa, sh.hh + mr - dy * p.ca);
          sp.atMost(p.sa, sh.hh + mr + dy * p.ca);
          sp.lo += sh.x, sp.hi += sh.x;
          break;
        }
        case 't':
          if (!p.flat)
            for (const auto& e : p.edge) sp.atMost(-e[0], e[1] * y + e[2] + mr);
          break;
        case 'c': sp.within(sh.x, (sh.r + mr) * (sh.r + mr) - (y - sh.y) * (y - sh.y)); break;
        case 'a': {
          double dy2 = (y - sh.y) * (y - sh.y), ri = sh.r0 - mr;
          sp.within(sh.x, (sh.r1 + mr) * (sh.r1 + mr) - dy2);
          if (ri > 0 && ri * ri - dy2 > 0) {
            double h = std::sqrt(ri * ri - dy2);
            hole = {sh.x - h, sh.x + h};
          }
          break;
        }
      }
      // Pixel columns whose centres lie in the span, one spare each side.
      auto col = [&](double x) { return std::clamp(x + half - 0.5, -2.0, double(N + 1)); };
      if (!(sp.lo <= sp.hi)) continue;
      int c0 = std::max(box.x0, int(std::ceil(col(sp.lo))) - 1);
      int c1 = std::min(box.x1, int(std::floor(col(sp.hi))) + 1);
      int h0 = c1 + 1, h1 = c1;  // pixel columns wholly in the hole, one spare each side
      if (hole.lo <= hole.hi) h0 = int(std::ceil(col(hole.lo))) + 1, h1 = int(std::floor(col(hole.hi))) - 1;
      // Pixel columns whose centres lie in the shape shrunk by more than a
      // pixel's reach: every sample of theirs hits, with a wide margin.
      Span inner{HUGE_VAL, -HUGE_VAL};
      const double mi = kSpanReach;
      switch (sh.k) {
        case 'r': {
          double dy = y - sh.y;
          inner = Span{};
          inner.atMost(p.ca, sh.hw - mi - dy * p.sa);
          inner.atMost(-p.ca, sh.hw - mi + dy * p.sa);
          inner.atMost(-p.sa, sh.hh - mi - dy * p.ca);
          inner.atMost(p.sa, sh.hh - mi + dy * p.ca);
          inner.lo += sh.x, inner.hi += sh.x;
          break;
        }
        case 't':
          if (!p.flat) {
            inner = Span{};
            for (const auto& e : p.edge) inner.atMost(-e[0], e[1] * y + e[2] - mi);
          }
          break;
        case 'c':
          if (sh.r > mi) inner = Span{}, inner.within(sh.x, (sh.r - mi) * (sh.r - mi) - (y - sh.y) * (y - sh.y));
          break;
      }
      // Columns decided without looking at their pixels: the hole's are
      // left out, and so are a ring's gaps between dashes, shrunk by more
      // than a pixel's reach; the inner span's are filled, and so are a
      // ring's dashes shrunk by as much.
      decided.clear();
      auto decide = [&](const Span& sp, bool fill) {
        if (!(sp.lo <= sp.hi)) return;
        const int k0 = std::max(c0, int(std::ceil(col(sp.lo)))), k1 = std::min(c1, int(std::floor(col(sp.hi))));
        if (k0 <= k1) decided.push_back({k0, k1, fill});
      };
      if (h0 <= h1) decided.push_back({h0, h1, false});
      decide(inner, true);
      if (sh.k == 'a' && (sh.n <= 0 || p.wedges)) {
        const double dy = y - sh.y, dy2 = dy * dy, ro = sh.r1 - mi, ri = sh.r0 + mi;
        // The pixel centres well within the ring's radii: one span, or two
        // each side of the hole.
        Span zones[2] = {{HUGE_VAL, -HUGE_VAL}, {HUGE_VAL, -HUGE_VAL}};
        if (ro > ri && ro * ro - dy2 > 0) {
          const double ho = std::sqrt(ro * ro - dy2), hi = ri * ri - dy2 > 0 ? std::sqrt(ri * ri - dy2) : -HUGE_VAL;
          if (hi >= 0) zones[0] = {-ho, -hi}, zones[1] = {hi, ho};
          else zones[0] = {-ho, ho};
        }
        for (int k = 0; k < (sh.n > 0 ? sh.n : 1); k++) {
          // Dash k, then the gap after it, each as offsets from the centre.
          Span dash, gap;
          if (sh.n > 0) {
            const auto& a = p.ray[2 * k];
            const auto& b = p.ray[2 * k + 1];
            const auto& c = p.ray[(2 * k + 2) % p.ray.size()];
            dash.atMost(a[1], a[0] * dy - mi), dash.atMost(-b[1], -b[0] * dy - mi);
            gap.atMost(b[1], b[0] * dy - mi), gap.atMost(-c[1], -c[0] * dy - mi);
            decide({gap.lo + sh.x, gap.hi + sh.x}, false);
          }
          for (const Span& z : zones)
            decide({std::max(z.lo, dash.lo) + sh.x, std::min(z.hi, dash.hi) + sh.x}, true);
        }
      }
      std::sort(decided.begin(), decided.end(), [](const Decided& a, const Decided& b) { return a.k0 < b.k0; });
      const float whole = float(SS * SS) * unit;
      float* row = &cov[size_t(py) * N];
      size_t next = 0;
      for (int px = c0; px <= c1; px++) {
        while (next < decided.size() && decided[next].k1 < px) next++;
        if (next < decided.size() && decided[next].k0 <= px) {
          const Decided& d = decided[next];
          if (d.fill)
            for (int q = px; q <= d.k1; q++) row[q] = std::min(1.0f, row[q] + whole);
          px = d.k1;
          continue;
        }
        Kind kind = p.classify(px - half + 0.5, y);
        if (kind == kOut) continue;
        int h = 0;
        if (kind == kIn) {
          h = SS * SS;
        } else {
          for (int sy = 0; sy < SS; sy++) {
            double yy = py - half + (sy + 0.5) / SS;
            for (int sx = 0; sx < SS; sx++) {
              double xx = px - half + (sx + 0.5) / SS;
              if (kind == kEdgeRadial ? p.inRadii(xx, yy) : p.in(xx, yy)) h++;
            }
          }
        }
        if (h > 0) row[px] = std::min(1.0f, row[px] + float(h) * unit);
      }
    }
  }
}

void cover(const std::vector<CoverJob>& jobs, int N, int SS, const std::function<void()>& first) {
  std::vector<CoverWork> work;
  int y0 = N, y1 = -1, width = 1;  // the rows of every area, and the widest
  for (const CoverJob& j : jobs) {
    CoverWork& w = work.emplace_back(CoverWork{j.shapes, j.cov, {}, {}, shapeArea(*j.shapes, N)});
    w.cov->resize(size_t(N) * N);
    for (const Shape& sh : *w.shapes) w.prepared.emplace_back(sh), w.boxes.push_back(boxOf(sh, N));
    if (w.area.x0 > w.area.x1 || w.area.y0 > w.area.y1) continue;
    y0 = std::min(y0, w.area.y0), y1 = std::max(y1, w.area.y1), width = std::max(width, w.area.x1 - w.area.x0 + 1);
  }
  // Each band of rows clears its rows of each area, then takes the shapes in
  // order, so every pixel adds them up in the same order as one pass over the
  // whole raster would.
  forRowBands(y0, y1, width, [&](int b0, int b1) {
    for (const CoverWork& w : work) {
      const PixRect& a = w.area;
      for (int y = std::max(b0, a.y0); y <= std::min(b1, a.y1) && a.x0 <= a.x1; y++)
        std::fill(&(*w.cov)[size_t(y) * N + a.x0], &(*w.cov)[size_t(y) * N + a.x1] + 1, 0.0f);
      addShapes(w, N, SS, b0, b1);
    }
  }, first);
}

}  // namespace om
