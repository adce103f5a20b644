// A small fake audio desk for the audio tests: a microphone, speakers and a
// virtual cable on the fake Core Audio, and packet helpers.
#pragma once

#include <string>
#include <vector>

#include "os/audio_host.h"

namespace fakedesk {

// "mic" (default capture, mono), "spk" Speakers (default render), "cab" CABLE Input.
void make(int micChannels = 1);
// Queues one capture packet of mono samples on the microphone (copied to every channel).
void feed(const std::vector<float>& mono, bool silent = false);
// A sawtooth of f Hz at amplitude a, n samples from sample `start`.
std::vector<float> saw(double f, double a, size_t n, size_t start = 0);

}  // namespace fakedesk
