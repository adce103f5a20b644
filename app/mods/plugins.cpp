/*
 * Reads and edits the order in which the Skyrim games and Fallout 4 load their plugins. Each
 * change takes one path: current() merges the lines of plugins.txt with the plugins found in Data,
 * the caller alters that list, and pluginsWrite() writes the whole file anew. current() leaves the
 * game's own plugins out; their lines are carried over from the old file at write time. Nothing is
 * cached between calls, and names are compared in lower case. Errors come back as text, an empty
 * string meaning success.
 */
#include "mods/plugins.h"

#include <algorithm>
#include <map>

#include "base/lower.h"
#include "core/paths.h"
#include "core/wholefile.h"
#include "os/files.h"

namespace om {

namespace {

constexpr const char* kBaseMasters[] = {"skyrim.esm", "update.esm", "dawnguard.esm", "hearthfires.esm",
                                        "dragonborn.esm", "fallout4.esm", "dlcrobot.esm", "dlcworkshop01.esm",
                                        "dlccoast.esm", "dlcworkshop02.esm", "dlcworkshop03.esm",
                                        "dlcnukaworld.esm", "dlcultrahighresolution.esm", "_resourcepack.esl",
                                        "ccbgssse001-fish.esm"};

// The game's own plugins (base masters and Creation Club), by lower-case name.
bool gamesOwn(const std::string& lower) {
  // The prefix alone decides, so such names stay out of the list and their lines are carried over
  // on each write.
  if (lower.rfind("cc", 0) == 0) return true;
  for (const char* m : kBaseMasters)
    if (lower == m) return true;
  return false;
}

std::string trim(std::string_view s) {
  const char* ws = " \t\v\f";
  size_t a = s.find_first_not_of(ws);
  if (a == std::string_view::npos) return "";
  return std::string(s.substr(a, s.find_last_not_of(ws) - a + 1));
}

std::vector<std::string> fileLines(const std::string& path) {
  std::string text;
  os::readFile(path, text, 16 << 20);
  std::erase(text, '\r');
  std::vector<std::string> out;
  size_t at = 0;
  // With <= the text after the last line break counts as a line even when it is empty: "a\nb"
  // gives a and b, "a\n" gives a and an empty line. Callers therefore skip empty lines.
  while (at <= text.size()) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    out.push_back(trim(std::string_view(text).substr(at, nl - at)));
    at = nl + 1;
  }
  return out;
}

bool pluginExt(const std::string& lower) {
  std::string e = extOf(lower);
  return e == ".esp" || e == ".esm" || e == ".esl";
}

// The plugins present in "Data": lower-case name -> disk spelling. False when
// the game or its "Data" folder cannot be read.
bool present(const ModGame& row, std::map<std::string, std::string>& out) {
  std::string dir = modGameDir(row);
  if (dir.empty()) return false;
  std::vector<os::DirEntry> ents;
  if (!os::listDir(os::joinPath(dir, "Data"), ents)) return false;
  for (const auto& e : ents) {
    if (e.dir) continue;
    std::string low = lowerText(e.name);
    if (pluginExt(low) && !gamesOwn(low)) out.emplace(low, e.name);
  }
  return true;
}

// The list, or kPluginsNoGame when a change would be written blind.
std::string current(const ModGame& row, std::vector<Plugin>& out) {
  out.clear();
  std::map<std::string, std::string> have;
  if (pluginsTxt(row).empty()) return "not a Bethesda game";
  if (!present(row, have)) return kPluginsNoGame;
  std::map<std::string, bool> listed;
  for (const auto& line : fileLines(pluginsTxt(row))) {
    if (line.empty() || line[0] == '#') continue;
    bool on = line[0] == '*';
    std::string low = lowerText(trim(std::string_view(line).substr(on ? 1 : 0)));
    auto it = have.find(low);
    // Plugins no longer in Data and repeated names are skipped; the first mention sets place and
    // state. With B.esp and a.esp in Data, the lines *B.esp and b.esp give B.esp on, then a.esp
    // off from the step below.
    if (it == have.end() || listed.count(low)) continue;
    listed[low] = true;
    out.push_back({it->second, on});
  }
  std::vector<std::string> rest;
  for (const auto& [low, disk] : have)
    if (!listed.count(low)) rest.push_back(disk);
  std::sort(rest.begin(), rest.end());
  for (auto& n : rest) out.push_back({std::move(n), false});
  return "";
}

// A name from a request: a control character would add lines of its own.
bool okName(const std::string& name) {
  if (trim(name).empty()) return false;
  // The cast lets UTF-8 bytes above 127 through, which a signed char would make negative and so
  // refuse.
  for (char c : name)
    if (uint8_t(c) < 32 || c == 127) return false;
  return true;
}

}  // namespace

