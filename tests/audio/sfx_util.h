// Soundboard tests: a fresh data folder, an idle soundboard, clips made as files.
#pragma once

#include <string>
#include <vector>

#include "audio/soundboard.h"

namespace sfxtest {

// A new data folder (APPDATA), the ring emptied, the player stopped, the real clock.
std::string fresh();
// Writes a clip file of these samples and its record; answers the id.
std::string putClip(const std::string& id, const std::vector<float>& samples, int64_t at = 1000,
                    const std::string& name = "Clip");
// n samples of a 440 Hz sine at amplitude a.
std::vector<float> tone(size_t n, float a = 0.5f);

}  // namespace sfxtest
