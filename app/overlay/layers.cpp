// The crosshair's final pass, a chunk of a row at a time. The arithmetic of
// every pixel is the plain blend's, operation for operation (divisions stay
// divisions), so every byte is as the per-pixel code made it; it is only laid
// out in loops over small arrays that the compiler turns into several pixels
// per instruction (as many as the processor's vectors hold: see
// layer_lanes.h), and a chunk's layers stay in the first cache.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

#include "base/lanes.h"
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define OM_WIDE_LAYERS 1
#include <immintrin.h>
#endif
#include "overlay/raster.h"

namespace om {

namespace {

std::mutex gTexMu;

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

namespace {

// What a row's sampling needs: the picture, where the row lies in it, and the
// chunk's layers.
struct Sampler {
  const double* tex;
  size_t down;  // from a texel to the one below it
  double k, inv, w, h, w2, h2, half, stride, cos, sin, dys, dyc;
  bool byInverse, plain;
  const PicPlace* p;
  double *R, *G, *B, *A;
  float* keep;
  size_t keepStride;
  double* fus;
  double* fvs;
  int* from;
};

// Two pixels at a time, on any x86-64 processor (and any other).
namespace narrow {
#include "overlay/layer_lanes.h"
}  // namespace narrow

// Four and eight at a time, on processors with AVX2 and with AVX-512 (only
// called where the processor has them); then the last few fewer at a time.
#ifdef OM_WIDE_LAYERS
#pragma GCC push_options
#pragma GCC target("avx2")
namespace wide {
#define OM_LANES_AVX2 1
#include "overlay/layer_lanes.h"
#undef OM_LANES_AVX2
}  // namespace wide
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512dq")
namespace wider {
#define OM_LANES_AVX2 1
#define OM_LANES_AVX512 1
#include "overlay/layer_lanes.h"
#undef OM_LANES_AVX2
#undef OM_LANES_AVX512
}  // namespace wider
#pragma GCC pop_options
#endif

// The most pixels side by side this processor's vectors hold, and how many
// the layers take (that, or fewer when told).
int mostLanes() {
#ifdef OM_WIDE_LAYERS
  __builtin_cpu_init();  // this may run before the compiler's own start-up code has read the processor
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq")) return 8;
  if (__builtin_cpu_supports("avx2")) return 4;
#endif
  return 2;
}
std::atomic<int> gLanes{mostLanes()};

// `call` in the copy of the layers that is `lanes` pixels wide.
#ifdef OM_WIDE_LAYERS
#define OM_AT_WIDTH(lanes, call) ((lanes) == 8 ? wider::call : (lanes) == 4 ? wide::call : narrow::call)
#else
#define OM_AT_WIDTH(lanes, call) ((void)(lanes), narrow::call)
#endif

}  // namespace

namespace {

// A colour's layer over the pixels i0 .. i1, dense or sparse, as wide as the
// processor allows, then a last odd one.
void colourLayer(Chunk& L, int i0, int i1, const Rgb& c, bool sparse) {
  double* R = L.r + i0;
  double* G = L.g + i0;
  double* B = L.b + i0;
  double* A = L.a + i0;
  const double* al = L.al + i0;
  const int n = i1 - i0 + 1, lanes = gLanes.load(std::memory_order_relaxed);
  const int i = OM_AT_WIDTH(lanes, overColourRun(R, G, B, A, al, n, c, sparse));
  if (i < n && al[i] > 0) {
    const double a = al[i], was = A[i], keep = was * (1 - a), to = a + was * (1 - a);
    R[i] = (c.r * a + R[i] * keep) / to, G[i] = (c.g * a + G[i] * keep) / to, B[i] = (c.b * a + B[i] * keep) / to;
    A[i] = to;
  }
}

}  // namespace

void overColour(Chunk& L, int i0, int i1, const Rgb& c) { colourLayer(L, i0, i1, c, false); }

void overColourSparse(Chunk& L, int i0, int i1, const Rgb& c) { colourLayer(L, i0, i1, c, true); }

void layerAlphas(Chunk& L, int i0, int i1, const float* v, double f1, double f2, bool glow) {
  const int n = i1 - i0 + 1, lanes = gLanes.load(std::memory_order_relaxed);
  OM_AT_WIDTH(lanes, alphasRun(L.al + i0, v + i0, n, f1, f2, glow));
}

namespace {

// The picture's four bilinear samples of each pixel. A sample outside the
// picture reads the texels' zero border: weight 0 and colour 0, which adds
// nothing, as leaving it out does (every other value is at least +0, and so
// is every sum). A pixel beyond the bilinear reach reads the zero corner with
// weights 1, 0, 0, 0: no weight at all, and the layer leaves it alone. First
// where every pixel falls in the picture, then its samples: the second loop
// finds every address worked out, and the processor can fetch the texels of
// several pixels at once. With n odd, the pixel after the last is worked out
// too (L has room for it). Keep: each pixel's samples also go to `keep` (see
// pictureUnder).
template <bool Keep>
void sample(Chunk& L, int at, int x0, int n, int py, const PicPlace& p, float* keep, size_t keepStride) {
  const PicTexels& t = *p.tex;
  Sampler s;
  s.tex = t.texel.data(), s.down = size_t(t.stride) * 4;
  s.k = p.k, s.w = t.w, s.h = t.h, s.w2 = t.w / 2.0, s.h2 = t.h / 2.0, s.half = p.half, s.stride = t.stride;
  s.cos = p.cos, s.sin = p.sin;
  const double dy = py + 0.5 - s.half;
  s.dys = dy * p.sin, s.dyc = dy * p.cos;
  // Division by a power of two is multiplication by its exact inverse.
  int e;
  s.byInverse = std::frexp(s.k, &e) == 0.5;
  s.inv = 1 / s.k;
  s.plain = p.imgAlpha == 1 && p.alpha == 1;
  s.p = &p;
  s.R = L.r + at, s.G = L.g + at, s.B = L.b + at, s.A = L.a + at;
  s.keep = keep, s.keepStride = keepStride;
  double fus[kChunk + 8], fvs[kChunk + 8];  // room for a group of eight over
  int from[kChunk + 8];
  s.fus = fus, s.fvs = fvs, s.from = from;
  const int lanes = gLanes.load(std::memory_order_relaxed);
  OM_AT_WIDTH(lanes, samples<Keep>(s, x0, n));
}

// Two floats as doubles.
inline V2 loadFloats2(const float* p) { return V2{double(p[0]), double(p[1])}; }

}  // namespace

int layerLanes(int n) { return gLanes.exchange(std::min(n >= 8 ? 8 : n >= 4 ? 4 : 2, mostLanes())); }

void pictureUnder(Chunk& L, int at, int x0, int n, int py, const PicPlace& p, float* keep, size_t keepStride) {
  if (keep) sample<true>(L, at, x0, n, py, p, keep, keepStride);
  else sample<false>(L, at, x0, n, py, p, nullptr, 0);
}

// Two pixels at a time, as pictureUnder.
void pictureKept(Chunk& L, int at, int n, const float* kept, size_t stride, const PicPlace& p) {
  const bool plain = p.imgAlpha == 1 && p.alpha == 1;
  for (int i = 0; i < n; i += 2)
    narrow::pictureLayer(L.r + at + i, L.g + at + i, L.b + at + i, L.a + at + i, loadFloats2(kept + i),
                         loadFloats2(kept + stride + i), loadFloats2(kept + 2 * stride + i),
                         loadFloats2(kept + 3 * stride + i), p, plain);
}

void writeChunk(const Chunk& L, int n, uint8_t* out) {
  uint32_t px[kChunk + 1];
  const int lanes = gLanes.load(std::memory_order_relaxed);
  OM_AT_WIDTH(lanes, bytesRun(L, n, px));
  std::memcpy(out, px, size_t(n) * 4);
}

}  // namespace om
