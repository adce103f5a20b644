// The crosshair's final pass, a row at a time. The arithmetic of every pixel
// is the plain blend's, operation for operation (divisions stay divisions), so
// every byte is as the per-pixel code made it; it is only laid out in loops
// over arrays that the compiler turns into several pixels per instruction.
#include <algorithm>
#include <cmath>

#include "overlay/raster.h"

namespace om {

namespace {

constexpr int kChunk = 128;  // pixels the picture works out together (its arrays stay in the first cache)

// The picture's four bilinear samples of a chunk, in the order the weights are
// added: (0,0), (1,0), (0,1), (1,1). A sample outside the picture has weight 0
// and colour 0, which adds nothing, as leaving it out does (every other
// value is at least +0, and so is every sum).
struct PicChunk {
  double u[kChunk], v[kChunk];
  double wt[4][kChunk];
  double col[4][3][kChunk];
  double pr[kChunk], pg[kChunk], pb[kChunk], a[kChunk];  // straight colour and alpha
};

// to[i] = from[i] where al[i] > 0. One plane a loop: the compiler keeps a
// single choice per loop free of branches.
void keepWhere(double* __restrict to, const double* __restrict from, const double* __restrict al, int n) {
  for (int i = 0; i < n; i++) {
    const double old = to[i], fresh = from[i];
    to[i] = al[i] > 0 ? fresh : old;
  }
}

// Colour c (per pixel, or one for all) with alpha al[i] over the n <= kChunk
// pixels of L from `at`. Every new value is worked out first and kept where
// the alpha is above 0: a choice the compiler makes without branches, where
// it would leave a division under a branch otherwise.
template <bool PerPixel>
void overRun(RowLayers& L, int at, int n, const double* __restrict al, const double* __restrict cr,
             const double* __restrict cg, const double* __restrict cb) {
  double nr[kChunk], ng[kChunk], nb[kChunk], na[kChunk];
  double* __restrict R = L.r.data() + at;
  double* __restrict G = L.g.data() + at;
  double* __restrict B = L.b.data() + at;
  double* __restrict A = L.a.data() + at;
  const double r0 = *cr, g0 = *cg, b0 = *cb;
  for (int i = 0; i < n; i++) {
    const double a = al[i], was = A[i], keep = was * (1 - a), to = a + was * (1 - a);
    const double r = PerPixel ? cr[i] : r0, g = PerPixel ? cg[i] : g0, b = PerPixel ? cb[i] : b0;
    nr[i] = (r * a + R[i] * keep) / to, ng[i] = (g * a + G[i] * keep) / to, nb[i] = (b * a + B[i] * keep) / to;
    na[i] = to;
  }
  keepWhere(R, nr, al, n), keepWhere(G, ng, al, n), keepWhere(B, nb, al, n), keepWhere(A, na, al, n);
}

}  // namespace

void RowLayers::reset(int n) {
  for (std::vector<double>* v : {&r, &g, &b, &a}) v->assign(size_t(n), 0.0);
}

void overColour(RowLayers& L, int i0, int i1, const double* al, const Rgb& c) {
  const double col[3] = {c.r, c.g, c.b};
  for (int c0 = i0; c0 <= i1; c0 += kChunk)
    overRun<false>(L, c0, std::min(kChunk, i1 - c0 + 1), al + c0, col, col + 1, col + 2);
}

void overColourSparse(RowLayers& L, int i0, int i1, const double* al, const Rgb& c) {
  for (int i = i0; i <= i1; i++) {
    const double a = al[i];
    if (!(a > 0)) continue;
    const double was = L.a[size_t(i)], na = a + was * (1 - a), keep = was * (1 - a);
    L.r[size_t(i)] = (c.r * a + L.r[size_t(i)] * keep) / na;
    L.g[size_t(i)] = (c.g * a + L.g[size_t(i)] * keep) / na;
    L.b[size_t(i)] = (c.b * a + L.b[size_t(i)] * keep) / na;
    L.a[size_t(i)] = na;
  }
}

void overPicture(RowLayers& L, int lo, int x0, int x1, int py, const PicPlace& p) {
  const Image& im = *p.im;
  const int w = im.w, h = im.h;
  const double k = p.k, pcr = p.cos, psr = p.sin, half = p.half;
  const double dy = py + 0.5 - half;
  static thread_local PicChunk c;
  for (int c0 = x0; c0 <= x1; c0 += kChunk) {
    const int n = std::min(kChunk, x1 - c0 + 1);
    // Where each pixel centre falls in the picture.
    for (int i = 0; i < n; i++) {
      const double dx = (c0 + i) + 0.5 - half;
      c.u[i] = (dx * pcr - dy * psr) / k + w / 2.0 - 0.5;
      c.v[i] = (dx * psr + dy * pcr) / k + h / 2.0 - 0.5;
    }
    // The samples: weight before its division by 255, and colour.
    for (int i = 0; i < n; i++) {
      const double u = c.u[i], v = c.v[i];
      if (u < -1 || v < -1 || u > w || v > h) {  // beyond the bilinear reach: no weight
        for (int s = 0; s < 4; s++) c.wt[s][i] = 0, c.col[s][0][i] = c.col[s][1][i] = c.col[s][2][i] = 0;
        continue;
      }
      const int iu = int(std::floor(u)), iv = int(std::floor(v));
      const double fu = u - iu, fv = v - iv;
      if (iu >= 0 && iv >= 0 && iu + 1 < w && iv + 1 < h) {  // all four samples inside
        const double wu[2] = {1 - std::abs(0 - fu), 1 - std::abs(1 - fu)};
        const double wv[2] = {1 - std::abs(0 - fv), 1 - std::abs(1 - fv)};
        const uint8_t* row[2] = {&im.rgba[(size_t(iv) * w + iu) * 4], &im.rgba[(size_t(iv + 1) * w + iu) * 4]};
        for (int s = 0; s < 4; s++) {
          const uint8_t* q = row[s >> 1] + (s & 1) * 4;
          c.wt[s][i] = wu[s & 1] * wv[s >> 1] * q[3];
          c.col[s][0][i] = q[0], c.col[s][1][i] = q[1], c.col[s][2][i] = q[2];
        }
        continue;
      }
      for (int j = 0; j < 2; j++)
        for (int ii = 0; ii < 2; ii++) {
          const int s = j * 2 + ii, x = iu + ii, y = iv + j;
          double* col[3] = {&c.col[s][0][i], &c.col[s][1][i], &c.col[s][2][i]};
          if (x < 0 || y < 0 || x >= w || y >= h) {
            c.wt[s][i] = 0, *col[0] = *col[1] = *col[2] = 0;
            continue;
          }
          const uint8_t* q = &im.rgba[(size_t(y) * w + x) * 4];
          c.wt[s][i] = (1 - std::abs(ii - fu)) * (1 - std::abs(j - fv)) * q[3];
          *col[0] = q[0], *col[1] = q[1], *col[2] = q[2];
        }
    }
    // The weights, their sum and the weighted colours; then the picture over
    // what is below (nothing, as it is the first layer, but as every layer).
    for (int s = 0; s < 4; s++)
      for (int i = 0; i < n; i++) c.wt[s][i] = c.wt[s][i] / 255.0;
    for (int i = 0; i < n; i++) {
      double sum = 0, cr = 0, cg = 0, cb = 0;
      for (int s = 0; s < 4; s++) {
        const double wt = c.wt[s][i];
        sum += wt, cr += c.col[s][0][i] * wt, cg += c.col[s][1][i] * wt, cb += c.col[s][2][i] * wt;
      }
      c.pr[i] = float(cr / sum), c.pg[i] = float(cg / sum), c.pb[i] = float(cb / sum);
      // No weight (sum +0) gives alpha 0: the picture leaves the pixel alone.
      c.a[i] = double(float(sum)) * p.imgAlpha * p.alpha;
    }
    overRun<true>(L, c0 - lo, n, c.a, c.pr, c.pg, c.pb);
  }
}

}  // namespace om
