/*
 * Brings a settings document back within its limits, section by section and in place. fixConfig
 * runs the section repairs, taking many replacement values from one shared default configuration.
 * A bad number is generally replaced by a fixed or default value instead of being clamped to the
 * nearest limit, while bad list and map entries are mostly dropped. The order matters in one
 * place: the global lens is repaired before the games, because a game may copy it.
 */
#include "core/repair.h"

#include <algorithm>
#include <cmath>

#include "base/lower.h"
#include "core/crosshair.h"
#include "core/deckfix.h"
#include "base/weburl.h"
#include "core/store.h"

namespace om {

namespace {

constexpr size_t kMaxCrosshairs = 300;
constexpr size_t kMaxGames = 400;
constexpr size_t kMaxTrainers = 300;
constexpr size_t kMaxCursorSetBytes = 2500000;
constexpr std::string_view kPngURL = "data:image/png;base64,";

// The replacement values; built once, read-only.
const Config& defaults() {
  static const Config d = defaultConfig();
  return d;
}

// NaN is never inside a range.
bool in(double v, double lo, double hi) { return v >= lo && v <= hi; }

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

bool oneOf(std::string_view s, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), s) != words.end();
}

bool colourOrEmpty(const std::string& s) { return s.empty() || isColour(s); }

void fixSite(std::string& site) {
  if (!okSite(site)) site = kDefaultSite;
  while (!site.empty() && site.back() == '/') site.pop_back();
}

void fixList(Config& c) {
  std::vector<Saved> kept;
  for (auto& s : c.list) {
    if (s.id == "__studio" && !configLoaded()) continue;  // the studio's scratch entry lives for one run
    // An entry whose code does not decode is dropped and does not use up one of the kMaxCrosshairs
    // places.
    if (kept.size() >= kMaxCrosshairs || !decodeCode(s.code).second) continue;
    cutText(s.name, 60);
    kept.push_back(std::move(s));
  }
  if (kept.empty()) {
    c.list = defaults().list;
    c.active = 0;  // it pointed into a list that is gone
  } else {
    c.list = std::move(kept);
  }
  // active must index an existing entry; the list has at least one unless the defaults are empty.
  if (c.active < 0 || size_t(c.active) >= c.list.size()) c.active = 0;
}

bool badGameKey(const std::string& k) {
  return k.empty() || k.size() > 120 || k.find_first_of("\\/:*?\"<>|") != std::string::npos;
}

void fixGames(Config& c) {
  for (auto it = c.games.begin(); it != c.games.end();) {
    // The size is read again after each erase, so only the surplus goes: of 403 entries with good
    // keys, the first three in map order are dropped and 400 stay.
    if (badGameKey(it->first) || c.games.size() > kMaxGames) {
      it = c.games.erase(it);
      continue;
    }
    GameCfg& g = it->second;
    cutText(g.name, 80);
    if (g.lib.size() > 200) g.lib.clear();
    if (!g.xhair.empty() && g.xhair != "off" && !decodeCode(g.xhair).second) g.xhair.clear();
    if (g.zoom == "own") {
      // A game with zoom "own" but no record starts from a copy of the global lens.
      if (!g.scope) g.scope = c.scope;
      fixScope(*g.scope);
    } else {
      if (!g.zoom.empty() && g.zoom != "off") g.zoom.clear();
      // After the repair a game has a scope record exactly when its zoom is "own".
      g.scope.reset();
    }
    if (g.cursor != "normal") g.cursor.clear();
    if (g.ads != "on" && g.ads != "off") g.ads.clear();
    if (g.display.size() > 40) g.display.clear();
    ++it;
  }
}

void fixMyGames(Config& c) {
  if (c.myGames.size() > 200) c.myGames.resize(200);
  // The extension is compared in lower case, so "GAME.EXE" passes. An overlong name drops the
  // entry here; it is not cut.
  std::erase_if(c.myGames, [](const MyGame& g) {
    std::string p = lowerText(g.path);
    return !(g.path.size() < 500 && p.size() >= 4 && p.compare(p.size() - 4, 4, ".exe") == 0 && g.name.size() <= 80);
  });
}

