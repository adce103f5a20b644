// One-click installs from the mod site's communities, through the maker's web
// service: the package list (cached 30 minutes), the dependency order, the
// download and the layout of each archive in the game's BepInEx folders, and
// the removal of an installed package. Installs run one at a time
// (`installBusy`, held by the routes).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "mods/catalog.h"

namespace om {

struct TSMod {
  std::string full, name, owner, desc, icon, ver, url;
  std::vector<std::string> deps;
  int64_t dl = 0, size = 0;
  std::vector<std::string> cats;
};

// The one-install-at-a-time rule: the flag and the progress message, read
// and changed only under `mu`, never held across an install.
struct InstallBusy {
  std::mutex mu;
  bool busy = false;
  std::string msg;
};
InstallBusy& installBusy();
// Replaces the progress message.
void installProgress(const std::string& msg);
// Takes the slot with a first message: false when an install already holds it.
bool installClaim(const std::string& msg);
// Gives the slot back and empties the message.
void installRelease();
// The flag and the message as they are now.
std::pair<bool, std::string> installNow();

inline constexpr uint64_t kTsMaxDownload = 94371840;      // 90 MiB
inline constexpr uint64_t kTsMaxTotal = 629145600;        // 600 MiB of files in one archive
inline constexpr uint64_t kTsMaxEntry = 419430400;        // 400 MiB in one file

std::pair<std::vector<TSMod>, std::string> tsList(const std::string& community);
// Forgets the cached lists.
void tsForget();
std::pair<std::string, std::string> tsDownload(const std::string& url);
// The install order of a package and its dependencies (dependencies first),
// or the sentence naming a missing one.
std::pair<std::vector<const TSMod*>, std::string> tsOrder(const std::vector<TSMod>& list, const std::string& key);
std::pair<int, std::string> tsInstall(const ModGame& row, const std::string& key);
std::string tsExtract(const std::string& gameDir, std::string_view archive, const TSMod& pkg);
std::string tsRemove(const ModGame& row, const std::string& folder);

// The HTTP limit of the archive downloads in milliseconds (tests shorten it).
extern int gDownloadTimeoutMs;

}  // namespace om

OM_FIELDS(om::TSMod, OM_F(full), OM_F(name), OM_F(owner), OM_F(desc), OM_F(icon), OM_F(ver), OM_F(url), OM_F(deps),
          OM_F(dl), OM_F(size), OM_F(cats))
