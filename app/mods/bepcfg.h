// The BepInEx settings files of a game ("BepInEx/config/*.cfg"): read into
// typed settings the page edits, and one value written back after checking it
// against the file's own metadata, touching nothing else.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace om {

struct CfgItem {
  std::string key, val, type, def, desc;
  std::optional<double> min, max;
  std::vector<std::string> opts;
};

struct CfgSec {
  std::string name;
  std::vector<CfgItem> items;
};

struct CfgFile {
  std::string file, name;
  std::vector<CfgSec> secs;
  int count = 0;
};

std::vector<CfgSec> parseCfg(std::string_view bytes);
std::vector<CfgFile> bepConfigs(const std::string& gameDir);
// "" or the sentence.
std::string setCfg(const std::string& gameDir, const std::string& file, const std::string& sec, const std::string& key,
                   const std::string& value);

// The acceptable range of a "#" line ("Acceptable value range: From A to B"),
// found anywhere in the line, letters compared ignoring case.
bool cfgRangeRe(std::string_view line, double& lo, double& hi);

}  // namespace om
