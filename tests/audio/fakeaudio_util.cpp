/*
 * Builds the fake desk of microphone, speakers and cable, and makes the sawtooth packets that
 * tests queue on the microphone.
 */
#include "fakeaudio_util.h"

#include <cmath>

namespace fakedesk {

using namespace om::fakeaudio;

void make(int micChannels) {
  reset();
  with([&](Audio& a) {
    Endpoint mic;
    mic.id = "mic";
    mic.name = "Microphone";
    mic.flow = om::os::kCapture;
    mic.mixChannels = micChannels;
    Endpoint spk;
    spk.id = "spk";
    spk.name = "Speakers";
    Endpoint cab;
    cab.id = "cab";
    cab.name = "CABLE Input (VB-Audio Virtual Cable)";
    // Tests reach endpoints by position, so this order must stay.
    a.eps = {mic, spk, cab};
    a.defCapture = "mic";
    a.defRender = "spk";
  });
}

void feed(const std::vector<float>& mono, bool silent) {
  with([&](Audio& a) {
    for (auto& e : a.eps)
      if (e.id == "mic") {
        Packet p;
        p.frames = uint32_t(mono.size());
        p.silent = silent;
        int ch = e.mixChannels >= 1 && e.mixChannels <= 8 ? e.mixChannels : 2;
        // Interleaves by repeating each sample once per channel: 256 samples on two channels give
        // 512 floats.
        for (float s : mono) p.data.insert(p.data.end(), size_t(ch), s);
        e.packets.push_back(std::move(p));
      }
  });
}

std::vector<float> saw(double f, double a, size_t n, size_t start) {
  std::vector<float> v(n);
  for (size_t i = 0; i < n; i++) {
    // Phase within the period, from 0 up to 1: at 150 Hz sample 160 gives 0.5, and sample 320
    // wraps to 0.
    double ph = std::fmod(double(start + i) * f / 48000.0, 1.0);
    v[i] = float(a * (2 * ph - 1));
  }
  return v;
}

}  // namespace fakedesk
