#include "core/store.h"

#include <atomic>

#include "base/lower.h"
#include "core/crosshair.h"
#include "core/repair.h"
#include "os/files.h"

namespace om {

namespace {

std::mutex gCfgMu;          // guards the four below
Config gLive;               // the live document
uint64_t gCfgVer = 0;       // grows on every change and every save
std::shared_ptr<const Config> gSnap;  // the readers' copy
uint64_t gSnapVer = UINT64_MAX;       // the version gSnap was made for

std::mutex gSaveMu;  // one save at a time
std::atomic<bool> gLoaded{true};
std::mutex gNoticeMu;
std::string gNotice;

constexpr const char* kFolder = "TALMERIC Ombrel";
constexpr const char* kLegacyFolder = "TALMERIC Overlay";
constexpr const char* kFile = "settings.json";

std::string baseDir() {
  std::string base = os::envVar("APPDATA");
  if (base.empty()) base = os::userConfigDir();
  return base;
}

}  // namespace

// Moves an unusable data file out of the way of the next save, under the
// first free name of "settings.json.bad", "settings.json.bad.1", ... so that a
// file kept earlier (perhaps the only copy of the user's settings) is never
// overwritten. A rename keeps the exact bytes and needs no room on the disk; a
// copy is the fall-back. Gives the kept file's name, or "" when none was kept.
std::string keepAside(const std::string& path, const std::string& text, bool readable) {
  std::string bad = path + ".bad";
  for (int n = 1; os::isFile(bad) || os::isDir(bad); n++) {
    if (n > 9999) return {};
    bad = path + ".bad." + std::to_string(n);
  }
  if (!os::renamePath(path, bad) && !(readable && os::writeFile(bad, text, true))) return {};
  return bad.substr(bad.find_last_of("/\\") + 1);
}


std::string dataDir() {
  std::string base = baseDir();
  std::string dir = os::joinPath(base, kFolder);
  if (!os::isDir(dir)) {
    std::string legacy = os::joinPath(base, kLegacyFolder);
    if (os::isDir(legacy)) os::renamePath(legacy, dir);
  }
  os::makeDirs(dir, true);
  return dir;
}

bool dirExists(const std::string& path) { return os::isDir(path); }

std::mutex& cfgMutex() { return gCfgMu; }
Config& liveConfigLocked() { return gLive; }
uint64_t& cfgVerLocked() { return gCfgVer; }
bool configLoaded() { return gLoaded.load(); }

std::string takeLoadNotice() {
  std::lock_guard<std::mutex> l(gNoticeMu);
  return std::exchange(gNotice, {});
}

std::optional<std::string> configText(const Config& c) { return toJson(c, JsonStyle{2, true}); }

void migrate(Config& c) {
  const Config def = defaultConfig();
  auto addKeys = [&](std::initializer_list<const char*> names) {
    if (c.keys.empty()) return;  // an absent table stays absent
    for (const char* n : names)
      if (!c.keys.count(n)) c.keys[n] = def.keys.at(n);
  };
  if (c.v < 2) {
    c.scope.ringW = def.scope.ringW;
    c.scope.ringA = def.scope.ringA;
    c.scope.feather = def.scope.feather;
    c.scope.reticle = def.scope.reticle;
    c.scope.retColor = def.scope.retColor;
    c.scope.ease = def.scope.ease;
    c.scope.sens = def.scope.sens;
    c.hud = def.hud;
    c.sound = def.sound;
    addKeys({"panic", "keep"});
  }
  if (c.v < 3) {
    c.scope.shadow = 0.45;
    for (auto& [name, s] : c.scopeProfiles) s.shadow = 0.45;
  }
  if (c.v < 4) {
    // Program names are looked up in lower case (the same Unicode lower case
    // as the game library's); the display name keeps the user's spelling.
    for (const auto& [exe, code] : c.profiles) {
      GameCfg& g = c.games[lowerText(exe)];
      g.xhair = code;
      if (g.name.empty()) g.name = exe;
    }
    for (const auto& [exe, lens] : c.scopeProfiles) {
      GameCfg& g = c.games[lowerText(exe)];
      g.zoom = "own";
      g.scope = lens;
      if (g.name.empty()) g.name = exe;
    }
    for (const auto& exe : c.keepExes) {
      std::string low = lowerText(exe);
      GameCfg& g = c.games[low];
      g.keep = true;
      if (g.name.empty()) g.name = low;
    }
    c.profiles.clear();
    c.scopeProfiles.clear();
    c.keepExes.clear();
    c.scopeOn = false;
    c.hud.bg = 0.8;
    c.display = def.display;
    c.replay = def.replay;
    c.deck = def.deck;
    addKeys({"display", "clip", "deck"});
  }
  if (c.v < 5) {
    for (const auto& p : def.display.profiles) {
      bool have = false;
      for (const auto& q : c.display.profiles) have = have || q.id == p.id;
      if (!have) c.display.profiles.push_back(p);
    }
  }
  for (const auto& [name, k] : def.keys)
    if (!c.keys.empty() && !c.keys.count(name)) c.keys[name] = k;
  c.v = kConfigVersion;
}

void loadConfig() {
  Config c = defaultConfig();
  std::string path = os::joinPath(dataDir(), kFile);
  bool exists = os::isFile(path);
  std::string text;
  bool readable = exists && os::readFile(path, text);
  bool usable = readable;
  if (readable) {
    c.v = 0;  // a file without "v" is of version 0
    if (!fromJson(text, c)) {
      c = defaultConfig();
      usable = false;
    }
  }
  if (exists && !usable) {
    // The next save must not overwrite the user's settings with the defaults.
    std::string kept = keepAside(path, text, readable);
    std::string msg = !kept.empty()
                          ? "Your settings file could not be read, so it was kept as " + kept + " and the defaults are in use."
                          : "Your settings file could not be read and the defaults are in use.";
    std::lock_guard<std::mutex> l(gNoticeMu);
    gNotice = std::move(msg);
  }
  migrate(c);
  c.voice.on = false;  // the voice changer never starts by itself
  gLoaded = false;
  fixConfig(c);
  gLoaded = true;
  {
    std::lock_guard<std::mutex> l(gCfgMu);
    gLive = std::move(c);
    gCfgVer++;
  }
  if (!exists) saveConfig();  // a first start leaves the defaults on disk
}

Snapshot snapshot() {
  std::lock_guard<std::mutex> l(gCfgMu);
  if (gSnapVer != gCfgVer || !gSnap) {
    gSnap = std::make_shared<const Config>(gLive);
    gSnapVer = gCfgVer;
  }
  return {gSnap, gCfgVer};
}

void update(const std::function<void(Config&)>& change) {
  {
    std::lock_guard<std::mutex> l(gCfgMu);
    change(gLive);
    fixConfig(gLive);
    gCfgVer++;
  }
  saveConfig();
}

void saveConfig() {
  std::lock_guard<std::mutex> save(gSaveMu);
  std::optional<std::string> text;
  {
    std::lock_guard<std::mutex> l(gCfgMu);
    text = configText(gLive);
    gCfgVer++;
  }
  if (!text) return;
  std::string path = os::joinPath(dataDir(), kFile);
  std::string tmp = path + ".tmp";
  if (os::writeFile(tmp, *text, true)) os::renamePath(tmp, path);
}

}  // namespace om
