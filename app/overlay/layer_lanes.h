// The final pass's layers a few pixels side by side: two, or four and eight
// where the file that includes this compiles it for 256- and 512-bit vectors
// (OM_LANES_AVX2, OM_LANES_AVX512 set): the picture's bilinear samples, a
// colour over the layers below, and the bytes. Each lane gets exactly what
// the plain double operation gives, so every width gives the same bytes.
//
// No include guard: layers.cpp includes this three times, each time in a
// namespace of its own, for any x86-64 processor, for those with AVX2 and for
// those with AVX-512; the copies never mix. It needs <cstring>,
// <immintrin.h> (on x86), base/lanes.h, overlay/raster.h and the Sampler
// record before it.

// The vector types of W lanes: doubles, comparisons' masks and ints.
template <int W>
struct Lanes {
  typedef double V __attribute__((vector_size(8 * W)));
  typedef long long M __attribute__((vector_size(8 * W)));
  typedef int I __attribute__((vector_size(4 * W)));
};
// The lanes of a vector of doubles.
template <typename V>
constexpr int lanesOf = int(sizeof(V) / sizeof(double));

#define OM_LANES inline __attribute__((always_inline))

template <typename V>
OM_LANES void loadV(V& v, const double* p) {
  std::memcpy(&v, p, sizeof v);
}
template <typename V>
OM_LANES void storeV(double* p, const V& v) {
  std::memcpy(p, &v, sizeof v);
}
// v less 1 in the lanes where m holds.
template <typename V, typename M>
OM_LANES void lessOneWhere(V& v, const M& m) {
  const M one = m & 0x3FF0000000000000ll;
  V d;
  std::memcpy(&d, &one, sizeof d);
  v -= d;
}
// Each lane rounded to a float, as a double; and the lanes' floats stored.
OM_LANES void viaFloatV(V2& x) { x = viaFloat(x); }
template <typename V>
OM_LANES void storeFloatsV(float* p, const V& v) {
  for (int j = 0; j < lanesOf<V>; j++) p[j] = float(v[j]);
}

// The R, G, B and A of the texels at q[j] + off, one pixel a lane.
OM_LANES void texelsV(const double* const* q, size_t off, V2& r, V2& g, V2& b, V2& a) {
  const V2 rg0 = load2(q[0] + off), rg1 = load2(q[1] + off), ba0 = load2(q[0] + off + 2), ba1 = load2(q[1] + off + 2);
  r = lows(rg0, rg1), g = highs(rg0, rg1), b = lows(ba0, ba1), a = highs(ba0, ba1);
}

#ifdef OM_LANES_AVX2
using V4 = Lanes<4>::V;
using M4 = Lanes<4>::M;
OM_LANES void viaFloatV(V4& x) { x = V4(_mm256_cvtps_pd(_mm256_cvtpd_ps(__m256d(x)))); }
// Two pairs of doubles: p's in lanes 0 and 1, q's in lanes 2 and 3.
OM_LANES V4 pairsV(const double* p, const double* q) {
  return V4(_mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p)), _mm_loadu_pd(q), 1));
}
OM_LANES void texelsV(const double* const* q, size_t off, V4& r, V4& g, V4& b, V4& a) {
  const V4 rg02 = pairsV(q[0] + off, q[2] + off), rg13 = pairsV(q[1] + off, q[3] + off);
  const V4 ba02 = pairsV(q[0] + off + 2, q[2] + off + 2), ba13 = pairsV(q[1] + off + 2, q[3] + off + 2);
  r = __builtin_shuffle(rg02, rg13, M4{0, 4, 2, 6}), g = __builtin_shuffle(rg02, rg13, M4{1, 5, 3, 7});
  b = __builtin_shuffle(ba02, ba13, M4{0, 4, 2, 6}), a = __builtin_shuffle(ba02, ba13, M4{1, 5, 3, 7});
}
#endif