void fixTrainers(Config& c) {
  for (auto it = c.trainers.begin(); it != c.trainers.end();) {
    if (it->first.size() > 200 || !okTrainer(it->second.path) || c.trainers.size() > kMaxTrainers)
      it = c.trainers.erase(it);
    else
      ++it;
  }
}

// def is the panel's own default corner, so panels with unknown corners do not all land in the
// same place.
void fixCorner(Corner& k, const char* def) {
  if (!oneOf(k.corner, {"tl", "tc", "tr", "bl", "bc", "br", "free"})) k.corner = def;
  if (!in(k.x, 0, 1)) k.x = 0;
  if (!in(k.y, 0, 1)) k.y = 0;
}

void fixHud(HudCfg& h) {
  fixCorner(h.info, "tr");
  fixCorner(h.keys, "bl");
  fixCorner(h.notes, "tl");
  cutText(h.text, 2000);
  if (h.pingHost.empty() || h.pingHost.size() > 100 || h.pingHost.find_first_of(" /\\") != std::string::npos)
    h.pingHost = kDefaultPingHost;
  if (!in(h.scale, 0.75, 2)) h.scale = 1;
  if (!in(h.bg, 0, 1)) h.bg = 0.8;
  if (!colourOrEmpty(h.value)) h.value.clear();
  if (!colourOrEmpty(h.bgCol)) h.bgCol.clear();
  if (h.corners != "square" && h.corners != "pill") h.corners.clear();
  if (!colourOrEmpty(h.accent)) h.accent.clear();
}

bool knownCursorRole(const std::string& role) {
  return std::any_of(cursorRoles.begin(), cursorRoles.end(), [&](const CursorRole& r) { return role == r.name; });
}

void fixHot(int& x, int& y) {
  if (x < 0 || x > 255) x = 0;
  if (y < 0 || y > 255) y = 0;
}

void fixCursor(CursorCfg& k) {
  if (k.png.size() > 400000 || (!k.png.empty() && !startsWith(k.png, kPngURL))) {
    k.png.clear();
    // Without a picture there is nothing to apply, so the section is switched off too.
    k.on = false;
  }
  fixHot(k.hotX, k.hotY);
  size_t total = 0;
  for (auto it = k.set.begin(); it != k.set.end();) {
    const std::string& png = it->second.png;
    // total only grows, so the entry that passes kMaxCursorSetBytes and those after it are
    // dropped. Twelve pictures of 200000 bytes make 2400000 and fit; a thirteenth does not.
    total += png.size();
    if (!knownCursorRole(it->first) || png.empty() || png.size() > 200000 || !startsWith(png, kPngURL) ||
        total > kMaxCursorSetBytes) {
      it = k.set.erase(it);
      continue;
    }
    fixHot(it->second.hotX, it->second.hotY);
    ++it;
  }
  if (k.list.size() > 200) k.list.resize(200);
}

void fixSound(SoundCfg& s) {
  if (!oneOf(s.preset, {"off", "bass", "night", "voice", "custom", "clarity", "footsteps"})) s.preset = "off";
  // A wrong number of bands is not padded or cut: the whole set becomes ten zeros.
  if (s.bands.size() != 10) s.bands.assign(10, 0.0);
  for (double& b : s.bands)
    if (!in(b, -12, 12)) b = 0;
}

}  // namespace

void cutText(std::string& s, size_t n) {
  // Past this check s[n] exists and is the first byte to be cut off. For "a" followed by a
  // two-byte character and n = 2, s[2] is a continuation byte, so n drops to 1 and only "a"
  // remains.
  if (s.size() <= n) return;
  // Step back over continuation bytes so the last character stays whole.
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) n--;
  s.resize(n);
}

bool okSite(std::string_view site) {
  for (unsigned char ch : site)
    if (ch <= ' ' || ch == 0x7F) return false;  // no spaces or control characters in an address
  if (isLoopbackURL(site)) return true;
  constexpr std::string_view secure = "https://";
  if (!startsWith(site, secure) || site.size() == secure.size()) return false;
  char first = site[secure.size()];
  return first != '/' && first != '?' && first != '#' && first != '\\';
}

