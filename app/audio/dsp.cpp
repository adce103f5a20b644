#include "audio/dsp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <mutex>
#include <type_traits>
#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/lanes.h"

namespace om {

void biquad::set(std::string_view kind, double f, double q) {
  f = std::clamp(f, 10.0, 21600.0);
  if (!(q > 0)) q = 0.707;
  double w = kTwoPi * f / kRate, cw = std::cos(w), alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
  double n0 = 0, n1 = 0, n2 = 0;
  if (kind == "lp") {
    n0 = (1 - cw) / 2, n1 = 1 - cw, n2 = (1 - cw) / 2;
  } else if (kind == "hp") {
    n0 = (1 + cw) / 2, n1 = -(1 + cw), n2 = (1 + cw) / 2;
  } else if (kind == "bp") {
    n0 = alpha, n1 = 0, n2 = -alpha;
  }
  b0 = n0 / a0, b1 = n1 / a0, b2 = n2 / a0;
  a1 = -2 * cw / a0;
  a2 = (1 - alpha) / a0;
}

namespace {

// One section as a difference equation over the block: its last two inputs
// and outputs stand in registers, and each output is
// ((b0 x[n] + b1 x[n-1] + b2 x[n-2]) - a2 y[n-2]) - a1 y[n-1]. The first two
// outputs come from z1 and z2; the last two set them again.
struct Section {
  double b0, b1, b2, a1, a2;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  explicit Section(const biquad& f) : b0(f.b0), b1(f.b1), b2(f.b2), a1(f.a1), a2(f.a2) {}
  double step(double x) {
    double y = ((b0 * x + b1 * x1 + b2 * x2) - a2 * y2) - a1 * y1;
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return y;
  }
  // The first two samples through the state form (x[0] and x[1] in, the
  // outputs back in them).
  void start(biquad& f, double* x) {
    double in0 = x[0], in1 = x[1];
    x[0] = f(in0);
    x[1] = f(in1);
    x2 = in0, x1 = in1, y2 = x[0], y1 = x[1];
  }
  void finish(biquad& f) const {
    f.z2 = b2 * x1 - a2 * y1;
    f.z1 = b1 * x1 - a1 * y1 + (b2 * x2 - a2 * y2);
  }
};

}  // namespace

void biquad::runPair(biquad& a, biquad* b, double* x, int n) {
  if (n < 2) {
    for (int i = 0; i < n; i++) x[i] = b ? (*b)(a(x[i])) : a(x[i]);
    return;
  }
  Section sa(a);
  sa.start(a, x);
  if (!b) {
    for (int i = 2; i < n; i++) x[i] = sa.step(x[i]);
    sa.finish(a);
    return;
  }
  Section sb(*b);
  sb.start(*b, x);
  for (int i = 2; i < n; i++) x[i] = sb.step(sa.step(x[i]));
  sa.finish(a);
  sb.finish(*b);
}

void sineBlock(double p, double step, int n, double* s, double* c) {
  const double dc = std::cos(step), ds = std::sin(step);
  const double dc2 = dc * dc - ds * ds, ds2 = 2 * dc * ds;  // the turn by 2 step
  const double c0 = std::cos(p), s0 = std::sin(p);
  double ca = c0 * dc - s0 * ds, sa = s0 * dc + c0 * ds;  // sample 1
  double cb = ca * dc - sa * ds, sb = sa * dc + ca * ds;  // sample 2
  for (int i = 0; i < n; i += 2) {
    s[i] = sa;
    if (c) c[i] = ca;
    if (i + 1 < n) {
      s[i + 1] = sb;
      if (c) c[i + 1] = cb;
    }
    double t = ca * dc2 - sa * ds2;
    sa = sa * dc2 + ca * ds2, ca = t;
    t = cb * dc2 - sb * ds2;
    sb = sb * dc2 + cb * ds2, cb = t;
  }
}

void peakEQ::setPeak(double f, double q, double gainDb) {
  double A = std::pow(10.0, gainDb / 40), w = kTwoPi * f / kRate, alpha = std::sin(w) / (2 * q);
  double a0 = 1 + alpha / A;
  b0 = (1 + alpha * A) / a0;
  b1 = -2 * std::cos(w) / a0;
  b2 = (1 - alpha * A) / a0;
  a1 = -2 * std::cos(w) / a0;
  a2 = (1 - alpha / A) / a0;
}

namespace {

// Per transform size: the bit-reversal swaps and, stage after stage, the
// twiddle factors e^(-2*pi*i*k/m) for k < m/2 laid out one stage after the
// other, each computed straight from cos and sin (a running product drifts).
struct FftPlan {
  std::vector<std::pair<uint32_t, uint32_t>> swaps;
  std::vector<uint32_t> rev;  // the bit-reversed index of each index
  std::vector<double> re, im;
  std::vector<float> fre, fim;  // the same factors in single precision
};

const FftPlan& plan(int log2n) {
  static std::array<std::once_flag, 31> once;
  static std::array<FftPlan, 31> plans;
  std::call_once(once[log2n], [log2n] {
    size_t n = size_t(1) << log2n;
    auto& p = plans[log2n];
    for (size_t i = 1, j = 0; i < n; i++) {
      size_t bit = n >> 1;
      for (; j & bit; bit >>= 1) j ^= bit;
      j ^= bit;
      if (i < j) p.swaps.emplace_back((uint32_t)i, (uint32_t)j);
    }
    p.rev.resize(n);
    for (size_t i = 0; i < n; i++) {
      size_t r = 0;
      for (int b = 0; b < log2n; b++) r |= ((i >> b) & 1) << (log2n - 1 - b);
      p.rev[i] = (uint32_t)r;
    }
    for (size_t m = 2; m <= n; m <<= 1)
      for (size_t k = 0; k < m / 2; k++) {
        double a = -kTwoPi * (double)k / (double)m;
        p.re.push_back(std::cos(a));
        p.im.push_back(std::sin(a));
      }
    p.fre.assign(p.re.begin(), p.re.end());
    p.fim.assign(p.im.begin(), p.im.end());
  });
  return plans[log2n];
}

}  // namespace

void fft(cplx* data, size_t n, bool inverse) {
  if (n < 2 || (n & (n - 1)) != 0 || n > (size_t(1) << 30)) return;
  int log2n = 0;
  while ((size_t(1) << log2n) < n) log2n++;
  const FftPlan& p = plan(log2n);
  for (auto [i, j] : p.swaps) std::swap(data[i], data[j]);
  // Plain real arithmetic: std::complex's operator* checks for infinities on
  // every product, which costs more than the transform itself.
  double* __restrict d = reinterpret_cast<double*>(data);
  const double sign = inverse ? -1.0 : 1.0;
  // The first stage multiplies by 1 only.
  for (size_t g = 0; g < n; g += 2) {
    double* a = d + 2 * g;
    double tr = a[2], ti = a[3];
    a[2] = a[0] - tr, a[3] = a[1] - ti;
    a[0] += tr, a[1] += ti;
  }
  const double* wre = p.re.data() + 1;
  const double* wim = p.im.data() + 1;
  for (size_t m = 4; m <= n; m <<= 1) {
    size_t half = m / 2;
    for (size_t g = 0; g < n; g += m) {
      double* __restrict a = d + 2 * g;
      double* __restrict b = d + 2 * (g + half);
      for (size_t k = 0; k < half; k++) {
        double wr = wre[k], wi = sign * wim[k];
        double br = b[2 * k], bi = b[2 * k + 1];
        double tr = wr * br - wi * bi, ti = wr * bi + wi * br;
        double ar = a[2 * k], ai = a[2 * k + 1];
        b[2 * k] = ar - tr, b[2 * k + 1] = ai - ti;
        a[2 * k] = ar + tr, a[2 * k + 1] = ai + ti;
      }
    }
    wre += half, wim += half;
  }
}

namespace {

int log2of(size_t n) {
  int k = 0;
  while ((size_t(1) << k) < n) k++;
  return k;
}

// The transform of h points held as separate real and imaginary parts that
// stand in bit-reversed order already, in place. Unlike fft() on interleaved
// values, its inner loops run two points at a time in double precision and
// four in single precision (T = float, with the plan's factors w of that type).
// firstDone: the first two stages are done already (h of 4 or more).
template <class T>
void fftSplit(T* __restrict re, T* __restrict im, size_t h, bool inverse, const T* w0re, const T* w0im,
              bool firstDone = false) {
  const T sign = inverse ? -1 : 1;
  const T* wre = w0re + 1;
  const T* wim = w0im + 1;
  size_t m = 4;
  if (firstDone) {
    wre += 2, wim += 2, m = 8;
  } else if (h >= 4) {
    // The first two stages in one pass: their factors are 1 and -i (i when
    // inverse), so they need no multiplication.
    for (size_t g = 0; g < h; g += 4) {
      T r0 = re[g] + re[g + 1], i0 = im[g] + im[g + 1], r1 = re[g] - re[g + 1], i1 = im[g] - im[g + 1];
      T r2 = re[g + 2] + re[g + 3], i2 = im[g + 2] + im[g + 3];
      T r3 = re[g + 2] - re[g + 3], i3 = im[g + 2] - im[g + 3];
      T tr = sign * i3, ti = -sign * r3;
      re[g] = r0 + r2, im[g] = i0 + i2, re[g + 2] = r0 - r2, im[g + 2] = i0 - i2;
      re[g + 1] = r1 + tr, im[g + 1] = i1 + ti, re[g + 3] = r1 - tr, im[g + 3] = i1 - ti;
    }
    wre += 2, wim += 2, m = 8;
  } else {
    for (size_t g = 0; g < h; g += 2) {
      T tr = re[g + 1], ti = im[g + 1];
      re[g + 1] = re[g] - tr, im[g + 1] = im[g] - ti;
      re[g] += tr, im[g] += ti;
    }
  }
  // Two stages per pass while two remain: each point is loaded and stored
  // once for both (the same arithmetic as one stage after the other).
  for (; 2 * m <= h; m <<= 2) {
    const size_t q = m / 2;  // the first stage's half; the second's is 2q
    const T* w1r = wre;
    const T* w1i = wim;
    const T* w2r = wre + q;
    const T* w2i = wim + q;
    for (size_t g = 0; g < h; g += 2 * m) {
      T* __restrict r0 = re + g;
      T* __restrict r1 = re + g + q;
      T* __restrict r2 = re + g + 2 * q;
      T* __restrict r3 = re + g + 3 * q;
      T* __restrict i0 = im + g;
      T* __restrict i1 = im + g + q;
      T* __restrict i2 = im + g + 2 * q;
      T* __restrict i3 = im + g + 3 * q;
      // The four quarters never overlap, which the compiler cannot see.
#pragma GCC ivdep
      for (size_t k = 0; k < q; k++) {
        T wr = w1r[k], wi = sign * w1i[k];
        T tr = wr * r1[k] - wi * i1[k], ti = wr * i1[k] + wi * r1[k];
        T a0r = r0[k] + tr, a0i = i0[k] + ti, a1r = r0[k] - tr, a1i = i0[k] - ti;
        T ur = wr * r3[k] - wi * i3[k], ui = wr * i3[k] + wi * r3[k];
        T a2r = r2[k] + ur, a2i = i2[k] + ui, a3r = r2[k] - ur, a3i = i2[k] - ui;
        T vr = w2r[k], vi = sign * w2i[k];
        T br = vr * a2r - vi * a2i, bi = vr * a2i + vi * a2r;
        r0[k] = a0r + br, i0[k] = a0i + bi, r2[k] = a0r - br, i2[k] = a0i - bi;
        T xr = w2r[k + q], xi = sign * w2i[k + q];
        T cr = xr * a3r - xi * a3i, ci = xr * a3i + xi * a3r;
        r1[k] = a1r + cr, i1[k] = a1i + ci, r3[k] = a1r - cr, i3[k] = a1i - ci;
      }
    }
    wre += 3 * q, wim += 3 * q;
  }
  for (; m <= h; m <<= 1) {
    size_t half = m / 2;
    for (size_t g = 0; g < h; g += m) {
      T* __restrict ar = re + g;
      T* __restrict ai = im + g;
      T* __restrict br = re + g + half;
      T* __restrict bi = im + g + half;
      for (size_t k = 0; k < half; k++) {
        T wr = wre[k], wi = sign * wim[k];
        T tr = wr * br[k] - wi * bi[k], ti = wr * bi[k] + wi * br[k];
        br[k] = ar[k] - tr, bi[k] = ai[k] - ti;
        ar[k] += tr, ai[k] += ti;
      }
    }
    wre += half, wim += half;
  }
}

// The first two stages straight from points in natural order (get(m, re,
// im) reads point m), so they need no bit-reversed copy first: the four
// points of group g stand at rev[g] plus 0, h/2, h/4 and 3h/4. The same sums
// as fftSplit's first pass.
template <class T, class Get>
void firstStagesFrom(Get get, const uint32_t* rev, size_t h, bool inverse, T* __restrict re, T* __restrict im) {
  const size_t q = h / 4;
  for (size_t g = 0; g < h; g += 4) {
    const size_t b = rev[g];
    T x0r, x0i, x1r, x1i, x2r, x2i, x3r, x3i;
    get(b, x0r, x0i), get(b + 2 * q, x1r, x1i), get(b + q, x2r, x2i), get(b + 3 * q, x3r, x3i);
    T r0 = x0r + x1r, i0 = x0i + x1i, r1 = x0r - x1r, i1 = x0i - x1i;
    T r2 = x2r + x3r, i2 = x2i + x3i, r3 = x2r - x3r, i3 = x2i - x3i;
    re[g] = r0 + r2, im[g] = i0 + i2, re[g + 2] = r0 - r2, im[g + 2] = i0 - i2;
    if (inverse) re[g + 1] = r1 - i3, im[g + 1] = i1 + r3, re[g + 3] = r1 + i3, im[g + 3] = i1 - r3;
    else re[g + 1] = r1 + i3, im[g + 1] = i1 - r3, re[g + 3] = r1 - i3, im[g + 3] = i1 + r3;
  }
}

// Room for the split halves: on the stack up to the largest transform the
// voice path uses, on the heap beyond (never on the voice path).
template <class T>
struct SplitRoom {
  static constexpr size_t kStack = 1024;
  T sre[kStack], sim[kStack];
  std::vector<T> heap;
  T *re, *im;
  explicit SplitRoom(size_t h) : re(sre), im(sim) {
    if (h > kStack) {
      heap.resize(2 * h);
      re = heap.data(), im = heap.data() + h;
    }
  }
};

const float* factorsRe(const FftPlan& p, float) { return p.fre.data(); }
const float* factorsIm(const FftPlan& p, float) { return p.fim.data(); }
const double* factorsRe(const FftPlan& p, double) { return p.re.data(); }
const double* factorsIm(const FftPlan& p, double) { return p.im.data(); }

// Four floats side by side (GCC's vector types) for the real transforms'
// split and merge, which the compiler does not widen by itself: their second
// operand runs backwards through the spectrum.
typedef float F4 __attribute__((vector_size(16)));
typedef float F2 __attribute__((vector_size(8)));
typedef int I4 __attribute__((vector_size(16)));

F4 load4(const float* p) {
  F4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
// p[3], p[2], p[1], p[0].
F4 load4Back(const float* p) { return __builtin_shuffle(load4(p), I4{3, 2, 1, 0}); }
// Four complex values as interleaved doubles at p, and back: SSE2 converts
// two lanes at once, where the compiler's generic conversion goes one by one.
#if defined(__SSE2__)
void storeCplx4(double* p, F4 re, F4 im) {
  __m128 lo = _mm_unpacklo_ps((__m128)re, (__m128)im), hi = _mm_unpackhi_ps((__m128)re, (__m128)im);
  _mm_storeu_pd(p, _mm_cvtps_pd(lo));
  _mm_storeu_pd(p + 2, _mm_cvtps_pd(_mm_movehl_ps(lo, lo)));
  _mm_storeu_pd(p + 4, _mm_cvtps_pd(hi));
  _mm_storeu_pd(p + 6, _mm_cvtps_pd(_mm_movehl_ps(hi, hi)));
}
void loadCplx4(const double* p, F4& re, F4& im) {
  __m128 lo = _mm_movelh_ps(_mm_cvtpd_ps(_mm_loadu_pd(p)), _mm_cvtpd_ps(_mm_loadu_pd(p + 2)));
  __m128 hi = _mm_movelh_ps(_mm_cvtpd_ps(_mm_loadu_pd(p + 4)), _mm_cvtpd_ps(_mm_loadu_pd(p + 6)));
  re = (F4)_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));
  im = (F4)_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
}
#else
void storeCplx4(double* p, F4 re, F4 im) {
  F4 lo = __builtin_shufflevector(re, im, 0, 4, 1, 5), hi = __builtin_shufflevector(re, im, 2, 6, 3, 7);
  V2 v[4] = {__builtin_convertvector(__builtin_shufflevector(lo, lo, 0, 1), V2),
             __builtin_convertvector(__builtin_shufflevector(lo, lo, 2, 3), V2),
             __builtin_convertvector(__builtin_shufflevector(hi, hi, 0, 1), V2),
             __builtin_convertvector(__builtin_shufflevector(hi, hi, 2, 3), V2)};
  std::memcpy(p, v, sizeof v);
}
void loadCplx4(const double* p, F4& re, F4& im) {
  V2 v[4];
  std::memcpy(v, p, sizeof v);
  F2 a = __builtin_convertvector(v[0], F2), b = __builtin_convertvector(v[1], F2);
  F2 c = __builtin_convertvector(v[2], F2), e = __builtin_convertvector(v[3], F2);
  F4 lo = __builtin_shufflevector(a, b, 0, 1, 2, 3), hi = __builtin_shufflevector(c, e, 0, 1, 2, 3);
  re = __builtin_shufflevector(lo, hi, 0, 2, 4, 6);
  im = __builtin_shufflevector(lo, hi, 1, 3, 5, 7);
}
#endif

// Four doubles as floats, and back.
F4 narrowPair(V2 a, V2 b) {
#if defined(__SSE2__)
  return (F4)_mm_movelh_ps(_mm_cvtpd_ps((__m128d)a), _mm_cvtpd_ps((__m128d)b));
#else
  return F4{(float)a[0], (float)a[1], (float)b[0], (float)b[1]};
#endif
}
F4 narrow4(const double* p) { return narrowPair(load2(p), load2(p + 2)); }
void widen4(double* p, F4 v) {
#if defined(__SSE2__)
  _mm_storeu_pd(p, _mm_cvtps_pd((__m128)v));
  _mm_storeu_pd(p + 2, _mm_cvtps_pd(_mm_movehl_ps((__m128)v, (__m128)v)));
#else
  for (int l = 0; l < 4; l++) p[l] = v[l];
#endif
}

// fastAtan2's steps on four lanes in single precision, with a shorter series
// (|u| <= tan(pi/8) keeps its error near 1e-7).
F4 atan2Four(F4 y, F4 x) {
  const I4 sign = I4{} + (int)0x80000000;
  F4 ax = (F4)((I4)x & ~sign), ay = (F4)((I4)y & ~sign);
  F4 mx = ax > ay ? ax : ay, mn = ax > ay ? ay : ax;
  const F4 one = F4{} + 1.0f, zero = F4{};
  I4 up = mn > 0.41421356f * mx;
  F4 k = up ? one : zero;
  F4 den = mx + k * mn;
  F4 u = (mn - k * mx) / (den > 1e-30f ? den : F4{} + 1e-30f), w = u * u;
  F4 p = (((0.0805374449538f * w - 0.138776856032f) * w + 0.199777106478f) * w - 0.333329491539f) * w * u + u;
  F4 a = (up ? F4{} + (float)(kPi / 4) : zero) + p;
  a = ay > ax ? (float)(kPi / 2) - a : a;
  a = ((I4)x & sign) != 0 ? (float)kPi - a : a;  // -0 too
  return (F4)(((I4)a & ~sign) | ((I4)y & sign));
}

}  // namespace