#ifdef OM_LANES_AVX512
using V8 = Lanes<8>::V;
using M8 = Lanes<8>::M;
typedef float F8 __attribute__((vector_size(32)));
OM_LANES void viaFloatV(V8& x) { x = __builtin_convertvector(__builtin_convertvector(x, F8), V8); }
// Four pairs of doubles, p[0]'s in lanes 0 and 1, p[1]'s in 2 and 3 and so on.
OM_LANES V8 pairs4V(const double* p0, const double* p1, const double* p2, const double* p3) {
  __m512d v = _mm512_castpd128_pd512(_mm_loadu_pd(p0));
  v = _mm512_insertf64x2(v, _mm_loadu_pd(p1), 1);
  v = _mm512_insertf64x2(v, _mm_loadu_pd(p2), 2);
  return V8(_mm512_insertf64x2(v, _mm_loadu_pd(p3), 3));
}
OM_LANES void texelsV(const double* const* q, size_t off, V8& r, V8& g, V8& b, V8& a) {
  const V8 rgE = pairs4V(q[0] + off, q[2] + off, q[4] + off, q[6] + off);
  const V8 rgO = pairs4V(q[1] + off, q[3] + off, q[5] + off, q[7] + off);
  const V8 baE = pairs4V(q[0] + off + 2, q[2] + off + 2, q[4] + off + 2, q[6] + off + 2);
  const V8 baO = pairs4V(q[1] + off + 2, q[3] + off + 2, q[5] + off + 2, q[7] + off + 2);
  const M8 lo = {0, 8, 2, 10, 4, 12, 6, 14}, hi = {1, 9, 3, 11, 5, 13, 7, 15};
  r = __builtin_shuffle(rgE, rgO, lo), g = __builtin_shuffle(rgE, rgO, hi);
  b = __builtin_shuffle(baE, baO, lo), a = __builtin_shuffle(baE, baO, hi);
}
#endif

// The end of the picture's layer from its samples: pr, pg, pb and the weight
// sum s (floats, as doubles) of a few pixels, into R, G, B and A.
template <typename V>
OM_LANES void pictureLayer(double* __restrict R, double* __restrict G, double* __restrict B, double* __restrict A,
                           V pr, V pg, V pb, V s, const PicPlace& p, bool plain) {
  const V a = s * p.imgAlpha * p.alpha;
  // The first layer over nothing: alpha a and colour (c a) / a. With both
  // alpha factors 1, alpha and colour are floats: their product is exact,
  // and so is its division by the alpha, which gives the colour back.
  if (!plain) pr = pr * a / a, pg = pg * a / a, pb = pb * a / a;
  const auto on = a > 0;
  storeV(R, on ? pr : 0), storeV(G, on ? pg : 0), storeV(B, on ? pb : 0), storeV(A, on ? a : 0);
}

// Where pixels i .. i1 - 1 (and up to a lane group over) fall in the
// picture: each one's fractions into fus and fvs, its top left texel's
// offset into from. x: pixel i's column.
template <typename V>
OM_LANES void placesV(const Sampler& s, int i, int i1, int x) {
  constexpr int W = lanesOf<V>;
  using M = typename Lanes<W>::M;
  using I = typename Lanes<W>::I;
  const double round = 0x1.8p52;  // x + round - round: x rounded to a whole number
  V xs;  // whole numbers: adding W to them is exact
  for (int j = 0; j < W; j++) xs[j] = double(x + j);
  for (; i < i1; i += W, xs += W) {
    const V dx = xs + 0.5 - s.half;
    const V su = dx * s.cos - s.dys, sv = dx * s.sin + s.dyc;
    const V u = (s.byInverse ? su * s.inv : su / s.k) + s.w2 - 0.5, v = (s.byInverse ? sv * s.inv : sv / s.k) + s.h2 - 0.5;
    const M reach = (u >= -1) & (v >= -1) & (u <= s.w) & (v <= s.h);
    const V uc = reach ? u : 0, vc = reach ? v : 0;
    V iu = uc + round - round, iv = vc + round - round;
    lessOneWhere(iu, iu > uc), lessOneWhere(iv, iv > vc);  // floor (iu is never -0, so iu - 0 is iu)
    storeV(s.fus + i, uc - iu), storeV(s.fvs + i, vc - iv);
    // A whole number well within an int (the texels number under 2^20).
    const I at = __builtin_convertvector(reach ? ((iv + 1) * s.stride + iu + 1) * 4 : 0, I);
    std::memcpy(s.from + i, &at, sizeof at);
  }
}

