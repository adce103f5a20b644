/*
 * Cleans a microphone signal in place, block by block. process runs the optional rumble filter and
 * denoise first and measures the level after them, so the noise floor, the gate and the automatic
 * gain judge the cleaned sound. Gate and gain are then applied sample by sample, and the presence
 * filter comes last. Filter states, the noise estimate and the gains carry over from block to
 * block, so a stream needs its own object and its blocks in order.
 */
#include "audio/voiceclean.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace om {

namespace {

constexpr int kN = 512, kHop = 256, kBins = 257;
constexpr int kHoldBlocks = 46;                   // about 245 ms after the last loud block
constexpr double kFloorRise = 2.0 / 187;          // dB per block, about 2 dB per second
constexpr double kOpenStep = 1.0 / 192;           // 0 -> 1 in 4 ms
constexpr double kCloseStep = 1.0 / 2880;         // 1 -> 0 in 60 ms
const double kNoiseRise = std::pow(10.0, 0.3 / 187);  // about 3 dB per second

}  // namespace

micCleaner::micCleaner()
    : in(kN, 0.0), ola(kN, 0.0), win(kN), spec(kBins), noise(kBins, 0.0), prevG(kBins, 1.0), smooth(kBins, 0.0),
      prevSNR(kBins, 0.0) {
  // The square root of a Hann window, applied before and after the transform: the product is Hann,
  // whose copies 256 samples apart add up to 1.
  for (int i = 0; i < kN; i++) win[i] = std::sqrt(0.5 - 0.5 * std::cos(kTwoPi * i / kN));
  hp1.set("hp", 90, 0.707);
  hp2.set("hp", 90, 0.707);
  pres.setPeak(3200, 0.9, 3.5);
}

void micCleaner::denoise(double* block) {
  std::memmove(in.data(), in.data() + kHop, sizeof(double) * (kN - kHop));
  std::memcpy(in.data() + kN - kHop, block, sizeof(double) * kHop);
  double* frame = reinterpret_cast<double*>(spec.data());
  for (int i = 0; i < kN; i++) frame[i] = in[i] * win[i];
  rfft(frame, spec.data(), kN, true);  // single precision is plenty here

  static constexpr double over[] = {1, 1.6, 2.4}, floorG[] = {0.3, 0.14, 0.06};
  int s = std::clamp(cfg.NS, 1, 3) - 1;
  double o = over[s], m = floorG[s];
  if (frames < 1 << 30) frames++;
  // Per bin without branches, so the loop runs two bins at a time; its
  // vectors never overlap, which the compiler cannot see.
  double *sm = smooth.data(), *nz = noise.data(), *pg = prevG.data(), *ps = prevSNR.data();
  const double rise = kNoiseRise;
  const bool start = frames <= 8, first = frames == 1;
#pragma GCC ivdep
  for (int i = 0; i < kBins; i++) {
    double re = frame[2 * i], im = frame[2 * i + 1];
    double P = re * re + im * im;
    double sP = first ? P : 0.25 * P + 0.75 * sm[i];
    sm[i] = sP;
    // After the first 8 frames the estimate drops at once to a lower power but climbs slowly, so
    // speech hardly lifts it.
    double n = start || sP < nz[i] ? sP : nz[i] * rise;
    n = std::max(n, 1e-14);
    nz[i] = n;
    double gamma = P / (2.2 * o * n);
    // Leans 98% on the previous frame's gain and ratio, which keeps the gain from flickering.
    double xi = 0.02 * std::max(gamma - 1, 0.0) + 0.98 * pg[i] * pg[i] * ps[i];
    // An xi of 0.1 gives about 0.09, which is lifted to 0.3 at low and 0.14 at medium.
    double G = std::max(xi / (1 + xi), m);
    pg[i] = G;
    ps[i] = gamma;
    frame[2 * i] = G * re, frame[2 * i + 1] = G * im;
  }
  const double* y = irfft(spec.data(), kN, true);
  for (int k = 0; k < kN; k++) ola[k] += y[k] * win[k] / kN;
  for (int k = 0; k < kHop; k++) block[k] = (float)ola[k];
  std::memmove(ola.data(), ola.data() + kHop, sizeof(double) * (kN - kHop));
  std::fill(ola.begin() + kHop, ola.end(), 0.0);
}

void micCleaner::process(float* block) {
  double x[kBlock];
  for (int i = 0; i < kBlock; i++) x[i] = finiteOr0(block[i]);

  if (cfg.Rumble) biquad::runPair(hp1, &hp2, x, kBlock);
  if (cfg.NS > 0) {
    // Switched back on: start from silence rather than replay the frame and
    // tail held from before (the noise estimate is kept).
    if (!nsActive) {
      std::fill(in.begin(), in.end(), 0.0);
      std::fill(ola.begin(), ola.end(), 0.0);
      nsActive = true;
    }
    denoise(x);
  } else {
    nsActive = false;
  }

  double sq = 0;
  for (double s : x) sq += s * s;
  double a = 1e-9 + std::sqrt(sq / kBlock);
  lvlDb = 20 * std::log10(a);

  // Falls a tenth of the way per block: a floor of -50 and a level of -60 give -51.
  if (lvlDb < floorDb) floorDb = 0.9 * floorDb + 0.1 * lvlDb;
  else floorDb += kFloorRise;
  floorDb = std::clamp(floorDb, -95.0, -20.0);

  // A floor of -60 gives a threshold of -50; one of -30 would give -20 and is held to -25.
  thDb = cfg.Auto ? std::min(floorDb + 10, -25.0) : cfg.Sens;

  double d;
  if (!(thDb > -80)) {
    d = 1;
  } else if (lvlDb > thDb) {
    hold = kHoldBlocks;
    d = 1;
  } else if (hold >= 1) {
    hold--;
    d = 1;
  } else {
    d = 0;
  }
  open = d > 0;
  double step = d > gGain ? kOpenStep : kCloseStep;

  double oldG = agc, newG = 1;
  if (cfg.AGC) {
    newG = agc;
    if (open && lvlDb > -70) {
      // Aims at an RMS of 0.1: with a = 0.2 the goal is 0.5 and agc goes from 1 to 0.94. Gain
      // falls faster than it rises.
      double goal = std::clamp(0.1 / a, 0.25, 8.0);
      newG = agc + (agc > goal ? 0.12 : 0.015) * (goal - agc);
    }
  }

  for (int j = 0; j < kBlock; j++) {
    if (gGain < d) gGain = std::min(d, gGain + step);
    else if (gGain > d) gGain = std::max(d, gGain - step);
    // Slides from oldG to newG across the block, so a gain change makes no step.
    x[j] = (oldG + (newG - oldG) * j / kBlock) * x[j] * gGain;
  }
  agc = newG;
  if (cfg.Clear) pres.run(x, kBlock);
  for (int j = 0; j < kBlock; j++) block[j] = (float)x[j];
}

}  // namespace om
