// The crosshair's final pass, a row at a time. The arithmetic of every pixel
// is the plain blend's, operation for operation (divisions stay divisions), so
// every byte is as the per-pixel code made it; it is only laid out in loops
// over arrays that the compiler turns into several pixels per instruction.
#include <algorithm>
#include <cmath>

#include "overlay/raster.h"

namespace om {

void RowLayers::reset(int n) {
  for (std::vector<double>* v : {&r, &g, &b, &a}) v->assign(size_t(n), 0.0);
}

void overColour(RowLayers& L, int i0, int i1, const double* al, const Rgb& c) {
  double* __restrict R = L.r.data();
  double* __restrict G = L.g.data();
  double* __restrict B = L.b.data();
  double* __restrict A = L.a.data();
  const double cr = c.r, cg = c.g, cb = c.b;
  for (int i = i0; i <= i1; i++) {
    const double a = al[i], was = A[i];
    const double na = a + was * (1 - a), keep = was * (1 - a);
    const double nr = (cr * a + R[i] * keep) / na, ng = (cg * a + G[i] * keep) / na, nb = (cb * a + B[i] * keep) / na;
    const bool on = a > 0;
    R[i] = on ? nr : R[i];
    G[i] = on ? ng : G[i];
    B[i] = on ? nb : B[i];
    A[i] = on ? na : was;
  }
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

namespace {

constexpr int kChunk = 128;  // pixels the picture works out together (its arrays stay in the first cache)

// The picture's four bilinear samples of a chunk, in the order the weights are
// added: (0,0), (1,0), (0,1), (1,1). A sample outside the picture has weight 0
// and colour 0, which adds nothing, as leaving it out does.
struct PicChunk {
  double u[kChunk], v[kChunk];
  double wt[4][kChunk];
  double col[4][3][kChunk];
  bool on[kChunk];  // the pixel lies within the picture's bilinear reach
};

}  // namespace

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
      c.on[i] = !(u < -1 || v < -1 || u > w || v > h);
      if (!c.on[i]) {
        for (int s = 0; s < 4; s++) c.wt[s][i] = 0, c.col[s][0][i] = c.col[s][1][i] = c.col[s][2][i] = 0;
        continue;
      }
      const int iu = int(std::floor(u)), iv = int(std::floor(v));
      const double fu = u - iu, fv = v - iv;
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
    double* __restrict R = L.r.data() + (c0 - lo);
    double* __restrict G = L.g.data() + (c0 - lo);
    double* __restrict B = L.b.data() + (c0 - lo);
    double* __restrict A = L.a.data() + (c0 - lo);
    for (int s = 0; s < 4; s++)
      for (int i = 0; i < n; i++) c.wt[s][i] = c.wt[s][i] / 255.0;
    for (int i = 0; i < n; i++) {
      double sum = 0, cr = 0, cg = 0, cb = 0;
      for (int s = 0; s < 4; s++) {
        const double wt = c.wt[s][i];
        sum += wt, cr += c.col[s][0][i] * wt, cg += c.col[s][1][i] * wt, cb += c.col[s][2][i] * wt;
      }
      const double pr = float(cr / sum), pg = float(cg / sum), pb = float(cb / sum);
      const double a = c.on[i] && sum > 0 ? double(float(sum)) * p.imgAlpha * p.alpha : 0.0;
      const double was = A[i], na = a + was * (1 - a), keep = was * (1 - a);
      const double nr = (pr * a + R[i] * keep) / na, ng = (pg * a + G[i] * keep) / na, nb = (pb * a + B[i] * keep) / na;
      const bool on = a > 0;
      R[i] = on ? nr : R[i];
      G[i] = on ? ng : G[i];
      B[i] = on ? nb : B[i];
      A[i] = on ? na : was;
    }
  }
}

}  // namespace om