// The samples of pixels i .. i1 - 1 (the last lane group may run over), in
// the order the weights are added: (0,0), (1,0), (0,1), (1,1).
template <typename V, bool Keep>
OM_LANES void samplesV(const Sampler& s, int i, int i1) {
  constexpr int W = lanesOf<V>;
  const size_t off[4] = {0, 4, s.down, s.down + 4};
  for (; i < i1; i += W) {
    const double* q[W];
    for (int j = 0; j < W; j++) q[j] = s.tex + s.from[i + j];
    V fu, fv;
    loadV(fu, s.fus + i), loadV(fv, s.fvs + i);
    const V wu0 = 1 - fu, wu1 = 1 - wu0, wv0 = 1 - fv, wv1 = 1 - wv0;
    const V ws[4] = {wu0 * wv0, wu1 * wv0, wu0 * wv1, wu1 * wv1};
    V tr, tg, tb, ta;
    texelsV(q, off[0], tr, tg, tb, ta);
    V wt = ws[0] * ta / 255.0;
    V sum = wt, r = tr * wt, g = tg * wt, b = tb * wt;
    for (int c = 1; c < 4; c++) {
      texelsV(q, off[c], tr, tg, tb, ta);
      wt = ws[c] * ta / 255.0;
      sum += wt, r += tr * wt, g += tg * wt, b += tb * wt;
    }
    V pr = r / sum, pg = g / sum, pb = b / sum, weight = sum;
    viaFloatV(pr), viaFloatV(pg), viaFloatV(pb), viaFloatV(weight);
    if constexpr (Keep) {
      storeFloatsV(s.keep + i, pr), storeFloatsV(s.keep + s.keepStride + i, pg);
      storeFloatsV(s.keep + 2 * s.keepStride + i, pb), storeFloatsV(s.keep + 3 * s.keepStride + i, weight);
    }
    pictureLayer(s.R + i, s.G + i, s.B + i, s.A + i, pr, pg, pb, weight, *s.p, s.plain);
  }
}

// A colour c with alpha al over pixels i .. n - 1 of R, G, B and A, W at a
// time while W are left; answers where it stopped. Every new value is worked
// out, then kept where the alpha is above 0 (a choice without branches; a
// division under a branch would cost more).
template <typename V>
OM_LANES int overColourV(double* R, double* G, double* B, double* A, const double* al, int i, int n, const Rgb& c) {
  constexpr int W = lanesOf<V>;
  for (; i + W <= n; i += W) {
    V a, was, r, g, b;
    loadV(a, al + i), loadV(was, A + i), loadV(r, R + i), loadV(g, G + i), loadV(b, B + i);
    const V keep = was * (1 - a), to = a + was * (1 - a);
    const auto on = a > 0;
    storeV(R + i, on ? (c.r * a + r * keep) / to : r);
    storeV(G + i, on ? (c.g * a + g * keep) / to : g);
    storeV(B + i, on ? (c.b * a + b * keep) / to : b);
    storeV(A + i, on ? to : was);
  }
  return i;
}

// The same over a layer that leaves most pixels bare: only the groups of W
// pixels with some alpha that is not +0 are worked out.
template <typename V>
OM_LANES int overColourSparseV(double* R, double* G, double* B, double* A, const double* al, int i, int n,
                               const Rgb& c) {
  constexpr int W = lanesOf<V>;
  for (; i + W <= n; i += W) {
    uint64_t bits[W], any = 0;
    std::memcpy(bits, al + i, sizeof bits);
    for (int j = 0; j < W; j++) any |= bits[j];
    if (any != 0) overColourV<V>(R, G, B, A, al, i, i + W, c);
  }
  return i;
}

