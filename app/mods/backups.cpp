/*
 * Turns a game's save location into dated zip files and back again. backupSaves expands the row's
 * save template, writes the archive through addTree and then prunes by walking backupList, so the
 * listing order decides which backups go. restoreSaves opens the chosen archive first, calls
 * backupSaves with that name as `keep`, and only then writes over the saves. Functions that can
 * fail report through a sentence, where an empty string means success.
 */
#include "mods/backups.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "core/paths.h"
#include "core/store.h"
#include "mods/bepinex.h"
#include "mods/zip.h"
#include "mods/zipwrite.h"
#include "os/fileout.h"
#include "os/files.h"
#include "os/localtime.h"

namespace om {

std::function<int64_t()> gBackupClock = [] { return int64_t(std::time(nullptr)); };

namespace {

// Compared with ">", so saves of exactly 2147483648 bytes still pass.
constexpr uint64_t kMaxSaves = 2147483648ull;  // 2 GiB
constexpr size_t kKeep = 15;
constexpr const char* kTooBig = "Those saves are bigger than 2 GB; Ombrel only backs up smaller ones.";

// Dashes stand in for the colons of the time because Windows file names can't hold ":". Zero
// padding makes names sort as text in time order, e.g. "2024-03-05 07-08-09".
std::string stamp(const os::LocalTime& t) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d-%02d-%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return buf;
}

// Adds the files under a folder, at every depth, with "/" between the parts.
std::string addTree(ZipWriter* z, const std::string& dir, const std::string& prefix, uint64_t& total, int depth) {
  // The save folder itself is depth 0, so folders down to depth 64 are read; anything deeper is
  // left out without an error.
  if (depth > 64) return "";
  std::vector<os::DirEntry> ents;
  if (!os::listDir(dir, ents)) return "";
  for (const auto& e : ents) {
    // Following a link could lead outside the save folder or round in a circle.
    if (e.reparse) continue;
    std::string path = os::joinPath(dir, e.name), name = prefix + e.name;
    if (e.dir) {
      if (auto err = addTree(z, path, name + "/", total, depth + 1); !err.empty()) return err;
      continue;
    }
    auto size = os::fileSize(path);
    if (!size) continue;  // vanished, or became a folder
    // Counted before the file is added, so the file that would cross the limit is never written.
    // `total` is shared by the whole recursion.
    total += *size;
    if (total > kMaxSaves) return kTooBig;
    std::string err = zipWriterAddFile(z, name, path);
    if (err == kZipSourceGone) continue;
    if (!err.empty()) return err;
  }
  return "";
}

}  // namespace

std::string backupDir(const ModGame& row) {
  return os::joinPath(os::joinPath(dataDir(), "save-backups"), row.id);
}

std::vector<Backup> backupList(const ModGame& row) {
  std::vector<Backup> out;
  std::vector<os::DirEntry> ents;
  std::string dir = backupDir(row);
  if (!os::listDir(dir, ents)) return out;
  for (const auto& e : ents) {
    // The suffix test also leaves out unfinished archives, whose names end in ".zip.part".
    if (e.dir || e.name.size() < 4 || e.name.compare(e.name.size() - 4, 4, ".zip") != 0) continue;
    auto t = os::fileMTime(os::joinPath(dir, e.name));
    if (!t || !e.sizeOK) continue;
    // Whole MiB rounded down: a 700 KB backup is listed as 0.
    out.push_back({e.name, *t, int64_t(e.size >> 20)});
  }
  // Newest first; names (made from the time, " (2)" for a second one within
  // the same second) settle ties.
  auto key = [](const std::string& name) {
    // Splits "2024-03-05 07-08-09 (10).zip" into the time and 10. Comparing the number as a number
    // puts (10) above (2), which plain text order would not.
    std::string stem = name.substr(0, name.size() - 4);
    long n = 1;
    size_t open = stem.rfind(" (");
    if (open != std::string::npos && stem.back() == ')') {
      n = std::strtol(stem.c_str() + open + 2, nullptr, 10);
      stem.resize(open);
    }
    return std::make_pair(stem, n);
  };
  std::sort(out.begin(), out.end(), [&](const Backup& a, const Backup& b) {
    return a.at != b.at ? a.at > b.at : key(a.name) > key(b.name);
  });
  return out;
}

