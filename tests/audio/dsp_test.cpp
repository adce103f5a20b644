#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "signals.h"

namespace om {
namespace {

using namespace om::test;

// The steady-state gain of a filter for a sine, in dB.
double gainDb(biquad f, double hz) {
  auto s = sine(hz, 0.5, 48000);
  std::vector<float> out(s.size());
  for (size_t i = 0; i < s.size(); i++) out[i] = (float)f(s[i]);
  return db(rms(out, 24000, 48000) / rms(s, 24000, 48000));
}

TEST(Dsp, BiquadResponses) {
  struct Case {
    const char* kind;
    double f0, q, at, wantDb, tol;
  } cases[] = {
      {"lp", 1000, 0.707, 100, 0, 0.05},     {"lp", 1000, 0.707, 1000, -3.01, 0.05},
      {"lp", 1000, 0.707, 8000, -38, 1.5},   {"hp", 1000, 0.707, 10000, 0, 0.05},
      {"hp", 1000, 0.707, 1000, -3.01, 0.05}, {"hp", 1000, 0.707, 125, -36, 1.5},
      {"bp", 2000, 2, 2000, 0, 0.05},        {"bp", 2000, 2, 200, -26, 1.5},
      {"lp", 5, 0.707, 10, -3.01, 0.1},      // corners below 10 Hz are raised to 10 Hz
      {"xx", 1000, 0.707, 1000, -200, 1e9},  // an unknown kind is silent
  };
  for (const auto& c : cases) {
    biquad f;
    f.set(c.kind, c.f0, c.q);
    double g = gainDb(f, c.at);
    if (c.wantDb < -100) EXPECT_TRUE(std::isinf(g) || g < -100) << c.kind;
    else EXPECT_NEAR(g, c.wantDb, c.tol) << c.kind << " " << c.f0 << " at " << c.at;
  }
}

TEST(Dsp, RetuningKeepsFilterState) {
  biquad a, b;
  a.set("lp", 500, 0.707);
  b.set("lp", 500, 0.707);
  for (int i = 0; i < 100; i++) a(1.0), b(1.0);
  b.set("lp", 500, 0.707);
  EXPECT_EQ(a(1.0), b(1.0));
}

TEST(Dsp, PeakingEqualiser) {
  peakEQ p;
  p.setPeak(3200, 0.9, 3.5);
  EXPECT_NEAR(gainDb(p, 3200), 3.5, 0.05);
  EXPECT_NEAR(gainDb(p, 100), 0, 0.1);
  p.setPeak(1000, 1, -6);
  EXPECT_NEAR(gainDb(p, 1000), -6, 0.05);
}

TEST(Dsp, DelayLine) {
  delay d(5);
  for (int v = 1; v <= 7; v++) d.push(v);
  EXPECT_EQ(d.at(0), 7);
  EXPECT_EQ(d.at(1), 6);
  EXPECT_EQ(d.at(4), 3);
  EXPECT_EQ(d.oldest(), 3);  // the next push overwrites it
  EXPECT_DOUBLE_EQ(d.frac(1.25), 0.75 * 6 + 0.25 * 5);
  EXPECT_DOUBLE_EQ(d.frac(0), 7);
  d.push(8);
  EXPECT_EQ(d.oldest(), 4);
}

TEST(Dsp, FftMatchesTheDefinition) {
  voiceRng r;
  for (size_t n : {2u, 8u, 64u, 512u, 1024u}) {
    std::vector<cplx> x(n);
    for (auto& v : x) v = {r.uniform() - 0.5, r.uniform() - 0.5};
    for (bool inverse : {false, true}) {
      auto y = x;
      fft(y, inverse);
      double worst = 0, sign = inverse ? 1 : -1;
      for (size_t k = 0; k < n; k++) {
        cplx s = 0;
        for (size_t j = 0; j < n; j++) s += x[j] * std::polar(1.0, sign * kTwoPi * (double)(j * k % n) / n);
        worst = std::max(worst, std::abs(s - y[k]));
      }
      EXPECT_LT(worst, 1e-9 * n) << n << (inverse ? " inverse" : " forward");
    }
    auto y = x;
    fft(y, false);
    fft(y, true);  // unscaled: the round trip multiplies by n
    for (size_t k = 0; k < n; k++) ASSERT_LT(std::abs(y[k] - x[k] * (double)n), 1e-9 * n);
  }
  std::vector<cplx> odd = {1, 2, 3};
  fft(odd, false);
  EXPECT_EQ(odd[1], cplx(2));
}

// The real-input transforms against the complex one, both ways (the inverse
// ignores the imaginary parts of bins 0 and n/2, as the real part of the
// complex inverse does).
TEST(Dsp, RealTransformsMatchTheComplexOne) {
  voiceRng r;
  for (size_t n : {4u, 8u, 512u, 1024u, 2048u, 4096u}) {
    std::vector<double> x(n);
    for (auto& v : x) v = r.uniform() - 0.5;
    std::vector<cplx> full(x.begin(), x.end()), X(n / 2 + 1);
    fft(full, false);
    rfft(x.data(), X.data(), n);
    double worst = 0;
    for (size_t k = 0; k <= n / 2; k++) worst = std::max(worst, std::abs(X[k] - full[k]));
    EXPECT_LT(worst, 1e-12 * n) << n << " forward";

    for (auto& v : X) v = {r.uniform() - 0.5, r.uniform() - 0.5};
    full.assign(n, 0.0);
    for (size_t k = 0; k <= n / 2; k++) full[k] = X[k];
    full[0].imag(0), full[n / 2].imag(0);
    for (size_t k = 1; k < n / 2; k++) full[n - k] = std::conj(X[k]);
    fft(full, true);
    const double* y = irfft(X.data(), n);
    worst = 0;
    for (size_t i = 0; i < n; i++) worst = std::max(worst, std::fabs(y[i] - full[i].real()));
    EXPECT_LT(worst, 1e-12 * n) << n << " inverse";
  }
}

// The single-precision cores against the double ones: within a few units in
// float's last place of the largest value, both ways and for the
// autocorrelation.
TEST(Dsp, SinglePrecisionTransformsStayClose) {
  voiceRng r;
  for (size_t n : {8u, 512u, 1024u, 2048u}) {
    std::vector<double> x(n), P(n / 2 + 1), P2(n / 2 + 1), want(n / 2 + 1), got(n / 2 + 1);
    for (auto& v : x) v = r.uniform() - 0.5;
    std::vector<cplx> X(n / 2 + 1), Y(n / 2 + 1);
    rfft(x.data(), X.data(), n);
    rfft(x.data(), Y.data(), n, true);
    double worst = 0, big = 0;
    for (size_t k = 0; k <= n / 2; k++)
      worst = std::max(worst, std::abs(X[k] - Y[k])), big = std::max(big, std::abs(X[k]));
    EXPECT_LT(worst, 1e-6 * big) << n << " forward";

    for (size_t k = 0; k <= n / 2; k++) P[k] = P2[k] = std::norm(X[k]);
    acfFromPower(P.data(), want.data(), n);
    acfFromPower(P2.data(), got.data(), n, true);
    worst = 0;
    for (size_t m = 0; m <= n / 2; m++) worst = std::max(worst, std::fabs(got[m] - want[m]));
    EXPECT_LT(worst, 1e-6 * want[0]) << n << " autocorrelation";

    Y = X;
    const double* a = irfft(X.data(), n);
    const double* b = irfft(Y.data(), n, true);
    worst = 0, big = 0;
    for (size_t i = 0; i < n; i++)
      worst = std::max(worst, std::fabs(a[i] - b[i])), big = std::max(big, std::fabs(a[i]));
    EXPECT_LT(worst, 1e-6 * big) << n << " inverse";
  }
}

// The autocorrelation from a power spectrum against the inverse transform of
// that spectrum.
TEST(Dsp, AutocorrelationFromPowerMatchesTheInverse) {
  voiceRng r;
  for (size_t n : {8u, 16u, 1024u, 2048u}) {
    std::vector<double> P(n / 2 + 1), got(n / 2 + 1);
    for (auto& v : P) v = r.uniform();
    std::vector<cplx> X(P.begin(), P.end());
    const double* want = irfft(X.data(), n);
    acfFromPower(P.data(), got.data(), n);
    double worst = 0;
    for (size_t m = 0; m <= n / 2; m++) worst = std::max(worst, std::fabs(got[m] - want[m]));
    EXPECT_LT(worst, 1e-12 * n) << n;
  }
}

// The fast forms against the library over wide ranges, with the signed zeros
// and axes that pick atan2's quadrant.
TEST(Dsp, FastFunctionsFollowTheLibrary) {
  voiceRng r;
  voiceRng rExp;  // its own draws, so the others see the same arguments as ever
  double worstAtan = 0, worstSin = 0, worstWrap = 0, worstTanh = 0, worstExp = 0;
  std::vector<double> ys, xs;  // for the single-precision block form
  for (int i = 0; i < 200000; i++) {
    double y = (r.uniform() - 0.5) * std::exp2(r.below(60) - 30), x = (r.uniform() - 0.5) * std::exp2(r.below(60) - 30);
    worstAtan = std::max(worstAtan, std::fabs(fastAtan2(y, x) - std::atan2(y, x)));
    ys.push_back(y), xs.push_back(x);
    double v = (r.uniform() - 0.5) * 2e4, s, c;
    fastSinCos(v, s, c);
    worstSin = std::max({worstSin, std::fabs(s - std::sin(v)), std::fabs(c - std::cos(v))});
    worstWrap = std::max(worstWrap, std::fabs(wrapPi(v) - std::remainder(v, kTwoPi)));
    double t = (r.uniform() - 0.5) * 60;
    worstTanh = std::max(worstTanh, std::fabs(fastTanh(t) - std::tanh(t)));
    double e = (rExp.uniform() - 0.5) * 1400;
    worstExp = std::max(worstExp, std::fabs(fastExp(e) / std::exp(e) - 1));
  }
  EXPECT_LT(worstAtan, 1e-12);
  EXPECT_LT(worstSin, 1e-14);
  EXPECT_LT(worstWrap, 1e-11);
  EXPECT_LT(worstTanh, 1e-15);
  EXPECT_LT(worstExp, 1e-15);  // relative
  for (double y : {0.0, -0.0, 1.0, -1.0})
    for (double x : {0.0, -0.0, 1.0, -1.0}) {
      EXPECT_DOUBLE_EQ(fastAtan2(y, x), std::atan2(y, x)) << y << " " << x;
      ys.push_back(y), xs.push_back(x);
    }
  std::vector<double> a(ys.size());
  atan2Block(ys.data(), xs.data(), a.data(), (int)ys.size());
  double worstBlock = 0;
  for (size_t i = 0; i < a.size(); i++) worstBlock = std::max(worstBlock, std::fabs(a[i] - std::atan2(ys[i], xs[i])));
  EXPECT_LT(worstBlock, 5e-7);
  // Bins from magnitudes and phases, against the library's polar form.
  std::vector<double> mags, phases;
  for (int i = 0; i < 20000; i++) mags.push_back(r.uniform() * 100), phases.push_back((r.uniform() - 0.5) * 40);
  std::vector<cplx> bins(mags.size());
  polarBlock(mags.data(), phases.data(), bins.data(), (int)bins.size());
  double worstPolar = 0;
  for (size_t i = 0; i < bins.size(); i++)
    worstPolar = std::max(worstPolar, std::abs(bins[i] - std::polar(mags[i], phases[i])) / mags[i]);
  EXPECT_LT(worstPolar, 3e-7);
}

}  // namespace
}  // namespace om