// The bytes of pixels i .. i1 - 1 into px, W at a time (the last group may
// run over): premultiplied B G R A, 0 where the alpha is not above 0 (their
// colour is finite).
template <typename V>
OM_LANES void bytesV(const Chunk& L, int i, int i1, uint32_t* px) {
  constexpr int W = lanesOf<V>;
  using I = typename Lanes<W>::I;
  for (; i < i1; i += W) {
    V A, r, g, b;
    loadV(A, L.a + i), loadV(r, L.r + i), loadV(g, L.g + i), loadV(b, L.b + i);
    A = A > 0 ? A : 0;
    const I bb = __builtin_convertvector(b * A + 0.5, I) & 255;
    const I gg = __builtin_convertvector(g * A + 0.5, I) & 255;
    const I rr = __builtin_convertvector(r * A + 0.5, I) & 255;
    const I aa = __builtin_convertvector(A * 255 + 0.5, I) & 255;
    const I v = bb | gg << 8 | rr << 16 | aa << 24;
    std::memcpy(px + i, &v, sizeof v);
  }
}

// The whole of a run, the widest groups first, then two at a time.
#if defined(OM_LANES_AVX512)
#define OM_LANES_WIDEST V8
#elif defined(OM_LANES_AVX2)
#define OM_LANES_WIDEST V4
#else
#define OM_LANES_WIDEST V2
#endif

// The picture's samples of pixels 0 .. n - 1 from column x0 (with n odd, the
// one after the last too).
template <bool Keep>
void samples(const Sampler& s, int x0, int n) {
  placesV<OM_LANES_WIDEST>(s, 0, n, x0);  // the places' arrays have room for a group over
  int i = 0;
#ifdef OM_LANES_AVX512
  samplesV<V8, Keep>(s, i, n & ~7), i = n & ~7;
#endif
#ifdef OM_LANES_AVX2
  samplesV<V4, Keep>(s, i, n & ~3), i = n & ~3;
#endif
  samplesV<V2, Keep>(s, i, n);
}

// A colour's layer over pixels 0 .. n - 1 but a last odd one, dense
// (overColourV) or sparse (overColourSparseV); answers where it stopped.
inline int overColourRun(double* R, double* G, double* B, double* A, const double* al, int n, const Rgb& c,
                         bool sparse) {
  int i = 0;
#ifdef OM_LANES_AVX512
  i = sparse ? overColourSparseV<V8>(R, G, B, A, al, i, n, c) : overColourV<V8>(R, G, B, A, al, i, n, c);
#endif
#ifdef OM_LANES_AVX2
  i = sparse ? overColourSparseV<V4>(R, G, B, A, al, i, n, c) : overColourV<V4>(R, G, B, A, al, i, n, c);
#endif
  return sparse ? overColourSparseV<V2>(R, G, B, A, al, i, n, c) : overColourV<V2>(R, G, B, A, al, i, n, c);
}

// A layer's alphas from its raster's values: v f1 f2, or for the glow
// min(1.6 v, 1) f1 f2, for pixels 0 .. n - 1 (plain loops, which the
// compiler widens as far as this copy's vectors go).
inline void alphasRun(double* al, const float* v, int n, double f1, double f2, bool glow) {
  if (glow)
    for (int i = 0; i < n; i++) al[i] = std::min(v[i] * 1.6, 1.0) * f1 * f2;  // raster values are never NaN
  else
    for (int i = 0; i < n; i++) al[i] = v[i] * f1 * f2;
}

// The bytes of pixels 0 .. n - 1 (with n odd, the one after the last too).
inline void bytesRun(const Chunk& L, int n, uint32_t* px) {
  int i = 0;
#ifdef OM_LANES_AVX512
  bytesV<V8>(L, i, n & ~7, px), i = n & ~7;
#endif
#ifdef OM_LANES_AVX2
  bytesV<V4>(L, i, n & ~3, px), i = n & ~3;
#endif
  bytesV<V2>(L, i, n, px);
}

#undef OM_LANES_WIDEST
#undef OM_LANES
