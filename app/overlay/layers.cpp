// The crosshair's final pass, a chunk of a row at a time. The arithmetic of
// every pixel is the plain blend's, operation for operation (divisions stay
// divisions), so every byte is as the per-pixel code made it; it is only laid
// out in loops over small arrays that the compiler turns into several pixels
// per instruction, and a chunk's layers stay in the first cache.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "base/lanes.h"
#include "overlay/raster.h"

namespace om {

namespace {

std::mutex gTexMu;

// Whether p[0 .. 3] are all +0 (every bit 0).
bool allPlusZero4(const double* p) {
  uint64_t bits[4];
  std::memcpy(bits, p, sizeof bits);
  return (bits[0] | bits[1] | bits[2] | bits[3]) == 0;
}

}  // namespace

std::shared_ptr<const PicTexels> picTexels(const std::shared_ptr<const Image>& im) {
  // The last picture's texels: a crosshair shows one picture at a time.
  static std::shared_ptr<const PicTexels> last;
  std::lock_guard<std::mutex> l(gTexMu);
  if (last && last->im == im) return last;
  auto t = std::make_shared<PicTexels>();
  t->im = im;
  t->w = im->w, t->h = im->h, t->stride = im->w + 3;
  t->texel.assign(size_t(t->stride) * size_t(im->h + 3) * 4, 0.0);
  for (int y = 0; y < im->h; y++)
    for (int x = 0; x < im->w; x++) {
      const uint8_t* q = &im->rgba[(size_t(y) * im->w + x) * 4];
      double* d = &t->texel[((size_t(y) + 1) * t->stride + size_t(x) + 1) * 4];
      d[0] = q[0], d[1] = q[1], d[2] = q[2], d[3] = q[3];
    }
  last = t;
  return last;
}

void overColour(Chunk& L, int i0, int i1, const Rgb& c) {
  double* R = L.r + i0;
  double* G = L.g + i0;
  double* B = L.b + i0;
  double* A = L.a + i0;
  const double* al = L.al + i0;
  const int n = i1 - i0 + 1;
  // Two pixels at a time: every new value is worked out, then kept where the
  // alpha is above 0 (a choice without branches; a division under a branch
  // would cost more).
  int i = 0;
  for (; i + 1 < n; i += 2) {
    const V2 a = load2(al + i), was = load2(A + i), keep = was * (1 - a), to = a + was * (1 - a);
    const M2 on = a > 0;
    store2(R + i, on ? (c.r * a + load2(R + i) * keep) / to : load2(R + i));
    store2(G + i, on ? (c.g * a + load2(G + i) * keep) / to : load2(G + i));
    store2(B + i, on ? (c.b * a + load2(B + i) * keep) / to : load2(B + i));
    store2(A + i, on ? to : was);
  }
  if (i < n && al[i] > 0) {
    const double a = al[i], was = A[i], keep = was * (1 - a), to = a + was * (1 - a);
    R[i] = (c.r * a + R[i] * keep) / to, G[i] = (c.g * a + G[i] * keep) / to, B[i] = (c.b * a + B[i] * keep) / to;
    A[i] = to;
  }
}

void overColourSparse(Chunk& L, int i0, int i1, const Rgb& c) {
  for (int i = i0; i <= i1; i++) {
    if (i + 3 <= i1 && allPlusZero4(L.al + i)) {  // four pixels left as they are
      i += 3;
      continue;
    }
    const double a = L.al[i];
    if (!(a > 0)) continue;
    const double was = L.a[i], na = a + was * (1 - a), keep = was * (1 - a);
    L.r[i] = (c.r * a + L.r[i] * keep) / na;
    L.g[i] = (c.g * a + L.g[i] * keep) / na;
    L.b[i] = (c.b * a + L.b[i] * keep) / na;
    L.a[i] = na;
  }
}

namespace {

// The end of the picture's layer from its samples: pr, pg, pb and the weight
// sum s (floats, as doubles) of two pixels, into R, G, B and A.
inline void pictureLayer(double* __restrict R, double* __restrict G, double* __restrict B, double* __restrict A,
                         V2 pr, V2 pg, V2 pb, V2 s, const PicPlace& p, bool plain) {
  const V2 a = s * p.imgAlpha * p.alpha;
  // The first layer over nothing: alpha a and colour (c a) / a. With both
  // alpha factors 1, alpha and colour are floats: their product is exact,
  // and so is its division by the alpha, which gives the colour back.
  if (!plain) pr = pr * a / a, pg = pg * a / a, pb = pb * a / a;
  const M2 on = a > 0;
  store2(R, on ? pr : 0), store2(G, on ? pg : 0), store2(B, on ? pb : 0), store2(A, on ? a : 0);
}

// Two floats as doubles.
inline V2 loadFloats2(const float* p) { return V2{double(p[0]), double(p[1])}; }
inline void storeFloats2(float* p, V2 v) { p[0] = float(v[0]), p[1] = float(v[1]); }

// The picture's four bilinear samples of each pixel, in the order the
// weights are added: (0,0), (1,0), (0,1), (1,1). A sample outside the picture
// reads the texels' zero border: weight 0 and colour 0, which adds nothing, as
// leaving it out does (every other value is at least +0, and so is every sum).
// A pixel beyond the bilinear reach reads the zero corner with weights 1, 0,
// 0, 0: no weight at all, and the layer leaves it alone. Two pixels at a time;
// with n odd, the pixel after the last is worked out too (L has room for it).
// Keep: each pixel's samples also go to `keep` (see pictureUnder).
template <bool Keep>
void sample(Chunk& L, int at, int x0, int n, int py, const PicPlace& p, float* keep, size_t keepStride) {
  const PicTexels& t = *p.tex;
  const double* tex = t.texel.data();
  const size_t down = size_t(t.stride) * 4;  // from a texel to the one below it
  const double k = p.k, w = t.w, h = t.h, w2 = t.w / 2.0, h2 = t.h / 2.0, half = p.half, stride = t.stride;
  const double dy = py + 0.5 - half, dys = dy * p.sin, dyc = dy * p.cos;
  // Division by a power of two is multiplication by its exact inverse.
  int e;
  const bool byInverse = std::frexp(k, &e) == 0.5;
  const double inv = 1 / k;
  const double round = 0x1.8p52;  // x + round - round: x rounded to a whole number
  const bool plain = p.imgAlpha == 1 && p.alpha == 1;
  double* __restrict R = L.r + at;
  double* __restrict G = L.g + at;
  double* __restrict B = L.b + at;
  double* __restrict A = L.a + at;
  // First where every pixel falls in the picture, then its samples: the
  // second loop finds every address worked out, and the processor can fetch
  // the texels of several pixels at once.
  double fus[kChunk + 1], fvs[kChunk + 1];
  int from[kChunk + 1];
  for (int i = 0; i < n; i += 2) {
    const V2 dx = V2{double(x0 + i), double(x0 + i + 1)} + 0.5 - half;
    const V2 su = dx * p.cos - dys, sv = dx * p.sin + dyc;
    const V2 u = (byInverse ? su * inv : su / k) + w2 - 0.5, v = (byInverse ? sv * inv : sv / k) + h2 - 0.5;
    const M2 reach = (u >= -1) & (v >= -1) & (u <= w) & (v <= h);
    const V2 uc = reach ? u : 0, vc = reach ? v : 0;
    V2 iu = uc + round - round, iv = vc + round - round;
    iu -= oneWhere(iu > uc), iv -= oneWhere(iv > vc);  // floor (iu is never -0, so iu - 0 is iu)
    store2(fus + i, uc - iu), store2(fvs + i, vc - iv);
    // A whole number well within an int (the texels number under 2^20).
    const I2 at = __builtin_convertvector(reach ? ((iv + 1) * stride + iu + 1) * 4 : 0, I2);
    std::memcpy(from + i, &at, sizeof at);
  }
  for (int i = 0; i < n; i += 2) {
    const double* q[2] = {tex + from[i], tex + from[i + 1]};
    const V2 fu = load2(fus + i), fv = load2(fvs + i);
    const V2 wu0 = 1 - fu, wu1 = 1 - wu0, wv0 = 1 - fv, wv1 = 1 - wv0;
    const V2 ws[4] = {wu0 * wv0, wu1 * wv0, wu0 * wv1, wu1 * wv1};
    const size_t off[4] = {0, 4, down, down + 4};
    V2 sum, r, g, b;
    for (int s = 0; s < 4; s++) {
      const V2 rg0 = load2(q[0] + off[s]), rg1 = load2(q[1] + off[s]);
      const V2 ba0 = load2(q[0] + off[s] + 2), ba1 = load2(q[1] + off[s] + 2);
      const V2 wt = ws[s] * highs(ba0, ba1) / 255.0;
      if (s == 0) {
        sum = wt, r = lows(rg0, rg1) * wt, g = highs(rg0, rg1) * wt, b = lows(ba0, ba1) * wt;
      } else {
        sum += wt, r += lows(rg0, rg1) * wt, g += highs(rg0, rg1) * wt, b += lows(ba0, ba1) * wt;
      }
    }
    const V2 pr = viaFloat(r / sum), pg = viaFloat(g / sum), pb = viaFloat(b / sum), weight = viaFloat(sum);
    if constexpr (Keep) {
      storeFloats2(keep + i, pr), storeFloats2(keep + keepStride + i, pg);
      storeFloats2(keep + 2 * keepStride + i, pb), storeFloats2(keep + 3 * keepStride + i, weight);
    }
    pictureLayer(R + i, G + i, B + i, A + i, pr, pg, pb, weight, p, plain);
  }
}

}  // namespace

void pictureUnder(Chunk& L, int at, int x0, int n, int py, const PicPlace& p, float* keep, size_t keepStride) {
  if (keep) sample<true>(L, at, x0, n, py, p, keep, keepStride);
  else sample<false>(L, at, x0, n, py, p, nullptr, 0);
}

// Two pixels at a time, as pictureUnder.
void pictureKept(Chunk& L, int at, int n, const float* kept, size_t stride, const PicPlace& p) {
  const bool plain = p.imgAlpha == 1 && p.alpha == 1;
  for (int i = 0; i < n; i += 2)
    pictureLayer(L.r + at + i, L.g + at + i, L.b + at + i, L.a + at + i, loadFloats2(kept + i),
                 loadFloats2(kept + stride + i), loadFloats2(kept + 2 * stride + i), loadFloats2(kept + 3 * stride + i),
                 p, plain);
}

void writeChunk(const Chunk& L, int n, uint8_t* out) {
  // Two pixels at a time; pixels with alpha 0 come out as 0 bytes, like the
  // untouched ones (their colour is finite).
  uint32_t px[kChunk + 1];
  for (int i = 0; i < n; i += 2) {
    V2 A = load2(L.a + i);
    A = A > 0 ? A : 0;
    const I2 b = __builtin_convertvector(load2(L.b + i) * A + 0.5, I2) & 255;
    const I2 g = __builtin_convertvector(load2(L.g + i) * A + 0.5, I2) & 255;
    const I2 r = __builtin_convertvector(load2(L.r + i) * A + 0.5, I2) & 255;
    const I2 a = __builtin_convertvector(A * 255 + 0.5, I2) & 255;
    const I2 v = b | g << 8 | r << 16 | a << 24;
    std::memcpy(px + i, &v, sizeof v);
  }
  std::memcpy(out, px, size_t(n) * 4);
}

}  // namespace om