void atan2Block(const double* y, const double* x, double* a, int n) {
  int i = 0;
  for (; i + 3 < n; i += 4) widen4(a + i, atan2Four(narrow4(y + i), narrow4(x + i)));
  for (; i < n; i++) a[i] = fastAtan2(y[i], x[i]);
}

// fastSinCos's steps: the quarter turns taken off in double precision, the
// series in single precision on four lanes (|r| <= pi/4 keeps their error
// near 1e-7).
void polarBlock(const double* m, const double* p, cplx* out, int n) {
  double* d = reinterpret_cast<double*>(out);
  int i = 0;
  for (; i + 3 < n; i += 4) {
    // nearestWhole and the reduction on two pairs of lanes.
    const V2 magic = V2{} + 6755399441055744.0;
    V2 p0 = load2(p + i), p1 = load2(p + i + 2);
    V2 q0 = (p0 * (2 / kPi) + magic) - magic, q1 = (p1 * (2 / kPi) + magic) - magic;
    V2 r0 = (p0 - q0 * 1.5707963267341256) - q0 * 6.0771005065061922e-11;
    V2 r1 = (p1 - q1 * 1.5707963267341256) - q1 * 6.0771005065061922e-11;
    F4 x = narrowPair(r0, r1), w = x * x;
    I4 k = __builtin_convertvector(narrowPair(q0, q1), I4) & 3;
    F4 sp = ((-1.9515295891e-4f * w + 8.3321608736e-3f) * w - 1.6666654611e-1f) * w * x + x;
    F4 cp = ((2.443315711809948e-5f * w - 1.388731625493765e-3f) * w + 4.166664568298827e-2f) * w * w - 0.5f * w + 1.0f;
    // Quarter turns: (sin, cos) becomes (cos, -sin), (-sin, -cos), (-cos, sin).
    I4 odd = (k & 1) != 0;
    F4 so = odd ? cp : sp, co = odd ? sp : cp;
    F4 sn = (k & 2) != 0 ? -so : so, cs = ((k + 1) & 2) != 0 ? -co : co;
    F4 mag = narrow4(m + i);
    storeCplx4(d + 2 * i, mag * cs, mag * sn);
  }
  for (; i < n; i++) {
    double sn, cs;
    fastSinCos(p[i], sn, cs);
    d[2 * i] = m[i] * cs, d[2 * i + 1] = m[i] * sn;
  }
}

