// The voice engine: one thread that reads the microphone, cleans it, applies
// the selected voice, mixes in the playing soundboard clip and writes the
// result into the virtual cable and, when wanted, into the user's own
// speakers. The UI thread's voice tick starts it; it ends by itself when
// nothing needs it. The panel reads its state through voiceState().
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/devices.h"
#include "audio/voiceclean.h"
#include "audio/voicedsp.h"
#include "base/json.h"
#include "core/config.h"

namespace om {

using VoiceClock = std::chrono::steady_clock;
using VoiceTime = VoiceClock::time_point;

// The engine's shared state (`voiceLive`), all under `mu`, a leaf lock except
// that voiceTick asks the soundboard (sfxPlaying) while holding it.
struct VoiceLive {
  std::mutex mu;
  bool running = false, wanted = false;
  std::string status = "off";
  std::string cable, hear;  // names of the outputs in use
  float in = 0, out = 0;    // peaks since the last refresh
  double db = 0, th = 0, f0 = 0;
  bool open = false;
  VoiceTime calibStart{};
  std::vector<double> calib;  // pitch readings of the running calibration (room for 2,000)
  double calibHz = 0;
  VoiceFx voice;              // the selected voice, without its picture
  uint64_t voiceVer = 0;      // bumped when the selected voice changes
  std::vector<VDev> ins, outs;
  VoiceTime listedAt{};
  bool listed = false;
  VoiceTime testUntil{};
};
VoiceLive& voiceLive();

// The clock every engine decision reads; tests replace it.
extern std::function<VoiceTime()> voiceNow;

// Opens the try-it window for sec seconds from now (below 1: closes it).
void voiceTest(int sec);
// The capture and render endpoints, from a cache younger than 4 s; a listing
// that takes longer than 3 s answers empty lists.
struct VoiceDevices {
  std::vector<VDev> ins, outs;
};
VoiceDevices voiceDevices();
// Starts a pitch calibration now.
void voiceCalibrate();
// Not done during the first 4 s; then the median reading rounded (0 when too little was heard).
struct CalibResult {
  bool done = false;
  double hz = 0;
};
CalibResult voiceCalibResult();

// ---- the engine thread, one piece at a time (tests drive these directly) ----

struct VoiceEngine {
  os::AudioObj* en = nullptr;
  vStream mic, cable, mon;
  voiceDSP dsp;
  micCleaner clean;
  std::vector<float> inQ, outQ;  // capacities fixed at start
  size_t monAt = 0;              // the monitor's own read position in outQ
  float block[256], processed[256];
  float clip[256];  // the soundboard's share of the block, joined before the limiter
  bool refreshed = false;
  VoiceTime lastRefresh{};
  uint64_t appliedVer = ~uint64_t(0);
  bool appliedOn = false, monWanted = false;
  double gain = 1, hearVol = 1;
  float inPeak = 0, outPeak = 0;
  std::string hearName;
  VoiceFx fx;  // the selected voice as last copied
  uint64_t fxVer = ~uint64_t(0);
  // The settings, read at start and at every refresh.
  std::function<std::shared_ptr<const Config>()> settings;
};

// Opens the devices and publishes "on"; on failure publishes the sentence,
// clears `running` and answers false (the streams closed).
bool voiceEngineStart(VoiceEngine& e);
// One round of the engine loop (without its 3 ms sleep); false when the
// engine is no longer wanted.
bool voiceEngineRound(VoiceEngine& e);
// Publishes "off", closes every stream and the enumerator.
void voiceEngineStop(VoiceEngine& e);

}  // namespace om
