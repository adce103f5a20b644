/*
 * Builds the fake PC that the mods tests run on: folders first, then the environment variables and
 * the registry entry that point to them, and last the settings and the library, which are loaded
 * from that state. The variables and the registry are shared by the whole process, so a newer Pc
 * takes over from an older one.
 */
#include "mods/fixture.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/store.h"
#include "fakeos.h"
#include "games/library.h"

#include "tempfiles.h"

namespace fs = std::filesystem;

namespace modfix {

std::string tempDir(const std::string& tag) { return testfs::tempDir("mods-" + tag); }
void put(const std::string& path, const std::string& bytes) { testfs::put(path, bytes); }
std::string get(const std::string& path) { return testfs::get(path); }

Pc::Pc() {
  root = tempDir("pc");
  home = root + "/home";
  appdata = root + "/roaming";
  local = root + "/local";
  steam = root + "/Steam";
  fs::create_directories(home);
  fs::create_directories(appdata);
  fs::create_directories(local);
  fs::create_directories(steam + "/steamapps");
  ::setenv("USERPROFILE", home.c_str(), 1);
  ::setenv("APPDATA", appdata.c_str(), 1);
  ::setenv("LOCALAPPDATA", local.c_str(), 1);
  om::fakeos::reset();
  {
    auto& s = om::fakeos::state();
    // The fake registry is shared state behind a mutex, so it is held for the write and released
    // before the library scan.
    std::lock_guard<std::mutex> l(s.mu);
    s.reg["HKCU\\Software\\Valve\\Steam\\SteamPath"] = steam;
  }
  om::loadConfig();
  om::rescanLibrary();
}

// The name doubles as the install folder, so it must be valid as a folder name.
std::string Pc::addSteamGame(const std::string& appid, const std::string& name) {
  put(steam + "/steamapps/appmanifest_" + appid + ".acf",
      "\"AppState\"\n{\n\t\"appid\"\t\t\"" + appid + "\"\n\t\"name\"\t\t\"" + name + "\"\n\t\"installdir\"\t\t\"" + name +
          "\"\n}\n");
  std::string dir = steam + "/steamapps/common/" + name;
  fs::create_directories(dir);
  // The scan comes after both the manifest and the folder exist.
  om::rescanLibrary();
  return dir;
}

}  // namespace modfix
