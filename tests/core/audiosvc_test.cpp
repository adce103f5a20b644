#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

#include "core/audiosvc.h"
#include "core/services.h"
#include "os/audio_host.h"

using namespace om;
using namespace om::fakeaudio;

namespace {

void desk(bool mic = true) {
  reset();
  with([&](Audio& a) {
    Endpoint spk{"spk", "Speakers"};
    spk.peak = 0.25f;
    a.eps.push_back(spk);
    a.defRender = "spk";
    if (mic) {
      Endpoint m{"mic", "Microphone"}, m2{"mic2", "Headset"};
      m.flow = m2.flow = os::kCapture;
      m.peak = 0.5f;
      m2.peak = 0.75f;
      a.eps.push_back(m);
      a.eps.push_back(m2);
      a.defCapture = "mic";
    }
  });
}

struct Svc {
  AudioSvc s;
  Svc() { s.en = os::audioEnumerator(); }
  ~Svc() {
    audioUnbind(s);
    os::audioRelease(s.en);
  }
  AudioLevels levels() {
    std::lock_guard<std::mutex> l(s.mu);
    return {s.ok, s.mute, s.out, s.mic};
  }
};

}  // namespace

TEST(AudioService, QueueHoldsSixteenAndNeverWaits) {
  AudioSvc s;  // its thread never started
  int ran = 0;
  for (int i = 0; i < 16; i++) EXPECT_TRUE(audioJob(s, [&] { ran++; }));
  EXPECT_FALSE(audioJob(s, [&] { ran++; }));  // the seventeenth is dropped
  EXPECT_EQ(ran, 0);
}

TEST(AudioService, SamplesRebindsAndToggles) {
  desk();
  Svc v;
  audioRound(v.s, 0);
  AudioLevels lv = v.levels();
  EXPECT_FLOAT_EQ(lv.out, 0.25f);
  EXPECT_FLOAT_EQ(lv.mic, 0.5f);
  EXPECT_FALSE(lv.micMuted);

  // Muted outside the program: seen in the next round.
  with([](Audio& a) { a.eps[1].muted = true; });
  audioRound(v.s, 1);
  EXPECT_TRUE(v.levels().micMuted);

  // The toggle job flips the mute and publishes it at once.
  audioJob(v.s, [&] { audioToggleJob(v.s); });
  audioRound(v.s, 2);
  EXPECT_FALSE(endpoint("mic").muted);
  EXPECT_FALSE(v.levels().micMuted);

  // A job that fails stops only itself.
  audioJob(v.s, [] { throw std::runtime_error("boom"); });
  with([](Audio& a) { a.eps[0].peak = 0.125f; });
  audioRound(v.s, 3);
  EXPECT_FLOAT_EQ(v.levels().out, 0.125f);

  // A new default microphone is followed at round 100, not before.
  with([](Audio& a) { a.defCapture = "mic2"; });
  audioRound(v.s, 99);
  EXPECT_FLOAT_EQ(v.levels().mic, 0.5f);
  audioRound(v.s, 100);
  EXPECT_FLOAT_EQ(v.levels().mic, 0.75f);
}

TEST(AudioService, NoMicrophoneOrNoMeter) {
  desk(false);
  Svc v;
  audioRound(v.s, 0);
  audioToggleJob(v.s);  // nothing to toggle
  AudioLevels lv = v.levels();
  EXPECT_FLOAT_EQ(lv.mic, 0);
  EXPECT_FALSE(lv.micMuted);
  EXPECT_FLOAT_EQ(lv.out, 0.25f);
  {
    std::lock_guard<std::mutex> l(audio().mu);
    EXPECT_EQ(audio().muteSets, 0);
  }
  // Without a meter interface (as under Wine) the peaks read 0.
  with([](Audio& a) { a.eps[0].meter = false; });
  audioRound(v.s, 100);
  EXPECT_FLOAT_EQ(v.levels().out, 0);
}

TEST(AudioService, SamplesOnlyWhileTheLevelsAreReadAndWakesForAJobOrANewReader) {
  using Clock = std::chrono::steady_clock;
  using namespace std::chrono_literals;
  const Clock::time_point t0 = Clock::now();
  // Waits on another thread; true when it ended within a few seconds (it
  // should end at once), with what audioSleep answered.
  auto sleepEnds = [](AudioSvc& s, Clock::time_point now, bool& quiet) {
    auto done = std::async(std::launch::async, [&s, now] { return audioSleep(s, now); });
    if (done.wait_for(10s) != std::future_status::ready) return false;
    quiet = done.get();
    return true;
  };
  bool quiet = false;
  {
    // Never read: the thread sleeps until a job comes.
    AudioSvc s;
    auto waiting = std::async(std::launch::async, [&s, t0] { return audioSleep(s, t0); });
    EXPECT_EQ(waiting.wait_for(100ms), std::future_status::timeout);
    audioJob(s, [] {});
    ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(waiting.get());
  }
  {
    // The first reader wakes a sleeping thread; while read, rounds go on
    // every 30 ms (a short wait, not a quiet one).
    AudioSvc s;
    auto waiting = std::async(std::launch::async, [&s, t0] { return audioSleep(s, t0); });
    EXPECT_EQ(waiting.wait_for(100ms), std::future_status::timeout);
    audioRead(s, t0);
    ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(waiting.get());
    ASSERT_TRUE(sleepEnds(s, t0 + 10s, quiet));
    EXPECT_FALSE(quiet);
    // Read again 10 s later: still not quiet, and nothing to wake.
    audioRead(s, t0 + 10s);
    ASSERT_TRUE(sleepEnds(s, t0 + 20s, quiet));
    EXPECT_FALSE(quiet);
    // More than 10 s after the last read: quiet until the next reader, who wakes it.
    auto waiting2 = std::async(std::launch::async, [&s, t0] { return audioSleep(s, t0 + 20s + 1ms); });
    EXPECT_EQ(waiting2.wait_for(100ms), std::future_status::timeout);
    audioRead(s, t0 + 30s);
    ASSERT_EQ(waiting2.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(waiting2.get());
  }
}
