/*
 * Links a catalog row to the installed game and to real folders. modInstalled searches the current
 * library list, modGameDir takes the folder from the result, and modPath puts it or a user folder
 * in place of the template's leading token. An empty string stands for "not known" along the whole
 * path, so callers must test for it.
 */
#include "mods/catalog.h"

#include "base/lower.h"
#include "core/paths.h"
#include "os/files.h"

namespace om {

namespace {

std::string_view trimmed(std::string_view s) {
  const char* ws = " \t\r\n\v\f";
  size_t a = s.find_first_not_of(ws);
  if (a == std::string_view::npos) return {};
  return s.substr(a, s.find_last_not_of(ws) - a + 1);
}

std::string docsDir(const std::string& home) {
  std::string plain = os::joinPath(home, "Documents");
  std::string cloud = os::joinPath(os::joinPath(home, "OneDrive"), "Documents");
  // The cloud folder is used only when the plain one doesn't exist; with neither, the plain path
  // is returned.
  if (!os::isDir(plain) && os::isDir(cloud)) return cloud;
  return plain;
}

}  // namespace

GamePtr modInstalledIn(const ModGame& row, const GameList& games) {
  std::string sid = "steam:" + row.steam;
  if (!row.steam.empty())  // a row without a Steam id is found by name only
    for (const auto& g : games)
      if (g && g->ID == sid) return g;
  std::string want = lowerText(row.name);
  // Runs after the whole id pass, so an id match late in the list beats an earlier name match.
  for (const auto& g : games)
    if (g && lowerText(trimmed(g->Name)) == want) return g;
  return nullptr;
}

GamePtr modInstalled(const ModGame& row) {
  auto [list, scanning] = libList();
  (void)scanning;
  return list ? modInstalledIn(row, *list) : nullptr;
}

std::string modGameDir(const ModGame& row) {
  GamePtr g = modInstalled(row);
  return g ? g->dir : "";
}

std::string modPath(const ModGame& row, const std::string& tmpl) {
  if (tmpl.empty()) return "";
  static const char* const kTokens[] = {"%GAME%", "%APPDATA%", "%LOCALLOW%", "%HOME%", "%LOCAL%", "%DOCS%"};
  std::string base, rest = tmpl;
  for (const char* t : kTokens) {
    std::string_view tok(t);
    // Tokens count only at the start. The closing "%" is compared too, so "%LOCAL%" never matches
    // "%LOCALLOW%".
    if (tmpl.compare(0, tok.size(), tok) != 0) continue;
    rest = tmpl.substr(tok.size());
    std::string home = os::envVar("USERPROFILE");
    if (tok == "%GAME%") base = modGameDir(row);
    else if (tok == "%APPDATA%") base = os::envVar("APPDATA");
    else if (tok == "%LOCALLOW%") base = home.empty() ? "" : os::joinPath(os::joinPath(home, "AppData"), "LocalLow");
    else if (tok == "%HOME%") base = home;
    else if (tok == "%LOCAL%") base = os::envVar("LOCALAPPDATA");
    else base = home.empty() ? "" : docsDir(home);
    // A folder that is not known never becomes the working folder or the root.
    if (base.empty()) return "";
    break;
  }
  return cleanPath(nativeSeps(base + rest));
}

std::string nearestDir(std::string path) {
  while (!path.empty() && !os::isDir(path)) {
    std::string up = dirName(path);
    // Stops at the top, where there is no further parent.
    if (up.empty() || up == path) return "";
    path = up;
  }
  return path;
}

}  // namespace om
