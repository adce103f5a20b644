// Minecraft (Java edition) as the launcher's ".minecraft" folder holds it:
// loader profiles, mods (switched off by a ".disabled" ending), resource and
// shader packs, the meta file of which project each installed mod came from,
// and named mod sets in the data folder; and the installs and update checks
// through the maker's web service.
//
// The meta file changes only under mcMetaMu(); renames never replace a file;
// downloads land under a temporary name and are renamed when whole.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"

namespace om {

struct MCProfile {
  std::string name, loader, mc;
};
struct MCMod {
  std::string file;
  bool on = true;
  int64_t kb = 0;
  std::string id;
};
struct MCUpdate {
  std::string file, id;
  std::string neu;  // "new" in JSON
  std::string ver;
};

using MCSets = std::map<std::string, std::vector<std::string>>;

std::string mcDir();
// The folder of a kind ("mod" or anything else: "mods").
std::string mcKindDir(const std::string& kind);
std::vector<MCProfile> mcProfiles();
std::mutex& mcMetaMu();
std::map<std::string, std::string> mcMeta();
std::string mcMetaSave(const std::map<std::string, std::string>& meta);
std::vector<MCMod> mcMods();
std::vector<MCMod> mcPacks(const std::string& kind);
bool okJar(const std::string& name);
std::string mcOnOff(const std::string& file, bool on);
void mcRemove(const std::string& file, const std::string& kind);
std::string mcSetsFile();
MCSets mcSets();
std::string mcSetSave(const std::string& name);
std::string mcSetUse(const std::string& name);
void mcSetDel(const std::string& name);

// Installs a project with what it needs: (files written, error). With
// `replace`, the chosen project is downloaded even when the meta file already
// records it (an update), and `topFile` receives its file name.
std::pair<int, std::string> mcInstall(const std::string& id, const std::string& ver, const std::string& loader,
                                      const std::string& kind, bool replace = false, std::string* topFile = nullptr);
std::vector<MCUpdate> mcUpdates(const std::string& ver, const std::string& loader);
// A plain download from the service (no User-Agent, no token): (bytes, error).
std::pair<std::string, std::string> siteBig(const std::string& path);

}  // namespace om

OM_FIELDS(om::MCProfile, OM_F(name), OM_F(loader), OM_F(mc))
OM_FIELDS(om::MCMod, OM_F(file), OM_F(on), OM_F(kb), OM_F(id, om::kOmitEmpty))
