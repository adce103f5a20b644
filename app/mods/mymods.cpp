/*
 * Adds mods from an archive or a folder to a game, and switches them on and off or removes them.
 * Each game has one JSON list of records, whose file paths are relative to `modRoot`. Adding
 * unpacks to a temporary folder, lets `modTop` find where the content starts, and copies it into
 * the game. A game file about to be overwritten is first copied to a "kept" folder, and it is
 * copied back when the mod is switched off or removed. Switching off moves the mod's files to an
 * "off" folder. Each change holds the game's lock from loading the list to saving it.
 */
#include "mods/mymods.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <mutex>

#include "base/lower.h"
#include "core/paths.h"
#include "core/store.h"
#include "core/wholefile.h"
#include "mods/bepinex.h"
#include "mods/plugins.h"
#include "mods/zip.h"
#include "os/filein.h"
#include "os/fileout.h"
#include "os/files.h"
#include "os/runwait.h"

namespace om {

namespace {

constexpr uint64_t kMaxUnpacked = 8589934592ull;  // 8 GiB
// Folder names that mark the content of a Bethesda "Data" folder. They must be lower case, as
// `modTop` compares them with lowered names.
constexpr const char* kDataSubs[] = {"meshes", "textures", "scripts", "interface", "skse", "f4se", "sound", "music",
                                     "seq", "strings", "materials", "lodsettings", "shadersfx", "grass", "video",
                                     "calientetools", "nemesis_engine", "tools", "dyndolod", "mcm", "platform",
                                     "distantlod", "facegen"};

// One lock per game: every change of a game's records and files runs under it.
std::mutex& gameLock(const std::string& id) {
  static std::mutex mu;
  static std::map<std::string, std::mutex> locks;
  std::lock_guard<std::mutex> l(mu);
  return locks[id];
}

// `rfind` with position 0 is a test for the beginning of the text.
bool bepRow(const ModGame& row) { return row.Folder.rfind("%GAME%/BepInEx", 0) == 0; }

// Names that don't count when a package's layout is judged: a "readme.txt" beside a single folder
// must not make that level look like the mod's content.
bool ignoredTop(const std::string& name) {
  std::string low = lowerText(name);
  return low == "fomod" || low == "__macosx" || (low.size() >= 6 && low.rfind("readme", 0) == 0);
}

// `exts` must be lower case and include the dot, since only the file's own ending is lowered.
bool hasExt(const std::string& name, std::initializer_list<const char*> exts) {
  std::string e = lowerText(extOf(name));
  for (const char* x : exts)
    if (e == x) return true;
  return false;
}

// The folder name used for both the parked files and the kept originals. It must stay the same for
// as long as the record lives, or those files can't be found again.
std::string offName(const MyMod& m) {
  if (!m.off.empty()) return m.off;
  std::string s = safeName(m.name);
  return s.empty() ? "mod" : s;
}

std::string keptDir(const ModGame& row, const MyMod& m) {
  return os::joinPath(os::joinPath(os::joinPath(os::joinPath(dataDir(), "modfiles"), "kept"), row.id), offName(m));
}

// A parking folder name no other record of the game uses.
std::string uniqueOff(const std::vector<MyMod>& list, const std::string& name) {
  // Two mod names can become the same folder name, and Windows ignores case in folder names, so
  // the candidates are compared lowered. If another record uses "Sky", this one gets "Sky (2)". A
  // record with the same mod name doesn't count as taken, since it is the one being replaced.
  std::string base = safeName(name);
  if (base.empty()) base = "mod";
  for (int n = 1;; n++) {
    std::string cand = n == 1 ? base : base + " (" + std::to_string(n) + ")";
    bool taken = false;
    for (const auto& m : list) taken |= m.name != name && lowerText(offName(m)) == lowerText(cand);
    if (!taken) return cand;
  }
}

// Only files directly in "Data" count as plugins: "a.esp" does, "docs\a.esp" does not.
bool isPluginPath(const std::string& rel) {
  return rel.find('\\') == std::string::npos && rel.find('/') == std::string::npos &&
         hasExt(rel, {".esp", ".esm", ".esl"});
}

// Moves one file, by rename or else by copy and delete. "" when moved or
// when the source is gone.
std::string moveFile(const std::string& from, const std::string& to) {
  // The data folder and the game may be on different drives, where a plain rename can't work; the
  // copy covers that. A source that no longer exists counts as moved, so a file the user deleted
  // doesn't block the rest of the mod.
  os::makeDirs(dirName(to), false);
  if (os::renamePath(from, to)) return "";
  if (!os::isFile(from)) return "";
  if (!copyFile(from, to).empty()) return kModInUse;
  os::removeFile(from);
  return "";
}

// Removes its folder at the end of the scope unless `own` is false. That is set for a folder the
// user picked, which must survive, and when the folder is handed on to the caller. Two owning
// copies would both remove it.
struct TempDir {
  std::string path;
  bool own = true;
  ~TempDir() {
    if (own && !path.empty()) os::removeTree(path);
  }
};

}  // namespace

std::string myModsFile(const ModGame& row) {
  return os::joinPath(os::joinPath(dataDir(), "modfiles"), row.id + ".json");
}

std::string myModsOff(const ModGame& row, const MyMod& m) {
  return os::joinPath(os::joinPath(os::joinPath(os::joinPath(dataDir(), "modfiles"), "off"), row.id), offName(m));
}

std::vector<MyMod> myModsLoad(const ModGame& row) {
  std::string text;
  std::vector<MyMod> out;
  // A wrong-typed field is skipped and the rest kept, so a later save never drops whole records.
  if (os::readFile(myModsFile(row), text, 16 << 20)) fromJson(text, out);
  return out;
}

std::string myModsSave(const ModGame& row, const std::vector<MyMod>& list) {
  std::string path = myModsFile(row);
  auto text = toJson(list);
  os::makeDirs(dirName(path), true);
  if (!text || !replaceFile(path, *text, true)) return "Couldn't save the list of your mods.";
  return "";
}

// The folder that all recorded paths are relative to, or "" when the game isn't found. For BepInEx
// games it is the game folder itself, so a package that brings its own "BepInEx" folder lands on
// the right level.
std::string modRoot(const ModGame& row) {
  std::string game = modGameDir(row);
  if (game.empty()) return "";
  if (isBethesda(row)) return os::joinPath(game, "Data");
  if (bepRow(row)) return game;
  return modPath(row, row.Folder);
}

std::string copyFile(const std::string& from, const std::string& to) {
  os::FileIn* in = os::fileInOpen(from);
  if (!in) return "Couldn't read " + baseName(from) + ".";
  uint64_t size = os::fileInSize(in);
  os::FileOut* out = os::fileOutCreate(to);
  if (!out) {
    os::fileInClose(in);
    return "Couldn't write " + baseName(to) + ".";
  }
  std::string buf(1 << 20, '\0');
  bool ok = true;
  // Copies in pieces of at most 1 MiB, so a large file is never held whole: 2.5 MiB goes as 1, 1
  // and 0.5. An empty file skips the loop and is still created.
  for (uint64_t at = 0; ok && at < size;) {
    size_t n = size_t(std::min<uint64_t>(buf.size(), size - at));
    ok = os::fileInRead(in, at, buf.data(), n) && os::fileOutWrite(out, buf.data(), n);
    at += n;
  }
  os::fileInClose(in);
  // The close stands first so that it runs even after a failed copy; its own failure also counts,
  // as the last bytes may not have been written.
  ok = os::fileOutClose(out) && ok;
  return ok ? "" : "Couldn't copy " + baseName(from) + ".";
}

std::pair<std::string, std::string> unpack(const std::string& archive) {
  std::string err;
  std::string dir = os::makeTempDir("ombrel-mod-", err);
  if (dir.empty()) return {"", err};
  // Each early return below removes the half-filled folder through this guard. On success `own` is
  // cleared, and removing the folder becomes the caller's duty.
  TempDir guard{dir};
  if (lowerText(extOf(archive)) != ".zip") {
    int code = os::runWait(os::joinPath(os::systemDir(), "tar.exe"), {"-xf", archive, "-C", dir});
    if (code != 0) return {"", kTarFailed};
    guard.own = false;
    return {dir, ""};
  }
  Zip z;
  if (!zipOpenFile(archive, z).empty()) return {"", kZipBrokenMine};
  // The sizes are added up before anything is written, so an archive that is too big is refused
  // without filling the disk.
  uint64_t total = 0;
  for (const auto& e : z.entries) {
    if (e.dir) continue;
    total += e.usize;
    if (total > kMaxUnpacked) return {"", "That mod is too big (over 8 GB)."};
  }
  for (const auto& e : z.entries) {
    if (e.dir) continue;
    std::string to = safeJoin(dir, e.name);
    if (to.empty()) continue;  // a name that would land outside the folder
    os::makeDirs(dirName(to), false);
    os::FileOut* out = os::fileOutCreate(to);
    if (!out) return {"", "Couldn't unpack that mod."};
    // Tells the two failures apart: a failed write makes the callback return false and clears
    // `wrote`, while an error with `wrote` still true comes from the archive itself.
    bool wrote = true;
    std::string rerr = zipRead(z, e, [&](const char* p, size_t n) { return wrote = os::fileOutWrite(out, p, n); });
    bool closed = os::fileOutClose(out);
    // A broken entry spoils the whole archive: nothing of it is copied.
    if (!rerr.empty() && wrote) return {"", kZipBrokenMine};
    if (!wrote || !closed) return {"", "Couldn't unpack that mod."};
  }
  guard.own = false;
  return {dir, ""};
}

// Goes down through single wrapper folders, at most four levels, to where the mod's content
// starts. For a Bethesda game "Cool-1.2/Data/meshes" has one folder and no files at the top, so it
// steps into "Cool-1.2", finds "Data" there and returns that.
std::string modTop(const std::string& folder, const ModGame& row) {
  std::string cur = folder;
  for (int descents = 0; descents < 4; descents++) {
    std::vector<os::DirEntry> ents;
    os::listDir(cur, ents);
    int files = 0;
    std::vector<std::string> subs;
    bool plugin = false;
    for (const auto& e : ents) {
      plugin |= hasExt(e.name, {".esp", ".esm", ".esl", ".bsa", ".ba2"});
      if (ignoredTop(e.name) || e.reparse) continue;
      if (e.dir) subs.push_back(e.name);
      else files++;
    }
    if (isBethesda(row)) {
      // "Data" is looked for before the other names because the target is already the game's
      // "Data" folder; stopping one level higher would create "Data\Data".
      for (const auto& s : subs)
        if (lowerText(s) == "data") return os::joinPath(cur, s);
      for (const auto& s : subs)
        for (const char* d : kDataSubs)
          if (lowerText(s) == d) return cur;
      if (plugin) return cur;
    }
    if (bepRow(row))
      for (const auto& s : subs)
        if (lowerText(s) == "bepinex") return cur;
    // A file, or more than one folder, means the content starts here; an empty folder also ends
    // the search.
    if (files > 0 || subs.size() != 1) return cur;
    cur = os::joinPath(cur, subs[0]);
  }
  return cur;
}

// Adds a mod, or replaces the record with the same name, which is the archive's name without its
// ending or the folder's full name. Returns the new record, or an empty one with an error. A
// failure during copying leaves the list as it was, but files copied before it stay in the game.
std::pair<MyMod, std::string> addModFile(const ModGame& row, const std::string& archive) {
  std::string root = modRoot(row);
  if (root.empty()) return {{}, "Ombrel can't find " + row.name + " installed."};
  bool folder = os::isDir(archive);
  if (!folder && !os::isFile(archive)) return {{}, "That file is gone."};
  TempDir tmp;
  if (folder) {
    tmp = {archive, false};
  } else {
    auto [dir, err] = unpack(archive);
    if (!err.empty()) return {{}, err};
    tmp.path = dir;
  }
  std::string top = modTop(tmp.path, row);
  std::string name = baseName(archive);
  if (!folder) name = name.substr(0, name.size() - extOf(name).size());

  std::string dest = root;
  std::vector<os::DirEntry> ents;
  os::listDir(top, ents);
  if (bepRow(row)) {
    bool hasBep = false;
    for (const auto& e : ents) hasBep |= e.dir && lowerText(e.name) == "bepinex";
    // Without a "BepInEx" folder of its own, the package goes to "BepInEx\plugins" in a folder
    // named after the mod.
    if (!hasBep) dest = os::joinPath(os::joinPath(os::joinPath(root, "BepInEx"), "plugins"), safeName(name).empty() ? "mod" : safeName(name));
  } else if (!isBethesda(row)) {
    // Several entries, or a single file, get a folder of their own so that they don't mix with
    // other mods: "a.pak" and "a.txt" from "Cool.zip" land in "Cool" under the root.
    int counted = 0, counted_files = 0;
    for (const auto& e : ents)
      if (!ignoredTop(e.name)) counted++, counted_files += !e.dir;
    if (counted >= 2 || (counted == 1 && counted_files == 1))
      dest = os::joinPath(root, safeName(name).empty() ? "mod" : safeName(name));
  }

  // Taken only after the unpacking, so a slow archive doesn't hold up other changes to the same
  // game.
  std::lock_guard<std::mutex> lock(gameLock(row.id));
  std::vector<MyMod> list = myModsLoad(row);
  auto old = std::find_if(list.begin(), list.end(), [&](const MyMod& m) { return m.name == name; });
  MyMod mod;
  mod.name = name;
  // A mod added again keeps its folder name, so the originals kept the first time are still found.
  mod.off = old != list.end() ? offName(*old) : uniqueOff(list, name);
  const std::string kept = keptDir(row, mod);
  std::string cleanRoot = cleanPath(root);
  std::string err;
  walkFiles(top, [&](const std::string& full, const std::string&) {
    // The callback can't end the walk, so after the first error each further call does nothing.
    if (!err.empty()) return;
    std::string rel = full.substr(top.size() + 1);
    std::string low = lowerText(rel);
    if (low.rfind("fomod", 0) == 0) return;
    for (const char* x : {".bat", ".cmd", ".ps1", ".vbs"})
      if (low.size() >= 4 && low.compare(low.size() - 4, 4, x) == 0) return;
    std::string to = safeJoin(dest, rel);
    // The target must lie below the root, and the separator is tested as well: with the root
    // "C:\Game", the path "C:\Game2\x" has the same beginning but is refused.
    if (to.empty() || to.size() <= cleanRoot.size() + 1 || to.compare(0, cleanRoot.size(), cleanRoot) != 0 ||
        (to[cleanRoot.size()] != '/' && to[cleanRoot.size()] != '\\'))
      return;
    std::string relRoot = to.substr(cleanRoot.size() + 1);
    // One spelling for all recorded paths, because they are later compared as text with the
    // `files` and `kept` lists.
    std::replace(relRoot.begin(), relRoot.end(), '/', '\\');
    os::makeDirs(dirName(to), false);
    // A file the earlier add put there is the mod's, not the game's. Keeping it again would
    // overwrite the saved original with a mod file.
    bool oldHad = old != list.end() && std::find(old->files.begin(), old->files.end(), relRoot) != old->files.end();
    if (oldHad) {
      // The earlier add of this mod already kept the game's file.
      if (std::find(old->kept.begin(), old->kept.end(), relRoot) != old->kept.end()) mod.kept.push_back(relRoot);
    } else if (os::isFile(to)) {
      std::string keep = safeJoin(kept, relRoot);
      os::makeDirs(dirName(keep), true);
      // The original must be saved before the copy below overwrites it; if that fails, the whole
      // add stops.
      if (keep.empty() || !copyFile(to, keep).empty()) {
        err = "Couldn't keep the game's own " + baseName(to) + ", so the mod was not added.";
        return;
      }
      mod.kept.push_back(relRoot);
    }
    if (!copyFile(full, to).empty()) {
      err = kModInUse;
      return;
    }
    mod.files.push_back(relRoot);
  });
  if (!err.empty()) return {{}, err};
  if (mod.files.empty()) return {{}, "That mod had no files Ombrel could use."};
  mod.on = true;
  mod.at = int64_t(std::time(nullptr));
  if (old != list.end()) list.erase(old);
  // The newest mod stands first in the list.
  list.insert(list.begin(), mod);
  if (auto e = myModsSave(row, list); !e.empty()) return {{}, e};
  if (isBethesda(row))
    for (const auto& f : mod.files)
      if (isPluginPath(f)) pluginSet(row, f, true);
  return {mod, ""};
}

std::string myModSet(const ModGame& row, const std::string& name, bool on) {
  std::lock_guard<std::mutex> lock(gameLock(row.id));
  std::vector<MyMod> list = myModsLoad(row);
  // Only a record in the other state matches, so an unknown name or a mod already switched that
  // way returns "" and touches nothing.
  auto it = std::find_if(list.begin(), list.end(), [&](const MyMod& m) { return m.name == name && m.on != on; });
  if (it == list.end()) return "";
  std::string root = modRoot(row);
  if (root.empty()) return "Ombrel can't find " + row.name + " installed.";
  std::string park = myModsOff(row, *it), kept = keptDir(row, *it);
  for (const auto& rel : it->files) {
    std::string live = safeJoin(root, rel), parked = safeJoin(park, rel);
    if (live.empty() || parked.empty()) continue;
    std::string err = on ? moveFile(parked, live) : moveFile(live, parked);
    // The original is copied, not moved, so it is still in the "kept" folder for the next switch
    // or the removal.
    if (err.empty() && !on && std::find(it->kept.begin(), it->kept.end(), rel) != it->kept.end()) {
      std::string orig = safeJoin(kept, rel);
      if (!orig.empty() && os::isFile(orig)) err = copyFile(orig, live).empty() ? "" : kModInUse;
    }
    if (!err.empty()) return err;
  }
  if (isBethesda(row))
    for (const auto& f : it->files)
      if (isPluginPath(f)) pluginSet(row, f, on);
  // Changed only after every file has been moved; an error above returns with the saved list
  // untouched.
  it->on = on;
  return myModsSave(row, list);
}

std::string myModRemove(const ModGame& row, const std::string& name) {
  std::lock_guard<std::mutex> lock(gameLock(row.id));
  std::vector<MyMod> list = myModsLoad(row);
  auto it = std::find_if(list.begin(), list.end(), [&](const MyMod& m) { return m.name == name; });
  if (it == list.end()) return "";
  std::string root = modRoot(row), kept = keptDir(row, *it);
  for (const auto& rel : it->files) {
    // When the game is no longer found, its files are passed over, but the parked files, the kept
    // originals and the record still go.
    std::string live = root.empty() ? "" : safeJoin(root, rel);
    if (live.empty()) continue;
    // While the mod is off, a file at this path isn't the mod's but possibly the game's restored
    // one, so it must stay.
    if (it->on) os::removeFile(live);
    // The game's own file comes back (when off, it is back already).
    if (it->on && std::find(it->kept.begin(), it->kept.end(), rel) != it->kept.end()) {
      std::string orig = safeJoin(kept, rel);
      if (!orig.empty() && os::isFile(orig)) copyFile(orig, live);
    }
  }
  if (isBethesda(row))
    for (const auto& f : it->files)
      if (f.find('\\') == std::string::npos && f.find('/') == std::string::npos) pluginDrop(row, f);
  // These folders go last, because the loop above still reads the originals from "kept".
  os::removeTree(myModsOff(row, *it));
  os::removeTree(kept);
  list.erase(it);
  return myModsSave(row, list);
}

}  // namespace om
