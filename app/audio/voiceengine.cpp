/*
 * Carries microphone audio through gain, cleaning, the selected voice and the soundboard clip to a
 * cable output and an optional monitor. voiceTick starts a detached thread for this when something
 * wants sound, and that thread holds the VoiceEngine with its streams and queues. Wishes go in,
 * and levels, pitch and status come out, through VoiceLive under its mutex. Rounds may run only
 * after a successful voiceEngineStart; once a round answers false, voiceEngineStop closes the
 * devices.
 */
#include "audio/voiceengine.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <thread>

#include "audio/voicefx.h"
#include "core/services.h"
#include "core/store.h"
#include "os/process.h"

namespace om {

using std::chrono::milliseconds;
using std::chrono::seconds;

std::function<VoiceTime()> voiceNow = [] { return VoiceClock::now(); };

VoiceLive& voiceLive() {
  static VoiceLive l;
  return l;
}

namespace {

constexpr size_t kInCap = 19200;    // 400 ms of microphone waiting to be processed
constexpr size_t kOutCap = 16384;   // the output queue never holds more than 9,600 + one block
constexpr size_t kCalibCap = 2000;  // pitch readings of one calibration (4 s of blocks is 750)

// A default-constructed start means never begun and gives false; exactly d after start is already
// over.
bool since(VoiceTime start, VoiceTime now, VoiceClock::duration d) { return start != VoiceTime{} && now - start < d; }

// Ignores the picture: voiceTick stores the voice without one, so comparing it would report a
// change at every tick.
bool sameVoice(const VoiceFx& a, const VoiceFx& b) {
  if (a.id != b.id || a.name != b.name || a.cat != b.cat) return false;
  for (const FxRange& r : fxRanges)
    if (a.*(r.ptr) != b.*(r.ptr)) return false;
  return true;
}

// An own voice hides a built-in one with the same id, and an unknown id gives the first built-in.
// The reference may point into v, so it must not outlive the configuration.
const VoiceFx& selectVoice(const VoiceCfg& v) {
  for (const VoiceFx& m : v.mine)
    if (m.id == v.preset) return m;
  for (const VoiceFx& p : voicePresets)
    if (p.id == v.preset) return p;
  return voicePresets.front();
}

// Drops the first n samples of the output queue; the monitor's position follows.
void dropFront(VoiceEngine& e, size_t n) {
  // With monAt at 300, dropping 256 leaves 44; with monAt at 100 it becomes 0 and the monitor
  // misses the 156 samples it had not played.
  n = std::min(n, e.outQ.size());
  e.outQ.erase(e.outQ.begin(), e.outQ.begin() + long(n));
  e.monAt = e.monAt > n ? e.monAt - n : 0;
}
void keepLast(VoiceEngine& e, size_t n) {
  if (e.outQ.size() > n) dropFront(e, e.outQ.size() - n);
}

void publishFailure(const std::string& status) {
  VoiceLive& L = voiceLive();
  std::lock_guard<std::mutex> l(L.mu);
  L.status = status;
  L.running = false;
}

void closeAll(VoiceEngine& e) {
  e.mon.close();
  e.cable.close();
  e.mic.close();
  os::audioRelease(e.en);
  e.en = nullptr;
}

bool fail(VoiceEngine& e, const std::string& status) {
  closeAll(e);
  publishFailure(status);
  return false;
}

// Holds the mutex only to read testUntil and to publish at the end, so slow device calls run
// without it.
void refresh(VoiceEngine& e, VoiceTime now) {
  std::shared_ptr<const Config> cfg = e.settings();
  const VoiceCfg& v = cfg->voice;
  VoiceLive& L = voiceLive();
  bool testing;
  {
    std::lock_guard<std::mutex> l(L.mu);
    testing = now < L.testUntil;
  }
  e.clean.cfg = MicClean{v.ns, v.sens, v.sensAuto, v.agc, v.rumble, v.clear};
  bool onOrTest = v.on || testing;
  // fxVer and appliedVer start equal, but the round has copied voiceVer into fxVer by now, so the
  // first refresh sets the filters. With the voice off and no test running, a default VoiceFx
  // replaces the selected one.
  if (e.fxVer != e.appliedVer || onOrTest != e.appliedOn || v.calib != e.dsp.calib) {
    e.dsp.calib = v.calib;
    e.dsp.setFx(onOrTest ? e.fx : VoiceFx{});
    e.appliedVer = e.fxVer;
    e.appliedOn = onOrTest;
  }
  // Decibels to a linear factor: 0 gives 1, 6 about 2 and -12 about 0.25.
  e.gain = std::pow(10.0, v.micGain / 20);
  e.hearVol = v.hearVol;
  bool monWanted = testing || sfxPlaying() || v.hear;
  if (monWanted != e.monWanted) {
    e.monWanted = monWanted;
    e.mon.close();
    e.monAt = 0;
    e.hearName.clear();
    if (monWanted) {
      os::AudioObj* d = vDevice(e.en, os::kRender, v.hearOn);
      if (!d) d = vDevice(e.en, os::kRender, "");
      if (d && vOpen(d, false, 40, e.mon).empty()) {
        e.hearName = "your speakers / headphones";
        for (const VDev& o : vList(e.en, os::kRender))
          if (!v.hearOn.empty() && o.id == v.hearOn) e.hearName = o.name;
      }
      os::audioRelease(d);
    }
  }
  std::lock_guard<std::mutex> l(L.mu);
  L.hear = e.hearName;
  L.in = e.inPeak;
  L.out = e.outPeak;
  L.db = e.clean.lvlDb;
  L.th = e.clean.thDb;
  L.open = e.clean.open;
  // Halving instead of clearing lets the meters fall gradually: in silence a peak of 0.8 is
  // published next as 0.4, then 0.2.
  e.inPeak /= 2;
  e.outPeak /= 2;
}

void blocks(VoiceEngine& e, VoiceTime now) {
  VoiceLive& L = voiceLive();
  const float g = float(e.gain);
  while (e.inQ.size() >= size_t(kBlock)) {
    for (int i = 0; i < kBlock; i++) {
      e.block[i] = e.inQ[i] * g;
      e.inPeak = std::max(e.inPeak, std::fabs(e.block[i]));
    }
    e.inQ.erase(e.inQ.begin(), e.inQ.begin() + kBlock);
    e.clean.process(e.block);
    std::fill(std::begin(e.clip), std::end(e.clip), 0.0f);
    sfxMix(e.clip, kBlock);
    // The clip joins here, after the cleaner, so noise reduction never works on it, yet outPeak
    // includes it.
    e.dsp.process(e.block, e.processed, e.clip);
    for (float s : e.processed) e.outPeak = std::max(e.outPeak, std::fabs(s));
    e.outQ.insert(e.outQ.end(), e.processed, e.processed + kBlock);
    double f0 = e.dsp.f0;
    std::lock_guard<std::mutex> l(L.mu);
    L.f0 = f0;
    // An unvoiced reading of 0 falls outside the range. The capacity test keeps push_back from
    // reallocating; voiceEngineStart reserves the room.
    if (since(L.calibStart, now, seconds(4)) && f0 > 60 && f0 < 500 && L.calib.size() < L.calib.capacity())
      L.calib.push_back(f0);
  }
}

// An output whose endpoint went away is closed for the rest of the run.
bool invalidated(vStream& s) {
  if (s.lastHr != kDeviceInvalidated) return false;
  s.close();
  s.lastHr = 0;
  return true;
}

// The cable sets the pace: what it took leaves the queue, and the monitor keeps its own place in
// the rest. Without a cable the monitor sets the pace; with neither, the queue is emptied so it
// cannot grow.
void writeOut(VoiceEngine& e) {
  if (e.outQ.size() > 9600) keepLast(e, 512);
  size_t took = 0;
  // Read before the write, because a lost cable is closed below and the samples it took must still
  // be dropped.
  bool hadCable = e.cable.open();
  if (hadCable) {
    took = e.cable.write(e.outQ.data(), e.outQ.size(), 1200, 1);
    if (invalidated(e.cable)) {
      VoiceLive& L = voiceLive();
      std::lock_guard<std::mutex> l(L.mu);
      L.cable.clear();
    }
  }
  if (e.mon.open() && e.monAt < e.outQ.size()) {
    e.monAt += e.mon.write(e.outQ.data() + e.monAt, e.outQ.size() - e.monAt, 1200, float(e.hearVol));
    if (invalidated(e.mon)) {
      e.hearName.clear();
      VoiceLive& L = voiceLive();
      std::lock_guard<std::mutex> l(L.mu);
      L.hear.clear();
    }
  }
  if (hadCable) dropFront(e, took);
  else if (e.mon.open()) dropFront(e, e.monAt);
  else dropFront(e, e.outQ.size());
  // An output that takes too little would add delay round by round; above 1536 samples (32 ms)
  // only the newest 512 stay.
  if (e.outQ.size() > 1536) keepLast(e, 512);
}

// An exception leaving a thread function would end the whole program, so both handlers close the
// devices and publish the failure. e lives outside the try block so that they can reach it, and
// after com so that it is destroyed first.
void engineThread() {
  os::lockThread();
  os::AudioThread com;
  setFlushToZero();
  VoiceEngine e;
  e.settings = [] { return snapshot().cfg; };
  try {
    if (voiceEngineStart(e)) {
      while (voiceEngineRound(e)) std::this_thread::sleep_for(milliseconds(3));
      voiceEngineStop(e);
    }
  } catch (const std::exception& ex) {
    closeAll(e);
    publishFailure(std::string("The voice changer stopped: ") + ex.what());
  } catch (...) {
    closeAll(e);
    publishFailure("The voice changer stopped: an unknown failure.");
  }
}

}  // namespace

// Only the microphone is required: without a usable cable the engine still runs, with an empty
// cable name.
bool voiceEngineStart(VoiceEngine& e) {
  e.en = os::audioEnumerator();
  if (!e.en) return fail(e, "Windows sound isn't available.");
  std::shared_ptr<const Config> cfg = e.settings();
  const VoiceCfg& v = cfg->voice;
  os::AudioObj* d = vDevice(e.en, os::kCapture, v.mic);
  if (!d) d = vDevice(e.en, os::kCapture, "");
  if (!d) return fail(e, "No microphone found. Plug one in (or pick it in Windows sound settings).");
  std::string err = vOpen(d, true, 20, e.mic);
  os::audioRelease(d);
  if (!err.empty()) return fail(e, "Mic: " + err);

  std::string target, name;
  std::vector<VDev> outs = vList(e.en, os::kRender);
  if (!v.out.empty()) {
    target = v.out;
    for (const VDev& o : outs)
      if (o.id == v.out) {
        name = o.name;
        break;
      }
  } else {
    for (const VDev& o : outs)
      if (o.cable) {
        target = o.id;
        name = o.name;
        break;
      }
  }
  if (!target.empty() && target != "none") {
    os::AudioObj* c = vDevice(e.en, os::kRender, target);
    if (!c || !vOpen(c, false, 40, e.cable).empty()) name.clear();
    os::audioRelease(c);
  } else {
    name.clear();
  }

  e.inQ.reserve(kInCap);
  e.outQ.reserve(kOutCap);
  e.hearName.reserve(256);
  // The transforms' tables are built on first use: build them before the first block.
  warmFft();

  VoiceLive& L = voiceLive();
  std::lock_guard<std::mutex> l(L.mu);
  L.cable = name;
  L.hear.clear();
  L.hear.reserve(256);
  L.calib.reserve(kCalibCap);
  L.status = "on";
  return true;
}

// A changed voice is copied at once but reaches the filters at the next refresh, up to about 200
// ms later. The mutex is released before any audio work.
bool voiceEngineRound(VoiceEngine& e) {
  VoiceLive& L = voiceLive();
  {
    std::lock_guard<std::mutex> l(L.mu);
    if (!L.wanted) return false;
    if (L.voiceVer != e.fxVer) {  // copied only when the selection changed
      e.fx = L.voice;
      e.fxVer = L.voiceVer;
    }
  }
  VoiceTime now = voiceNow();
  if (!e.refreshed || now - e.lastRefresh > milliseconds(200)) {
    e.refreshed = true;
    e.lastRefresh = now;
    refresh(e, now);
  }
  e.mic.read(e.inQ);
  blocks(e, now);
  writeOut(e);
  return true;
}

// The devices close before running is cleared; in the other order voiceTick could start a new
// engine while this one still holds them.
void voiceEngineStop(VoiceEngine& e) {
  closeAll(e);
  VoiceLive& L = voiceLive();
  std::lock_guard<std::mutex> l(L.mu);
  L.running = false;
  L.status = "off";
  L.in = L.out = 0;
  L.cable.clear();
  L.hear.clear();
}

// ---- the calls of the UI thread and the routes --------------------------------

void voiceTick(const Config& cfg) {
  const VoiceCfg& v = cfg.voice;
  const VoiceFx& sel = selectVoice(v);
  VoiceLive& L = voiceLive();
  std::lock_guard<std::mutex> l(L.mu);
  VoiceTime now = voiceNow();
  // One second longer than the 4 s in which readings count, so the calibration alone keeps the
  // engine wanted to its end.
  bool wanted = v.on || v.route || since(L.calibStart, now, seconds(5));
  if (!wanted) wanted = now < L.testUntil || sfxPlaying();  // voiceLive before sfxLive
  if (!sameVoice(sel, L.voice)) {
    L.voice = sel;
    L.voice.img.clear();
    L.voiceVer++;
  }
  L.wanted = wanted;
  if (!wanted && !L.running) L.status = "off";
  if (wanted && !L.running) {
    // Set under the lock and before the thread exists, so a second tick cannot start another
    // engine.
    L.running = true;
    std::thread(engineThread).detach();
  }
}

void voiceTest(int sec) {
  VoiceLive& L = voiceLive();
  std::lock_guard<std::mutex> l(L.mu);
  L.testUntil = sec < 1 ? VoiceTime{} : voiceNow() + seconds(sec);
}

void voiceCalibrate() {
  VoiceLive& L = voiceLive();
  std::lock_guard<std::mutex> l(L.mu);
  L.calibStart = voiceNow();
  // clear keeps the capacity that blocks relies on when it stores readings.
  L.calib.clear();
  L.calibHz = 0;
}

CalibResult voiceCalibResult() {
  VoiceLive& L = voiceLive();
  std::lock_guard<std::mutex> l(L.mu);
  if (since(L.calibStart, voiceNow(), seconds(4))) return {false, 0};
  // Needs at least 21 readings; of 21 sorted ones, index 10 is the middle. calibHz keeps the
  // result for later calls.
  if (L.calibHz == 0 && L.calib.size() > 20) {
    std::vector<double> v = L.calib;
    std::sort(v.begin(), v.end());
    L.calibHz = std::round(v[v.size() / 2]);
  }
  return {true, L.calibHz};
}

VoiceDevices voiceDevices() {
  VoiceLive& L = voiceLive();
  {
    std::lock_guard<std::mutex> l(L.mu);
    if (L.listed && voiceNow() - L.listedAt < seconds(4)) return {L.ins, L.outs};
  }
  // Shared by the caller and the worker, so a worker that finishes after the caller gave up still
  // writes to live memory.
  struct Box {
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;
    VoiceDevices d;
  };
  auto box = std::make_shared<Box>();
  std::thread([box] {
    os::lockThread();
    os::AudioThread com;
    try {
      VoiceDevices d;
      if (os::AudioObj* en = os::audioEnumerator()) {
        d.ins = vList(en, os::kCapture);
        d.outs = vList(en, os::kRender);
        os::audioRelease(en);
      }
      std::lock_guard<std::mutex> l(box->mu);
      box->d = std::move(d);
      box->done = true;
      box->cv.notify_one();
    } catch (...) {
      // nothing is sent; the caller answers empty lists after its wait
    }
  }).detach();
  VoiceDevices d;
  {
    std::unique_lock<std::mutex> l(box->mu);
    if (box->cv.wait_for(l, seconds(3), [&] { return box->done; })) d = box->d;
  }
  std::lock_guard<std::mutex> l(L.mu);
  L.ins = d.ins;
  L.outs = d.outs;
  // Stamped after a timeout too, so empty lists are also reused for 4 s.
  L.listedAt = voiceNow();
  L.listed = true;
  return d;
}

Json voiceState() {
  VoiceLive& L = voiceLive();
  std::string status, cable, hear;
  float in, out;
  double db, th, f0;
  bool open, calibrating, testing;
  {
    std::lock_guard<std::mutex> l(L.mu);
    VoiceTime now = voiceNow();
    status = L.status.empty() ? "off" : L.status;
    cable = L.cable;
    hear = L.hear;
    in = L.in;
    out = L.out;
    db = L.db;
    th = L.th;
    f0 = L.f0;
    open = L.open;
    calibrating = since(L.calibStart, now, seconds(4));
    testing = now < L.testUntil;
  }
  return Json{{"status", status}, {"cable", cable}, {"hearOn", hear},         {"in", double(in)},
              {"out", double(out)}, {"db", db},     {"th", th},               {"open", open},
              {"f0", f0},           {"calibrating", calibrating}, {"testing", testing}};
}

}  // namespace om
