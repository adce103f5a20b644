#include <gtest/gtest.h>

#include <cmath>

#include "signals.h"

namespace om {
namespace {

using namespace om::test;

constexpr size_t kSec = 48000;

TEST(Pitch, DetectorFindsSawtoothsWithinFiveCents) {
  for (double hz : {135.0, 150.0, 175.0, 200.0, 233.1, 262.0, 300.0, 347.0, 400.0, 440.0, 523.3, 600.0, 650.0, 700.0}) {
    auto track = pitchTrack(saw(hz, 0.5, kSec / 2));
    // From the fourth block on the frame holds only the tone.
    for (size_t b = 4; b < track.size(); b++)
      ASSERT_LE(std::fabs(cents(track[b], hz)), 5.0) << hz << " Hz, block " << b << ": " << track[b];
  }
}

TEST(Pitch, DetectorSilenceSinesAndLowTones) {
  auto silent = pitchTrack(std::vector<float>(kSec / 4, 0.0f));
  for (double f : silent) EXPECT_EQ(f, 0);
  auto a = pitchTrack(sine(440, 0.3, kSec / 4));
  EXPECT_LE(std::fabs(cents(a.back(), 440)), 10.0) << a.back();
  // 80 Hz lies beyond the longest lag: it is not found at its own period.
  auto low = pitchTrack(sine(80, 0.3, kSec / 4));
  EXPECT_GT(std::fabs(low.back() - 80), 8) << low.back();
  // White noise is unvoiced.
  auto n = pitchTrack(noise(0.3, kSec / 4));
  for (size_t b = 4; b < n.size(); b++) EXPECT_EQ(n[b], 0);
}

TEST(Pitch, SemisFromTargetAndCalibration) {
  struct Case {
    double pitch, target, calib, want;
  } cases[] = {
      {0, 160, 0, 12 * std::log2(160.0 / 135)},  // uncalibrated: 135 Hz
      {0, 285, 0, 0},                            // would need 12.94 semitones: no shift at all
      {0, 160, 160, 0},
      {0, 100, 200, -12},
      {0, 50, 500, 0},                           // -39.9 semitones
      {5, 0, 0, 5},                              // no target: the fixed shift
      {-7, 0, 300, -7},
      {3, 270, 0, 12},                           // a target replaces the fixed shift
      {0, 200, NAN, 12 * std::log2(200.0 / 135)},
  };
  for (const auto& c : cases) {
    voiceDSP d = newVoiceDSP();
    d.calib = c.calib;
    VoiceFx v;
    v.pitch = c.pitch, v.target = c.target;
    d.setFx(v);
    EXPECT_NEAR(d.semis(), c.want, 1e-9) << c.pitch << " " << c.target << " " << c.calib;
  }
}

TEST(Pitch, VocoderStartsOnlyAboveThresholds) {
  struct Case {
    const char* what;
    VoiceFx v;
    bool want;
  } cases[] = {
      {"empty", {}, false},
      {"formant 0.03", {.formant = 0.03}, false},
      {"formant 0.1", {.formant = 0.1}, true},
      {"formant -0.1", {.formant = -0.1}, true},
      {"pitch 0.05", {.pitch = 0.05}, false},
      {"pitch -0.06", {.pitch = -0.06}, true},
      {"tune", {.tune = 0.01}, true},
      {"mono", {.mono = 110}, true},
      {"whisper", {.whisper = 0.1}, true},
      {"out-of-reach target", {.target = 285}, false},
      {"out-of-reach target with formant", {.target = 285, .formant = 4}, true},
      {"echo and reverb only", {.echo = 1, .reverb = 1}, false},
  };
  for (const auto& c : cases) {
    voiceDSP d = newVoiceDSP();
    d.setFx(c.v);
    EXPECT_EQ(d.needPV(), c.want) << c.what;
  }
}

// With no shift the vocoder hands back its input exactly, 768 samples late:
// window normalisation gives unity level and the first frame keeps the phases.
TEST(Pitch, VocoderIsUnityAndLatencyIs768) {
  voiceDSP d = newVoiceDSP();
  VoiceFx v;
  v.tune = 1;  // starts the vocoder; noise is unvoiced, so nothing is tuned
  d.setFx(v);
  auto in = gated(noise(0.5, kSec / 2), 4000, 20000);
  auto out = run(d, in);
  double worst = 0;
  for (size_t t = 0; t + 768 < out.size(); t++) worst = std::max(worst, (double)std::fabs(out[t + 768] - in[t]));
  EXPECT_LT(worst, 1e-5);
  for (size_t t = 0; t < 768 + 4000; t++) ASSERT_LT(std::fabs(out[t]), 1e-6) << t;
  EXPECT_NEAR(rms(out, 4768, 20768) / rms(in, 4000, 20000), 1.0, 1e-4);
}

TEST(Pitch, ShifterWithinFiveCentsFromMinus12ToPlus12) {
  auto in = saw(200, 0.4, kSec / 2);
  for (int s = -12; s <= 12; s++) {
    voiceDSP d = newVoiceDSP();
    VoiceFx v;
    v.pitch = s;
    d.setFx(v);
    double want = 200 * std::exp2(s / 12.0);
    auto track = pitchTrack(run(d, in));
    double got = medianVoiced(track, 12);
    EXPECT_LE(std::fabs(cents(got, want)), 5.0) << s << " semitones: " << got << " Hz, want " << want;
    if (s == 0) continue;
    // And most blocks, not just the median, carry the shifted pitch.
    int near = 0, voiced = 0;
    for (size_t b = 12; b < track.size(); b++) {
      voiced += track[b] > 0;
      near += track[b] > 0 && std::fabs(cents(track[b], want)) <= 5;
    }
    EXPECT_GE(near, voiced * 9 / 10) << s << " semitones";
  }
}

TEST(Pitch, TargetShiftsFromCalibratedPitch) {
  voiceDSP d = newVoiceDSP();
  d.calib = 180;
  VoiceFx v;
  v.target = 240;
  d.setFx(v);
  double got = medianVoiced(pitchTrack(run(d, saw(180, 0.4, kSec / 2))), 12);
  EXPECT_LE(std::fabs(cents(got, 240)), 5.0) << got;
}

TEST(Pitch, AutoTuneAndOneNote) {
  struct Case {
    const char* what;
    VoiceFx v;
    double in, want;
  } cases[] = {
      {"full tune pulls 450 Hz to A", {.tune = 1}, 450, 440},
      {"part tune goes part of the way", {.tune = 0.45}, 450, 450 * std::pow(440.0 / 450, 0.45)},
      {"tune after a shift", {.pitch = -12, .tune = 1}, 400, 196},  // 200 Hz -> G at 196
      {"one note", {.mono = 220}, 180, 220},
      {"one note beats tune", {.tune = 0.2, .mono = 150}, 260, 150},
  };
  for (const auto& c : cases) {
    voiceDSP d = newVoiceDSP();
    d.setFx(c.v);
    auto track = pitchTrack(run(d, saw(c.in, 0.4, kSec)));
    double got = medianVoiced(track, 100);
    EXPECT_LE(std::fabs(cents(got, c.want)), 5.0) << c.what << ": " << got << " Hz, want " << c.want;
    EXPECT_GT(d.f0, 0) << c.what;  // the detector reports the input's pitch
  }
}

TEST(Pitch, TuneRatioRelaxesInUnvoicedBlocksOnly) {
  voiceDSP d = newVoiceDSP();
  d.setFx({.tune = 1});
  run(d, saw(450, 0.4, kSec / 4));
  double tuned = d.tuneRatio;
  EXPECT_NEAR(tuned, 440.0 / 450, 1e-3);
  run(d, std::vector<float>(kSec / 4, 0.0f));
  EXPECT_GT(d.tuneRatio, tuned);
  EXPECT_NEAR(d.tuneRatio, 1, 1e-3);
}

double centroid(const std::vector<float>& s, size_t from) {
  std::vector<cplx> x(4096);
  double num = 0, den = 0;
  for (size_t at = from; at + 4096 <= s.size(); at += 4096) {
    for (int i = 0; i < 4096; i++) x[i] = {s[at + i] * (0.5 - 0.5 * std::cos(kTwoPi * i / 4096)), 0};
    fft(x, false);
    for (int k = 1; k < 2048; k++) {
      double m = std::abs(x[k]);
      num += m * k, den += m;
    }
  }
  return num / den * kRate / 4096;
}

TEST(Pitch, FormantWarpMovesTheEnvelopeNotThePitch) {
  // A sawtooth through a resonance, so the envelope has a shape to move.
  auto in = saw(150, 0.4, kSec);
  biquad bp;
  bp.set("bp", 900, 3);
  for (auto& s : in) s = (float)bp(s);
  double c[3], p[3];
  int k = 0;
  for (double f : {-5.0, 0.06, 5.0}) {
    voiceDSP d = newVoiceDSP();
    d.setFx({.formant = f});
    auto out = run(d, in);
    c[k] = centroid(out, 4096);
    p[k] = medianVoiced(pitchTrack(out), 12);
    k++;
  }
  EXPECT_LT(c[0], c[1] * 0.85);
  EXPECT_GT(c[2], c[1] * 1.15);
  for (double f : p) EXPECT_LE(std::fabs(cents(f, 150)), 5.0) << f;
}

TEST(Pitch, WhisperAboveHalfLosesThePitch) {
  auto in = saw(200, 0.4, kSec / 2);
  voiceDSP d = newVoiceDSP();
  d.setFx({.whisper = 1});
  auto out = run(d, in);
  auto track = pitchTrack(out);
  int voiced = 0;
  for (size_t b = 12; b < track.size(); b++) voiced += track[b] > 0;
  EXPECT_LE(voiced, (int)(track.size() - 12) / 10);
  EXPECT_GT(rms(out, 4096, out.size()), 0.05);  // breath, not silence

  voiceDSP k = newVoiceDSP();
  k.setFx({.whisper = 0.4});
  auto kept = pitchTrack(run(k, in));
  EXPECT_LE(std::fabs(cents(medianVoiced(kept, 12), 200)), 5.0);
}

// A vocoder that starts again after an idle stretch begins from silence: the
// tail it held when it stopped is not played again.
TEST(Pitch, RestartDoesNotReplayStaleAudio) {
  voiceDSP d = newVoiceDSP();
  VoiceFx shift;
  shift.pitch = 5;
  d.setFx(shift);
  run(d, saw(200, 0.8, kSec / 4));
  d.setFx({});
  run(d, std::vector<float>(kBlock * 8, 0.0f));
  d.setFx(shift);
  auto out = run(d, std::vector<float>(kBlock * 8, 0.0f));
  for (size_t i = 0; i < out.size(); i++) ASSERT_EQ(out[i], 0.0f) << i;
}

// A low voice shifted an octave up must take the new period. Harmonics 80 or
// 90 Hz apart are closer than a 1024-point frame parts them; if the shifter
// reads them from such a frame, its output keeps the input's period, which
// shows as energy at the odd harmonics of the input.
TEST(Pitch, OctaveUpOfALowVoiceHoldsOnlyEvenHarmonics) {
  for (double hz : {80.0, 90.0, 110.0, 150.0}) {
    voiceDSP d = newVoiceDSP();
    d.setFx({.pitch = 12});
    auto out = run(d, saw(hz, 0.4, kSec * 3 / 4));
    double odd = 0, even = 0;
    for (int k = 1; k * hz < 4000; k++) (k % 2 ? odd : even) += powerAt(out, 8192, 24576, k * hz);
    EXPECT_LE(10 * std::log10(odd / even), -20.0) << hz << " Hz";
  }
}

// A shifted low voice, read from the long frame, keeps the input's level.
TEST(Pitch, ShiftedLowVoiceKeepsItsLevel) {
  for (double hz : {80.0, 90.0, 150.0}) {
    for (int s : {5, 12}) {
      voiceDSP d = newVoiceDSP();
      d.setFx({.pitch = (double)s});
      auto in = saw(hz, 0.4, kSec * 3 / 4);
      auto out = run(d, in);
      EXPECT_NEAR(db(rms(out, 8192, 32768) / rms(in, 8192, 32768)), 0.0, 3.0) << hz << " Hz, +" << s;
    }
  }
}

// The same for a speech-like low voice: a gliding sawtooth through two
// formants. Every stretch of the output repeats at the shifted period and no
// longer at the input's own, also while the voice rises out of the low range.
TEST(Pitch, ShiftedLowGlideTakesTheShiftedPeriod) {
  struct Case {
    double from, to, semis;
  } cases[] = {{85, 100, 12}, {100, 85, 11}, {80, 95, 7}, {130, 210, 12}};  // the last glides past the low range
  for (const auto& c : cases) {
    auto in = sawGlide(c.from, c.to, 0.4, kSec);
    biquad f1, f2;
    f1.set("bp", 700, 2);
    f2.set("bp", 1200, 3);
    for (auto& s : in) s = (float)(f1(s) + 0.6 * f2(s));
    voiceDSP d = newVoiceDSP();
    d.setFx({.pitch = c.semis});
    auto out = run(d, in);
    const double R = std::exp2(c.semis / 12);
    double worst = 1;
    for (size_t at = 8192; at + 2048 + 1200 < out.size(); at += 2048) {
      // The input's pitch in the middle of this stretch, 768 samples earlier.
      double hz = c.from + (c.to - c.from) * (at + 1024 - 768.0) / in.size();
      size_t lag = (size_t)std::lround(kRate / (hz * R));
      double best = 0;
      for (size_t l = lag - lag / 50; l <= lag + lag / 50; l++) best = std::max(best, corrAt(out, at, 2048, l));
      worst = std::min(worst, best);
    }
    EXPECT_GE(worst, 0.9) << c.from << " to " << c.to << " Hz, " << c.semis << " semitones";
  }
}

}  // namespace
}  // namespace om
