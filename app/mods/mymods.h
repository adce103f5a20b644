// The user's own mods: an archive they downloaded (zip read here, other kinds
// unpacked by the system's own tar.exe), its content folder found, copied
// into the game's mod folder and remembered per game, so that it can be
// switched off (files parked in the data folder), on again, or removed.
//
// Guarantees: a game file that a mod overwrites is kept aside and put back
// when the mod is switched off or removed; the records of a game change
// under one lock per game and are written to a temporary file then renamed;
// each mod parks its files in a folder of its own (never shared, never the
// whole "off" folder).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "mods/catalog.h"

namespace om {

struct MyMod {
  std::string name;
  std::vector<std::string> files;  // relative to the install root, with "\"
  bool on = true;
  int64_t at = 0;
  std::string off;                 // its parking folder name ("" in older records: safeName of name)
  std::vector<std::string> kept;   // of `files`, those that replaced a game file kept aside
};

inline constexpr const char* kTarFailed =
    "Windows couldn't open that file. Unpack it yourself, zip it again and add the .zip.";
inline constexpr const char* kZipBrokenMine = "That zip is broken.";
inline constexpr const char* kModInUse = "Close the game first (a file is in use).";

std::string myModsFile(const ModGame& row);
// The parking folder of a record.
std::string myModsOff(const ModGame& row, const MyMod& m);
std::vector<MyMod> myModsLoad(const ModGame& row);
// "" or the failure.
std::string myModsSave(const ModGame& row, const std::vector<MyMod>& list);

std::string modRoot(const ModGame& row);
// Unpacks an archive into a new temporary folder: (folder, error).
std::pair<std::string, std::string> unpack(const std::string& archive);
std::string modTop(const std::string& folder, const ModGame& row);
std::pair<MyMod, std::string> addModFile(const ModGame& row, const std::string& archive);
std::string copyFile(const std::string& from, const std::string& to);
std::string myModSet(const ModGame& row, const std::string& name, bool on);
std::string myModRemove(const ModGame& row, const std::string& name);

}  // namespace om

OM_FIELDS(om::MyMod, OM_F(name), OM_F(files), OM_F(on), OM_F(at), OM_F(off, om::kOmitEmpty),
          OM_F(kept, om::kOmitEmpty))
