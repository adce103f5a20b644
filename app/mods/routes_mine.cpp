// The mods routes' own mods, load order and save backups of one catalog game.
#include "games/library.h"
#include "mods/backups.h"
#include "mods/later.h"
#include "mods/mymods.h"
#include "mods/plugins.h"
#include "core/paths.h"
#include "os/files.h"

OM_FIELDS(om::Plugin, OM_F(name), OM_F(on))

namespace om {

namespace {

http::Reply pluginList(const ModGame& row) {
  JsonWriter w(JsonStyle{0, true});
  w.beginObject();
  w.key("plugins");
  writeJson(w, plugins(row));
  w.endObject();
  return http::jsonFromWriter(200, w);
}

// Keys other than up and down switch the plugin. The answer is the list read back from disk, so
// the page shows the order that was really saved.
http::Reply pluginAction(const ModGame& row, const ModsBody& b) {
  std::string err = b.key == "up"     ? pluginMove(row, b.name, -1)
                    : b.key == "down" ? pluginMove(row, b.name, +1)
                                      : pluginSet(row, b.name, b.on);
  // Failures are told apart by their text, so the strings here have to match those returned in
  // plugins.cpp.
  if (err == kPluginsNoGame) return http::jsonError(404, err);
  if (err == "not found") return http::jsonError(400, err);
  if (!err.empty()) return http::jsonError(400, "Close the game first.");
  return pluginList(row);
}

http::Reply addFile(const ModGame& row) {
  // The length is given because the text holds NULs, at which a plain literal would end: 23 for
  // the label, 1 NUL, 16 for the patterns and 2 closing NULs make 42.
  static const std::string kFilter("Mods (*.zip;*.7z;*.rar)\0*.zip;*.7z;*.rar\0\0", 42);
  std::string path = pickFileOf(kFilter, "Pick the mod you downloaded");
  // A cancelled dialog is no error: ok is false and no message goes along.
  if (path.empty()) return http::jsonOut(200, Json{{"ok", false}});
  auto [mod, err] = addModFile(row, path);
  if (!err.empty()) return http::jsonError(400, err);
  JsonWriter w(JsonStyle{0, true});
  w.beginObject();
  w.key("ok"), w.boolean(true);
  w.key("mod"), writeJson(w, mod);
  w.endObject();
  return http::jsonFromWriter(200, w);
}

Json asJson(const std::optional<std::string>& text) {
  Json j;
  // Parsed back into a value so that it nests in the listing; text that is missing or doesn't
  // parse becomes null.
  if (!text || !parseJson(*text, j)) return nullptr;
  return j;
}

}  // namespace

// An empty list is sent as null, as the page has always had it.
Json modsMineOf(const ModGame& row) {
  auto list = myModsLoad(row);
  return list.empty() ? Json(nullptr) : asJson(toJson(list));
}
Json modsBackupsOf(const ModGame& row) {
  auto list = backupList(row);
  return list.empty() ? Json(nullptr) : asJson(toJson(list));
}
bool modsScriptExt(const ModGame& row) { return !scriptExt(row).empty(); }

// Handles the actions that action() in the mods routes doesn't know itself; nullopt tells it to
// answer not found.
std::optional<http::Reply> modsLaterAction(const std::string& act, const ModGame& row, const ModsBody& b) {
  auto result = [](const std::string& err) { return err.empty() ? http::jsonOk() : http::jsonError(400, err); };
  if (act == "mine") return result(b.key == "remove" ? myModRemove(row, b.name) : myModSet(row, b.name, b.on));
  if (act == "plugin") return pluginAction(row, b);
  if (act == "plugins") return pluginList(row);
  if (act == "playext") {
    std::string exe = scriptExt(row);
    if (exe.empty()) return http::jsonError(404, "Install the script extender first.");
    runExe(exe, "", dirName(exe));
    return http::jsonOk();
  }
  if (act == "backup") {
    auto [bk, err] = backupSaves(row);
    if (!err.empty()) return http::jsonError(400, err);
    return http::jsonRecord(200, bk);
  }
  if (act == "restore") return result(restoreSaves(row, b.name));
  if (act == "backups") {
    std::string dir = backupDir(row);
    // Made first, so that the folder opens even before the first backup.
    os::makeDirs(dir, true);
    exploreFolder(dir);
    return http::jsonOk();
  }
  if (act == "addfile") return addFile(row);
  return std::nullopt;
}

}  // namespace om
