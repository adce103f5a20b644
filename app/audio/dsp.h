// Signal building blocks shared by the voice effects, the pitch stage and the
// microphone cleaner. Everything runs at 48 kHz in 64-bit floats.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace om {

inline constexpr double kRate = 48000;
inline constexpr int kBlock = 256;  // samples per block handed to the processors
inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 2 * kPi;

using cplx = std::complex<double>;

// One second-order section in transposed direct form II. Setting coefficients
// keeps z1 and z2, so a filter can be retuned while sound runs through it.
struct biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double z1 = 0, z2 = 0;

  // "lp", "hp" or "bp" (constant 0 dB peak) at f Hz (clamped into 10..21600);
  // any other kind makes the section silent.
  void set(std::string_view kind, double f, double q);
  double operator()(double x) {
    double y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
  }
  // The filter over n samples in place: the same response as calling it
  // sample by sample, and the same z1 and z2 after, with the sums taken in
  // another order (within a few units in the last place). Each output then
  // waits on one product and one difference after the one before it, not
  // four steps, so a block runs about twice as fast.
  void run(double* x, int n) { runPair(*this, nullptr, x, n); }
  // a, then b (when not null), over n samples in place, in one pass so the
  // two filters' feedback paths overlap in time.
  static void runPair(biquad& a, biquad* b, double* x, int n);
};

// A biquad tuned as a peaking equaliser.
struct peakEQ : biquad {
  void setPeak(double f, double q, double gainDb);
};

// A ring delay line of fixed length; i is the index of the newest sample.
struct delay {
  std::vector<double> b;
  int i = 0;

  explicit delay(int length = 1) : b(length > 0 ? length : 1, 0.0) {}
  void push(double x) {
    if (++i == (int)b.size()) i = 0;
    b[i] = x;
  }
  // The sample k steps behind the newest (0 = newest); k is taken modulo the length.
  double at(int k) const {
    int n = (int)b.size();
    if ((unsigned)k >= (unsigned)n) k %= n;  // now -n < k < n
    int j = i - k;
    if (j < 0) j += n;
    else if (j >= n) j -= n;
    return b[j];
  }
  // The sample the next push overwrites.
  double oldest() const { return b[i + 1 == (int)b.size() ? 0 : i + 1]; }
  // The value x samples behind the newest, linearly interpolated.
  double frac(double x) const {
    if (!(x >= 0)) x = 0;
    double lim = (double)b.size() - 2;
    if (x > lim) x = lim > 0 ? lim : 0;
    int n = (int)x;
    double t = x - n;
    // n and n + 1 lie within the line, so each index wraps at most once.
    const int sz = (int)b.size();
    int j = i - n;
    j += j < 0 ? sz : 0;
    int j1 = j - 1;
    j1 += j1 < 0 ? sz : 0;
    return (1 - t) * b[j] + t * b[j1];
  }
};

// In-place iterative radix-2 transform, unscaled in both directions (the
// forward one uses e^(-2*pi*i/m)). A length that is not a power of two is
// left unchanged.
void fft(cplx* data, size_t n, bool inverse);
inline void fft(std::vector<cplx>& data, bool inverse) { fft(data.data(), data.size(), inverse); }

// Transforms of real signals through one complex transform of half the length
// (n a power of two, 4 or more). rfft: the forward transform of x[0..n-1]
// into its bins X[0..n/2]. irfft: the unscaled inverse of the spectrum whose
// bins 0..n/2 are in X (the rest its mirror image; the imaginary parts of bins
// 0 and n/2 are taken as zero), written as n real samples over X's own memory;
// answers that memory. single: the complex transform at their core runs in
// single precision, four points at a time (errors near 1e-7 of the frame's
// largest value instead of 1e-16), for the voice path's frames.
void rfft(const double* x, cplx* X, size_t n, bool single = false);
double* irfft(cplx* X, size_t n, bool single = false);
// The circular autocorrelation of a real frame of n points (n a power of two,
// 8 or more) from its power spectrum: P holds bins 0..n/2 (the rest mirror
// them) and is used as scratch; r receives lags 0..n/2 at the scale irfft of
// the power spectrum gives. The spectrum is even, so one real transform of n/2
// points does the work of irfft's complex one of n/2.
void acfFromPower(double* P, double* r, size_t n, bool single = false);
// Builds the tables of every transform the voice path uses, so no block is
// the first to need one.
void warmFft();

