// The audio endpoint service: one thread that owns the Core Audio objects of
// the default playback device and the default microphone, samples their peak
// meters every 30 ms, binds to the current defaults again every 100 rounds
// and runs queued jobs (microphone mute toggles) one per round, so every call
// on those objects comes from that one thread. Others read `levels`
// (services.h) and queue jobs; nobody ever waits on a device.
#pragma once

#include <array>
#include <functional>
#include <mutex>

#include "os/audio.h"

namespace om {

struct AudioSvc {
  // Jobs for the service thread: a ring of 16; a full ring drops the new job.
  std::mutex jobMu;
  std::array<std::function<void()>, 16> jobs;
  size_t head = 0, count = 0;

  std::mutex mu;  // guards the four values below; a leaf lock
  float out = 0, mic = 0;
  bool mute = false, ok = false;

  // Owned by the service thread.
  os::AudioObj* en = nullptr;
  os::AudioObj* outMeter = nullptr;
  os::AudioObj* micMeter = nullptr;
  os::AudioObj* micVol = nullptr;
};

// The process's one service.
AudioSvc& audioSvc();

// Queues a job; false (the job dropped) when 16 wait already. Never blocks on the thread.
bool audioJob(AudioSvc& s, std::function<void()> job);
// One round of the service thread, counted from 0: one job, a re-bind on
// every 100th round, then the meters and the mute state.
void audioRound(AudioSvc& s, unsigned n);
// The toggle job: flips the bound microphone's mute and publishes it.
void audioToggleJob(AudioSvc& s);
// Releases the bound objects (not the enumerator).
void audioUnbind(AudioSvc& s);

}  // namespace om
