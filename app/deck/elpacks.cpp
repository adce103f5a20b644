// The Elgato app's installed icon packs: listed, searched for a key picture,
// and copied into the program's own pack store.
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>

#include "base/lower.h"
#include "core/paths.h"
#include "core/wholefile.h"
#include "deck/elgato.h"
#include "deck/packs.h"
#include "games/library.h"
#include "games/walk.h"
#include "mods/bepinex.h"
#include "os/files.h"
#include "os/reparse.h"

namespace om {

namespace {

constexpr size_t kManifestBytes = 4194304;
constexpr size_t kPackPictureBytes = 280000;
constexpr int kPackIcons = 3000;
constexpr int kWalkDepth = 8;

std::string stemOf(const std::string& name) {
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// Every file under a pack's "icons" folder, in walk order (name order, a
// sub-folder's files right after it); links are neither entered nor read.
// `each` answers false to stop.
void eachIcon(const ElPack& p, const std::function<bool(const std::string&, const std::string&)>& each) {
  std::string icons = os::joinPath(p.dir, "icons");
  if (os::isReparse(icons)) return;
  bool stop = false;
  walkFiles(icons, kWalkDepth, [&](const std::string& full, const os::DirEntry& e, int) {
    if (stop) return false;
    if (e.dir || e.reparse) return true;
    stop = !each(full, e.name);
    return !stop;
  });
}

}  // namespace

std::vector<ElPack> elgatoPacks() {
  std::vector<ElPack> out;
  std::string root = elgatoDir();
  if (root.empty()) return out;
  std::string dir = os::joinPath(root, "IconPacks");
  std::vector<os::DirEntry> entries;
  os::listDir(dir, entries, 10000);
  for (const os::DirEntry& e : entries) {
    static const std::string_view kEnd = ".sdiconpack";  // lower case, as endsWithNoCase takes it
    if (!e.dir || e.reparse || !endsWithNoCase(e.name, kEnd.data())) continue;
    ElPack p;
    p.dir = os::joinPath(dir, e.name);
    p.name = e.name.substr(0, e.name.size() - kEnd.size());
    std::string text;
    Json man;
    std::string mf = os::joinPath(p.dir, "manifest.json");
    if (!os::isReparse(mf) && os::readFile(mf, text, kManifestBytes) && parseJson(text, man))
      if (const Json* n = jsonKey(man, "Name"); n && n->is_string() && !n->get<std::string>().empty())
        p.name = n->get<std::string>();
    eachIcon(p, [&](const std::string&, const std::string&) {
      p.n++;
      return p.n < 100000;
    });
    if (p.n > 0) out.push_back(std::move(p));
  }
  return out;
}

ElPackFiles elPackFiles() {
  ElPackFiles out;
  for (const ElPack& p : elgatoPacks()) {
    out.emplace_back();
    eachIcon(p, [&](const std::string& full, const std::string& file) {
      out.back().emplace_back(lowerText(file), full);
      return true;
    });
  }
  return out;
}

std::string elPackIcon(const ElPackFiles& files, std::string_view imagePath) {
  std::string name = lowerText(baseName(imagePath));
  if (name.empty() || name == ".") return "";
  std::string stem = stemOf(name);
  for (const auto& pack : files)
    for (const auto& [low, full] : pack)
      if (low == name || stemOf(low) == stem)
        if (std::string url = dataURLOf(full, kPictureBytes); !url.empty()) return url;
  return "";
}

std::string elPackIcon(std::string_view imagePath) { return elPackIcon(elPackFiles(), imagePath); }

namespace {

// The names of the packs in the store; a file that does not parse counts
// with an empty name.
std::set<std::string> storedNames(const std::string& store) {
  std::set<std::string> names;
  std::vector<os::DirEntry> entries;
  os::listDir(store, entries);
  for (const os::DirEntry& e : entries) {
    if (e.dir || e.name.size() != 17 || e.name.compare(12, 5, ".json") != 0 || !okPackId(e.name.substr(0, 12)))
      continue;
    std::string text;
    Json j;
    std::string name;
    if (os::readFile(os::joinPath(store, e.name), text, kPackFileBytes) && parseJson(text, j))
      if (const Json* n = jsonKey(j, "name"); n && n->is_string()) name = n->get<std::string>();
    names.insert(name);
  }
  return names;
}

// The last element of each Path in a pack's "icons.json" -> its Name.
std::unordered_map<std::string, std::string> iconNames(const ElPack& p) {
  std::unordered_map<std::string, std::string> names;
  std::string text;
  Json list;
  std::string f = os::joinPath(p.dir, "icons.json");
  if (os::isReparse(f) || !os::readFile(f, text, kManifestBytes) || !parseJson(text, list) || !list.is_array())
    return names;
  for (const Json& item : list) {
    const Json* path = jsonKey(item, "Path");
    const Json* name = jsonKey(item, "Name");
    if (path && path->is_string() && name && name->is_string())
      names.emplace(lowerText(baseName(path->get<std::string>())), name->get<std::string>());
  }
  return names;
}

}  // namespace

PacksBrought importElgatoPacks() {
  // One copy at a time, so that two requests never both copy the same pack.
  static std::mutex mu;
  std::lock_guard<std::mutex> lock(mu);
  PacksBrought done;
  std::string store = packsDir();
  std::set<std::string> have = storedNames(store);
  for (const ElPack& p : elgatoPacks()) {
    if (have.count(p.name)) continue;
    std::string file = os::joinPath(store, gid("elgato:" + p.name) + ".json");
    // Another pack whose name differs only in case has this file already.
    if (os::isFile(file)) continue;
    auto names = iconNames(p);
    JsonWriter w;
    w.beginObject();
    w.key("from");
    w.string("elgato");
    w.key("icons");
    w.beginArray();
    int icons = 0;
    size_t bytes = 0;
    eachIcon(p, [&](const std::string& full, const std::string& fname) {
      std::string d = dataURLOf(full, kPackPictureBytes);
      if (d.empty()) return true;
      // The whole file must stay readable by the store's own reader.
      if (bytes + d.size() + 65536 > kPackFileBytes) return false;
      auto n = names.find(lowerText(fname));
      w.beginObject();
      w.key("n");
      std::string name = n != names.end() ? n->second : stemOf(fname);
      w.string(name);
      w.key("d");
      w.string(d);
      w.endObject();
      bytes += d.size() + name.size() + 64;
      return ++icons < kPackIcons;
    });
    w.endArray();
    w.key("name");
    w.string(p.name);
    w.endObject();
    if (icons == 0 || w.failed() || w.text().size() > kPackFileBytes) continue;
    if (!replaceFile(file, w.text(), true)) continue;
    have.insert(p.name);
    done.packs++;
    done.icons += icons;
  }
  return done;
}

}  // namespace om
