// The link to Equalizer APO: the sound preset as an include file of our own in
// its configuration folder, and an include block kept as the last block of its
// "config.txt". Where that folder needs administrator rights, the program runs
// itself elevated with "--eq" to write the same files.
//
// Guarantees: both files are replaced whole (temporary file, then rename) and
// only one write runs at a time; a "config.txt" that exists but cannot be read
// is never replaced.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"

namespace om {

inline constexpr int eqFreqs[10] = {31, 62, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
// The built-in filter texts by preset name.
const std::map<std::string, std::string>& eqPresets();

// The include file's body for a preset (bands: at least ten for "custom").
std::string eqText(const std::string& preset, const std::vector<double>& bands);
// "config.txt" with the include block made last; false when it already was.
std::pair<std::string, bool> eqLink(const std::string& config);

}  // namespace om
