// The host build's fake Core Audio (audio_host.cpp): endpoints with their mix
// formats, meters and mute, scripted capture packets, render sinks that
// record what was written and drain at a set pace, and a failure on purpose
// at every step. Tests reach it through this header.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "os/audio.h"

namespace om::fakeaudio {

inline constexpr int32_t kFail = int32_t(0x80004005);          // E_FAIL
inline constexpr int32_t kInvalidated = int32_t(0x88890004);   // AUDCLNT_E_DEVICE_INVALIDATED

struct Packet {
  uint32_t frames = 0;
  bool silent = false;
  std::vector<float> data;  // interleaved, frames x channels; empty = no data pointer
};

struct Endpoint {
  std::string id, name;
  int flow = os::kRender;
  int mixChannels = 2;  // 0: the mix format cannot be read
  float peak = 0;
  bool muted = false;
  bool meter = true;  // offers IAudioMeterInformation
  bool gone = false;  // every stream call answers kInvalidated
  std::deque<Packet> packets;  // capture: what the next reads take
  // Render sink: frames still queued, how many each padding call drains,
  // and channel 0 of every frame written, in order.
  uint32_t queued = 0;
  uint32_t drainPerPoll = 0;
  std::vector<float> played;
  int mixedChannels = 0;  // frames whose channels differed (must stay 0)
  // The last stream opened on it.
  os::StreamFormat format;
  uint32_t flags = 0;
  int64_t buffer100ns = 0;
  int opens = 0;
  // Live feeding, for running the whole program on the fake: a capture (or
  // loopback) read with no scripted packet gets the frames that passed in
  // real time of a voiced tone at toneHz; a paced sink drains in real time
  // and keeps no record of what was played.
  double toneHz = 0;
  float toneLevel = 0;
  bool paced = false;
  int64_t fedNs = 0, drainNs = 0;
  double phase = 0;
};

struct Audio {
  std::mutex mu;
  std::vector<Endpoint> eps;  // Windows' collection order
  std::string defRender, defCapture;
  std::set<std::string> failing;  // step names: enumerator endpoints device meter volume client mix init
                                  // buffer service start packet capture padding render setmute
  int32_t initHr = kFail;            // what a failing init answers
  int32_t live = 0;                  // objects not yet released
  int muteSets = 0;
  std::vector<int> keys;  // media keys pressed
};

// The first use fills the endpoints from OMBREL_FAKE_AUDIO when it is set:
// "voice" gives a microphone fed a 150 Hz voice, "Speakers" and the virtual
// cable "CABLE Input (VB-Audio Virtual Cable)"; "voice-nocable" the same
// without the cable. Unset, the fake starts with no endpoints.
Audio& audio();
// Back to no endpoints, no failures.
void reset();
// Runs a change under the fake's lock.
template <class F>
inline void with(F&& change) {
  std::lock_guard<std::mutex> l(audio().mu);
  change(audio());
}
// A copy of one endpoint's state (an empty record when unknown).
Endpoint endpoint(const std::string& id);

}  // namespace om::fakeaudio
