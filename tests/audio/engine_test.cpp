/*
 * Drives the voice engine over a fake audio desk and a fake clock: each round queues a 256-sample
 * packet, moves the clock and calls voiceEngineRound directly. The tests then check what the fake
 * endpoints played, the JSON from voiceState() and the shared voiceLive() record. Desk, clock and
 * record are global and outlive a test, so a test that starts the engine first calls
 * fakedesk::make() and then builds a Rig, which puts the live state back to known values. Fields
 * of voiceLive() are read and written under its mutex.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "audio/voiceengine.h"
#include "audio/voicefx.h"
#include "allocseen.h"
#include "core/services.h"
#include "fakeaudio_util.h"
#include "sfx_util.h"

using namespace om;
using namespace om::fakeaudio;
using std::chrono::milliseconds;

// Counts allocations of the thread that asks for it: through the sanitizer's
// allocator hooks where it runs, else by replacing operator new.
namespace {
// Thread-local, so allocations made by other threads while the measured call runs do not add to
// the count.
thread_local bool counting = false;
std::atomic<long> allocations{0};
}  // namespace
#if defined(__SANITIZE_ADDRESS__)
namespace {
// Keeps the result of installing the hook, so the allocation test can assert it; with no hook the
// count would stay at zero and the test would pass for nothing.
const bool hooked = allocseen::watch([](size_t) {
  if (counting) allocations++;
});
}  // namespace
#else
// The replacement pair below is matched; GCC cannot see that through inlining.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t n) {
  if (counting) allocations++;
  // malloc(0) may return null, but operator new must return a non-null pointer even for zero
  // bytes.
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
#endif

namespace {

VoiceTime fakeNow;

// An engine over the fake desk, driven round by round with a fake clock.
struct Rig {
  std::shared_ptr<Config> cfg = std::make_shared<Config>(defaultConfig());
  VoiceEngine e;
  size_t fed = 0;

  Rig() {
    // An hour past zero, because a zero VoiceTime means "not set" in fields such as calibStart and
    // must lie far in the past.
    fakeNow = VoiceTime{} + std::chrono::hours(1);
    voiceNow = [] { return fakeNow; };
    VoiceLive& L = voiceLive();
    {
      std::lock_guard<std::mutex> l(L.mu);
      L.wanted = true;
      L.running = true;
      L.status = "off";
      L.testUntil = {};
      L.calibStart = {};
      L.calib.clear();
      L.calibHz = 0;
      L.listed = false;
      L.voice = voicePresets.front();
      L.voiceVer++;
    }
    // At full monitor volume the speaker samples can be compared with the cable's by ==.
    cfg->voice.hearVol = 1;
    // Hands out the same Config object each time, so a test can still change cfg after building
    // the Rig. The lambda holds this, so a Rig must stay where it was built.
    e.settings = [this] { return std::shared_ptr<const Config>(cfg); };
  }
  ~Rig() { voiceEngineStop(e); }
  // One round with one 256-sample packet of a 150 Hz sawtooth, 256/48 ms later.
  void round(bool feed = true) {
    if (feed) {
      fakedesk::feed(fakedesk::saw(150, 0.5, 256, fed));
      // Carries the sample position into the next packet, so the sawtooth runs on across packets
      // without a jump in phase.
      fed += 256;
    }
    fakeNow += std::chrono::microseconds(5333);
    // A failed ASSERT leaves only round(), not the test that called it, so a loop of rounds goes
    // on after a failure.
    ASSERT_TRUE(voiceEngineRound(e));
  }
  void pace(const char* id, uint32_t drain) {
    with([&](Audio& a) {
      for (auto& x : a.eps)
        if (x.id == id) x.drainPerPoll = drain;
    });
  }
};

Json state() { return voiceState(); }

// Picks a preset the way the program does, through voiceTick with a fresh Config. The mutex is
// released before the call, as voiceTick works on the same live state.
void select(const char* preset) {
  Config c;
  c.voice.preset = preset;
  VoiceLive& L = voiceLive();
  {
    std::lock_guard<std::mutex> l(L.mu);
    L.running = true;  // no engine thread in these tests
  }
  voiceTick(c);
}

}  // namespace

TEST(VoiceEngine, StartFailuresSaySo) {
  struct Case {
    const char* fail;
    bool noMic;
    const char* status;
  } cases[] = {
      {"enumerator", false, "Windows sound isn't available."},
      {"", true, "No microphone found. Plug one in (or pick it in Windows sound settings)."},
      {"init", false, "Mic: Windows wouldn't start the device (0x80004005)"},
  };
  for (auto c : cases) {
    fakedesk::make();
    with([&](Audio& a) {
      if (*c.fail) a.failing.insert(c.fail);
      // Relies on fakedesk::make() putting the microphone first in the list.
      if (c.noMic) a.eps.erase(a.eps.begin());
    });
    Rig r;
    EXPECT_FALSE(voiceEngineStart(r.e));
    EXPECT_EQ(state()["status"], c.status);
    std::lock_guard<std::mutex> l(voiceLive().mu);
    // The Rig set running to true, so false here shows that the failed start cleared it.
    EXPECT_FALSE(voiceLive().running);
  }
  std::lock_guard<std::mutex> l(audio().mu);
  // Checked after the loop, when the destructor of each Rig has run voiceEngineStop, so a count
  // left over from a failed start would show here.
  EXPECT_EQ(audio().live, 0);
}

TEST(VoiceEngine, RouteReachesTheCableUnchangedByAVoice) {
  fakedesk::make();
  Rig r;
  r.cfg->voice.route = true;
  r.pace("cab", 256);
  ASSERT_TRUE(voiceEngineStart(r.e));
  for (int i = 0; i < 300; i++) r.round();
  Json s = state();
  EXPECT_EQ(s["status"], "on");
  EXPECT_EQ(s["cable"], "CABLE Input (VB-Audio Virtual Cable)");
  EXPECT_EQ(s["hearOn"], "");
  EXPECT_GT(s["in"].get<double>(), 0.2);
  Endpoint cab = endpoint("cab");
  // 300 rounds feed 76,800 samples; the bound leaves 16,800 for start-up and for what is still
  // queued.
  EXPECT_GT(cab.played.size(), 60000u);
  EXPECT_TRUE(endpoint("spk").played.empty());  // no monitor without hear
}

TEST(VoiceEngine, MonitorKeepsItsOwnPlaceInTheQueue) {
  fakedesk::make();
  Rig r;
  r.cfg->voice.on = true;
  r.cfg->voice.hear = true;
  r.pace("cab", 300);  // the cable takes less per round than the monitor
  r.pace("spk", 600);
  ASSERT_TRUE(voiceEngineStart(r.e));
  for (int i = 0; i < 200; i++) r.round();
  EXPECT_EQ(state()["hearOn"], "your speakers / headphones");
  auto cab = endpoint("cab").played, spk = endpoint("spk").played;
  ASSERT_GT(cab.size(), 1000u);
  ASSERT_GT(spk.size(), 1000u);
  // Both heard the same stream: neither replayed nor skipped what the other took.
  float peak = 0;
  for (float x : spk) peak = std::max(peak, std::fabs(x));
  // Two silent streams would also be equal, so the sound must be shown to be there before the
  // comparison means anything.
  EXPECT_GT(peak, 0.1f);
  size_t n = std::min(cab.size(), spk.size());
  size_t same = 0;
  while (same < n && cab[same] == spk[same]) same++;
  // The longest equal prefix must span the whole shorter stream. Only the lengths may differ,
  // because the two outputs drain at different rates.
  EXPECT_EQ(same, n);
}

TEST(VoiceEngine, AGoneCableLeavesTheMonitorPlaying) {
  fakedesk::make();
  Rig r;
  r.cfg->voice.on = true;
  r.cfg->voice.hear = true;
  r.pace("cab", 256);
  r.pace("spk", 256);
  ASSERT_TRUE(voiceEngineStart(r.e));
  for (int i = 0; i < 50; i++) r.round();
  // Index 2 is the cable in the order that fakedesk::make() sets up.
  with([](Audio& a) { a.eps[2].gone = true; });
  size_t before = endpoint("spk").played.size();
  for (int i = 0; i < 100; i++) r.round();
  Json s = state();
  EXPECT_EQ(s["status"], "on");
  EXPECT_EQ(s["cable"], "");
  auto spk = endpoint("spk").played;
  // 100 rounds feed 25,600 samples, and at least 200 of each 256 must have reached the speakers.
  EXPECT_GT(spk.size() - before, 100u * 200);
  double peak = 0;
  for (size_t i = before; i < spk.size(); i++) peak = std::max(peak, double(std::fabs(spk[i])));
  EXPECT_GT(peak, 0.1);
  // New sound, not one queue head again and again.
  EXPECT_NE(std::vector<float>(spk.end() - 256, spk.end()), std::vector<float>(spk.end() - 512, spk.end() - 256));
}

TEST(VoiceEngine, NoOutputsStillMetersAndNeverAllocates) {
  fakedesk::make();
  Rig r;
  r.cfg->voice.on = true;
  r.cfg->voice.out = "none";
  r.cfg->voice.ns = 3;
  {
    std::lock_guard<std::mutex> l(voiceLive().mu);
    // Turns on many effects together so that their code runs while allocations are counted. It has
    // to follow the Rig, whose constructor resets the voice.
    voiceLive().voice = {.id = "all", .pitch = -4, .formant = 2, .tune = 0.5, .ring = 0.3, .ringHz = 90, .drive = 0.4,
                         .crush = 0.2, .lowCut = 120, .highCut = 6000, .echo = 0.3, .echoMs = 250, .reverb = 0.6,
                         .trem = 0.3, .tremHz = 5, .chorus = 0.5, .whisper = 0.3, .noise = 0.2, .wobble = 0.5, .gain = 6};
    voiceLive().voiceVer++;
  }
  ASSERT_TRUE(voiceEngineStart(r.e));
  EXPECT_EQ(state()["cable"], "");
  // Uncounted rounds first, so buffers that grow only once at the start do not count against the
  // steady state.
  for (int i = 0; i < 20; i++) r.round();
  // One packet per round: a read takes everything waiting.
  for (int i = 0; i < 1000; i++) {
    // Does the work of round() by hand, because building and queueing the packet allocates; only
    // the engine call may sit between the two counting switches.
    fakedesk::feed(fakedesk::saw(150, 0.5, 256, r.fed));
    r.fed += 256;
    fakeNow += std::chrono::microseconds(5333);
    counting = true;
    voiceEngineRound(r.e);
    counting = false;
  }
#if defined(__SANITIZE_ADDRESS__)
  ASSERT_TRUE(hooked) << "the allocation hook is not in place, so nothing was counted";
#endif
  // The counter is never reset. That works because counting is true only in the loop above.
  EXPECT_EQ(allocations.load(), 0);
  EXPECT_GT(state()["in"].get<double>(), 0.2);
  EXPECT_GT(state()["f0"].get<double>(), 100);
}

TEST(VoiceEngine, TickSelectsAndWants) {
  select("monster");
  {
    std::lock_guard<std::mutex> l(voiceLive().mu);
    EXPECT_EQ(voiceLive().voice.id, "monster");
  }
  select("no such voice");
  {
    std::lock_guard<std::mutex> l(voiceLive().mu);
    // An id that matches no voice falls back to "headset".
    EXPECT_EQ(voiceLive().voice.id, "headset");
  }
  Config c;
  VoiceFx mine = voicePresets[3];
  mine.id = "my1";
  mine.img = "data:image/png;base64,AAAA";
  c.voice.mine = {mine};
  c.voice.preset = "my1";
  voiceTick(c);
  {
    std::lock_guard<std::mutex> l(voiceLive().mu);
    EXPECT_EQ(voiceLive().voice.id, "my1");
    EXPECT_EQ(voiceLive().voice.img, "");  // the picture stays out of the engine
  }

  fakeNow = VoiceTime{} + std::chrono::hours(2);
  voiceNow = [] { return fakeNow; };
  struct Case {
    // The engine is wanted when any one reason holds: voice on, route on, a running test, or a
    // calibration begun under about five seconds ago (4,900 ms counts, 5,100 ms does not). A
    // calibAgoMs of -1 means no calibration was started.
    bool on, route;
    int calibAgoMs, testFor;
    bool wanted;
  } cases[] = {{true, false, -1, 0, true},   {false, true, -1, 0, true}, {false, false, 4900, 0, true},
               {false, false, 5100, 0, false}, {false, false, -1, 2, true}, {false, false, -1, 0, false}};
  for (auto k : cases) {
    Config t;
    t.voice.on = k.on;
    t.voice.route = k.route;
    {
      std::lock_guard<std::mutex> l(voiceLive().mu);
      voiceLive().calibStart = k.calibAgoMs < 0 ? VoiceTime{} : fakeNow - milliseconds(k.calibAgoMs);
    }
    voiceTest(k.testFor);
    {
      std::lock_guard<std::mutex> l(voiceLive().mu);
      voiceLive().running = false;
      // Starts from "on", so that an "off" afterwards can only come from the tick.
      voiceLive().status = "on";
    }
    if (k.wanted) {  // keep the tick from starting a real engine
      std::lock_guard<std::mutex> l(voiceLive().mu);
      voiceLive().running = true;
    }
    voiceTick(t);
    std::lock_guard<std::mutex> l(voiceLive().mu);
    EXPECT_EQ(voiceLive().wanted, k.wanted) << k.on << k.route << k.calibAgoMs << k.testFor;
    if (!k.wanted) {
      EXPECT_EQ(voiceLive().status, "off");
    }
  }
  // The test timer is global, so it is cleared for the tests that follow.
  voiceTest(0);
}

TEST(VoiceEngine, CalibrationMedian) {
  fakeNow = VoiceTime{} + std::chrono::hours(3);
  voiceNow = [] { return fakeNow; };
  {
    std::lock_guard<std::mutex> l(voiceLive().mu);
    voiceLive().calibStart = {};
  }
  EXPECT_TRUE(voiceCalibResult().done);  // never started
  struct Case {
    int n;
    double hz;
  } cases[] = {{20, 0}, {21, 110}, {22, 111}};
  for (auto c : cases) {
    voiceCalibrate();
    {
      std::lock_guard<std::mutex> l(voiceLive().mu);
      // Pushed from high to low, so taking element 11 of 22 without sorting would give 110.4 and
      // fail the last case.
      for (int i = c.n - 1; i >= 0; i--) voiceLive().calib.push_back(100 + 20.0 * i / 20 + 0.4);
    }
    fakeNow += milliseconds(3900);
    EXPECT_FALSE(voiceCalibResult().done);
    // The checks at 3.9 and 4.1 seconds pin the recording time to about four seconds.
    fakeNow += milliseconds(200);
    CalibResult r = voiceCalibResult();
    EXPECT_TRUE(r.done);
    EXPECT_EQ(r.hz, c.hz) << c.n;
  }
}

TEST(VoiceEngine, DeviceListIsCachedFourSeconds) {
  fakedesk::make();
  fakeNow = VoiceTime{} + std::chrono::hours(4);
  voiceNow = [] { return fakeNow; };
  {
    std::lock_guard<std::mutex> l(voiceLive().mu);
    voiceLive().listed = false;
  }
  VoiceDevices d = voiceDevices();
  ASSERT_EQ(d.outs.size(), 2u);
  // The cable is listed first although the desk holds the speakers before it.
  EXPECT_EQ(d.outs[0].name, "CABLE Input (VB-Audio Virtual Cable)");
  EXPECT_TRUE(d.outs[0].cable);
  ASSERT_EQ(d.ins.size(), 1u);
  // Removes the cable, the last endpoint, behind the cache's back.
  with([](Audio& a) { a.eps.pop_back(); });
  fakeNow += milliseconds(3900);
  EXPECT_EQ(voiceDevices().outs.size(), 2u);  // from the cache
  fakeNow += milliseconds(200);
  EXPECT_EQ(voiceDevices().outs.size(), 1u);
}

// The soundboard's clip joins before the limiter: a full-scale clip over a
// loud voice never goes past the limiter's ceiling into the cable.
TEST(VoiceEngine, ClipOverALoudVoiceStaysUnderTheCeiling) {
  sfxtest::fresh();
  sfxtest::putClip("full", std::vector<float>(48000, 1.0f));
  fakedesk::make();
  Rig r;
  r.cfg->voice.route = true;
  r.cfg->voice.micGain = 20;
  r.pace("cab", 256);
  ASSERT_TRUE(voiceEngineStart(r.e));
  ASSERT_EQ(sfxPlay("full", false), "");
  // 100 rounds are 25,600 samples, about half of the one-second clip, so it must still be playing
  // afterwards.
  for (int i = 0; i < 100; i++) r.round();
  EXPECT_TRUE(sfxPlaying());
  auto cab = endpoint("cab").played;
  ASSERT_GT(cab.size(), 20000u);
  float peak = 0;
  for (float x : cab) peak = std::max(peak, std::fabs(x));
  EXPECT_LE(peak, 0.9f + 1e-5f);
  // The lower bound shows that the mix really reached the limiter; a quiet output would pass the
  // ceiling check too.
  EXPECT_GT(peak, 0.85f);
  sfxPlay("", false);
}
