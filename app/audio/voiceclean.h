// The microphone cleaner: rumble filter, spectral noise suppression, level
// meter with a tracked noise floor, noise gate, automatic gain and presence.
// Mono, 48 kHz, one block of kBlock samples at a time; only the engine thread
// touches a cleaner.
#pragma once

#include <vector>

#include "audio/dsp.h"

namespace om {

// The settings the cleaner follows (copied from the voice section).
struct MicClean {
  int NS = 0;         // noise suppression: 0 off, 1 low, 2 medium, 3 high
  double Sens = -80;  // gate threshold in dB (-80 or lower: always open)
  bool Auto = false;  // threshold from the noise floor
  bool AGC = false;
  bool Rumble = false;
  bool Clear = false;  // presence boost
};

struct micCleaner {
  micCleaner();  // sizes, starting values and filters set

  MicClean cfg;
  std::vector<double> in, ola, win;
  std::vector<cplx> spec;  // bins 0..256 of the frame
  std::vector<double> noise, prevG, smooth, prevSNR;
  int frames = 0;
  double floorDb = -60;
  double gGain = 1;
  int hold = 0;
  double lvlDb = -100;
  double thDb = -80;
  bool open = false;
  double agc = 1;
  biquad hp1, hp2;
  peakEQ pres;
  bool nsActive = false;  // whether the previous block went through the suppressor

  // Cleans one block in place.
  void process(float* block);
  // The noise suppressor (kBlock samples in place; output 256 samples late).
  void denoise(double* block);
};

inline micCleaner newMicCleaner() { return micCleaner(); }

}  // namespace om
