// The audio endpoint service: one thread that owns the Core Audio objects of
// the default playback device and the default microphone, samples their peak
// meters every 30 ms, binds to the current defaults again every 3 s and runs
// queued jobs (microphone mute toggles) one per round, so every call on those
// objects comes from that one thread. Others read `levels` (services.h) and
// queue jobs; nobody ever waits on a device. Without a peak meter (as under
// Wine) a round comes every 250 ms (only the mute state can change); when
// nobody has read the levels for 10 s the thread sleeps until a job or a
// reader comes (then binds afresh): a program idle in the tray is not woken
// for values nobody reads.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "core/services.h"
#include "os/audio.h"

namespace om {

struct AudioSvc {
  // Jobs for the service thread: a ring of 16; a full ring drops the new job.
  std::mutex jobMu;
  std::array<std::function<void()>, 16> jobs;
  size_t head = 0, count = 0;
  std::condition_variable wake;  // with jobMu: a job came, or a reader after a quiet spell
  bool woken = false;            // guarded by jobMu

  std::mutex mu;  // guards the values below; a leaf lock
  float out = 0, mic = 0;
  bool mute = false, ok = false;
  std::chrono::steady_clock::time_point readAt{};  // the last read of the levels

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
// One round of the service thread: one job, a re-bind when n is a multiple
// of 100 (the thread passes 0 every 3 s), then the meters and the mute state.
void audioRound(AudioSvc& s, unsigned n);
// The toggle job: flips the bound microphone's mute and publishes it.
void audioToggleJob(AudioSvc& s);
// Releases the bound objects (not the enumerator).
void audioUnbind(AudioSvc& s);
// The levels as a reader takes them at `now`: wakes the thread when nobody
// read them in the 10 s before.
AudioLevels audioRead(AudioSvc& s, std::chrono::steady_clock::time_point now);
// The thread's wait after a round that ended at `now`: while the levels were
// read in the last 10 s 30 ms, or 250 ms with no peak meter bound (less when
// a job comes); else until a job or a reader comes. True after such a quiet wait.
bool audioSleep(AudioSvc& s, std::chrono::steady_clock::time_point now);

}  // namespace om
