// Steam's own data on the PC: the achievements of a game (the binary
// achievement schema and the user's statistics) and Steam's play time in
// minutes (the users' localconfig.vdf). Read only, never written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace om {

// One node of Valve's binary key-value format.
struct kvNode {
  std::string k;   // key
  std::string s;   // value of a text entry
  int64_t n = 0;   // value of an integer entry
  std::vector<kvNode> sub;  // children of an object entry, in file order

  // The text value when not empty, else the integer in decimal.
  std::string str() const;
  // The first child whose key equals `key` regardless of ASCII case, or null.
  const kvNode* child(std::string_view key) const;
};

// Reads binary key-value bytes into a root node with an empty key whose
// children are the top-level entries. Objects deeper than 32 levels read as
// empty, an object keeps at most 100,000 entries, and a whole file at most
// kMaxKvNodes nodes; whatever was read before a stop is kept.
kvNode readBinKV(std::string_view bytes);
inline constexpr size_t kMaxKvNodes = 500000;  // a schema of 2,000 achievements in 30 languages is about 140,000

// One achievement as the panel shows it.
struct SteamAch {
  std::string Name, Desc;
  bool Hidden = false, Got = false;
  int64_t At = 0;   // Unix seconds when earned, 0 when unknown or not earned
  double Pct = 0;   // share of players in percent; left out when 0
};

// The achievements of a Steam app from the schema and the newest user
// statistics file: earned ones first, newest first, then the rest in schema
// order; empty when anything needed is missing.
std::vector<SteamAch> steamAchievements(const std::string& appid);
// Steam's play time of an app in minutes (the largest over every user), 0
// when unknown; the files are read at most once per 120 s.
int64_t steamMinutes(const std::string& appid);
// Every app block of a localconfig.vdf text with a "Playtime": (app id, minutes)
// in text order (no regular expression: the files run to tens of MiB).
void scanPlaytime(std::string_view text, std::vector<std::pair<std::string, int64_t>>& found);
// Forgets the cached play time (tests).
void resetSteamMinutes();

}  // namespace om

OM_FIELDS(om::SteamAch, OM_FK("name", Name), OM_FK("desc", Desc), OM_FK("hidden", Hidden), OM_FK("got", Got),
          OM_FK("at", At), OM_FK("pct", Pct, om::kOmitEmpty))
