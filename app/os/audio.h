// Core Audio, one call per platform call: the device enumerator, endpoints,
// peak meters, the microphone's mute switch, shared-mode streams and their
// buffers, and the media keys. The choices (stream format, error sentences,
// how samples are mixed) are portable code (audio/devices.h); this header
// only moves calls and their HRESULTs across.
//
// Every object is an `AudioObj` handle released with `audioRelease`. The
// caller's thread holds an `AudioThread` (COM for the multithreaded
// apartment on Windows) for as int32_t as it uses any of them; objects never
// cross threads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace om::os {

struct AudioObj;  // a COM object on Windows, a fake object in the host build

// COM for the multithreaded apartment on this thread, for the holder's life.
struct AudioThread {
  AudioThread();
  ~AudioThread();
  AudioThread(const AudioThread&) = delete;
  AudioThread& operator=(const AudioThread&) = delete;
  bool ok = false;
};

inline constexpr int kRender = 0, kCapture = 1;
inline constexpr uint32_t kSilentPacket = 2;  // buffer flag of a captured packet

// The device enumerator; null (and *hr set) when it cannot be made.
AudioObj* audioEnumerator(int32_t* hr = nullptr);
// Release of any handle; a null handle is skipped.
void audioRelease(AudioObj* o);

// One active endpoint as Windows lists it.
struct RawEndpoint {
  std::string id;
  std::string name;  // "" when the property store or the name cannot be read
};
// The active endpoints of a flow in the collection's order, at most `max`;
// false when the enumeration itself fails.
bool audioEndpoints(AudioObj* en, int flow, size_t max, std::vector<RawEndpoint>& out);
// The endpoint of an id, or the default console endpoint of the flow for "".
AudioObj* audioDevice(AudioObj* en, int flow, const std::string& id);

// Meters and mute of the default endpoints (the audio endpoint service).
AudioObj* audioMeter(AudioObj* device);   // IAudioMeterInformation, or null
AudioObj* audioVolume(AudioObj* device);  // IAudioEndpointVolume, or null
float audioPeak(AudioObj* meter);          // 0 for a null meter or a failed call
bool audioMuted(AudioObj* volume);         // false for a null object or a failed call
void audioSetMute(AudioObj* volume, bool mute);

// The stream format the portable layer chose.
struct StreamFormat {
  int channels = 2;
  uint32_t mask = 3;
};
// Stream set-up, step by step; each answers the HRESULT (0 = success).
AudioObj* audioClient(AudioObj* device, int32_t* hr);  // IAudioClient, or null
int audioMixChannels(AudioObj* client);            // 0 when the mix format cannot be read
int32_t audioInit(AudioObj* client, const StreamFormat& f, uint32_t streamFlags, int64_t buffer100ns);
int32_t audioBufferFrames(AudioObj* client, uint32_t* frames);
// The capture client (capture) or the render client; null on failure.
AudioObj* audioService(AudioObj* client, bool capture);
int32_t audioStart(AudioObj* client);
int32_t audioStop(AudioObj* client);

// Capture buffers.
int32_t audioNextPacket(AudioObj* cap, uint32_t* frames);
int32_t audioCaptureBuffer(AudioObj* cap, const float** data, uint32_t* frames, uint32_t* flags);
int32_t audioCaptureRelease(AudioObj* cap, uint32_t frames);
// Render buffers.
int32_t audioPadding(AudioObj* client, uint32_t* frames);
int32_t audioRenderBuffer(AudioObj* ren, uint32_t frames, float** data);
int32_t audioRenderRelease(AudioObj* ren, uint32_t frames);

// Presses and releases one key (virtual-key code), no scan code.
void mediaKey(int vk);

}  // namespace om::os
