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

// Twiddle factors e^(-2*pi*i*k/n) for k < n/2, one table per power of two,
// computed once each straight from cos and sin (a running product would drift).
const std::vector<cplx>& twiddles(int log2n) {
  static std::array<std::once_flag, 31> once;
  static std::array<std::vector<cplx>, 31> tables;
  std::call_once(once[log2n], [log2n] {
    size_t n = size_t(1) << log2n;
    auto& t = tables[log2n];
    t.resize(n / 2);
    for (size_t k = 0; k < n / 2; k++) {
      double a = -kTwoPi * (double)k / (double)n;
      t[k] = {std::cos(a), std::sin(a)};
    }
  });
  return tables[log2n];
}

}  // namespace

void fft(cplx* data, size_t n, bool inverse) {
  if (n < 2 || (n & (n - 1)) != 0 || n > (size_t(1) << 30)) return;
  int log2n = 0;
  while ((size_t(1) << log2n) < n) log2n++;
  // Bit-reversed order.
  for (size_t i = 1, j = 0; i < n; i++) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(data[i], data[j]);
  }
  const cplx* tw = twiddles(log2n).data();
  // Plain real arithmetic: std::complex's operator* checks for infinities on
  // every product, which costs more than the transform itself.
  double* d = reinterpret_cast<double*>(data);
  double sign = inverse ? -1.0 : 1.0;
  for (size_t m = 2; m <= n; m <<= 1) {
    size_t half = m / 2, step = n / m;
    for (size_t g = 0; g < n; g += m) {
      for (size_t k = 0; k < half; k++) {
        double wr = tw[k * step].real(), wi = sign * tw[k * step].imag();
        double* a = d + 2 * (g + k);
        double* b = d + 2 * (g + k + half);
        double tr = wr * b[0] - wi * b[1], ti = wr * b[1] + wi * b[0];
        b[0] = a[0] - tr, b[1] = a[1] - ti;
        a[0] += tr, a[1] += ti;
      }
    }
  }
}

}  // namespace om
