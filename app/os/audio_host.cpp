// The fake Core Audio of the host build (see audio_host.h).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "os/audio.h"
#include "os/audio_host.h"

namespace om::os {

// A handle stores its endpoint's id and not a pointer into `eps`, so it can outlive a `reset` or a
// change of the vector. Each stream call looks the id up again and sees at once when the endpoint
// has gone.
struct AudioObj {
  enum Kind { Enum, Device, Meter, Volume, Client, Capture, Render } kind;
  std::string ep;  // the endpoint's id ("" for the enumerator)
  AudioObj* client = nullptr;  // a service's audio client
  // The packet is moved here from the endpoint's queue, so the pointer given to the caller holds
  // until the next capture read on this handle or its release.
  fakeaudio::Packet held;      // capture: the packet handed out
  std::vector<float> buf;      // render: the buffer handed out
  int channels = 2;
  uint32_t frames = 0;  // the client's buffer size
  bool inited = false, started = false;
};

}  // namespace om::os

namespace om::fakeaudio {

namespace {

// Works on the record it is given and takes no lock. It runs inside the initializer of a static in
// `audio()`, so calling `audio()` from here would re-enter that initialization.
void defaultSet(Audio& a, bool cable) {
  Endpoint mic{.id = "{fake-mic}", .name = "Microphone (Fake USB Mic)", .flow = os::kCapture, .mixChannels = 1};
  mic.toneHz = 150;
  mic.toneLevel = 0.3f;
  Endpoint spk{.id = "{fake-speakers}", .name = "Speakers", .flow = os::kRender};
  spk.toneHz = 220;  // what a loopback recording of the speakers hears
  spk.toneLevel = 0.2f;
  spk.paced = true;
  a.eps = {mic, spk};
  if (cable) {
    Endpoint cab{.id = "{fake-cable}", .name = "CABLE Input (VB-Audio Virtual Cable)", .flow = os::kRender};
    cab.paced = true;
    a.eps.push_back(cab);
  }
  a.defCapture = mic.id;
  a.defRender = spk.id;
}

int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The frames of a fed endpoint's tone since its last read: ten harmonics
// falling off as 1/k, like a held vowel. Under the fake's lock.
void feed(Endpoint& e, int channels) {
  // Scripted packets go first: a tone is made only when the queue is empty, so both kinds never
  // mix in one read.
  if (e.toneHz <= 0 || !e.packets.empty()) return;
  int64_t now = nowNs();
  // The first read is backdated by 10 ms, which yields 10,000,000 * 48 / 1,000,000 = 480 frames,
  // just enough to pass the minimum below.
  if (e.fedNs == 0) e.fedNs = now - 10000000;
  // 48 frames pass per millisecond. The cap of 4800 frames is 100 ms; after a longer gap the rest
  // is dropped, because `fedNs` still jumps to now.
  uint32_t frames = uint32_t(std::min<int64_t>(4800, (now - e.fedNs) * 48 / 1000000));
  // Returning before `fedNs` moves lets short gaps add up: polls 4 ms apart give nothing at 4 and
  // 8 ms, then 576 frames at 12 ms.
  if (frames < 480) return;
  e.fedNs = now;
  Packet p;
  p.frames = frames;
  p.data.resize(size_t(frames) * channels);
  for (uint32_t i = 0; i < frames; i++) {
    double v = 0;
    for (int k = 1; k <= 10; k++) v += std::sin(e.phase * k) / k;
    // Phase carries over from packet to packet, so the tone has no jump at the seams. Wrapping at
    // a full turn suits the harmonics too, since each is a whole multiple of it.
    e.phase = std::fmod(e.phase + 2 * M_PI * e.toneHz / 48000, 2 * M_PI);
    for (int c = 0; c < channels; c++) p.data[size_t(i) * channels + c] = float(v * e.toneLevel / 1.6);
  }
  e.packets.push_back(std::move(p));
}

}  // namespace

Audio& audio() {
  // Never destroyed: a detached recorder or engine thread may still read it at exit.
  static Audio& a = *new Audio;
  // A static initializer runs once even when several threads arrive together, so the endpoints are
  // in place before a caller can take the lock. Any other value of the variable leaves the set
  // empty.
  static const bool seeded = [] {
    const char* v = std::getenv("OMBREL_FAKE_AUDIO");
    std::string set = v ? v : "";
    if (set == "voice" || set == "voice-nocable") defaultSet(a, set == "voice");
    return true;
  }();
  (void)seeded;
  return a;
}

// `live` is left as it is: handles still open are counted down by their own `audioRelease`, and
// zeroing it here would drive the count below zero.
void reset() {
  with([](Audio& a) {
    a.eps.clear();
    a.defRender.clear();
    a.defCapture.clear();
    a.failing.clear();
    a.initHr = kFail;
    a.muteSets = 0;
    a.keys.clear();
  });
}

// The copy is made while the lock is held, so the caller can read `played` or `packets` at
// leisure. Calling this from inside `with` would lock the same non-recursive mutex twice.
Endpoint endpoint(const std::string& id) {
  std::lock_guard<std::mutex> l(audio().mu);
  for (auto& e : audio().eps)
    if (e.id == id) return e;
  return {};
}

}  // namespace om::fakeaudio

