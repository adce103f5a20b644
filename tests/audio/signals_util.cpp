/*
 * Builds repeatable test signals and measures what comes out of the voice processors. A typical
 * test makes a signal, sends it through one of the run overloads, which cut it into blocks and
 * pass them on in order, and then compares level, pitch or similarity over a range of samples. The
 * processors keep state between calls, so a second run on the same object continues where the
 * first stopped.
 */
#include "signals.h"

#include <algorithm>

namespace om::test {

std::vector<float> sine(double hz, double amp, size_t n, double phase) {
  std::vector<float> s(n);
  // The phase is worked out from the index each time, so no rounding error builds up over a long
  // signal.
  for (size_t i = 0; i < n; i++) s[i] = (float)(amp * std::sin(kTwoPi * hz * i / kRate + phase));
  return s;
}

std::vector<float> saw(double hz, double amp, size_t n) {
  std::vector<double> acc(n, 0.0);
  // 200 Hz gives 100 harmonics. Stopping at 20 kHz keeps them below half the sample rate, where
  // they would fold back.
  int harmonics = (int)(20000 / hz);
  for (int k = 1; k <= harmonics; k++) {
    // A rotating phasor keeps this cheap; renormalised now and then.
    double w = kTwoPi * hz * k / kRate, c = std::cos(w), s = std::sin(w), re = 1, im = 0;
    for (size_t i = 0; i < n; i++) {
      acc[i] += im / k;
      // The new real part waits in nr because the next line still needs the old one.
      double nr = re * c - im * s;
      im = re * s + im * c;
      re = nr;
      if ((i & 1023) == 1023) {
        double m = std::sqrt(re * re + im * im);
        re /= m, im /= m;
      }
    }
  }
  std::vector<float> out(n);
  // The sum of sin(kx)/k peaks near pi/2, so 2/pi brings it to about amp.
  for (size_t i = 0; i < n; i++) out[i] = (float)(amp * 2 / kPi * acc[i]);
  return out;
}

std::vector<float> sawGlide(double hzFrom, double hzTo, double amp, size_t n) {
  std::vector<float> out(n);
  double ph = 0;  // in turns of the fundamental
  for (size_t i = 0; i < n; i++) {
    double hz = hzFrom + (hzTo - hzFrom) * i / n, x = 0;
    // The number of harmonics follows the pitch: 199 at 100 Hz, 49 at 400 Hz.
    for (int k = 1; k * hz < 20000; k++) x += std::sin(kTwoPi * k * ph) / k;
    out[i] = (float)(amp * 2 / kPi * x);
    // The phase is accumulated because the pitch changes; hz times i would make it jump. Dropping
    // whole turns changes nothing, since k is whole.
    ph += hz / kRate;
    ph -= std::floor(ph);
  }
  return out;
}

std::vector<float> noise(double amp, size_t n, uint64_t seed) {
  voiceRng r;
  r.s = seed;
  std::vector<float> s(n);
  for (auto& v : s) v = (float)(amp * (2 * r.uniform() - 1));
  return s;
}

std::vector<float> gated(std::vector<float> s, size_t from, size_t to) {
  for (size_t i = 0; i < s.size(); i++)
    if (i < from || i >= to) s[i] = 0;
  return s;
}

std::vector<float> concat(std::vector<float> a, const std::vector<float>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<float> run(voiceDSP& d, const std::vector<float>& in) {
  std::vector<float> s = in;
  // Rounds up to whole blocks: with blocks of 256, 300 samples become 512. The result can thus be
  // longer than the input.
  s.resize((s.size() + kBlock - 1) / kBlock * kBlock, 0.0f);
  std::vector<float> out(s.size());
  for (size_t b = 0; b < s.size(); b += kBlock) d.process(&s[b], &out[b]);
  return out;
}

std::vector<float> run(micCleaner& c, const std::vector<float>& in) {
  std::vector<float> s = in;
  s.resize((s.size() + kBlock - 1) / kBlock * kBlock, 0.0f);
  // The cleaner works in place, so the padded copy is also the output.
  for (size_t b = 0; b < s.size(); b += kBlock) c.process(&s[b]);
  return s;
}

double rms(const std::vector<float>& s, size_t from, size_t to) {
  double q = 0;
  // The end is held to the signal's length; an empty range gives 0.
  to = std::min(to, s.size());
  for (size_t i = from; i < to; i++) q += (double)s[i] * s[i];
  return to > from ? std::sqrt(q / (to - from)) : 0;
}

double db(double ratio) { return 20 * std::log10(ratio); }

double cents(double f, double ref) { return 1200 * std::log2(f / ref); }

// Correlates with a cosine and a sine, so the phase of the tone does not matter. The sum is not
// divided by n: compare only powers taken with the same n, and keep from + n within the signal.
double powerAt(const std::vector<float>& s, size_t from, size_t n, double hz) {
  double re = 0, im = 0;
  for (size_t i = 0; i < n; i++) {
    double w = (0.5 - 0.5 * std::cos(kTwoPi * i / n)) * s[from + i];
    re += w * std::cos(kTwoPi * hz * i / kRate);
    im += w * std::sin(kTwoPi * hz * i / kRate);
  }
  return re * re + im * im;
}

// Needs from + n + lag samples. A signal that repeats every lag samples gives 1, and a silent
// stretch gives 0.
double corrAt(const std::vector<float>& s, size_t from, size_t n, size_t lag) {
  double xy = 0, xx = 0, yy = 0;
  for (size_t i = from; i < from + n; i++) {
    xy += (double)s[i] * s[i + lag];
    xx += (double)s[i] * s[i];
    yy += (double)s[i + lag] * s[i + lag];
  }
  return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
}

std::vector<double> pitchTrack(const std::vector<float>& s) {
  voiceDSP d = newVoiceDSP();
  std::vector<double> out;
  double blk[kBlock];
  // A last partial block is dropped here, whereas run pads it.
  for (size_t b = 0; b + kBlock <= s.size(); b += kBlock) {
    for (int i = 0; i < kBlock; i++) blk[i] = s[b + i];
    out.push_back(d.detectTime(blk));
  }
  return out;
}

double medianVoiced(const std::vector<double>& v, size_t from) {
  std::vector<double> x;
  for (size_t i = from; i < v.size(); i++)
    if (v[i] > 0) x.push_back(v[i]);
  if (x.empty()) return 0;
  std::sort(x.begin(), x.end());
  // With an even count this is the upper of the two middle values.
  return x[x.size() / 2];
}

}  // namespace om::test
