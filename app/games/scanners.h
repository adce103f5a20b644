// The store scanners run by a library scan, in this order: Steam, Xbox, Epic,
// GOG, uninstall entries. Each offers its records to the scan's add rule and
// reports nothing: anything it cannot read is passed over.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "games/library.h"

namespace om {

// ---- Steam ---------------------------------------------------------------
void scanSteam(LibBuilder& lib);
// The quoted key/value pairs of a Valve text file in file order (nesting
// ignored), at most `max`; keys lower-cased, doubled backslashes undone.
std::vector<std::pair<std::string, std::string>> vdfPairs(std::string_view bytes, size_t max);
// The first 200 pairs as a dictionary; the first occurrence of a key wins.
std::map<std::string, std::string> vdfVals(std::string_view bytes);
// The first picture of a kind for an app: grid folders (with the suffix),
// then the picture cache by name, then a walk of the app's cache folder.
std::string steamArt(const std::string& cache, const std::vector<std::string>& grids, const std::string& appid,
                     const std::string& kind, const std::string& suffix);
// True when the picture's header says it is at least 1.2 times as tall as wide.
bool tallImage(const std::string& path);

// ---- Xbox ----------------------------------------------------------------
struct MsExe {
  std::string name, id;
};
struct MsGameCfg {
  std::string identity, publisher;
  std::vector<MsExe> exes;
  std::string displayName, logo150, logo480, storeLogo, splash;
};
// Reads the fields of a MicrosoftGame.config; false when it is not
// well-formed XML or is nested or sized past the reader's limits.
bool readMsGameCfg(std::string_view xml, MsGameCfg& out);
// The 13-character publisher id of a package family name.
std::string publisherID(std::string_view publisher);
// True for a non-empty text of A-Z, a-z, 0-9, "." and "-" only.
bool packageToken(std::string_view s);
void scanXbox(LibBuilder& lib);

// ---- Epic ----------------------------------------------------------------
struct EpicItem {
  std::string DisplayName, InstallLocation, LaunchExecutable, AppName, CatalogNamespace, CatalogItemId;
  std::vector<std::string> AppCategories;
  bool bIsIncompleteInstall = false;
};
// Reads a launcher manifest; false when it is not JSON of these fields.
bool readEpicItem(std::string_view json, EpicItem& out);
// Every byte outside A-Z, a-z, 0-9, "-", "." and "_" as %XX.
std::string urlq(std::string_view s);
void scanEpic(LibBuilder& lib);

// ---- GOG and uninstall entries --------------------------------------------
void scanGOG(LibBuilder& lib);
void scanInstalled(LibBuilder& lib);
// The source tag of an accepted publisher ("riot", "battlenet", "ea", "ubisoft", "rockstar", "other").
std::string publisherTag(std::string_view publisher);
// True when the publisher begins with one of the known game publishers.
bool gamePublisher(std::string_view publisher);
// True when a display name names a launcher, runtime or other non-game.
bool nonGameTitle(std::string_view name);
// The program of a DisplayIcon value (before its first ",", quotes and spaces
// trimmed), not yet checked.
std::string iconProgram(std::string_view displayIcon);
struct RiotUninstall {
  std::string path, product, patchline;
};
// Reads the Riot client's uninstall command; false when it is not one.
bool riotUninstall(std::string_view cmd, RiotUninstall& out);

}  // namespace om

OM_FIELDS(om::EpicItem, OM_F(DisplayName), OM_F(InstallLocation), OM_F(LaunchExecutable), OM_F(AppName),
          OM_F(CatalogNamespace), OM_F(CatalogItemId), OM_F(AppCategories), OM_F(bIsIncompleteInstall))
