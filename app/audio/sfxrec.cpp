// The soundboard's recorder and clipper: the 15-second ring, the recorder
// thread that fills it while kept alive, the clip files and their ids.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

#include "audio/devices.h"
#include "audio/soundboard.h"
#include "core/services.h"
#include "core/store.h"
#include "core/wholefile.h"
#include "os/files.h"
#include "os/localtime.h"
#include "os/process.h"

namespace om {

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr size_t kMinClip = 12000;   // a quarter second
constexpr size_t kMinSound = 4800;   // 0.1 s between the first and the last loud sample
// About 48 dB below full scale; a clip is cut to the span between its first and last sample at
// least this loud.
constexpr float kQuiet = 0.004f;

// One decimal, halves away from zero.
double round1(double x) { return std::round(x * 10) / 10; }

// Low byte first, as WAV wants: 48000 (0xBB80) becomes 80 BB 00 00.
void putU32(std::string& b, uint32_t v) {
  for (int i = 0; i < 4; i++) b.push_back(char((v >> (8 * i)) & 0xFF));
}
void putU16(std::string& b, uint16_t v) {
  b.push_back(char(v & 0xFF));
  b.push_back(char(v >> 8));
}

void setErr(const std::string& e) {
  SfxLive& L = sfxLive();
  std::lock_guard<std::mutex> l(L.mu);
  L.err = e;
}

// Whether the recorder may go on; the source it records.
bool ahead(std::string& src) {
  SfxLive& L = sfxLive();
  std::lock_guard<std::mutex> l(L.mu);
  src = L.src;
  return SfxClock::now() < L.deadline;
}

// Records one source until the keep-alive runs out or sfxListen names another one; recorder then
// calls again with the new source, which opens the matching stream.
void recordOnce(os::AudioObj* en, const std::string& src) {
  bool mic = src == "mic";
  os::AudioObj* dev = vDevice(en, mic ? os::kCapture : os::kRender, "");
  if (!dev) {
    setErr("No sound device found.");
    // Slows the retries, since recorder calls straight back while the deadline holds.
    std::this_thread::sleep_for(seconds(1));
    return;
  }
  vStream s;
  std::string err = vOpenLoop(dev, !mic, s);
  // Released before err is looked at, so both outcomes give it back.
  os::audioRelease(dev);
  if (!err.empty()) {
    setErr(err);
    std::this_thread::sleep_for(seconds(1));
    return;
  }
  setErr("");
  std::vector<float> buf;
  buf.reserve(48000);
  std::string now;
  while (ahead(now) && now == src) {
    buf.clear();
    s.read(buf);
    if (!buf.empty()) sfxPush(buf.data(), buf.size());
    std::this_thread::sleep_for(milliseconds(10));
  }
  s.close();
}

void recorder() {
  os::lockThread();
  try {
    os::AudioThread com;
    os::AudioObj* en = com.ok ? os::audioEnumerator() : nullptr;
    if (en) {
      std::string src;
      while (ahead(src)) recordOnce(en, src);
      os::audioRelease(en);
    }
  } catch (...) {
  }
  // Reached after an exception too: while running stays true, sfxListen starts no new thread.
  SfxLive& L = sfxLive();
  std::lock_guard<std::mutex> l(L.mu);
  L.running = false;
}

// "Clip 3:07:09 PM" / "Mic clip 3:07:09 PM" in local time.
std::string clipName(bool mic, int64_t unixSec) {
  os::LocalTime t = os::localTime(unixSec);
  // Hour 15 gives 3; hours 0 and 12 give 0, which is shown as 12.
  int h = t.hour % 12;
  if (h == 0) h = 12;
  char buf[32];
  std::snprintf(buf, sizeof buf, " %d:%02d:%02d %s", h, t.minute, t.second, t.hour < 12 ? "AM" : "PM");
  return std::string(mic ? "Mic clip" : "Clip") + buf;
}

// A fresh id: the clip's millisecond, or the next one that no earlier clip of
// this run took and no file in the folder holds.
std::string freshID(int64_t ms, const std::string& dir) {
  SfxLive& L = sfxLive();
  std::lock_guard<std::mutex> l(L.mu);
  // A second clip within millisecond 1000 gets 1001, even before the first one's file is written.
  ms = std::max(ms, L.lastIdMs + 1);
  while (os::isFile(os::joinPath(dir, sfxIDOf(ms) + ".wav"))) ms++;
  L.lastIdMs = ms;
  return sfxIDOf(ms);
}

}  // namespace

std::function<int64_t()> sfxNowMs = [] {
  return std::chrono::duration_cast<milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
};

SfxLive& sfxLive() {
  // Never destroyed: the detached recorder may still be running at exit.
  static SfxLive& L = *new SfxLive;
  return L;
}

std::string sfxDir() {
  std::string d = os::joinPath(dataDir(), "sounds");
  os::makeDirs(d, true);
  return d;
}

