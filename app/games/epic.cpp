/*
 * Finds Epic games from the launcher's manifest files and hands each usable one to the LibBuilder
 * as a Game. scanEpic lists the Manifests folder under ProgramData, readEpicItem parses each .item
 * file, and entries that are incomplete or not games are passed over. A file that cannot be read
 * or parsed is skipped without ending the scan.
 */
#include "core/paths.h"
#include "games/scanners.h"
#include "os/files.h"

namespace om {

namespace {

constexpr size_t kItemMax = 2 << 20;

bool itemName(const std::string& n) {
  // Six characters at least, so a bare ".item" with no name before it is refused.
  if (n.size() < 6) return false;
  std::string tail = n.substr(n.size() - 5);
  for (char& c : tail) c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return tail == ".item";
}

}  // namespace

bool readEpicItem(std::string_view text, EpicItem& out) {
  // Reset first, so a failed parse leaves no values from an earlier item.
  out = EpicItem{};
  Json j;
  if (!parseJson(text, j) || !j.is_object()) return false;
  JsonReadErr err;
  readJson(j, out, err);
  return err.ok();
}

std::string urlq(std::string_view s) {
  static const char* hex = "0123456789ABCDEF";
  std::string r;
  for (unsigned char c : s) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_') {
      r += char(c);
    } else {
      // Works byte by byte: a space (0x20) becomes %20, and a multi-byte UTF-8 character becomes
      // several escapes.
      r += '%';
      r += hex[c >> 4];
      r += hex[c & 15];
    }
  }
  return r;
}

void scanEpic(LibBuilder& lib) {
  std::string data = os::envVar("ProgramData");
  if (data.empty()) data = "C:\\ProgramData";
  std::string dir = data;
  for (const char* part : {"Epic", "EpicGamesLauncher", "Data", "Manifests"}) dir = os::joinPath(dir, part);
  std::vector<os::DirEntry> files;
  if (!os::listDir(dir, files)) return;
  for (const os::DirEntry& f : files) {
    if (lib.full()) return;
    if (f.dir || !itemName(f.name)) continue;
    std::string text;
    if (!os::readFile(os::joinPath(dir, f.name), text, kItemMax)) continue;
    EpicItem it;
    if (!readEpicItem(text, it) || it.DisplayName.empty() || it.AppName.empty() || it.bIsIncompleteInstall ||
        it.AppName.rfind("UE_", 0) == 0)
      continue;
    // An item that lists no categories is let through; otherwise one of them must contain "games".
    if (!it.AppCategories.empty()) {
      std::string joined;
      for (size_t i = 0; i < it.AppCategories.size(); i++) joined += (i ? "," : "") + it.AppCategories[i];
      if (joined.find("games") == std::string::npos) continue;
    }
    Game g;
    g.ID = "epic:" + it.AppName;
    g.Name = it.DisplayName;
    g.Src = "epic";
    g.dir = it.InstallLocation;
    if (!it.LaunchExecutable.empty()) g.exePth = safeJoin(it.InstallLocation, it.LaunchExecutable);
    // The %3A parts are escaped colons between namespace, item id and app name; urlq escapes only
    // the three values.
    g.run = Launch{true,
                   "com.epicgames.launcher://apps/" + urlq(it.CatalogNamespace) + "%3A" + urlq(it.CatalogItemId) +
                       "%3A" + urlq(it.AppName) + "?action=launch&silent=true",
                   "", ""};
    lib.add(std::move(g));
  }
}

}  // namespace om
