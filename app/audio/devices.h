// The audio device layer of the voice engine and the soundboard: endpoint
// lists with the virtual-cable rule, the stream format, shared-mode streams
// at 48 kHz and mono float samples through them. The caller's thread holds an
// os::AudioThread; nothing here is shared between threads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/json.h"
#include "os/audio.h"

namespace om {

// An endpoint as the panel sees it.
struct VDev {
  std::string id, name;
  bool cable = false;
};

// An open stream. `lastHr` is the HRESULT of the last failed call (0 when none).
struct vStream {
  os::AudioObj* ac = nullptr;
  os::AudioObj* svc = nullptr;
  int ch = 0;
  uint32_t frames = 0;
  int32_t lastHr = 0;

  bool open() const { return ac != nullptr; }
  // Stops the stream and releases it; a missing part is skipped.
  void close();
  // Appends every waiting frame (the mean of its channels; a silent packet as
  // zeros) to buf without growing it past its capacity (the oldest samples
  // make room). Answers the number of samples appended.
  size_t read(std::vector<float>& buf);
  // Writes at most n samples times gain, never leaving more than maxQueued
  // frames queued; answers how many it took (0 on any failure).
  size_t write(const float* samples, size_t n, uint32_t maxQueued, float gain);
};

inline constexpr int32_t kDeviceInvalidated = int32_t(0x88890004);  // the endpoint went away
inline constexpr int32_t kDeviceInUse = int32_t(0x8889000A);

// The stream format for a device whose mix format has this many channels (0 = unreadable).
os::StreamFormat streamFormat(int mixChannels);
// A render endpoint's name that belongs to a virtual audio cable.
bool isCable(const std::string& name);
// The active endpoints of a flow: the first 64 of Windows' list, empty ids
// left out, sorted by name (stable, byte order). Empty on failure.
std::vector<VDev> vList(os::AudioObj* en, int flow);
// The endpoint of an id, or the default console endpoint of the flow for "".
os::AudioObj* vDevice(os::AudioObj* en, int flow, const std::string& id);
// Opens a shared-mode stream; the error sentence, or "" with `out` open.
std::string vOpen(os::AudioObj* device, bool capture, int bufferMs, vStream& out);
// A capture of the device (40 ms), or with loopback of what the render device plays.
std::string vOpenLoop(os::AudioObj* device, bool loopback, vStream& out);

}  // namespace om

OM_FIELDS(om::VDev, OM_F(id), OM_F(name), OM_F(cable))