std::pair<Backup, std::string> backupSaves(const ModGame& row, const std::string& keep) {
  std::string saves = modPath(row, row.Saves);
  if (saves.empty() || (!os::isDir(saves) && !os::isFile(saves)))
    return {{}, "No saves found yet for " + row.name + " on this PC."};
  std::string dir = backupDir(row);
  os::makeDirs(dir, true);
  int64_t now = gBackupClock();
  os::LocalTime t = os::localTime(now);
  // Never over an existing backup (the one being restored, or one made this same second).
  std::string base = stamp(t), name = base + ".zip";
  // The first free name wins: "X.zip", then "X (2).zip", "X (3).zip". `keep` is compared by name
  // too, so it stays reserved even if its file has disappeared.
  for (int n = 2; os::isFile(os::joinPath(dir, name)) || name == keep; n++)
    name = base + " (" + std::to_string(n) + ").zip";
  std::string path = os::joinPath(dir, name), part = path + ".part";
  ZipWriter* z = zipWriterOpen(part, dosTimeOf(t.year, t.month, t.day, t.hour, t.minute, t.second));
  if (!z) return {{}, "Couldn't write the backup."};
  uint64_t total = 0;
  std::string err;
  if (os::isDir(saves)) {
    err = addTree(z, saves, "", total, 0);
  } else if (auto size = os::fileSize(saves)) {
    // A single file is stored under its bare name, which restoreSaves relies on when it unpacks
    // into the parent folder.
    total = *size;
    if (total > kMaxSaves) err = kTooBig;
    else if (auto e = zipWriterAddFile(z, baseName(saves), saves); e != kZipSourceGone) err = e;
  }
  if (!err.empty()) {
    zipWriterAbandon(z);
    os::removeFile(part);
    return {{}, err};
  }
  // The rename runs only after the archive was finished, so the final name never shows a
  // half-written zip.
  if (!zipWriterFinish(z) || !os::renameNew(part, path)) {
    os::removeFile(part);
    return {{}, "Couldn't write the backup."};
  }
  auto list = backupList(row);
  // The new backup and the one being restored always stay; the oldest of the rest go.
  size_t kept = 0;
  // Pinned backups take their places first. With 16 in the list and only the new one pinned,
  // `kept` starts at 1, the 14 newest others bring it to 15, and the oldest is removed.
  for (const auto& b : list) kept += b.name == keep || b.name == name;
  for (const auto& b : list)
    if (b.name != keep && b.name != name && ++kept > kKeep) os::removeFile(os::joinPath(dir, b.name));
  return {{name, now, int64_t(os::fileSize(path).value_or(0) >> 20)}, ""};
}

std::string restoreSaves(const ModGame& row, const std::string& name) {
  // With no separator or colon the name can't leave the backup folder.
  if (name.find_first_of("/\\:") != std::string::npos || name.size() < 4 ||
      name.compare(name.size() - 4, 4, ".zip") != 0)
    return "not found";
  for (char c : name)
    if (uint8_t(c) < 32) return "not found";
  std::string saves = modPath(row, row.Saves);
  if (saves.empty()) return "Ombrel can't find where this game keeps its saves.";
  Zip z;
  // Opened before the safety backup, so a missing archive ends the call without creating another
  // backup.
  if (!zipOpenFile(os::joinPath(backupDir(row), name), z).empty()) return "That backup is gone.";
  backupSaves(row, name);  // the safety backup: its outcome does not stop the restore
  std::string baseDir = saves;
  // Archive names are relative to the save folder, or to the parent of a single save file. If
  // nothing exists there now, a dot in the last part decides: "SaveFile.gwsave" is taken as a
  // file, "Saves" as a folder.
  if (!os::isDir(saves) && (os::isFile(saves) || baseName(saves).find('.') != std::string::npos))
    baseDir = dirName(saves);
  for (const auto& e : z.entries) {
    if (e.dir) continue;
    std::string to = safeJoin(baseDir, e.name);
    if (to.empty()) continue;
    os::makeDirs(dirName(to), false);
    // The temporary file sits beside its target, so the rename stays within one folder.
    std::string part = to + ".ombrel-part";
    os::FileOut* out = os::fileOutCreate(part);
    if (!out) return "Close the game first, then restore.";
    bool wrote = true;
    std::string err = zipRead(z, e, [&](const char* p, size_t n) { return wrote = os::fileOutWrite(out, p, n); });
    // Closed before the rename or removal below, since Windows normally refuses both on an open
    // file.
    bool closed = os::fileOutClose(out);
    // A save file is replaced only by a whole copy.
    if (err.empty() && (!wrote || !closed)) err = "Close the game first, then restore.";
    if (err.empty() && !os::renamePath(part, to)) err = "Close the game first, then restore.";
    if (!err.empty()) {
      os::removeFile(part);
      return err;
    }
  }
  return "";
}

}  // namespace om
