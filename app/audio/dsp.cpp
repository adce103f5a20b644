#include "audio/dsp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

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
template <class T>
void fftSplit(T* __restrict re, T* __restrict im, size_t h, bool inverse, const T* w0re, const T* w0im) {
  const T sign = inverse ? -1 : 1;
  const T* wre = w0re + 1;
  const T* wim = w0im + 1;
  size_t m = 4;
  if (h >= 4) {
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
  for (size_t m = 0; m < h; m++) z.re[half.rev[m]] = (T)x[2 * m], z.im[half.rev[m]] = (T)x[2 * m + 1];
  fftSplit<T>(z.re, z.im, h, false, factorsRe(half, T()), factorsIm(half, T()));
  // W^k for k < h: the last stage of the plan of n points.
  const FftPlan& full = plan(log2of(n));
  const double* wr = full.re.data() + h - 1;
  const double* wi = full.im.data() + h - 1;
  double* d = reinterpret_cast<double*>(X);
  d[0] = z.re[0] + z.im[0], d[1] = 0;
  d[2 * h] = z.re[0] - z.im[0], d[2 * h + 1] = 0;
  for (size_t k = 1; k < h; k++) {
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
  SplitRoom<T> z(h);
  z.re[0] = (T)(d[0] + d[2 * h]), z.im[0] = (T)(d[0] - d[2 * h]);
  for (size_t k = 1; k < h; k++) {
    size_t j = h - k, at = half.rev[k];
    double ar = d[2 * k], ai = d[2 * k + 1], br = d[2 * j], bi = d[2 * j + 1];
    double er = ar + br, ei = ai - bi;
    double dr = ar - br, di = ai + bi;
    double or_ = dr * wr[k] + di * wi[k], oi = di * wr[k] - dr * wi[k];
    z.re[at] = (T)(er - oi), z.im[at] = (T)(ei + or_);
  }
  fftSplit<T>(z.re, z.im, h, true, factorsRe(half, T()), factorsIm(half, T()));
  for (size_t m = 0; m < h; m++) d[2 * m] = z.re[m], d[2 * m + 1] = z.im[m];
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
  double r1 = P[0] - P[N];
  for (size_t j = 1; j < N; j++) r1 += 2 * c[j] * P[j];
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
