/*
 * Checks the microphone cleaner stage by stage: noise suppression, rumble and presence filters,
 * level meter, gate and automatic gain. Each test sets up a cleaner with only the stages it needs,
 * runs a synthetic signal through it and compares levels or single samples with figures worked out
 * beforehand. The cleaner carries its state from block to block, so several tests run one object
 * twice to see what the first signal left behind. Much of the timing is counted in whole blocks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "signals.h"

namespace om {
namespace {

using namespace om::test;

// Settings a test does not name keep the defaults of MicClean.
micCleaner cleaner(MicClean cfg) {
  micCleaner c = newMicCleaner();
  c.cfg = cfg;
  return c;
}

TEST(MicCleaner, OffLeavesSignalUntouchedAndUndelayed) {
  micCleaner c = cleaner({});
  auto in = concat(noise(0.5, 4800), saw(200, 0.5, 4800));
  auto out = run(c, in);
  // Exact equality, with no tolerance: with the stages off, the samples must pass through
  // unchanged.
  for (size_t i = 0; i < in.size(); i++) ASSERT_EQ(out[i], in[i]) << i;
  EXPECT_TRUE(c.open);
}

TEST(MicCleaner, SuppressorDelaysBy256) {
  for (int ns = 1; ns <= 3; ns++) {
    micCleaner c = cleaner({.NS = ns});
    // After digital silence the noise estimate is tiny, so a loud burst passes whole.
    auto in = gated(noise(0.5, 24000), 5120, 15000);
    auto out = run(c, in);
    double worst = 0;
    // Output sample t + 256 is compared with input sample t, so a different delay would show as a
    // large error.
    for (size_t t = 0; t + 256 < out.size(); t++) worst = std::max(worst, (double)std::fabs(out[t + 256] - in[t]));
    EXPECT_LT(worst, 2e-3) << ns;
    EXPECT_LT(rms(out, 5120, 5376), 1e-6) << ns;  // nothing before the delay
  }
}

TEST(MicCleaner, SuppressorSwitchedBackOnDoesNotReplayOldAudio) {
  micCleaner c = cleaner({.NS = 2});
  run(c, noise(0.5, kBlock * 40));
  c.cfg.NS = 0;
  // Silence while the suppressor is off; anything heard after switching it on again could only
  // come from the loud noise before.
  run(c, std::vector<float>(kBlock * 4, 0.0f));
  c.cfg.NS = 2;
  auto out = run(c, std::vector<float>(kBlock * 4, 0.0f));
  for (size_t i = 0; i < out.size(); i++) ASSERT_EQ(out[i], 0.0f) << i;
}

TEST(MicCleaner, SuppressionStrengths) {
  // Steady background noise with a tone appearing later.
  size_t n = 48000 * 4;
  auto bg = noise(0.01, n, 3);
  auto tone = gated(sine(1000, 0.2, n), 48000 * 3, n);
  std::vector<float> in(n);
  for (size_t i = 0; i < n; i++) in[i] = bg[i] + tone[i];
  double last = 0;
  for (int ns = 1; ns <= 3; ns++) {
    micCleaner c = cleaner({.NS = ns});
    auto out = run(c, in);
    // Measured in the third second, after the noise estimate has had two seconds to settle and
    // before the tone starts.
    double cut = db(rms(out, 48000 * 2, 48000 * 3) / rms(bg, 48000 * 2, 48000 * 3));
    // Leaves out the first 0.1 s of the tone, where the suppressor is still adapting.
    double kept = db(rms(out, 48000 * 3 + 4800, n) / rms(in, 48000 * 3 + 4800, n));
    EXPECT_LT(cut, -6) << ns;
    if (ns > 1) {
      EXPECT_LT(cut, last - 3) << ns;  // each strength removes more
    }
    EXPECT_NEAR(kept, 0, 1) << ns;
    last = cut;
  }
}

TEST(MicCleaner, RumbleAndPresence) {
  struct Case {
    MicClean cfg;
    double hz, wantDb, tol;
  } cases[] = {
      {{.Rumble = true}, 30, -38, 3}, {{.Rumble = true}, 90, -6, 0.2},   {{.Rumble = true}, 1000, 0, 0.1},
      {{.Clear = true}, 3200, 3.5, 0.1}, {{.Clear = true}, 150, 0, 0.1},
  };
  for (const auto& c : cases) {
    micCleaner m = cleaner(c.cfg);
    auto in = sine(c.hz, 0.3, 48000);
    auto out = run(m, in);
    // Only the second half is measured, so the filters' start-up does not count.
    EXPECT_NEAR(db(rms(out, 24000, 48000) / rms(in, 24000, 48000)), c.wantDb, c.tol) << c.hz;
  }
}

TEST(MicCleaner, LevelAndThreshold) {
  // 187.5 Hz fits a block exactly, so every block has the tone's RMS.
  micCleaner c = cleaner({.Sens = -40});
  // A sine's RMS is its peak divided by the square root of 2, so this one has an RMS of 0.1, which
  // is -20 dB.
  run(c, sine(187.5, 0.1 * std::sqrt(2.0), kBlock * 4));
  EXPECT_NEAR(c.lvlDb, -20, 1e-3);
  EXPECT_EQ(c.thDb, -40);

  struct Case {
    double rmsDb, wantTh;
  } cases[] = {{-70, -60}, {-30, -25}, {-50, -40}};
  // With Auto on, the threshold settles 10 dB above the steady level and Sens is not used: -50
  // gives -40. At -30 it would be -20 but is held at -25.
  for (const auto& k : cases) {
    micCleaner a = cleaner({.Sens = -10, .Auto = true});
    // 20 seconds give the slowly rising floor time to reach the level.
    run(a, sine(187.5, std::pow(10, k.rmsDb / 20) * std::sqrt(2.0), 48000 * 20));
    EXPECT_NEAR(a.thDb, k.wantTh, 0.3) << k.rmsDb;
  }
}

TEST(MicCleaner, FloorRisesAbout2DbPerSecond) {
  micCleaner c = cleaner({});
  run(c, sine(187.5, 0.001 * std::sqrt(2.0), 48000 * 10));  // floor settles near -60
  double f0 = c.floorDb;
  run(c, sine(187.5, 0.3, 48000 * 5));
  // Five seconds at 2 dB each make 10 dB, however loud the new sound is.
  EXPECT_NEAR(c.floorDb - f0, 10, 0.1);
}

TEST(MicCleaner, GateTiming) {
  micCleaner c = cleaner({.Sens = -40});
  std::vector<float> loud(kBlock * 20, 0.1f), soft(kBlock * 80, 0.001f);  // -20 dB, then -60 dB
  auto in = concat(loud, soft);
  auto out = run(c, in);
  size_t quiet = loud.size();
  // Open through 46 quiet blocks of hold.
  for (size_t i = 0; i < quiet + 46 * kBlock; i++) ASSERT_EQ(out[i], in[i]) << i;
  // Then a 60 ms fade: 2880 samples.
  size_t fade = quiet + 46 * kBlock;
  // The first faded sample is already one step down, so the gain reaches zero at the 2880th
  // sample, index 2879.
  EXPECT_NEAR(out[fade] / in[fade], 1 - 1.0 / 2880, 1e-6);
  EXPECT_NEAR(out[fade + 1439] / in[fade + 1439], 0.5, 1e-3);
  for (size_t i = fade + 2879; i < out.size(); i++) ASSERT_EQ(out[i], 0.0f) << i;
  EXPECT_FALSE(c.open);

  // Opening takes 192 samples.
  auto again = run(c, loud);
  // The same cleaner goes on with its gate shut; index 95 is the 96th of 192 steps, so half open.
  EXPECT_NEAR(again[95] / loud[95], 96.0 / 192, 1e-6);
  for (size_t i = 191; i < again.size(); i++) ASSERT_EQ(again[i], loud[i]) << i;
  EXPECT_TRUE(c.open);
}

TEST(MicCleaner, GateExtremes) {
  auto in = sine(187.5, 0.5, kBlock * 188);
  micCleaner open = cleaner({.Sens = -80});
  // A second of silence is long enough to shut a gate that can shut.
  run(open, std::vector<float>(48000, 0.0f));
  EXPECT_EQ(run(open, in), in);  // -80: always open, even after silence

  micCleaner shut = cleaner({.Sens = 0});
  auto out = run(shut, in);
  EXPECT_EQ(rms(out, 4800, out.size()), 0);  // nothing reaches 0 dB

  // One step above -80 the gate does close, so the always-open rule holds for -80 alone.
  micCleaner near = cleaner({.Sens = -79});
  run(near, std::vector<float>(48000, 0.0f));
  EXPECT_FALSE(near.open);
}

TEST(MicCleaner, AutomaticGainSettles) {
  // The goal is an RMS of 0.1: 0.02 needs a gain of 5 and 0.2 needs 0.5. 0.005 would need 20 but
  // stops at 8.
  struct Case {
    double inRms, wantGain;
    int seconds;
  } cases[] = {
      {0.02, 5, 8},     // quiet: raised slowly towards an RMS of 0.1
      {0.005, 8, 10},   // at most x8
      {0.4, 0.25, 1},   // loud: lowered fast, at most to x0.25
      {0.2, 0.5, 1},
  };
  for (const auto& k : cases) {
    micCleaner c = cleaner({.AGC = true});
    // 188 whole blocks are about a second; a partial one would be padded with silence and spoil
    // the level at the end.
    auto in = sine(187.5, k.inRms * std::sqrt(2.0), kBlock * 188 * k.seconds);
    auto out = run(c, in);
    size_t n = out.size();
    EXPECT_NEAR(rms(out, n - kBlock * 18, n) / k.inRms, k.wantGain, k.wantGain * 0.01) << k.inRms;
    EXPECT_NEAR(c.agc, k.wantGain, k.wantGain * 0.01) << k.inRms;
  }
  // Under -70 dB the gain holds.
  micCleaner c = cleaner({.AGC = true});
  run(c, sine(187.5, 0.02 * std::sqrt(2.0), 48000 * 2));
  double held = c.agc;
  // An RMS of 0.0001 is -80 dB. The gain must stay exactly where it was, or pauses would be turned
  // up into noise.
  run(c, sine(187.5, 0.0001 * std::sqrt(2.0), 48000));
  EXPECT_EQ(c.agc, held);
  // A closed gate holds it too.
  micCleaner g = cleaner({.Sens = -30, .AGC = true});
  run(g, sine(187.5, 0.01 * std::sqrt(2.0), 48000));  // -40 dB, below the threshold
  // The tone is quiet enough to call for more gain, so staying at 1 shows that the closed gate
  // holds it.
  EXPECT_EQ(g.agc, 1);
}

TEST(MicCleaner, AutomaticGainGlidesAcrossTheBlock) {
  micCleaner c = cleaner({.AGC = true});
  std::vector<float> in(kBlock, 0.4f);
  auto out = run(c, in);
  // A level of 0.4 asks for 0.1 / 0.4 = 0.25, and one block goes 12% of the way: 1 becomes 0.91.
  // The gain moves evenly within the block, so sample 128 gets 0.955.
  double goal = 0.25, next = 1 + 0.12 * (goal - 1);
  EXPECT_FLOAT_EQ(out[0], 0.4f);
  EXPECT_FLOAT_EQ(out[128], (float)(0.4 * (1 + (next - 1) * 0.5)));
  EXPECT_NEAR(c.agc, next, 1e-12);
}

TEST(MicCleaner, NonFiniteSamplesAreSilence) {
  auto clean = concat(noise(0.3, 24000), sine(187.5, 0.2, 24000));
  auto bad = clean, zeroed = clean;
  for (size_t i : {10u, 300u, 9000u, 30000u}) {
    // Index 10 becomes infinity; 300, 9000 and 30000 divide by 20 and become NaN.
    bad[i] = i % 20 ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::quiet_NaN();
    zeroed[i] = 0;
  }
  micCleaner a = cleaner({.NS = 3, .Sens = -50, .AGC = true, .Rumble = true, .Clear = true});
  // Copied before either runs, so both start from the same state and the outputs can be compared
  // exactly.
  micCleaner b = a;
  auto oa = run(a, bad), ob = run(b, zeroed);
  EXPECT_EQ(oa, ob);
  EXPECT_TRUE(std::isfinite(a.lvlDb) && std::isfinite(a.floorDb) && std::isfinite(a.agc));
  // After the last bad sample the tone must still come through; an output stuck at silence would
  // pass the checks above.
  EXPECT_GT(rms(oa, 40000, 48000), 0.05);
}

}  // namespace
}  // namespace om
