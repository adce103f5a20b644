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
  std::lock_guard<std::mutex> l(s.jobMu);
  if (s.count == s.jobs.size()) return false;
  s.jobs[(s.head + s.count) % s.jobs.size()] = std::move(job);
  s.count++;
  return true;
}

namespace {

std::function<void()> takeJob(AudioSvc& s) {
  std::lock_guard<std::mutex> l(s.jobMu);
  if (s.count == 0) return {};
  std::function<void()> j = std::move(s.jobs[s.head]);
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
  for (unsigned n = 0;; n++) {
    audioRound(s, n);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
}

}  // namespace

void audioUnbind(AudioSvc& s) {
  os::audioRelease(s.outMeter);
  os::audioRelease(s.micMeter);
  os::audioRelease(s.micVol);
  s.outMeter = s.micMeter = s.micVol = nullptr;
}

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

void audioToggleJob(AudioSvc& s) {
  if (!s.micVol) return;
  bool now = !os::audioMuted(s.micVol);
  os::audioSetMute(s.micVol, now);
  std::lock_guard<std::mutex> l(s.mu);
  s.mute = now;
}

// ---- the calls of services.h ------------------------------------------------

void startAudioSvc() { std::thread(serviceThread).detach(); }

AudioLevels levels() {
  AudioSvc& s = audioSvc();
  std::lock_guard<std::mutex> l(s.mu);
  return AudioLevels{s.ok, s.mute, s.out, s.mic};
}

void toggleMic() {
  AudioSvc& s = audioSvc();
  audioJob(s, [&s] { audioToggleJob(s); });
}

void mediaKey(int vk) { os::mediaKey(vk); }

}  // namespace om