// A zoom of 10 becomes the default zoom, not 8. The floating-point fields go through in(), which
// also catches NaN; a plain "below or above" test would let it pass.
void fixScope(ScopeCfg& s) {
  const ScopeCfg& d = defaults().scope;
  if (!in(s.zoom, 1.25, 8)) s.zoom = d.zoom;
  if (s.size < 120 || s.size > 900) s.size = d.size;
  if (s.shape != "square") s.shape = "circle";
  if (!in(s.ringW, 0, 8)) s.ringW = d.ringW;
  if (!in(s.ringA, 0, 1)) s.ringA = d.ringA;
  if (!colourOrEmpty(s.ringColor)) s.ringColor.clear();
  if (s.feather < 0 || s.feather > 60) s.feather = d.feather;
  if (!in(s.dim, 0, 0.85)) s.dim = d.dim;
  if (!oneOf(s.reticle, {"none", "bdc", "tri", "fine", "holo", "circle", "duplex", "german", "mildot", "reddot",
                         "chevron", "horseshoe"}))
    s.reticle = d.reticle;
  if (!isColour(s.retColor)) s.retColor = d.retColor;
  if (s.ease < 0 || s.ease > 600) s.ease = d.ease;
  if (s.delay < 0 || s.delay > 1000) s.delay = d.delay;
  if (!in(s.sens, 0.2, 1)) s.sens = d.sens;
  if (!in(s.shadow, 0, 1)) s.shadow = d.shadow;
}

void fixDisplay(DisplayCfg& d) {
  if (d.profiles.size() > 200) d.profiles.resize(200);
  std::vector<DispProf> kept;
  for (auto& p : d.profiles) {
    if (p.id.empty() || p.id.size() > 40 || p.id.find_first_of("\"<>&'") != std::string::npos) continue;
    // The hotkey refers to a profile by id, so ids must be unique; the first profile with an id
    // wins.
    if (std::any_of(kept.begin(), kept.end(), [&](const DispProf& q) { return q.id == p.id; })) continue;
    cutText(p.name, 40);
    if (!in(p.bright, -0.3, 0.3)) p.bright = 0;
    if (!in(p.contrast, 0.6, 1.5)) p.contrast = 1;
    if (!in(p.gamma, 0.6, 2.2)) p.gamma = 1;
    if (!in(p.shadows, 0, 1)) p.shadows = 0;
    if (!in(p.temp, -1, 1)) p.temp = 0;
    // 0 is accepted besides 50 to 100, so a value such as 30 falls back to 0.
    if (p.vibrance != 0 && (p.vibrance < 50 || p.vibrance > 100)) p.vibrance = 0;
    kept.push_back(std::move(p));
  }
  d.profiles = std::move(kept);
  bool known = std::any_of(d.profiles.begin(), d.profiles.end(), [&](const DispProf& p) { return p.id == d.hotkey; });
  // A hotkey whose profile was dropped moves to the first one kept, or is emptied when none is
  // left.
  if (!known) d.hotkey = d.profiles.empty() ? std::string() : d.profiles[0].id;
}

void fixConfig(Config& c) {
  const Config& def = defaults();
  fixSite(c.site);
  fixList(c);
  // Only missing key entries are filled in; existing ones stay as they are. Code that looks up a
  // default key name will therefore find it.
  for (const auto& [name, k] : def.keys)
    if (!c.keys.count(name)) c.keys[name] = k;
  // Must come before fixGames, which copies this lens into games that lack their own record.
  fixScope(c.scope);
  fixGames(c);
  fixMyGames(c);
  if (c.gameExe.size() > 2000) c.gameExe.clear();
  fixDisplay(c.display);
  if (!oneOf(c.perf.plan, {"", "high", "balanced", "ultimate"})) c.perf.plan.clear();
  if (c.replay.seconds < 15 || c.replay.seconds > 600) c.replay.seconds = 30;
  fixDeck(c.deck);
  fixVoice(c.voice);
  fixTrainers(c);
  if (!in(c.bright, 1, 2.5)) c.bright = 1.5;
  if (c.offX < -400 || c.offX > 400) c.offX = 0;
  if (c.offY < -400 || c.offY > 400) c.offY = 0;
  if (c.monitor < 0 || c.monitor > 8) c.monitor = 0;
  fixHud(c.hud);
  fixCursor(c.cursor);
  fixSound(c.sound);
}

}  // namespace om