// Flush-to-zero and denormals-are-zero for the calling thread: a decaying
// filter or reverb tail never drops into the slow subnormal range.
void setFlushToZero();

// Fast forms of the library's functions for the per-sample and per-bin loops,
// each within a few units in the last place of the library's answer (the
// arc tangent within 3e-13) and written so the compiler keeps them inline.

// The nearest whole number to x (halves to even), for |x| below 2^51.
inline double nearestWhole(double x) {
  // Adding 1.5 * 2^52 drops the fraction (the builds never reassociate sums).
  constexpr double kMagic = 6755399441055744.0;
  return (x + kMagic) - kMagic;
}

// The angle x brought into -pi..pi, for |x| below 10^15.
inline double wrapPi(double x) { return x - kTwoPi * nearestWhole(x * (1 / kTwoPi)); }

// atan2(y, x) for finite arguments, without branches, so a loop over it
// runs two at a time.
inline double fastAtan2(double y, double x) {
  double ax = std::fabs(x), ay = std::fabs(y);
  double mx = std::max(ax, ay), mn = std::min(ax, ay);
  // With t = mn / mx (0..1), and above tan(pi/8) atan t = pi/4 + atan((t - 1)
  // / (t + 1)), the argument u comes from one quotient either way. No
  // quotient sits behind a condition (the compiler keeps a division that
  // might trap out of a vector loop), and none divides by 0.
  bool up = mn > 0.41421356237309503 * mx;
  double k = up ? 1.0 : 0.0;
  double u = (mn - k * mx) / std::max(mx + k * mn, 1e-300), w = u * u;
  double p = ((((((-0.037655320648088436 * w + 0.069742085005921176) * w - 0.089925547333252698) * w +
                 0.11103456996884961) * w - 0.1428538654757617) * w + 0.19999993052852458) * w -
              0.33333333276904092) * w + 0.99999999999924372;
  double a = (up ? kPi / 4 : 0.0) + u * p;
  a = ay > ax ? kPi / 2 - a : a;
  a = std::copysign(1.0, x) < 0 ? kPi - a : a;  // -0 too, as the library does
  return std::copysign(a, y);
}

// atan2(y[i], x[i]) into a[i] for i < n, four at a time in single precision
// (within 5e-7 of the library's answer where x and y lie within 1e-30..1e30
// of each other's size), for the vocoder's phase steps.
void atan2Block(const double* y, const double* x, double* a, int n);

// out[i] = m[i] e^(i p[i]) for i < n, four at a time in single precision
// (within 3e-7 of m[i] where |p[i]| is below 100), for the vocoder's bins.
void polarBlock(const double* m, const double* p, cplx* out, int n);

// sin x and cos x for |x| below 10^6, without branches.
inline void fastSinCos(double x, double& s, double& c) {
  double q = nearestWhole(x * (2 / kPi));
  // x - q * pi/2 in two steps, so the reduction keeps its precision.
  double r = (x - q * 1.5707963267341256) - q * 6.0771005065061922e-11;
  double w = r * r, ps = 1.58899428502527e-10, pc = 2.0624497250532075e-09;
  ps = ((((((ps * w - 2.5050020929394513e-08) * w + 2.7557304688193804e-06) * w - 0.00019841269791373993) * w +
          0.0083333333332558483) * w - 0.16666666666665997) * w + 0.99999999999999956) * r;
  pc = (((((pc * w - 2.7555095762338547e-07) * w + 2.480157751449242e-05) * w - 0.001388888886723853) * w +
         0.041666666666454806) * w - 0.49999999999999173) * w + 0.99999999999999956;
  // Quarter turns: (sin, cos) becomes (cos, -sin), (-sin, -cos), (-cos, sin).
  int k = (int)q & 3;
  double so = k & 1 ? pc : ps, co = k & 1 ? ps : pc;
  s = k & 2 ? -so : so;
  c = (k + 1) & 2 ? -co : co;
}