namespace om::os {

namespace {

using namespace om::fakeaudio;

// All below run under the fake's lock.
bool fails(const char* step) { return audio().failing.count(step) > 0; }
// The pointer is good only while the lock is held, as a change to `eps` may move or remove the
// record.
Endpoint* find(const std::string& id) {
  for (auto& e : audio().eps)
    if (e.id == id) return &e;
  return nullptr;
}
// Raises the count that `audioRelease` lowers, so handles have to be made here for `live` to
// return to zero once they are all released.
AudioObj* make(AudioObj::Kind k, const std::string& ep) {
  audio().live++;
  return new AudioObj{k, ep};
}
// The endpoint behind a stream object; null when it is gone.
Endpoint* live(AudioObj* o) {
  // An id that is no longer listed and an endpoint marked `gone` look the same to callers: both
  // give null.
  Endpoint* e = o ? find(o->ep) : nullptr;
  return e && !e->gone ? e : nullptr;
}

}  // namespace

AudioThread::AudioThread() : ok(true) {}
AudioThread::~AudioThread() = default;

AudioObj* audioEnumerator(int32_t* hr) {
  std::lock_guard<std::mutex> l(audio().mu);
  if (fails("enumerator")) {
    if (hr) *hr = kFail;
    return nullptr;
  }
  if (hr) *hr = 0;
  return make(AudioObj::Enum, "");
}

void audioRelease(AudioObj* o) {
  if (!o) return;
  std::lock_guard<std::mutex> l(audio().mu);
  audio().live--;
  delete o;
}

bool audioEndpoints(AudioObj* en, int flow, size_t max, std::vector<RawEndpoint>& out) {
  std::lock_guard<std::mutex> l(audio().mu);
  if (!en || fails("endpoints")) return false;
  for (auto& e : audio().eps) {
    // The limit counts what `out` already held, since results are appended and the vector is not
    // cleared.
    if (out.size() >= max) break;
    if (e.flow == flow && !e.gone) out.push_back({e.id, e.name});
  }
  return true;
}

AudioObj* audioDevice(AudioObj* en, int flow, const std::string& id) {
  std::lock_guard<std::mutex> l(audio().mu);
  if (!en || fails("device")) return nullptr;
  // With no default set, `want` stays empty and matches no listed id, so the answer is null, as
  // for an endpoint of the other flow.
  std::string want = id.empty() ? (flow == kRender ? audio().defRender : audio().defCapture) : id;
  Endpoint* e = find(want);
  if (!e || e->gone || e->flow != flow) return nullptr;
  return make(AudioObj::Device, want);
}

AudioObj* audioMeter(AudioObj* d) {
  std::lock_guard<std::mutex> l(audio().mu);
  Endpoint* e = live(d);
  if (!e || !e->meter || fails("meter")) return nullptr;
  return make(AudioObj::Meter, e->id);
}

AudioObj* audioVolume(AudioObj* d) {
  std::lock_guard<std::mutex> l(audio().mu);
  Endpoint* e = live(d);
  if (!e || fails("volume")) return nullptr;
  return make(AudioObj::Volume, e->id);
}

float audioPeak(AudioObj* m) {
  std::lock_guard<std::mutex> l(audio().mu);
  Endpoint* e = live(m);
  return e ? e->peak : 0;
}

bool audioMuted(AudioObj* v) {
  std::lock_guard<std::mutex> l(audio().mu);
  Endpoint* e = live(v);
  return e && e->muted;
}

void audioSetMute(AudioObj* v, bool mute) {
  std::lock_guard<std::mutex> l(audio().mu);
  Endpoint* e = live(v);
  if (!e || fails("setmute")) return;
  e->muted = mute;
  // Counts the calls that took effect, including those that set the state it already had.
  audio().muteSets++;
}

AudioObj* audioClient(AudioObj* d, int32_t* hr) {
  std::lock_guard<std::mutex> l(audio().mu);
  Endpoint* e = live(d);
  // The two failures differ: a lost endpoint answers `kInvalidated`, a scripted failure on a
  // present one `kFail`.
  if (!e || fails("client")) {
    *hr = e ? kFail : kInvalidated;
    return nullptr;
  }
  *hr = 0;
  return make(AudioObj::Client, e->id);
}

int audioMixChannels(AudioObj* c) {
  std::lock_guard<std::mutex> l(audio().mu);
  Endpoint* e = live(c);
  return e && !fails("mix") ? e->mixChannels : 0;
}

int32_t audioInit(AudioObj* c, const StreamFormat& f, uint32_t flags, int64_t buffer100ns) {
  std::lock_guard<std::mutex> l(audio().mu);
  Endpoint* e = live(c);
  if (!e) return kInvalidated;
  // A scripted failure leaves the endpoint's record and `opens` untouched, so they describe only
  // streams that were set up.
  if (fails("init")) return audio().initHr;
  e->format = f;
  e->flags = flags;
  e->buffer100ns = buffer100ns;
  e->opens++;
  c->channels = f.channels;
  // 10,000 units of 100 ns make one millisecond, or 48 frames: a buffer of 200,000 units is 20 ms
  // and gives 960 frames. Parts of a millisecond are cut off.
  c->frames = uint32_t(buffer100ns / 10000 * 48);
  c->inited = true;
  return 0;
}

int32_t audioBufferFrames(AudioObj* c, uint32_t* frames) {
  std::lock_guard<std::mutex> l(audio().mu);
  if (!live(c) || !c->inited) return kInvalidated;
  *frames = c->frames;
  return 0;
}

AudioObj* audioService(AudioObj* c, bool capture) {
  std::lock_guard<std::mutex> l(audio().mu);
  Endpoint* e = live(c);
  if (!e || !c->inited || fails("service")) return nullptr;
  AudioObj* s = make(capture ? AudioObj::Capture : AudioObj::Render, e->id);
  // The service copies what it needs from the client and does not own it; each of the two handles
  // needs its own `audioRelease`.
  s->client = c;
  s->channels = c->channels;
  s->frames = c->frames;
  // Room for the whole buffer is set aside now, so later render calls, which are held to that
  // size, need not reallocate.
  if (!capture) s->buf.reserve(size_t(c->frames) * c->channels);
  return s;
}

int32_t audioStart(AudioObj* c) {
  std::lock_guard<std::mutex> l(audio().mu);
  if (!live(c)) return kInvalidated;
  if (fails("start")) return kFail;
  c->started = true;
  return 0;
}

int32_t audioStop(AudioObj* c) {
  std::lock_guard<std::mutex> l(audio().mu);
  // The flag is cleared before the endpoint is looked up, so a stream counts as stopped even when
  // its device is lost.
  c->started = false;
  return live(c) ? 0 : kInvalidated;
}

int32_t audioNextPacket(AudioObj* cap, uint32_t* frames) {
  std::lock_guard<std::mutex> l(audio().mu);
  Endpoint* e = live(cap);
  if (!e) return kInvalidated;
  if (fails("packet")) return kFail;
  // Feeding comes before the look at the queue, so a tone endpoint can report a packet here. The
  // packet stays queued until `audioCaptureBuffer` takes it.
  feed(*e, cap->channels);
  *frames = e->packets.empty() ? 0 : e->packets.front().frames;
  return 0;
}

int32_t audioCaptureBuffer(AudioObj* cap, const float** data, uint32_t* frames, uint32_t* flags) {
  std::lock_guard<std::mutex> l(audio().mu);
  Endpoint* e = live(cap);
  if (!e) return kInvalidated;
  feed(*e, cap->channels);
  // A scripted failure leaves the packet in the queue for a later read.
  if (fails("capture") || e->packets.empty()) return kFail;
  cap->held = std::move(e->packets.front());
  e->packets.pop_front();
  *data = cap->held.data.empty() ? nullptr : cap->held.data.data();
  *frames = cap->held.frames;
  *flags = cap->held.silent ? kSilentPacket : 0;
  return 0;
}

// The frame count is ignored because `audioCaptureBuffer` has already taken the packet off the
// queue.
int32_t audioCaptureRelease(AudioObj* cap, uint32_t) {
  std::lock_guard<std::mutex> l(audio().mu);
  return live(cap) ? 0 : kInvalidated;
}

int32_t audioPadding(AudioObj* c, uint32_t* frames) {
  std::lock_guard<std::mutex> l(audio().mu);
  Endpoint* e = live(c);
  if (!e) return kInvalidated;
  if (fails("padding")) return kFail;
  uint32_t drain = e->drainPerPoll;
  if (e->paced) {
    int64_t now = nowNs();
    // The first poll only starts the clock and drains nothing.
    if (e->drainNs == 0) e->drainNs = now;
    drain = uint32_t(std::min<int64_t>(1 << 20, (now - e->drainNs) * 48 / 1000000));
    // The clock moves only when a whole frame has drained. A poll after 20 microseconds makes 0.96
    // frames, cut to 0, and that time is kept for the next poll.
    if (drain) e->drainNs = now;
  }
  // Never takes more than is queued, which keeps the unsigned count from wrapping below zero.
  e->queued -= std::min(e->queued, drain);
  *frames = e->queued;
  return 0;
}

int32_t audioRenderBuffer(AudioObj* ren, uint32_t frames, float** data) {
  std::lock_guard<std::mutex> l(audio().mu);
  Endpoint* e = live(ren);
  if (!e) return kInvalidated;
  // Queued and requested frames must fit the buffer together: with 960 frames and 480 queued, 480
  // more are granted and 481 fail.
  if (fails("render") || e->queued + frames > ren->frames) return kFail;
  ren->buf.assign(size_t(frames) * ren->channels, 0.f);
  *data = ren->buf.data();
  return 0;
}

int32_t audioRenderRelease(AudioObj* ren, uint32_t frames) {
  std::lock_guard<std::mutex> l(audio().mu);
  Endpoint* e = live(ren);
  if (!e) return kInvalidated;
  int ch = ren->channels;
  // The bound stops at the buffer last handed out: 960 floats in stereo are 480 frames, whatever
  // larger count is passed.
  for (uint32_t i = 0; i < frames && size_t(i + 1) * ch <= ren->buf.size(); i++) {
    const float* f = &ren->buf[size_t(i) * ch];
    for (int c = 1; c < ch; c++)
      if (f[c] != f[0]) e->mixedChannels++;
    if (!e->paced) e->played.push_back(f[0]);
  }
  e->queued += frames;
  return 0;
}

void mediaKey(int vk) {
  std::lock_guard<std::mutex> l(audio().mu);
  audio().keys.push_back(vk);
}

}  // namespace om::os
