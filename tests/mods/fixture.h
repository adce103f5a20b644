// A fresh fake PC for the mods tests: home, application-data and local
// folders in a temporary folder, a Steam folder in the fake registry, fresh
// settings, and Steam games added on demand.
#pragma once

#include <string>

namespace modfix {

// A fresh empty folder under the system's temporary folder.
std::string tempDir(const std::string& tag);
// Writes a file, creating its folders.
void put(const std::string& path, const std::string& bytes);
// The whole file, "" when it cannot be read.
std::string get(const std::string& path);

struct Pc {
  std::string root, home, appdata, local, steam;
  Pc();
  // Writes the game's manifest and folder, rescans the library and answers the folder.
  std::string addSteamGame(const std::string& appid, const std::string& name);
};

}  // namespace modfix
