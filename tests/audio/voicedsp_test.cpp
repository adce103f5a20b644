#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "audio/voicefx.h"
#include "signals.h"

namespace om {
namespace {

using namespace om::test;

// Every stage at once, the pitch stage included.
VoiceFx everything() {
  return {.pitch = -4, .formant = 2, .tune = 0.5, .ring = 0.3, .ringHz = 90, .drive = 0.4, .crush = 0.2,
          .lowCut = 120, .highCut = 6000, .echo = 0.3, .echoMs = 250, .reverb = 0.6, .trem = 0.3, .tremHz = 5,
          .chorus = 0.5, .whisper = 0.3, .noise = 0.2, .wobble = 0.5, .gain = 6};
}

TEST(VoiceDsp, EmptyVoicePassesSignalUndelayed) {
  voiceDSP d = newVoiceDSP();
  auto in = concat(noise(0.8, 4800), saw(220, 0.5, 9600));
  auto out = run(d, in);
  for (size_t i = 0; i < in.size(); i++) ASSERT_EQ(out[i], in[i]) << i;
  EXPECT_GT(d.f0, 0);  // the detector still runs
}

TEST(VoiceDsp, LimiterHoldsPeaksAt0Point9) {
  voiceDSP d = newVoiceDSP();
  d.setFx({.gain = 12});
  auto loud = sine(440, 1.0, 48000);
  auto out = run(d, loud);
  float peak = 0;
  for (float v : out) peak = std::max(peak, std::fabs(v));
  EXPECT_LE(peak, 0.9f);
  EXPECT_GT(peak, 0.89f);
  // It recovers: after a second of quiet signal the full +12 dB are back.
  auto quiet = run(d, sine(440, 0.05, 96000));
  EXPECT_NEAR(rms(quiet, 72000, 96000) / 0.05 * std::sqrt(2.0), std::pow(10.0, 12.0 / 20), 1e-3);
}

TEST(VoiceDsp, EmptyVoiceBringsOverloudSamplesTo0Point9) {
  voiceDSP d = newVoiceDSP();
  std::vector<float> in(kBlock, 0.1f);
  in[10] = 1.5f;
  in[11] = -1.2f;
  auto out = run(d, in);
  EXPECT_FLOAT_EQ(out[9], 0.1f);
  EXPECT_FLOAT_EQ(out[10], 0.9f);
  EXPECT_LE(std::fabs(out[11]), 0.9f);
  EXPECT_LT(out[12], 0.1f);  // the gain creeps back afterwards
  EXPECT_GT(out[12], 0.05f);
}

TEST(VoiceDsp, OutputStaysWithinFullScale) {
  voiceDSP d = newVoiceDSP();
  VoiceFx v = everything();
  v.gain = 12, v.drive = 1, v.noise = 1, v.echo = 1, v.reverb = 1;
  d.setFx(v);
  auto out = run(d, concat(saw(150, 1.0, 48000), noise(1.0, 48000)));
  for (float s : out) ASSERT_TRUE(s >= -1.0f && s <= 1.0f && std::isfinite(s));
}

// A sample that is not a number is heard as silence: the run matches one with
// zeros in those places, and nothing latches into filters or the limiter.
TEST(VoiceDsp, NonFiniteSamplesAreSilence) {
  auto clean = saw(180, 0.5, 48000);
  auto bad = clean, zeroed = clean;
  size_t at[] = {100, 5000, 5001, 12345, 40000};
  float vals[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                  -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                  std::numeric_limits<float>::infinity()};
  for (int k = 0; k < 5; k++) bad[at[k]] = vals[k], zeroed[at[k]] = 0;
  for (VoiceFx v : {VoiceFx{}, everything()}) {
    voiceDSP a = newVoiceDSP(), b = newVoiceDSP();
    a.setFx(v), b.setFx(v);
    auto oa = run(a, bad), ob = run(b, zeroed);
    ASSERT_EQ(oa, ob);
    EXPECT_GT(rms(oa, 41000, 48000), 0.01);
    EXPECT_TRUE(std::isfinite(a.lim) && a.lim > 0.1);
  }
}

TEST(VoiceDsp, CrushHoldsElevenSamplesInEighths) {
  voiceDSP d = newVoiceDSP();
  d.setFx({.crush = 1});
  auto in = sine(50, 0.8, 4800);
  auto out = run(d, in);
  for (size_t i = 0; i < in.size(); i++) {
    ASSERT_EQ(out[i] * 8, std::round(out[i] * 8)) << i;
    // The value changes only every 11th sample, taken from that sample.
    if (i % 11 == 10) {
      EXPECT_FLOAT_EQ(out[i], std::round(in[i] * 8) / 8);
    } else if (i > 10) {
      EXPECT_EQ(out[i], out[i - 1]);
    }
  }
}

// Switching to a shorter hold mid-way keeps the stage working.
TEST(VoiceDsp, CrushChangeToShorterHold) {
  voiceDSP d = newVoiceDSP();
  d.setFx({.crush = 1});
  std::vector<float> in(kBlock + 5, 0.3f);
  run(d, std::vector<float>(kBlock + 5, 0.0f));  // leaves the counter part-way
  d.setFx({.crush = 0.05});
  auto out = run(d, in);
  EXPECT_NEAR(out[3], 0.3, 0.01);
}

TEST(VoiceDsp, EchoRepeatsAfterItsDelay) {
  voiceDSP d = newVoiceDSP();
  d.setFx({.echo = 0.5, .echoMs = 100});
  std::vector<float> in(48000, 0.0f);
  in[0] = 0.5f;
  auto out = run(d, in);
  EXPECT_FLOAT_EQ(out[0], 0.5f);
  // The tap is read before the new sample goes in: one sample more than 100 ms.
  EXPECT_FLOAT_EQ(out[4801], 0.25f);                // echo x input
  EXPECT_FLOAT_EQ(out[9602], 0.5f * 0.45f * 0.5f);  // fed back at 0.45
  EXPECT_EQ(out[4800], 0.0f);
  EXPECT_EQ(out[4802], 0.0f);
}

TEST(VoiceDsp, EchoReachesItsLongestDelay) {
  voiceDSP d = newVoiceDSP();
  d.setFx({.echo = 1, .echoMs = 800});
  std::vector<float> in(48000, 0.0f);
  in[7] = 0.5f;
  auto out = run(d, in);
  EXPECT_FLOAT_EQ(out[7 + 38401], 0.5f);
}

// The echo tap is a count of samples: an amount that skipped the repair is
// clamped before it becomes one (the longest tap is the whole line, NaN gives none).
TEST(VoiceDsp, EchoTapIsClampedIntoTheLine) {
  struct Case {
    double ms;
    size_t at;
  } cases[] = {{1e12, 48000}, {INFINITY, 48000}, {-5, 1}, {NAN, 1}};
  for (const auto& c : cases) {
    voiceDSP d = newVoiceDSP();
    d.fx.echo = 0.5;
    d.fx.echoMs = c.ms;
    std::vector<float> in(48000 * 2, 0.0f);
    in[0] = 0.5f;
    auto out = run(d, in);
    EXPECT_FLOAT_EQ(out[c.at], 0.25f) << c.ms;
    for (float s : out) ASSERT_TRUE(std::isfinite(s)) << c.ms;
  }
}

TEST(VoiceDsp, RingDefaultsTo60HzWhenRateIsZero) {
  voiceDSP d = newVoiceDSP();
  d.setFx({.ring = 1, .ringHz = 0});
  auto out = run(d, std::vector<float>(48000, 0.5f));
  int flips = 0;
  for (size_t i = 1; i < out.size(); i++) flips += (out[i] > 0) != (out[i - 1] > 0);
  EXPECT_NEAR(flips, 120, 2);  // 60 Hz: two sign changes a cycle
}

TEST(VoiceDsp, LowCutKeepsItsStateWhileOff) {
  voiceDSP d = newVoiceDSP();
  d.setFx({.lowCut = 200});
  run(d, std::vector<float>(kBlock, 0.5f));
  double z1 = d.lc.z1;
  d.setFx({});
  run(d, saw(300, 0.5, kBlock * 4));
  EXPECT_EQ(d.lc.z1, z1);
  d.setFx({.lowCut = 300});
  EXPECT_EQ(d.lc.z1, z1);
}

TEST(VoiceDsp, WobbleRetunesEvery32Samples) {
  voiceDSP d = newVoiceDSP();
  d.setFx({.wobble = 1});
  float in[kBlock], out[kBlock];
  for (auto& s : in) s = 0.1f;
  d.process(in, out);
  double b0 = d.wob.b0;
  d.wph = 1.0;  // a later sweep position
  for (auto& s : in) s = 0.0f;
  d.process(in, out);
  EXPECT_NE(d.wob.b0, b0);
  // The corner set at index 224 is the one for the phase there.
  biquad want;
  want.set("lp", 300 + 2800 * (0.5 + 0.5 * std::sin(1.0 + 225 * kTwoPi * 3.2 / kRate)), 4);
  EXPECT_NEAR(d.wob.b0, want.b0, 1e-12);
}

TEST(VoiceDsp, HighCutAndLowCutShapeTheSound) {
  struct Case {
    VoiceFx v;
    double hz, wantDb, tol;
  } cases[] = {
      {{.highCut = 1000}, 4000, -48, 3},  // two second-order sections
      {{.highCut = 1000}, 200, 0, 0.1},
      {{.lowCut = 1000}, 250, -24, 2},
      {{.lowCut = 1000}, 8000, 0, 0.1},
  };
  for (const auto& c : cases) {
    voiceDSP d = newVoiceDSP();
    d.setFx(c.v);
    auto in = sine(c.hz, 0.5, 48000);
    auto out = run(d, in);
    EXPECT_NEAR(db(rms(out, 24000, 48000) / rms(in, 24000, 48000)), c.wantDb, c.tol) << c.hz;
  }
}

TEST(VoiceDsp, EveryPresetRunsFinite) {
  auto in = concat(saw(160, 0.5, 24000), noise(0.3, 24000));
  for (const auto& v : voicePresets) {
    voiceDSP d = newVoiceDSP();
    d.setFx(v);
    auto out = run(d, in);
    double e = rms(out, 0, out.size());
    EXPECT_TRUE(std::isfinite(e) && e > 0.005) << v.id << " " << e;
  }
}

}  // namespace
}  // namespace om
