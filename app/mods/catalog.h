// The built-in catalog of moddable games, the popular mods per game, how a
// catalog row finds its installed game, and the expansion of the rows' folder
// templates.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "games/library.h"

namespace om {

struct ModLink {
  std::string label, url;
};

// One catalog row. `Folder` and `Saves` are the mods-folder and save
// templates ("%GAME%/BepInEx/plugins"); they are never sent to the page.
struct ModGame {
  std::string id, name, steam, loader, ts;
  std::string Folder;
  std::vector<ModLink> links;
  bool trainer = false, online = false;
  std::string kind, note;
  std::string Saves;
};

// One popular mod: name, one-line description, address.
struct ModPick {
  std::string name, desc, url;
};

// The 56 catalog rows in their fixed order.
const std::vector<ModGame>& modGames();
// The row with this id, null when none.
const ModGame* modGame(const std::string& id);
// Catalog id -> popular mods (also ids without a catalog row; those are never served).
const std::map<std::string, std::vector<ModPick>>& modPicks();

// The library game of a row: the Steam id first, then the name (trimmed,
// case folded). Null when none.
GamePtr modInstalledIn(const ModGame& row, const GameList& games);
GamePtr modInstalled(const ModGame& row);
// The install folder of the row's library game, "" when it has none or the
// game is not installed.
std::string modGameDir(const ModGame& row);

// A template expanded to a clean path, "" when it cannot be expanded.
std::string modPath(const ModGame& row, const std::string& tmpl);
// The path itself or its nearest existing parent folder, "" when none.
std::string nearestDir(std::string path);

}  // namespace om