// The same three ids choose the folder in pluginsTxt() and are tested again in writeRow() of the
// mods routes, so a new game has to be added in all three places.
bool isBethesda(const ModGame& row) { return row.id == "skyrim" || row.id == "skyrimle" || row.id == "fo4"; }

std::string pluginsTxt(const ModGame& row) {
  const char* folder = row.id == "skyrim" ? "Skyrim Special Edition" : row.id == "skyrimle" ? "Skyrim"
                       : row.id == "fo4"  ? "Fallout4"
                                          : nullptr;
  std::string local = os::envVar("LOCALAPPDATA");
  if (!folder || local.empty()) return "";
  return os::joinPath(os::joinPath(local, folder), "plugins.txt");
}

std::vector<Plugin> plugins(const ModGame& row) {
  std::vector<Plugin> out;
  current(row, out);
  return out;
}

std::string pluginsWrite(const ModGame& row, const std::vector<Plugin>& list) {
  std::string path = pluginsTxt(row);
  if (path.empty()) return "not a Bethesda game";
  std::string text;
  for (const auto& line : fileLines(path)) {
    if (line.empty()) continue;
    std::string name = lowerText(trim(std::string_view(line).substr(line[0] == '*' ? 1 : 0)));
    // Comments and the game's own lines go ahead of the list, in their old order. Other lines are
    // dropped, since the list replaces them.
    if (line[0] == '#' || gamesOwn(name)) text += line + "\r\n";
  }
  for (const auto& p : list) text += (p.on ? "*" : "") + p.name + "\r\n";
  os::makeDirs(dirName(path), false);
  std::string old;
  if (os::isFile(path)) {
    // An existing file that can't be read or copied stops the change before anything is replaced.
    // Each write renews the copy, so it holds only the state before the latest one.
    if (!os::readFile(path, old, 16 << 20) || !os::writeFile(path + ".ombrel-backup", old, false))
      return "Couldn't keep a copy of plugins.txt.";
  }
  // A temporary file renamed over the old one: a failed write never leaves half a load order.
  if (!replaceFile(path, text, false)) return "Couldn't write plugins.txt.";
  return "";
}

std::string pluginSet(const ModGame& row, const std::string& name, bool on) {
  if (!okName(name)) return "not found";
  std::vector<Plugin> list;
  if (auto err = current(row, list); !err.empty()) return err;
  std::string want = lowerText(name);
  bool found = false;
  for (auto& p : list)
    if (lowerText(p.name) == want) p.on = on, found = true;
  // A name not yet listed goes in at the end, spelled as given; the next read drops it again
  // unless its file is in Data.
  if (!found) list.push_back({name, on});
  return pluginsWrite(row, list);
}

std::string pluginDrop(const ModGame& row, const std::string& name) {
  if (!okName(name)) return "not found";
  std::vector<Plugin> list;
  if (auto err = current(row, list); !err.empty()) return err;
  std::string want = lowerText(name);
  auto it = std::find_if(list.begin(), list.end(), [&](const Plugin& p) { return lowerText(p.name) == want; });
  // Only the line goes. While the file is still in Data, the next read lists the plugin again, off
  // and among the last.
  if (it != list.end()) list.erase(it);
  return pluginsWrite(row, list);
}

std::string pluginMove(const ModGame& row, const std::string& name, int step) {
  if (!okName(name)) return "not found";
  std::vector<Plugin> list;
  if (auto err = current(row, list); !err.empty()) return err;
  std::string want = lowerText(name);
  auto it = std::find_if(list.begin(), list.end(), [&](const Plugin& p) { return lowerText(p.name) == want; });
  if (it == list.end()) return "";
  long at = long(it - list.begin()), to = at + step;
  // Moving past either end is no error and writes nothing: the first entry with step -1 gives to =
  // -1.
  if (to < 0 || to >= long(list.size())) return "";
  std::swap(list[size_t(at)], list[size_t(to)]);
  return pluginsWrite(row, list);
}

std::string scriptExt(const ModGame& row) {
  std::string dir = modGameDir(row);
  if (dir.empty()) return "";
  for (const char* n : {"skse64_loader.exe", "skse_loader.exe", "f4se_loader.exe"}) {
    std::string p = os::joinPath(dir, n);
    if (fileExists(p)) return p;
  }
  return "";
}

bool fileExists(const std::string& path) { return os::isFile(path); }

}  // namespace om