// The id becomes a file name, so dots, slashes and capitals are turned away. The largest int64_t
// takes 13 digits in base 36, well within 19.
bool sfxValidID(std::string_view id) {
  if (id.empty() || id.size() > 19) return false;
  for (char c : id)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// Digits come out lowest first and are then reversed: 1000 is 27 * 36 + 28, which gives "rs".
std::string sfxIDOf(int64_t ms) {
  if (ms <= 0) return "0";
  std::string s;
  for (uint64_t v = uint64_t(ms); v; v /= 36) s.push_back("0123456789abcdefghijklmnopqrstuvwxyz"[v % 36]);
  std::reverse(s.begin(), s.end());
  return s;
}

// Keeps the recorder alive for 8 seconds from now, so callers repeat it to go on recording.
// running is tested and set under one lock, so two calls at once do not both start a thread.
void sfxListen(const std::string& src) {
  SfxLive& L = sfxLive();
  bool was;
  {
    std::lock_guard<std::mutex> l(L.mu);
    std::string s = src == "mic" ? "mic" : "out";
    // The former source's samples stay in the ring but no longer count, so a clip does not reach
    // back into them.
    if (s != L.src) L.kept = 0;
    L.src = s;
    L.deadline = SfxClock::now() + seconds(8);
    was = L.running;
    L.running = true;
    if (L.ring.empty()) L.ring.assign(kSfxRing, 0.0f);
  }
  if (!was) std::thread(recorder).detach();
}

std::string sfxSrc() {
  SfxLive& L = sfxLive();
  std::lock_guard<std::mutex> l(L.mu);
  return L.src.empty() ? "out" : L.src;
}

void sfxPush(const float* s, size_t n) {
  SfxLive& L = sfxLive();
  std::lock_guard<std::mutex> l(L.mu);
  if (L.ring.empty()) L.ring.assign(kSfxRing, 0.0f);
  for (size_t i = 0; i < n; i++) {
    L.ring[L.at] = s[i];
    L.at = (L.at + 1) % kSfxRing;
  }
  // Stops at the ring's size of 720,000, from where new samples overwrite the oldest.
  L.kept = std::min(L.kept + n, kSfxRing);
}

Json sfxState() {
  SfxLive& L = sfxLive();
  std::lock_guard<std::mutex> l(L.mu);
  Json j;
  // The thread can outlast its deadline for a moment, so running alone is not enough.
  j["listening"] = L.running && SfxClock::now() < L.deadline;
  j["src"] = L.src;
  j["have"] = round1(double(L.kept) / kSfxRate);
  j["err"] = L.err;
  j["playing"] = L.playing;
  j["loop"] = L.loop;
  return j;
}

std::string wavOf(const std::vector<float>& samples) {
  const uint32_t bytes = uint32_t(samples.size() * 2);
  std::string b;
  b.reserve(44 + bytes);
  b += "RIFF";
  // The RIFF size leaves out the first 8 bytes of the file: 44 + bytes - 8.
  putU32(b, 36 + bytes);
  b += "WAVEfmt ";
  putU32(b, 16);
  putU16(b, 1);
  putU16(b, 1);
  putU32(b, kSfxRate);
  putU32(b, kSfxRate * 2);
  putU16(b, 2);
  putU16(b, 16);
  b += "data";
  putU32(b, bytes);
  for (float f : samples) {
    // clamp lets NaN through, and casting that to an integer is undefined.
    float c = std::isnan(f) ? 0.0f : std::clamp(f, -1.0f, 1.0f);
    putU16(b, uint16_t(int16_t(c * 32767)));  // truncated towards zero
  }
  return b;
}

// Skips the 44 header bytes without parsing them, so it suits files laid out as wavOf does. An odd
// last byte is dropped.
std::optional<std::vector<float>> wavRead(const std::string& id) {
  std::string b;
  if (!os::readFile(os::joinPath(sfxDir(), id + ".wav"), b, 64u << 20) || b.size() < 44) return std::nullopt;
  std::vector<float> out((b.size() - 44) / 2);
  for (size_t i = 0; i < out.size(); i++) {
    // The casts to uint8_t keep a negative char from spreading its sign into the high byte.
    int16_t v = int16_t(uint16_t(uint8_t(b[44 + 2 * i])) | uint16_t(uint8_t(b[45 + 2 * i])) << 8);
    out[i] = float(v) / 32768.0f;
  }
  return out;
}

// Copies the samples out under the lock and does the slow work after releasing it, so the recorder
// can go on meanwhile.
SfxClipOut sfxClipRecord(double sec) {
  std::vector<float> snd;
  bool mic;
  {
    SfxLive& L = sfxLive();
    std::lock_guard<std::mutex> l(L.mu);
    double want = std::isfinite(sec) ? std::clamp(sec, 0.0, 15.0) * kSfxRate : 0;
    size_t n = std::min(L.kept, size_t(want));
    snd.resize(n);
    // With at = 100 and n = 300 this reads from 719,800 to the ring's end, then from 0 to 99, the
    // newest sample.
    for (size_t i = 0; i < n; i++) snd[i] = L.ring[(L.at + kSfxRing - n + i) % kSfxRing];
    mic = L.src == "mic";
  }
  if (snd.size() < kMinClip) return {{}, "Nothing to clip yet: play something (or talk) first."};
  // first == snd.size() stands for "no loud sample found". Quiet stretches between first and last
  // stay in the clip.
  size_t first = snd.size(), last = 0;
  for (size_t i = 0; i < snd.size(); i++)
    if (std::fabs(snd[i]) >= kQuiet) {
      if (first == snd.size()) first = i;
      last = i;
    }
  if (first == snd.size() || last - first + 1 < kMinSound)
    return {{}, "That was silent. Play the sound, then clip right after."};
  std::vector<float> kept(snd.begin() + long(first), snd.begin() + long(last) + 1);

  int64_t ms = sfxNowMs();
  std::string dir = sfxDir();
  SfxClip c;
  c.id = freshID(ms, dir);
  c.name = clipName(mic, ms / 1000);
  // Written ahead of the record, so a failed write leaves no entry without a file.
  if (!replaceFile(os::joinPath(dir, c.id + ".wav"), wavOf(kept), true))
    return {{}, "Windows couldn't save the clip."};
  c.sec = round1(double(kept.size()) / kSfxRate);
  c.at = ms / 1000;
  sfxMetaSet(c);
  return {c, ""};
}

SfxClipResult sfxClip(double seconds) {
  SfxClipOut o = sfxClipRecord(seconds);
  return {o.clip.sec, o.err};
}

}  // namespace om