namespace {

// The forward split for bins 1, 2, ... four at a time in single precision
// (re and im hold Z, w the factors W^k of the plan of 2h points); answers the
// first bin left to the caller.
size_t splitFour(const float* re, const float* im, const FftPlan& full, size_t h, double* d) {
  if (h < 8) return 1;
  const float* wr = full.fre.data() + h - 1;
  const float* wi = full.fim.data() + h - 1;
  size_t k = 1;
  for (; k + 3 < h; k += 4) {
    F4 ar = load4(re + k), ai = load4(im + k);
    F4 br = load4Back(re + h - k - 3), bi = load4Back(im + h - k - 3);
    F4 er = 0.5f * (ar + br), ei = 0.5f * (ai - bi);
    F4 or_ = 0.5f * (ai + bi), oi = -0.5f * (ar - br);
    F4 cr = load4(wr + k), ci = load4(wi + k);
    storeCplx4(d + 2 * k, er + cr * or_ - ci * oi, ei + cr * oi + ci * or_);
  }
  return k;
}

// The inverse's merge for bins 1, 2, ... four at a time in single precision;
// answers the first bin left.
size_t mergeFour(const double* d, const FftPlan& full, size_t h, float* re, float* im) {
  if (h < 8) return 1;
  const float* wr = full.fre.data() + h - 1;
  const float* wi = full.fim.data() + h - 1;
  size_t k = 1;
  for (; k + 3 < h; k += 4) {
    F4 ar, ai, br, bi;
    loadCplx4(d + 2 * k, ar, ai);
    loadCplx4(d + 2 * (h - k - 3), br, bi);
    br = __builtin_shuffle(br, I4{3, 2, 1, 0}), bi = __builtin_shuffle(bi, I4{3, 2, 1, 0});
    F4 er = ar + br, ei = ai - bi, dr = ar - br, di = ai + bi;
    F4 cr = load4(wr + k), ci = load4(wi + k);
    F4 or_ = dr * cr + di * ci, oi = di * cr - dr * ci;
    F4 zr = er - oi, zi = ei + or_;
    std::memcpy(re + k, &zr, sizeof zr);
    std::memcpy(im + k, &zi, sizeof zi);
  }
  return k;
}

}  // namespace

