/*
 * Finds installed Steam games from the app manifests of every library and offers each to the scan
 * with its pictures, last-played time and launch link. The registry gives the main folder, and
 * libraryfolders.vdf adds the other libraries. The users' grid folders are collected once before
 * the manifests, because each game's picture search uses them. All the text files go through one
 * tolerant pair reader that ignores nesting, so a manifest becomes a flat dictionary. Nothing is
 * kept between scans, and a file that cannot be read costs only its own games.
 */
#include "base/lower.h"
#include "core/paths.h"
#include "base/png.h"
#include "games/scanners.h"
#include "os/files.h"
#include "os/registry.h"

namespace om {

namespace {

constexpr size_t kManifestMax = 1 << 20;     // larger app manifests are not Steam's
constexpr size_t kLibraryListMax = 4 << 20;  // the library list holds a few lines per library
constexpr size_t kLibraryPairs = 2000;
constexpr int kArtWalkDepth = 4;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// One pair starting at the double quote at s[i]: "key" white-space "value".
// `end` is where the match ends.
bool pairAt(std::string_view s, size_t i, std::string_view& key, std::string_view& val, size_t& end) {
  size_t k = i + 1;
  while (k < s.size() && s[k] != '"') k++;
  // An empty key is refused as well as one without an end.
  if (k >= s.size() || k == i + 1) return false;
  key = s.substr(i + 1, k - i - 1);
  size_t j = k + 1;
  if (j >= s.size() || !isSpace(s[j])) return false;
  while (j < s.size() && isSpace(s[j])) j++;
  // A key that opens a block fails here: in "apps" { the brace stands where a value's quote should
  // be. The caller then tries the next quote, so the pairs inside the block are still found.
  if (j >= s.size() || s[j] != '"') return false;
  size_t v = j + 1, p = v;
  while (p < s.size() && s[p] != '"') {
    if (s[p] == '\\') {
      // A backslash takes the next character with it, so an escaped quote does not end the value.
      // One before a line break or the end of the text spoils the pair.
      if (p + 1 >= s.size() || s[p + 1] == '\n') return false;
      p += 2;
    } else {
      p++;
    }
  }
  if (p >= s.size()) return false;
  val = s.substr(v, p - v);
  end = p + 1;
  return true;
}

std::string undoDoubled(std::string_view v) {
  std::string r;
  r.reserve(v.size());
  for (size_t i = 0; i < v.size(); i++) {
    // Writes the first backslash of a doubled pair and skips the second, so D:\\Games becomes
    // D:\Games. A single backslash, even before a quote, stays as it is.
    r += v[i];
    if (v[i] == '\\' && i + 1 < v.size() && v[i + 1] == '\\') i++;
  }
  return r;
}

bool allDigits(std::string_view s) {
  if (s.empty() || s.size() > 12) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool wordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Tools, runtimes, soundtracks and the like that Steam lists beside games.
bool steamNonGame(std::string_view name) {
  static const std::string_view kWords[] = {"redistributable", "proton",      "steam linux runtime", "steamvr",
                                            "soundtrack",      "dedicated server", "steamworks",     "wallpaper engine",
                                            "spacewar"};
  std::string low = lowerText(name);
  for (std::string_view w : kWords)
    if (low.find(w) != std::string::npos) return true;
  // Three letters are too few to match anywhere in a name, so "sdk" must stand as a word: "Source
  // SDK Base" matches, "asdkf" does not.
  for (size_t at = low.find("sdk"); at != std::string::npos; at = low.find("sdk", at + 1)) {
    bool before = at == 0 || !wordChar(low[at - 1]);
    bool after = at + 3 >= low.size() || !wordChar(low[at + 3]);
    if (before && after) return true;
  }
  return false;
}

bool parseInt64(std::string_view s, int64_t& out) {
  size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  if (i >= s.size()) return false;
  uint64_t v = 0;
  for (; i < s.size(); i++) {
    // The limit is INT64_MAX / 10, so the next step reaches at most 9223372036854775809, which
    // still fits in 64 unsigned bits. The test after it then applies the exact signed range, one
    // wider for negative numbers.
    if (s[i] < '0' || s[i] > '9' || v > 922337203685477580ULL) return false;
    v = v * 10 + uint64_t(s[i] - '0');
    if (v > uint64_t(INT64_MAX) + (neg ? 1 : 0)) return false;
  }
  // Negating while still unsigned lets the smallest int64 through without signed overflow.
  out = neg ? int64_t(0 - v) : int64_t(v);
  return true;
}

// Depth first, and the first match in listing order wins. `kind` must be lower case, since it is
// compared with the lower-cased file name; the extension itself must be lower case on disk. Links
// are not entered.
bool walkArt(const std::string& folder, const std::string& kind, int depth, std::string& hit) {
  if (depth > kArtWalkDepth) return false;
  std::vector<os::DirEntry> entries;
  if (!os::listDir(folder, entries)) return false;
  for (const os::DirEntry& e : entries) {
    std::string full = os::joinPath(folder, e.name);
    if (e.dir) {
      if (!e.reparse && walkArt(full, kind, depth + 1, hit)) return true;
      continue;
    }
    std::string low = lowerText(e.name);
    bool ext = e.name.size() >= 4 && (e.name.compare(e.name.size() - 4, 4, ".jpg") == 0 ||
                                      e.name.compare(e.name.size() - 4, 4, ".png") == 0);
    if (ext && low.compare(0, kind.size(), kind) == 0 && fileOK(full)) {
      hit = full;
      return true;
    }
  }
  return false;
}

std::string steamFolder() {
  if (auto p = os::regGetString(os::Hive::CurrentUser, "Software\\Valve\\Steam", "SteamPath"); p && !p->empty())
    return nativeSeps(*p);
  if (auto p = os::regGetString(os::Hive::LocalMachine, "SOFTWARE\\WOW6432Node\\Valve\\Steam", "InstallPath");
      p && !p->empty())
    return *p;
  return "";
}

std::vector<std::string> gridFolders(const std::string& steam) {
  std::vector<std::string> grids;
  std::string userdata = os::joinPath(steam, "userdata");
  std::vector<os::DirEntry> users;
  if (!os::listDir(userdata, users)) return grids;
  for (const os::DirEntry& u : users) {
    if (!u.dir) continue;
    std::string g = os::joinPath(os::joinPath(os::joinPath(userdata, u.name), "config"), "grid");
    if (os::isDir(g)) grids.push_back(g);
  }
  return grids;
}

bool manifestName(const std::string& name) {
  std::string low = lowerText(name);
  // More than 16 characters means at least one between the 12 of the prefix and the 4 of the
  // extension, so "appmanifest_.acf" is refused. It also keeps the second compare inside the
  // string.
  return low.size() > 16 && low.compare(0, 12, "appmanifest_") == 0 && low.compare(low.size() - 4, 4, ".acf") == 0;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> vdfPairs(std::string_view s, size_t max) {
  std::vector<std::pair<std::string, std::string>> out;
  size_t i = s.find('"');
  while (i != std::string_view::npos && out.size() < max) {
    std::string_view k, v;
    size_t end;
    if (pairAt(s, i, k, v, end)) {
      out.emplace_back(lowerText(k), undoDoubled(v));
      // After a pair the search resumes behind the value's closing quote; otherwise that quote
      // could open a false key.
      i = s.find('"', end);
    } else {
      i = s.find('"', i + 1);
    }
  }
  return out;
}

std::map<std::string, std::string> vdfVals(std::string_view bytes) {
  std::map<std::string, std::string> m;
  // emplace leaves an existing key alone, so a later nested block cannot replace a value read
  // before it.
  for (auto& [k, v] : vdfPairs(bytes, 200)) m.emplace(std::move(k), std::move(v));
  return m;
}

std::string steamArt(const std::string& cache, const std::vector<std::string>& grids, const std::string& appid,
                     const std::string& kind, const std::string& suffix) {
  // An empty suffix means the kind has no grid picture, and the user's folders are skipped.
  if (!suffix.empty())
    for (const std::string& g : grids)
      for (const char* ext : {".png", ".jpg"}) {
        std::string p = os::joinPath(g, appid + suffix + ext);
        if (fileOK(p)) return p;
      }
  for (const char* ext : {".jpg", ".png"}) {
    std::string p = os::joinPath(cache, appid + "_" + kind + ext);
    if (fileOK(p)) return p;
  }
  std::string hit;
  walkArt(os::joinPath(cache, appid), kind, 0, hit);
  return hit;
}

bool tallImage(const std::string& path) {
  std::string head;
  int w = 0, h = 0;
  if (!os::readFilePart(path, head, 64 << 10)) return false;
  // A head shorter than 64 KiB is taken as the whole file, so only a full one is worth the second,
  // larger read.
  if (!imageSize(head, w, h)) {
    // A JPEG may carry its size after a long metadata block.
    if (head.size() < (64u << 10) || !os::readFilePart(path, head, 12 << 20) || !imageSize(head, w, h)) return false;
  }
  // Whole numbers avoid rounding: 600x900 gives 9000 >= 7200 and passes, 460x215 gives 2150 >=
  // 5520 and fails.
  return int64_t(h) * 10 >= int64_t(w) * 12;
}

void scanSteam(LibBuilder& lib) {
  std::string steam = steamFolder();
  if (steam.empty()) return;
  std::vector<std::string> libraries{steam};
  std::string listText;
  if (os::readFile(os::joinPath(os::joinPath(steam, "steamapps"), "libraryfolders.vdf"), listText, kLibraryListMax)) {
    // The list can name the main folder too. Comparing cleaned, lower-cased paths keeps its games
    // from being offered twice.
    std::string self = lowerText(cleanPath(steam));
    for (auto& [k, v] : vdfPairs(listText, kLibraryPairs)) {
      if (k != "path" || v.empty()) continue;
      std::string p = nativeSeps(v);
      if (lowerText(cleanPath(p)) != self) libraries.push_back(p);
    }
  }
  std::vector<std::string> grids = gridFolders(steam);
  std::string cache = os::joinPath(os::joinPath(steam, "appcache"), "librarycache");
  for (const std::string& library : libraries) {
    std::string apps = os::joinPath(library, "steamapps");
    std::vector<os::DirEntry> entries;
    if (!os::listDir(apps, entries)) continue;
    for (const os::DirEntry& e : entries) {
      if (lib.full()) return;
      if (e.dir || !manifestName(e.name)) continue;
      std::string text;
      if (!os::readFile(os::joinPath(apps, e.name), text, kManifestMax)) continue;
      auto vals = vdfVals(text);
      // A missing key gives an empty text. These references stay valid while later lookups add
      // keys, because a std::map does not move its elements.
      const std::string& appid = vals["appid"];
      const std::string& name = vals["name"];
      // The app id names files and a launch link, so it must be Steam's decimal id.
      if (!allDigits(appid) || name.empty() || steamNonGame(name) || appid == "228980") continue;
      Game g;
      g.ID = "steam:" + appid;
      g.Name = name;
      g.Src = "steam";
      g.dir = safeJoin(os::joinPath(apps, "common"), vals["installdir"]);
      int64_t played = 0;
      // A missing, malformed or zero time leaves Played at its default.
      if (parseInt64(vals["lastplayed"], played) && played > 0) g.Played = played;
      g.cover = steamArt(cache, grids, appid, "library_600x900", "p");
      // A cover that is too wide is dropped, and no other picture is tried in its place.
      if (!g.cover.empty() && !tallImage(g.cover)) g.cover.clear();
      g.hero = steamArt(cache, grids, appid, "library_hero", "_hero");
      if (g.hero.empty()) g.hero = steamArt(cache, grids, appid, "header", "");
      g.logo = steamArt(cache, grids, appid, "logo", "_logo");
      g.run = Launch{true, "steam://rungameid/" + appid, "", ""};
      lib.add(std::move(g));
    }
  }
}

}  // namespace om
