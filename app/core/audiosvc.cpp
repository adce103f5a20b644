/*
 * Runs a detached thread that samples audio peaks and the microphone's mute state and publishes
 * them for readers on other threads. Control goes the other way through a ring of jobs, which the
 * thread empties one per round. Two locks split the shared state: one guards the ring and the wake
 * flag, the other the published values, and neither is taken while the other is held. The device
 * objects have no lock, so only the service thread may touch them once it runs.
 */
#include "core/audiosvc.h"

#include <chrono>
#include <thread>

#include "core/services.h"
#include "os/process.h"

namespace om {

AudioSvc& audioSvc() {
  static AudioSvc s;
  return s;
}

bool audioJob(AudioSvc& s, std::function<void()> job) {
  {
    std::lock_guard<std::mutex> l(s.jobMu);
    if (s.count == s.jobs.size()) return false;
    s.jobs[(s.head + s.count) % s.jobs.size()] = std::move(job);
    s.count++;
  }
  s.wake.notify_one();
  return true;
}

namespace {
using Clock = std::chrono::steady_clock;
constexpr auto kRound = std::chrono::milliseconds(30);
// Without a peak meter only the mute state can change: read it this often.
constexpr auto kMuteRound = std::chrono::milliseconds(250);
// The defaults are bound again this often.
constexpr auto kBindEvery = std::chrono::seconds(3);
// Levels nobody read for this long are no longer sampled.
constexpr auto kReadFor = std::chrono::seconds(10);
}  // namespace

AudioLevels audioRead(AudioSvc& s, std::chrono::steady_clock::time_point now) {
  AudioLevels lv;
  bool quiet;
  {
    std::lock_guard<std::mutex> l(s.mu);
    quiet = s.readAt == std::chrono::steady_clock::time_point{} || now - s.readAt > kReadFor;
    s.readAt = now;
    lv = AudioLevels{s.ok, s.mute, s.out, s.mic};
  }
  if (quiet) {
    {
      std::lock_guard<std::mutex> l(s.jobMu);
      // The flag outlasts the notify: if the thread has just judged the levels unread but is not
      // waiting yet, its wait sees the flag and returns at once instead of sleeping on.
      s.woken = true;
    }
    s.wake.notify_one();
  }
  return lv;
}

bool audioSleep(AudioSvc& s, std::chrono::steady_clock::time_point now) {
  bool read;
  {
    std::lock_guard<std::mutex> l(s.mu);
    read = s.readAt != std::chrono::steady_clock::time_point{} && now - s.readAt <= kReadFor;
  }
  const bool meters = s.outMeter || s.micMeter;  // the thread's own objects
  std::unique_lock<std::mutex> l(s.jobMu);
  auto ready = [&s] { return s.count > 0 || s.woken; };
  if (read) s.wake.wait_for(l, meters ? kRound : kMuteRound, ready);
  else s.wake.wait(l, ready);
  s.woken = false;
  return !read;
}

namespace {

std::function<void()> takeJob(AudioSvc& s) {
  std::lock_guard<std::mutex> l(s.jobMu);
  if (s.count == 0) return {};
  std::function<void()> j = std::move(s.jobs[s.head]);
  // A moved-from std::function has no specified content, so the slot is cleared to let go of
  // whatever the job captured.
  s.jobs[s.head] = nullptr;
  s.head = (s.head + 1) % s.jobs.size();
  s.count--;
  return j;
}

void bind(AudioSvc& s) {
  audioUnbind(s);
  if (os::AudioObj* d = os::audioDevice(s.en, os::kRender, "")) {
    s.outMeter = os::audioMeter(d);
    os::audioRelease(d);
  }
  if (os::AudioObj* d = os::audioDevice(s.en, os::kCapture, "")) {
    s.micMeter = os::audioMeter(d);
    s.micVol = os::audioVolume(d);
    os::audioRelease(d);
  }
}

void serviceThread() {
  os::lockThread();
  os::AudioThread com;
  AudioSvc& s = audioSvc();
  s.en = os::audioEnumerator();
  if (!s.en) return;  // `ok` stays off; queued jobs never run
  {
    std::lock_guard<std::mutex> l(s.mu);
    s.ok = true;
  }
  Clock::time_point bound{};
  for (;;) {
    Clock::time_point now = Clock::now();
    // A zero `bound` means bind now, both at the start and after a quiet spell. The round gets 0
    // or 1, and only 0 passes its multiple-of-100 test.
    const bool bind = bound == Clock::time_point{} || now - bound >= kBindEvery;
    if (bind) bound = now;
    audioRound(s, bind ? 0 : 1);
    if (audioSleep(s, Clock::now())) bound = {};  // after a quiet spell the next round binds afresh
  }
}

}  // namespace

void audioUnbind(AudioSvc& s) {
  os::audioRelease(s.outMeter);
  os::audioRelease(s.micMeter);
  os::audioRelease(s.micVol);
  s.outMeter = s.micMeter = s.micVol = nullptr;
}

// The job runs before a re-bind, so it works on the objects of an earlier round. The device calls
// are made without the lock, which is held just to copy three values, so a slow device does not
// hold up readers.
void audioRound(AudioSvc& s, unsigned n) {
  if (auto job = takeJob(s)) {
    try {
      job();
    } catch (...) {
      // a failed job is dropped; sampling goes on
    }
  }
  if (n % 100 == 0) bind(s);
  float out = os::audioPeak(s.outMeter);
  float mic = os::audioPeak(s.micMeter);
  bool mute = os::audioMuted(s.micVol);
  std::lock_guard<std::mutex> l(s.mu);
  s.out = out;
  s.mic = mic;
  s.mute = mute;
}

// Flips the state read from the device, not the published copy, which may be a round old.
void audioToggleJob(AudioSvc& s) {
  if (!s.micVol) return;
  bool now = !os::audioMuted(s.micVol);
  os::audioSetMute(s.micVol, now);
  std::lock_guard<std::mutex> l(s.mu);
  s.mute = now;
}

// ---- the calls of services.h ------------------------------------------------

void startAudioSvc() { std::thread(serviceThread).detach(); }

AudioLevels levels() { return audioRead(audioSvc(), std::chrono::steady_clock::now()); }

void toggleMic() {
  AudioSvc& s = audioSvc();
  audioJob(s, [&s] { audioToggleJob(s); });
}

void mediaKey(int vk) { os::mediaKey(vk); }

}  // namespace om