// The even samples are the real parts and the odd ones the imaginary parts of
// a signal of h = n/2 points; its transform Z splits into the two halves'
// spectra E_k = (Z_k + conj Z_(h-k)) / 2 and O_k = (Z_k - conj Z_(h-k)) / 2i,
// and X_k = E_k + W^k O_k with W = e^(-2*pi*i/n).
template <class T>
static void rfftIn(const double* x, cplx* X, size_t n) {
  if (n < 4 || (n & (n - 1)) != 0) return;
  const size_t h = n / 2;
  const FftPlan& half = plan(log2of(h));
  SplitRoom<T> z(h);
  if (h >= 4) {
    auto get = [x](size_t m, T& r, T& i) { r = (T)x[2 * m], i = (T)x[2 * m + 1]; };
    firstStagesFrom<T>(get, half.rev.data(), h, false, z.re, z.im);
    fftSplit<T>(z.re, z.im, h, false, factorsRe(half, T()), factorsIm(half, T()), true);
  } else {
    for (size_t m = 0; m < h; m++) z.re[half.rev[m]] = (T)x[2 * m], z.im[half.rev[m]] = (T)x[2 * m + 1];
    fftSplit<T>(z.re, z.im, h, false, factorsRe(half, T()), factorsIm(half, T()));
  }
  // W^k for k < h: the last stage of the plan of n points.
  const FftPlan& full = plan(log2of(n));
  const double* wr = full.re.data() + h - 1;
  const double* wi = full.im.data() + h - 1;
  double* d = reinterpret_cast<double*>(X);
  d[0] = z.re[0] + z.im[0], d[1] = 0;
  d[2 * h] = z.re[0] - z.im[0], d[2 * h + 1] = 0;
  size_t k0 = 1;
  if constexpr (std::is_same_v<T, float>) k0 = splitFour(z.re, z.im, full, h, d);
  for (size_t k = k0; k < h; k++) {
    size_t j = h - k;
    double ar = z.re[k], ai = z.im[k], br = z.re[j], bi = z.im[j];
    double er = 0.5 * (ar + br), ei = 0.5 * (ai - bi);
    double or_ = 0.5 * (ai + bi), oi = -0.5 * (ar - br);
    d[2 * k] = er + wr[k] * or_ - wi[k] * oi;
    d[2 * k + 1] = ei + wr[k] * oi + wi[k] * or_;
  }
}

