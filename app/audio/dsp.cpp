#include "audio/dsp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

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

double delay::frac(double x) const {
  if (!(x >= 0)) x = 0;
  double lim = (double)b.size() - 2;
  if (x > lim) x = lim > 0 ? lim : 0;
  int n = (int)x;
  double t = x - n;
  return (1 - t) * at(n) + t * at(n + 1);
}

namespace {

// Per transform size: the bit-reversal swaps and, stage after stage, the
// twiddle factors e^(-2*pi*i*k/m) for k < m/2 laid out one stage after the
// other, each computed straight from cos and sin (a running product drifts).
struct FftPlan {
  std::vector<std::pair<uint32_t, uint32_t>> swaps;
  std::vector<double> re, im;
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
    for (size_t m = 2; m <= n; m <<= 1)
      for (size_t k = 0; k < m / 2; k++) {
        double a = -kTwoPi * (double)k / (double)m;
        p.re.push_back(std::cos(a));
        p.im.push_back(std::sin(a));
      }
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

}  // namespace om
