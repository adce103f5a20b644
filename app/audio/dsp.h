// Signal building blocks shared by the voice effects, the pitch stage and the
// microphone cleaner. Everything runs at 48 kHz in 64-bit floats.
#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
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
    int j = (i - k % n + n) % n;
    return b[j];
  }
  // The sample the next push overwrites.
  double oldest() const { return b[i + 1 == (int)b.size() ? 0 : i + 1]; }
  // The value x samples behind the newest, linearly interpolated.
  double frac(double x) const;
};

// In-place iterative radix-2 transform, unscaled in both directions (the
// forward one uses e^(-2*pi*i/m)). A length that is not a power of two is
// left unchanged.
void fft(cplx* data, size_t n, bool inverse);
inline void fft(std::vector<cplx>& data, bool inverse) { fft(data.data(), data.size(), inverse); }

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