void rfft(const double* x, cplx* X, size_t n, bool single) {
  if (single) rfftIn<float>(x, X, n);
  else rfftIn<double>(x, X, n);
}

// The inverse of the split above: Z_k = E'_k + i O'_k with E'_k = X_k + conj
// X_(h-k) and O'_k = (X_k - conj X_(h-k)) / W^k; the unscaled inverse of Z
// holds the even samples in its real parts and the odd ones in its imaginary
// parts, already at the full transform's scale.
template <class T>
static double* irfftIn(cplx* X, size_t n) {
  double* d = reinterpret_cast<double*>(X);
  if (n < 4 || (n & (n - 1)) != 0) return d;
  const size_t h = n / 2;
  const FftPlan& half = plan(log2of(h));
  const FftPlan& full = plan(log2of(n));
  const double* wr = full.re.data() + h - 1;
  const double* wi = full.im.data() + h - 1;
  SplitRoom<T> nat(h);  // Z in natural order
  nat.re[0] = (T)(d[0] + d[2 * h]), nat.im[0] = (T)(d[0] - d[2 * h]);
  size_t k0 = 1;
  if constexpr (std::is_same_v<T, float>) k0 = mergeFour(d, full, h, nat.re, nat.im);
  for (size_t k = k0; k < h; k++) {
    size_t j = h - k;
    double ar = d[2 * k], ai = d[2 * k + 1], br = d[2 * j], bi = d[2 * j + 1];
    double er = ar + br, ei = ai - bi;
    double dr = ar - br, di = ai + bi;
    double or_ = dr * wr[k] + di * wi[k], oi = di * wr[k] - dr * wi[k];
    nat.re[k] = (T)(er - oi), nat.im[k] = (T)(ei + or_);
  }
  SplitRoom<T> z(h);
  if (h >= 4) {
    auto get = [&nat](size_t m, T& r, T& i) { r = nat.re[m], i = nat.im[m]; };
    firstStagesFrom<T>(get, half.rev.data(), h, true, z.re, z.im);
    fftSplit<T>(z.re, z.im, h, true, factorsRe(half, T()), factorsIm(half, T()), true);
  } else {
    for (size_t m = 0; m < h; m++) z.re[half.rev[m]] = nat.re[m], z.im[half.rev[m]] = nat.im[m];
    fftSplit<T>(z.re, z.im, h, true, factorsRe(half, T()), factorsIm(half, T()));
  }
  size_t m0 = 0;
  if constexpr (std::is_same_v<T, float>)
    for (; m0 + 3 < h; m0 += 4) storeCplx4(d + 2 * m0, load4(z.re + m0), load4(z.im + m0));
  for (size_t m = m0; m < h; m++) d[2 * m] = z.re[m], d[2 * m + 1] = z.im[m];
  return d;
}

