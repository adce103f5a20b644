/*
 * Opens Windows audio endpoints as shared-mode streams and moves mono float samples through them.
 * An endpoint id from vList goes to vDevice, whose device goes to vOpen or vOpenLoop; both make
 * the audio client and hand it to startStream, which fills a vStream. Reading mixes the device's
 * channels down to one, and writing copies one sample to each channel. Open errors come back as
 * sentences, while later failures stay in lastHr.
 */
#include "audio/devices.h"

#include <algorithm>
#include <cstdio>

#include "base/lower.h"

namespace om {

namespace {

constexpr uint32_t kStreamFlags = 0x88000000;  // auto-convert PCM, default-quality rate conversion
constexpr uint32_t kLoopFlags = 0x88020000;    // the same, plus loopback

// The cast to unsigned makes a negative HRESULT print as its usual 0x8... form. The format must
// hold exactly one unsigned conversion, and text beyond 95 characters is cut.
std::string hex(const char* fmt, int32_t hr) {
  char b[96];
  std::snprintf(b, sizeof b, fmt, unsigned(hr));
  return b;
}

bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// Steps 2 to 5 of an open, after the audio client was made.
std::string startStream(os::AudioObj* ac, bool capture, uint32_t flags, int64_t buffer, bool loop, vStream& out) {
  os::StreamFormat f = streamFormat(os::audioMixChannels(ac));
  int32_t hr = os::audioInit(ac, f, flags, buffer);
  if (hr < 0) {
    // No vStream owns the client yet, so it is released by hand here; the later failures go
    // through s.close().
    os::audioRelease(ac);
    if (loop) return "Windows wouldn't let Ombrel hear your speakers";
    if (hr == kDeviceInUse)
      return "another app is using this device on its own (turn off \"Allow applications to take exclusive control\" in "
             "its Windows sound settings)";
    return hex("Windows wouldn't start the device (%#x)", hr);
  }
  // Built in a local so that `out` stays untouched unless every step succeeds.
  vStream s;
  s.ac = ac;
  s.ch = f.channels;
  os::audioBufferFrames(ac, &s.frames);
  s.svc = os::audioService(ac, capture);
  if (!s.svc) {
    s.close();
    return loop ? "couldn't start listening" : "the device has no stream";
  }
  if (os::audioStart(ac) < 0) {
    s.close();
    return loop ? "couldn't start listening" : "the device didn't start";
  }
  out = s;
  return "";
}

}  // namespace

os::StreamFormat streamFormat(int mix) {
  os::StreamFormat f;
  f.channels = mix >= 1 && mix <= 8 ? mix : 2;
  // Mono takes the front centre bit (4); otherwise the lowest bits are set, one per channel: 2
  // gives 0x3, 6 gives 0x3F.
  f.mask = mix == 1 ? 4u : (1u << f.channels) - 1;
  return f;
}

bool isCable(const std::string& name) {
  std::string n = lowerText(name);
  // The name is lowercased first, so a new pattern must be in lower case to match.
  for (const char* p : {"cable input", "vb-audio", "voicemeeter input", "virtual audio cable", "line 1 (virtual"})
    if (contains(n, p)) return true;
  return false;
}

std::vector<VDev> vList(os::AudioObj* en, int flow) {
  std::vector<os::RawEndpoint> raw;
  std::vector<VDev> out;
  if (!os::audioEndpoints(en, flow, 64, raw)) return out;
  for (auto& r : raw) {
    // An empty id would select the default endpoint in vDevice.
    if (r.id.empty()) continue;
    bool cable = flow == os::kRender ? isCable(r.name) : contains(lowerText(r.name), "cable output");
    out.push_back({r.id, r.name, cable});
  }
  std::stable_sort(out.begin(), out.end(), [](const VDev& a, const VDev& b) { return a.name < b.name; });
  return out;
}

os::AudioObj* vDevice(os::AudioObj* en, int flow, const std::string& id) { return os::audioDevice(en, flow, id); }

std::string vOpen(os::AudioObj* device, bool capture, int bufferMs, vStream& out) {
  int32_t hr = 0;
  os::AudioObj* ac = os::audioClient(device, &hr);
  if (!ac) return hex("couldn't open the device (%#x)", hr);
  // The buffer length is in 100 ns units: 40 ms becomes 400000, the value vOpenLoop passes
  // directly. Widening before the product avoids int overflow.
  return startStream(ac, capture, kStreamFlags, int64_t(bufferMs) * 10000, false, out);
}

std::string vOpenLoop(os::AudioObj* device, bool loopback, vStream& out) {
  if (!loopback) return vOpen(device, true, 40, out);
  int32_t hr = 0;
  os::AudioObj* ac = os::audioClient(device, &hr);
  if (!ac) return "couldn't open your speakers";
  return startStream(ac, true, kLoopFlags, 400000, true, out);
}

void vStream::close() {
  if (ac) os::audioStop(ac);
  os::audioRelease(svc);
  os::audioRelease(ac);
  svc = ac = nullptr;
}

size_t vStream::read(std::vector<float>& buf) {
  size_t added = 0;
  if (!svc) return 0;
  for (;;) {
    uint32_t next = 0;
    int32_t hr = os::audioNextPacket(svc, &next);
    // Samples appended before a failure stay in buf and are counted, so a caller learns of it from
    // lastHr, which success doesn't reset.
    if (hr < 0) lastHr = hr;
    if (hr < 0 || next == 0) break;
    const float* data = nullptr;
    uint32_t n = 0, flags = 0;
    hr = os::audioCaptureBuffer(svc, &data, &n, &flags);
    if (hr < 0) {
      lastHr = hr;
      break;
    }
    bool silent = (flags & os::kSilentPacket) || !data;
    size_t room = buf.capacity() - buf.size();
    // With capacity 1000, size 900 and a packet of 480, room is 100, so 380 old samples go and the
    // buffer ends full. The caller must reserve capacity beforehand, as none is added here.
    if (n > room) {  // the oldest samples make room
      size_t drop = std::min(buf.size(), size_t(n) - room);
      buf.erase(buf.begin(), buf.begin() + int32_t(drop));
    }
    for (uint32_t i = 0; i < n && buf.size() < buf.capacity(); i++) {
      float v = 0;
      if (!silent) {
        const float* f = data + size_t(i) * ch;
        for (int c = 0; c < ch; c++) v += f[c];
        v /= float(ch);
      }
      buf.push_back(v);
      added++;
    }
    os::audioCaptureRelease(svc, n);
  }
  return added;
}

size_t vStream::write(const float* samples, size_t count, uint32_t maxQueued, float gain) {
  if (!svc) return 0;
  uint32_t pad = 0;
  int32_t hr = os::audioPadding(ac, &pad);
  if (hr < 0) {
    lastHr = hr;
    return 0;
  }
  // Signed arithmetic matters: with 1000 frames queued and maxQueued 960 the result is -40, which
  // means nothing to write, where unsigned would wrap to a huge count.
  long long n = std::min<long long>({(long long)frames - pad, (long long)maxQueued - pad, (long long)count});
  if (n <= 0) return 0;
  float* out = nullptr;
  hr = os::audioRenderBuffer(svc, uint32_t(n), &out);
  if (hr < 0 || !out) {
    if (hr < 0) lastHr = hr;
    return 0;
  }
  for (long long i = 0; i < n; i++)
    for (int c = 0; c < ch; c++) out[i * ch + c] = samples[i] * gain;
  os::audioRenderRelease(svc, uint32_t(n));
  return size_t(n);
}

}  // namespace om
