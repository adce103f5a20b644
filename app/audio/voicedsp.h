// The voice changer's signal path: a pitch stage (phase vocoder or pitch
// detection only), eleven effect stages, a gain and a peak limiter. One
// processor serves one run of the engine thread and has no lock of its own.
#pragma once

#include <array>
#include <vector>

#include "audio/dsp.h"
#include "core/config.h"

namespace om {

struct voiceDSP {
  voiceDSP();  // every buffer at its size, zeroed; the starting values below

  VoiceFx fx;        // the current voice, repaired (set it through setFx)
  double calib = 0;  // the user's calibrated pitch in Hz (0 = none); read by the pitch stage

  // Pitch stage (1024-point frames, hop 256).
  std::vector<double> outAcc, win;
  std::vector<double> sumPh, mag, frq, env, sMag, sFrq;
  std::vector<cplx> spec;      // bins 0..512 of the frame, or of the synthesis
  std::vector<cplx> lastSpec;  // the frame's bins one block earlier (while the vocoder runs)
  double tuneRatio = 1, norm = 1;
  double f0 = 0;  // the last detected pitch in Hz, 0 = unvoiced

  biquad lc, hc, hc2, wob;
  delay echo{48000}, cho{2400};
  static constexpr int kCombs = 6;
  static constexpr int kAllPasses = 3;
  std::vector<delay> combs, aps;  // kCombs combs, kAllPasses all-passes
  std::array<double, kCombs> combLp{};
  double ph = 0, tph = 0, cph = 0, wph = 0;
  double crushHold = 0;
  int crushN = 0;
  double lim = 1;
  voiceRng rnd;

  // Takes a repaired copy of v and tunes the filters it asks for; filter
  // states, delay lines and oscillator phases are kept.
  void setFx(const VoiceFx& v);
  // One block of kBlock samples; in is not changed. `add` (kBlock samples, or
  // null) joins after the voice and its gain, just before the limiter, so
  // the sum never leaves the limiter's ceiling.
  void process(const float* in, float* out, const float* add = nullptr);

  // The reverb over one block in place.
  void reverbBlock(double* x);

  // The pitch shift in semitones the voice asks for.
  double semis() const;
  bool needPV() const;
  // Pitch detection only: keeps the frame current and answers the pitch in Hz.
  double detectTime(const double* block);
  // The pitch of the windowed spectrum in spec; 0 when unvoiced or silent.
  double pitchFromSpec();
  // The phase vocoder: replaces the block (kBlock samples) by its output, 768 samples later.
  void pv(double* block);

  // Internals of the pitch stage.
  void pushFrame(const double* block);
  std::vector<double> acf;     // scratch of pitchFromSpec (513 values)
  std::vector<double> envSum;  // scratch of the envelope
  bool pvActive = false;       // whether the previous block went through pv
  // A second, 2048-point analysis of the same stream for low voices, whose
  // harmonics lie closer together than a 1024-point frame can part.
  // The long frame is inLong[longAt..longAt + 2047] (its newest kN samples are
  // the frame); the buffer is longer, so the frame slides along it.
  std::vector<double> inLong, winLong;
  int longAt = 0;
  std::vector<cplx> specLong;  // the even bins 0, 2, ..., 1024 of the long frame
  std::vector<cplx> lastLong;  // the same one block earlier
  std::vector<cplx> longFull;  // bins 0..1024, when its pitch is taken
  std::vector<double> acfLong;  // scratch of its pitch (1025 values)
  double lowHz = 0;             // the long frame's last pitch, 0 = unvoiced
  int longAge = 0;              // blocks since it was taken
  bool lowVoice = false;  // whether the shift reads the long analysis
  // Brings the long frame's even bins up to date, and its pitch when due.
  void analyseLong();
};

// A processor with every buffer at its size and the starting values.
inline voiceDSP newVoiceDSP() { return voiceDSP(); }

// The major scale the auto-tune aims at, as semitones from C.
inline constexpr std::array<int, 7> majorScale = {0, 2, 4, 5, 7, 9, 11};

}  // namespace om
