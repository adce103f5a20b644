// The crosshair renderer's working rasters: shape coverage and the glow blur.
// Both give exactly what the plain per-pixel, per-sample loops give; they only
// leave out work whose result is known.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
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

// Shapes and the raster their coverage goes to.
struct CoverJob {
  const std::vector<Shape>* shapes;
  std::vector<float>* cov;
};
// For each job: sizes its raster N x N (rows from the top, origin in the
// middle), clears it within shapeArea(shapes), and adds the coverage of each
// shape in order: a pixel gets min(1, c + hits / SS^2) from the SS x SS
// samples that fall in the shape. The jobs share one spread of rows over the
// threads; `first` runs beside them on the calling thread (see forRowBands).
void cover(const std::vector<CoverJob>& jobs, int N, int SS, const std::function<void()>& first = {});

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
// `first`, when given, runs once on the calling thread before it takes any
// band, while the other threads start on theirs: work of its own that the
// bands do not need.
void forRowBands(int y0, int y1, int width, const std::function<void(int, int)>& fn,
                 const std::function<void()>& first = {});
// Sets how many threads forRowBands may use, the calling thread included (1:
// every band on the calling thread), and answers the number it replaces.
int rowBandThreads(int n);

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

namespace om {

// A chunk of one row of the crosshair's final pass: the straight colour
// (0..255) and alpha of each pixel as the layers go over it, bottom up, and
// the alpha of the layer going on. Each layer gives every pixel exactly what
// the plain per-pixel blend gives:
//   na = a + A (1 - a);  C = (c a + C A (1 - a)) / na;  A = na
// and leaves pixels whose layer alpha is not above 0 as they are.
constexpr int kChunk = 128;
struct Chunk {
  double r[kChunk + 1], g[kChunk + 1], b[kChunk + 1], a[kChunk + 1];  // one spare: pairs may run one over
  double al[kChunk];
};

// One colour with alpha al[i] over the pixels i0 .. i1. Dense: for layers
// that cover most of their pixels (the glow).
void overColour(Chunk& L, int i0, int i1, const Rgb& c);
// The same for layers that leave most pixels bare (the shapes, the outline):
// only groups of pixels with some alpha above 0 are worked out.
void overColourSparse(Chunk& L, int i0, int i1, const Rgb& c);
// The alphas al[i0 .. i1] of a layer from its raster's values v[i0 .. i1]:
// v f1 f2, or for the glow min(1.6 v, 1) f1 f2.
void layerAlphas(Chunk& L, int i0, int i1, const float* v, double f1, double f2, bool glow);

// A picture's colour and alpha as numbers, four a texel (R G B A), with a
// border of zero texels: one column and row before, two after.
struct PicTexels {
  std::shared_ptr<const Image> im;
  int w = 0, h = 0, stride = 0;  // stride: texels a row, w + 3
  std::vector<double> texel;
};
// The texels of a picture (kept for the last picture asked for).
std::shared_ptr<const PicTexels> picTexels(const std::shared_ptr<const Image>& im);

// Where the picture lies: bitmap pixels per picture pixel (k), the cosine and
// sine that turn bitmap offsets into picture ones, the bitmap's half side, and
// the two factors on the picture's own alpha (its layer's, then the whole
// crosshair's).
struct PicPlace {
  const PicTexels* tex = nullptr;
  double k = 1, cos = 1, sin = 0, half = 0, imgAlpha = 1, alpha = 1;
};
// The picture, sampled bilinearly, as the first layer of the n pixels of
// bitmap row py from column x0, elements at .. at + n - 1 of L: it sets every
// one of them. With `keep`, each pixel's samples also go there as four runs
// of floats `stride` apart (see PicKept), and one more after the n.
void pictureUnder(Chunk& L, int at, int x0, int n, int py, const PicPlace& p, float* keep = nullptr,
                  size_t stride = 0);
// How many pixels the layers (the picture's samples, overColour, writeChunk)
// work on side by side: 2, or 4 and 8 where the processor's vectors hold them
// (the most it can, unless told fewer). Sets n (lowered to what the
// processor can) and answers the number it replaces. Every width gives the
// same bytes; the wider, the faster.
int layerLanes(int n);
// The same layer from samples kept by pictureUnder: the same values.
void pictureKept(Chunk& L, int at, int n, const float* kept, size_t stride, const PicPlace& p);

// A picture's samples at one place, kept from one render to the next: the
// picture does not move as the crosshair fires, so the renders of a shot
// sample it once. For each bitmap row, the columns lo .. hi where the picture
// can show, and from `at` four runs of `stride` floats: each pixel's colour
// (R, G, B) and the sum of its sample weights, the picture's own alpha. These
// are floats already when pictureUnder works them out, so keeping them as
// floats loses nothing.
struct PicKept {
  std::shared_ptr<const PicTexels> tex;  // holds place.tex
  PicPlace place;                        // its alpha factors play no part
  std::vector<int> lo, hi;
  std::vector<size_t> at;
  std::vector<float> v;  // each run ends in a spare float, +0 until a pair runs over
  size_t stride(int py) const { return size_t(hi[size_t(py)] - lo[size_t(py)] + 2); }  // one spare: pairs
};

// The chunk's first n pixels as premultiplied B G R A bytes (0 where the
// alpha is not above 0).
void writeChunk(const Chunk& L, int n, uint8_t* out);

}  // namespace om
