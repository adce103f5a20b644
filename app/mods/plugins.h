// The load order of the plugin-based games (Skyrim Special Edition, Skyrim,
// Fallout 4): the plugins of the game's "Data" folder in the order of the
// game's "plugins.txt", switched, added, dropped and moved, and the file
// written back in the form the games read (CR LF lines) with the game's own
// lines kept. Also finds the game's script extender loader.
//
// A change is written only while the game and its "Data" folder can be read:
// otherwise the list would come out empty and wipe the user's order.
#pragma once

#include <string>
#include <vector>

#include "mods/catalog.h"

namespace om {

struct Plugin {
  std::string name;  // spelled as on disk
  bool on = false;
};

inline constexpr const char* kPluginsNoGame = "Game not found.";

// Whether the row is one of the plugin-based games.
bool isBethesda(const ModGame& row);
// The row's "plugins.txt", "" for rows without one.
std::string pluginsTxt(const ModGame& row);
// The plugins in load order; empty without the game.
std::vector<Plugin> plugins(const ModGame& row);
// Rewrites "plugins.txt" with the list (after copying the old file to
// ".ombrel-backup"). "" or the failure.
std::string pluginsWrite(const ModGame& row, const std::vector<Plugin>& list);
std::string pluginSet(const ModGame& row, const std::string& name, bool on);
std::string pluginDrop(const ModGame& row, const std::string& name);
std::string pluginMove(const ModGame& row, const std::string& name, int step);
// The full path of the first script extender loader in the game folder, "".
std::string scriptExt(const ModGame& row);
bool fileExists(const std::string& path);

}  // namespace om
