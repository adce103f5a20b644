// The crosshair renderer's working rasters: shape coverage and the glow blur.
// Both give exactly what the plain per-pixel, per-sample loops give; they only
// leave out work whose result is known.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "overlay/xrender.h"

namespace om {

// A rectangle of pixels, inclusive; empty when x0 > x1 or y0 > y1.
struct PixRect {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
};

// The pixels whose coverage the shapes can touch on an N x N raster: each
// shape's bounding box widened by one pixel, clipped.
PixRect shapeArea(const std::vector<Shape>& shapes, int N);

// Adds the coverage of each shape, in order, to an N x N raster (rows from the
// top, origin in the middle): a pixel gets min(1, c + hits / SS^2) from the
// SS x SS samples that fall in the shape.
void cover(const std::vector<Shape>& shapes, int N, int SS, std::vector<float>& cov);

// Three passes of a horizontal then vertical box blur of radius r over the N x N
// raster `in` (values outside count as 0), into `out`; tmp is scratch. `in` is
// +0 outside `area` and is read only inside it. Returns the rectangle outside
// which every result is +0; only that part of `out` is written.
PixRect blur3(const std::vector<float>& in, std::vector<float>& out, std::vector<float>& tmp, int N, int r,
              const PixRect& area);

// Runs fn(b0, b1) over bands of the rows y0 .. y1 that together cover each
// row once: side by side on a few threads when the rows hold at least
// `minPixels` pixels of `width` each, else as one band on the calling thread.
// Every band has its own rows, so writing only its own rows needs no lock.
void forRowBands(int y0, int y1, int width, const std::function<void(int, int)>& fn);

// The x range of points on a line where a few linear conditions (a x <= c)
// and distances from a centre hold; empty when lo > hi.
struct Span {
  double lo = -HUGE_VAL, hi = HUGE_VAL;
  void atMost(double a, double c) {
    if (a > 0) hi = std::min(hi, c / a);
    else if (a < 0) lo = std::max(lo, c / a);
    else if (c < 0) lo = HUGE_VAL, hi = -HUGE_VAL;  // holds nowhere
  }
  void within(double centre, double r2) {  // |x - centre| <= sqrt(r2)
    if (r2 < 0) {
      lo = HUGE_VAL, hi = -HUGE_VAL;
      return;
    }
    double h = std::sqrt(r2);
    lo = std::max(lo, centre - h), hi = std::min(hi, centre + h);
  }
};

}  // namespace om