double* irfft(cplx* X, size_t n, bool single) { return single ? irfftIn<float>(X, n) : irfftIn<double>(X, n); }

// With N = n/2, r_m = P_0 + (-1)^m P_N + 2 sum_(0<j<N) P_j cos(pi j m / N).
// The N points y_j = (P_j + P_(N-j)) - 2 sin(pi j / N) (P_j - P_(N-j)) have the
// transform Y_k whose real part is r_2k and whose imaginary part is
// r_(2k-1) - r_(2k+1); r_1 is summed directly.
void acfFromPower(double* P, double* r, size_t n, bool single) {
  if (n < 8 || (n & (n - 1)) != 0) return;
  const size_t N = n / 2;
  // cos(pi j / N) and -sin(pi j / N) for j < N: the last stage of n points.
  const FftPlan& full = plan(log2of(n));
  const double* c = full.re.data() + N - 1;
  const double* s = full.im.data() + N - 1;
  // r_1 in four sums side by side (one running sum waits on each addition).
  double r4[4] = {P[0] - P[N], 2 * c[1] * P[1], 2 * c[2] * P[2], 2 * c[3] * P[3]};
  size_t j = 4;
  for (; j + 3 < N; j += 4) {
    r4[0] += 2 * c[j] * P[j], r4[1] += 2 * c[j + 1] * P[j + 1];
    r4[2] += 2 * c[j + 2] * P[j + 2], r4[3] += 2 * c[j + 3] * P[j + 3];
  }
  for (; j < N; j++) r4[j & 3] += 2 * c[j] * P[j];
  const double r1 = (r4[0] + r4[1]) + (r4[2] + r4[3]);
  P[0] += P[N];
  for (size_t j = 1; j < N / 2; j++) {
    double a = P[j], b = P[N - j], sum = a + b, dif = 2 * s[j] * (a - b);
    P[j] = sum + dif, P[N - j] = sum - dif;
  }
  P[N / 2] *= 2;
  // The transform's bins: on the stack up to the voice path's largest frame.
  constexpr size_t kStack = 1024;
  double stackY[kStack + 2];
  std::vector<double> heapY;
  double* Y = stackY;
  if (N > kStack) heapY.resize(N + 2), Y = heapY.data();
  rfft(P, reinterpret_cast<cplx*>(Y), N, single);
  r[0] = Y[0];
  r[1] = r1;
  for (size_t k = 1; k < N / 2; k++) {
    r[2 * k] = Y[2 * k];
    r[2 * k + 1] = r[2 * k - 1] - Y[2 * k + 1];
  }
  r[N] = Y[N];
}

void setFlushToZero() {
#if defined(__SSE__) || defined(_M_X64)
  _mm_setcsr(_mm_getcsr() | 0x8040);
#endif
}

void warmFft() {
  for (int log2n = 7; log2n <= 11; log2n++) plan(log2n);
}

}  // namespace om
