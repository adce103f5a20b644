/*
 * Reads and changes the ".minecraft" folder directly, so what is on disk decides which mods exist
 * and whether they are on. The meta file only adds a project id to a mod's file name. Switching a
 * mod renames its file, and the name without ".disabled" is the key shared by the meta file, the
 * sets and the callers. A set is a list of the names that were on, and using one compares it with
 * a fresh listing and renames what differs. With no APPDATA the folder path is empty and the
 * listings come back empty.
 */
#include "mods/minecraft.h"

#include <algorithm>

#include "base/lower.h"
#include "core/paths.h"
#include "core/store.h"
#include "core/wholefile.h"
#include "mods/bepinex.h"
#include "os/files.h"
#include "server/update.h"

namespace om {

namespace {

constexpr size_t kMaxSets = 40;

bool endsWith(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::string mcDir() {
  std::string app = os::envVar("APPDATA");
  return app.empty() ? "" : os::joinPath(app, ".minecraft");
}

std::string mcKindDir(const std::string& kind) {
  const char* sub = kind == "shader" ? "shaderpacks" : kind == "resourcepack" ? "resourcepacks" : "mods";
  std::string dir = mcDir();
  return dir.empty() ? "" : os::joinPath(dir, sub);
}

std::vector<MCProfile> mcProfiles() {
  std::vector<MCProfile> out;
  std::string vers = os::joinPath(mcDir(), "versions");
  std::vector<os::DirEntry> ents;
  if (mcDir().empty() || !os::listDir(vers, ents)) return out;
  for (const auto& e : ents) {
    if (!e.dir || e.reparse) continue;
    std::string low = lowerText(e.name), loader;
    // "neoforge" must be tried before "forge", which it contains; otherwise "neoforge-21.1" would
    // be listed as a forge profile.
    for (const char* l : {"fabric", "quilt", "neoforge", "forge"})
      if (low.find(l) != std::string::npos) {
        loader = l;
        break;
      }
    if (loader.empty()) continue;
    std::string text;
    Json j;
    if (!os::readFile(os::joinPath(os::joinPath(vers, e.name), e.name + ".json"), text, 4 << 20) ||
        !parseJson(text, j) || !j.is_object())
      continue;
    // In a launcher version file this names the game version the loader builds on, and it becomes
    // the profile's `mc`. A profile without it is left out, as its game version is unknown.
    auto it = j.find("inheritsFrom");
    if (it == j.end() || !it->is_string() || it->get<std::string>().empty()) continue;
    out.push_back({e.name, loader, it->get<std::string>()});
  }
  // Newest game version first, compared number by number ("1.21.1" above "1.9").
  std::stable_sort(out.begin(), out.end(), [](const MCProfile& a, const MCProfile& b) {
    // Versions equal as numbers are ordered by their text, so the result doesn't depend on the
    // folder listing.
    auto va = verNum(a.mc), vb = verNum(b.mc);
    return va != vb ? va > vb : a.mc > b.mc;
  });
  return out;
}

// `mcMeta` and `mcMetaSave` don't take this lock themselves: whoever changes the file holds it
// from the read to the save. It is not recursive, so don't call `mcRemove` while holding it.
std::mutex& mcMetaMu() {
  static std::mutex mu;
  return mu;
}

// A file that can't be read gives an empty map, and the mods then show without project ids.
std::map<std::string, std::string> mcMeta() {
  std::map<std::string, std::string> out;
  std::string text;
  if (!os::readFile(os::joinPath(mcKindDir("mod"), ".talmeric-ombrel.json"), text, 4 << 20)) return out;
  fromJson(text, out);  // a wrong-typed entry is skipped, the rest kept
  return out;
}

std::string mcMetaSave(const std::map<std::string, std::string>& meta) {
  auto text = toJson(meta);
  if (!text || !replaceFile(os::joinPath(mcKindDir("mod"), ".talmeric-ombrel.json"), *text, false))
    return "Couldn't write the Minecraft mod list.";
  return "";
}

std::vector<MCMod> mcMods() {
  std::vector<MCMod> out;
  auto meta = mcMeta();
  std::vector<os::DirEntry> ents;
  if (mcDir().empty() || !os::listDir(mcKindDir("mod"), ents)) return out;
  for (const auto& e : ents) {
    if (e.dir) continue;
    std::string low = lowerText(e.name);
    if (!endsWith(low, ".jar") && !endsWith(low, ".jar.disabled")) continue;
    MCMod m;
    // Only a lower-case ".disabled" is the program's own ending.
    m.file = endsWith(e.name, ".disabled") ? e.name.substr(0, e.name.size() - 9) : e.name;
    m.on = endsWith(low, ".jar");
    m.kb = int64_t(e.size >> 10);
    // Looked up by the name without the ending, so "a.jar.disabled" finds the entry of "a.jar" and
    // a switched-off mod keeps its id.
    auto it = meta.find(m.file);
    if (it != meta.end()) m.id = it->second;
    out.push_back(std::move(m));
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const MCMod& a, const MCMod& b) { return lowerText(a.file) < lowerText(b.file); });
  return out;
}

// A pack is either a folder or a ".zip". Packs have no off state and no recorded project, so each
// is reported as on with an empty id.
std::vector<MCMod> mcPacks(const std::string& kind) {
  std::vector<MCMod> out;
  std::vector<os::DirEntry> ents;
  if (mcDir().empty() || !os::listDir(mcKindDir(kind), ents)) return out;
  for (const auto& e : ents) {
    if (e.dir || (e.sizeOK && endsWith(lowerText(e.name), ".zip")))
      out.push_back({e.name, true, int64_t(e.size >> 10), ""});
  }
  return out;
}

// Accepts a plain file name of 1 to 159 bytes. Refusing separators and a leading dot keeps a
// joined path inside its folder. ".zip" is allowed because packs are installed through this check
// as well.
bool okJar(const std::string& name) {
  if (name.empty() || name.size() > 159 || name[0] == '.') return false;
  if (name.find_first_of("/\\:*?\"<>|") != std::string::npos) return false;
  // The cast matters: where `char` is signed, the bytes of a non-English UTF-8 name are negative
  // and would count as control characters.
  for (char c : name)
    if (uint8_t(c) < 32) return false;
  std::string low = lowerText(name);
  return endsWith(low, ".jar") || endsWith(low, ".zip");
}

// The meta file needs no change here, since it is keyed by the name without ".disabled".
std::string mcOnOff(const std::string& file, bool on) {
  if (!okJar(file) || mcDir().empty()) return "not found";
  std::string dir = mcKindDir("mod"), live = os::joinPath(dir, file), off = live + ".disabled";
  // Never over another file of the same name.
  bool ok = on ? os::renameNew(off, live) : os::renameNew(live, off);
  return ok ? "" : "Couldn't rename " + file + ".";
}

void mcRemove(const std::string& file, const std::string& kind) {
  // Packs can be folders with any ending, so `okJar` is too strict for them and the name is
  // checked here. The leading dot also rules out "..", which matters because a whole tree may be
  // removed below.
  if (file.empty() || file[0] == '.' || file.find_first_of("/\\:") != std::string::npos || mcDir().empty()) return;
  bool mods = mcKindDir(kind) == mcKindDir("mod");
  if (mods && !okJar(file)) return;
  std::string dir = mcKindDir(kind);
  // The caller's name doesn't say whether the mod is on, so both spellings are removed.
  if (kind == "mod" || kind.empty()) {
    os::removeFile(os::joinPath(dir, file));
    os::removeFile(os::joinPath(dir, file + ".disabled"));
    std::lock_guard<std::mutex> l(mcMetaMu());
    auto meta = mcMeta();
    if (meta.erase(file)) mcMetaSave(meta);
    return;
  }
  std::string path = os::joinPath(dir, file);
  if (os::isDir(path)) os::removeTree(path);
  else os::removeFile(path);
}

std::string mcSetsFile() { return os::joinPath(dataDir(), "mc-sets.json"); }

MCSets mcSets() {
  MCSets out;
  std::string text;
  if (os::readFile(mcSetsFile(), text, 4 << 20)) fromJson(text, out);  // a wrong-typed set is skipped
  return out;
}

// Stores only the mods that are on now; saving under a name already in use replaces its list.
std::string mcSetSave(const std::string& raw) {
  std::string name = safeName(raw);
  if (name.empty()) return "Give it a name.";
  MCSets sets = mcSets();
  if (sets.size() >= kMaxSets) return "That's a lot of sets. Delete one first.";
  std::vector<std::string> on;
  for (const auto& m : mcMods())
    if (m.on) on.push_back(m.file);
  sets[name] = std::move(on);
  auto text = toJson(sets);
  os::makeDirs(dataDir(), true);
  if (!text || !replaceFile(mcSetsFile(), *text, true)) return "Couldn't save the set.";
  return "";
}

// Mods missing from the set are switched off, and names in the set with no file are ignored. It
// stops at the first failed rename and leaves the earlier ones done; a second try passes over
// those, as they already match.
std::string mcSetUse(const std::string& name) {
  MCSets sets = mcSets();
  auto it = sets.find(name);
  if (it == sets.end()) return "That set is gone.";
  for (const auto& m : mcMods()) {
    bool want = std::find(it->second.begin(), it->second.end(), m.file) != it->second.end();
    if (m.on != want && !mcOnOff(m.file, want).empty()) return "Close Minecraft first.";
  }
  return "";
}

void mcSetDel(const std::string& name) {
  MCSets sets = mcSets();
  if (!sets.erase(name)) return;
  if (auto text = toJson(sets)) replaceFile(mcSetsFile(), *text, true);
}

}  // namespace om