// e^x for |x| below 700, without branches: e^r (|r| <= ln2 / 2) from its
// series to the 13th power, times 2^k written straight into the exponent.
inline double fastExp(double x) {
  double k = nearestWhole(x * 1.4426950408889634);
  // x - k ln 2 with ln 2 in two parts, the first exact in any product k ln2hi.
  double r = (x - k * 6.93147180369123816490e-01) - k * 1.90821492927058770002e-10;
  // The series in pairs of terms, then pairs of those (a shallow tree rather
  // than one long chain of products, so successive calls overlap).
  double r2 = r * r, r4 = r2 * r2, r8 = r4 * r4;
  double s0 = (1 + r) + r2 * (1.0 / 2 + r * (1.0 / 6));
  double s1 = (1.0 / 24 + r * (1.0 / 120)) + r2 * (1.0 / 720 + r * (1.0 / 5040));
  double s2 = (1.0 / 40320 + r * (1.0 / 362880)) + r2 * (1.0 / 3628800 + r * (1.0 / 39916800));
  double s3 = 1.0 / 479001600 + r * (1.0 / 6227020800);
  double p = (s0 + r4 * s1) + r8 * (s2 + r4 * s3);
  // k + 1023 stands in the low bits of this sum; the shift keeps them alone.
  double biased = (k + 1023) + 6755399441055744.0;
  uint64_t bits;
  std::memcpy(&bits, &biased, sizeof bits);
  bits <<= 52;
  double scale;
  std::memcpy(&scale, &bits, sizeof scale);
  return p * scale;
}

// tanh x through one exponential (beyond |x| = 20 it is +-1 in doubles).
inline double fastTanh(double x) { return 1 - 2 / (fastExp(std::clamp(2 * x, -40.0, 40.0)) + 1); }

// sin(p + step), sin(p + 2 step), ..., sin(p + n step) into s, and the
// cosines into c when it is not null, by turning (cos, sin) from exact values
// at p: two turns side by side, the odd and the even samples, each by 2 step.
// Over one block the turns drift by a few units in the last place, so the
// caller keeps its own phase and starts again each block.
void sineBlock(double p, double step, int n, double* s, double* c = nullptr);

// The phase p moved on by `by` (0 or more) and brought back within one turn.
inline double advance(double p, double by) {
  double q = p + by;
  return q - kTwoPi * std::floor(q * (1 / kTwoPi));
}

// A small deterministic pseudo-random source (splitmix64).
struct voiceRng {
  uint64_t s = 7;
  uint64_t next() {
    uint64_t z = (s += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1).
  double uniform() { return (double)(next() >> 11) * (1.0 / 9007199254740992.0); }
  // Uniform integer in 0..n-1 (n > 0).
  int below(int n) { return (int)(uniform() * n); }
};

// A sample that is not a finite number is heard as silence: one NaN from a
// driver must not stay in filter or limiter state for the rest of the run.
inline double finiteOr0(double x) { return std::isfinite(x) ? x : 0.0; }

// A count of samples from an amount: truncated after clamping into lo..hi, so
// a huge or NaN amount never reaches an undefined conversion (NaN gives lo).
inline int toCount(double v, int lo, int hi) {
  if (!(v >= lo)) return lo;
  if (v >= hi) return hi;
  return (int)v;
}

}  // namespace om
