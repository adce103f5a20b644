/*
 * Reads a game's achievements from Steam's binary statistics files and play time from the users'
 * text configuration. For achievements, the schema and the newest user file are parsed into two
 * node trees, then matched by block key and bit number to tell which are earned. These files are
 * read anew on each call. Play time is gathered for all apps at once into a shared table behind a
 * mutex, which steamMinutes refills when it is too old. Missing files give an empty list or 0
 * minutes.
 */
#include "games/steamlocal.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include "core/paths.h"
#include "games/play.h"
#include "os/files.h"
#include "os/registry.h"

namespace om {

namespace {

constexpr int kMaxDepth = 32;
constexpr size_t kMaxEntries = 100000;
constexpr size_t kMaxStats = 33554432;       // 32 MiB
constexpr size_t kMaxConfig = 67108864;      // 64 MiB
constexpr size_t kMaxAch = 2000;
// In seconds: the age up to which the play time table is still used.
constexpr int64_t kMinutesLife = 120;

bool asciiEqFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// One reader is shared by the whole recursion. A parent therefore goes on where its child stopped,
// and the node limit counts the file as a whole, not each object.
struct KvReader {
  std::string_view b;
  size_t pos = 0;
  size_t nodes = 0;
  bool full() const { return nodes >= kMaxKvNodes; }
};

template <class T>
bool readLE(KvReader& r, T& v) {
  // pos never passes the end of the bytes, so the subtraction cannot wrap.
  if (r.b.size() - r.pos < sizeof(T)) return false;
  std::memcpy(&v, r.b.data() + r.pos, sizeof(T));  // the format and both targets are little-endian
  r.pos += sizeof(T);
  return true;
}

// An entry is a type byte, a key ended by a zero byte, then a value whose form depends on the
// type. Types 8 and 11 end the object and have no key. Any return leaves the entries already
// stored in `obj`.
void readObject(KvReader& r, kvNode& obj, int depth) {
  size_t count = 0;
  while (r.pos < r.b.size() && depth < kMaxDepth && count < kMaxEntries && !r.full()) {
    uint8_t type = uint8_t(r.b[r.pos++]);
    if (type == 8 || type == 11) return;
    size_t nul = r.b.find('\0', r.pos);
    if (nul == std::string_view::npos) return;
    kvNode e;
    e.k.assign(r.b.substr(r.pos, nul - r.pos));
    r.pos = nul + 1;
    switch (type) {
      case 0:
        // Counted before its children are read, so the limit already includes the object while
        // they are added.
        r.nodes++;
        readObject(r, e, depth + 1);
        break;
      case 1: {
        size_t end = r.b.find('\0', r.pos);
        if (end == std::string_view::npos) {
          r.pos = r.b.size();  // a text without its end reads as empty
        } else {
          e.s.assign(r.b.substr(r.pos, end - r.pos));
          r.pos = end + 1;
        }
        break;
      }
      case 2:
      case 4:
      case 6: {
        int32_t v;
        // A number cut off by the end of the data drops its entry and ends the object.
        if (!readLE(r, v)) return;
        e.n = v;
        break;
      }
      case 3: {
        float v;
        // The value is not kept, but its four bytes must be consumed or the next entry would be
        // read from the wrong place.
        if (!readLE(r, v)) return;
        break;
      }
      case 7:
      case 10: {
        int64_t v;
        if (!readLE(r, v)) return;
        e.n = v;
        break;
      }
      default:
        // The length of an unknown type's value is not known, so this object cannot be read
        // further.
        return;
    }
    if (type != 0) r.nodes++;
    obj.sub.push_back(std::move(e));
    count++;
  }
}

bool decimalID(const std::string& s) {
  if (s.empty() || s.size() > 18) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A decimal text as a number; nothing when it is not one.
std::optional<int64_t> decimal(std::string_view s) {
  bool neg = !s.empty() && s[0] == '-';
  if (neg) s.remove_prefix(1);
  // Eighteen digits are always below INT64_MAX, so the sum cannot overflow.
  if (s.empty() || s.size() > 18) return std::nullopt;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return neg ? -v : v;
}

std::string steamPath() {
  auto p = os::regGetString(os::Hive::CurrentUser, "Software\\Valve\\Steam", "SteamPath");
  return p ? nativeSeps(*p) : "";
}

// The display text of a schema node: its own text, else its "english" child,
// else its first child's text.
std::string displayText(const kvNode* n) {
  if (!n) return "";
  if (!n->s.empty()) return n->s;
  if (const kvNode* en = n->child("english"); en && !en->s.empty()) return en->s;
  return n->sub.empty() ? "" : n->sub[0].s;
}

// `mu` guards the other fields. `filled` tells an empty table from one never read, so a PC without
// play time data is not searched on every call.
struct MinutesCache {
  std::mutex mu;
  bool filled = false;
  int64_t at = 0;
  std::map<std::string, int64_t> minutes;
} gMinutes;

}  // namespace

std::string kvNode::str() const { return s.empty() ? std::to_string(n) : s; }

const kvNode* kvNode::child(std::string_view key) const {
  for (const kvNode& c : sub)
    if (asciiEqFold(c.k, key)) return &c;
  return nullptr;
}

kvNode readBinKV(std::string_view bytes) {
  KvReader r{bytes};
  kvNode root;
  // A top-level object that stops early leaves the rest to its parent, which
  // carries on from there.
  readObject(r, root, 0);
  return root;
}

std::vector<SteamAch> steamAchievements(const std::string& appid) {
  std::vector<SteamAch> out;
  std::string steam = steamPath();
  // The id becomes part of file names below, so anything but digits stops here.
  if (!decimalID(appid) || steam.empty()) return out;
  std::string stats = os::joinPath(os::joinPath(steam, "appcache"), "stats");
  std::string schemaBytes;
  if (!os::readFile(os::joinPath(stats, "UserGameStatsSchema_" + appid + ".bin"), schemaBytes, kMaxStats)) return out;
  kvNode schema = readBinKV(schemaBytes);
  schemaBytes.clear();

  // The newest user file of the pattern "UserGameStats_*_<app id>.bin".
  std::string userBytes;
  std::optional<int64_t> newest;
  std::vector<os::DirEntry> entries;
  const std::string prefix = "UserGameStats_", suffix = "_" + appid + ".bin";
  if (os::listDir(stats, entries)) {
    for (const os::DirEntry& e : entries) {
      // The length test keeps prefix and suffix from sharing the underscore:
      // "UserGameStats_440.bin" has 21 characters, one short of the 22 needed for app 440. The
      // suffix's own underscore keeps app 40 from taking the files of app 440.
      if (e.dir || e.name.size() < prefix.size() + suffix.size() || e.name.compare(0, prefix.size(), prefix) != 0 ||
          e.name.compare(e.name.size() - suffix.size(), suffix.size(), suffix) != 0)
        continue;
      std::string full = os::joinPath(stats, e.name);
      auto at = os::fileMTime(full);
      std::string bytes;
      // The time is compared before the read, so older files are not loaded. `newest` moves only
      // after a successful read, so an unreadable newer file does not hide a readable older one.
      if (!at || (newest && *at <= *newest) || !os::readFile(full, bytes, kMaxStats - 1)) continue;
      newest = at;
      userBytes = std::move(bytes);
    }
  }
  // With no user file this is an empty tree, and every achievement comes out as not earned.
  kvNode user = readBinKV(userBytes);
  userBytes.clear();

  if (schema.sub.empty()) return out;
  const kvNode* blocks = schema.sub[0].child("stats");
  if (!blocks) return out;
  const kvNode* userTop = user.sub.empty() ? nullptr : &user.sub[0];
  for (const kvNode& block : blocks->sub) {
    const kvNode* bits = block.child("bits");
    if (!bits) continue;
    const kvNode* ub = userTop ? userTop->child(block.k) : nullptr;
    const kvNode* data = ub ? ub->child("data") : nullptr;
    const kvNode* times = ub ? ub->child("AchievementTimes") : nullptr;
    int64_t earnedBits = data ? data->n : 0;
    for (const kvNode& a : bits->sub) {
      // Leaves only the inner loop; later blocks stop here at once because the list stays full.
      if (out.size() >= kMaxAch) break;
      int64_t bit;
      // The bit number comes from the "bit" child, else from the entry's key; a key that is not a
      // number counts as 0.
      if (const kvNode* b = a.child("bit")) bit = b->n;
      else bit = decimal(a.k).value_or(0);
      const kvNode* disp = a.child("display");
      SteamAch ach;
      ach.Name = displayText(disp ? disp->child("name") : nullptr);
      if (ach.Name.empty())
        if (const kvNode* n = a.child("name")) ach.Name = n->str();
      ach.Desc = displayText(disp ? disp->child("desc") : nullptr);
      const kvNode* hidden = disp ? disp->child("hidden") : nullptr;
      // str() lets the flag be stored as the text "1" or as the integer 1.
      ach.Hidden = hidden && hidden->str() == "1";
      // The range test must come before the shift, which is undefined from 64 up. With earnedBits
      // 5, binary 101, bits 0 and 2 are earned.
      ach.Got = bit >= 0 && bit <= 62 && ((uint64_t(earnedBits) >> bit) & 1);
      if (ach.Got && times)
        if (const kvNode* t = times->child(std::to_string(bit))) ach.At = t->n;
      out.push_back(std::move(ach));
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const SteamAch& a, const SteamAch& b) {
    if (a.Got != b.Got) return a.Got;
    // Two unearned entries compare as equal, so the stable sort keeps them in schema order. Earned
    // ones without a time come after the dated ones.
    return a.Got && a.At > b.At;
  });
  return out;
}

void scanPlaytime(std::string_view t, std::vector<std::pair<std::string, int64_t>>& found) {
  auto digitsAt = [&](size_t i) {  // end of a run of digits starting at i
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') i++;
    return i;
  };
  auto space = [&](size_t i) {
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\r' || t[i] == '\n')) i++;
    return i;
  };
  // The quotes are part of the search text, so a longer key that merely starts with Playtime does
  // not match.
  static constexpr std::string_view kKey = "\"Playtime\"";
  for (size_t q = t.find('"'); q != std::string_view::npos; q = t.find('"', q + 1)) {
    // "<app id>" optional white space, "{"
    size_t e = digitsAt(q + 1);
    if (e == q + 1 || e >= t.size() || t[e] != '"') continue;
    size_t brace = space(e + 1);
    if (brace >= t.size() || t[brace] != '{') continue;
    std::string_view id = t.substr(q + 1, e - q - 1);
    // The block is cut at the first brace of either kind, so a "Playtime" inside or after a nested
    // block is not credited to this id.
    size_t end = t.find_first_of("{}", brace + 1);
    if (end == std::string_view::npos) end = t.size();
    std::string_view block = t.substr(brace + 1, end - brace - 1);
    for (size_t k = block.find(kKey); k != std::string_view::npos; k = block.find(kKey, k + 1)) {
      // v, w and d count from the block's start, while the helpers count from the start of `t`;
      // brace + 1 converts between them.
      size_t v = k + kKey.size(), w = space(brace + 1 + v) - brace - 1;
      if (w == v || w >= block.size() || block[w] != '"') continue;
      size_t d = digitsAt(brace + 1 + w + 1) - brace - 1;
      if (d == w + 1 || d >= block.size() || block[d] != '"') continue;
      std::string_view num = block.substr(w + 1, d - w - 1);
      // `num` holds 1 to 18 digits when decimal() is called, so it always yields a value.
      int64_t minutes = num.size() > 18 ? INT64_MAX : *decimal(num);  // clamped, never wrapped
      found.emplace_back(std::string(id), minutes);
      break;
    }
    q = e;  // the app id's closing quote is not the start of another
  }
}

int64_t steamMinutes(const std::string& appid) {
  std::lock_guard<std::mutex> l(gMinutes.mu);
  int64_t now = gPlayNow();
  // A clock set back also forces a refill; otherwise the table could outlive its limit by as much
  // as the clock moved.
  if (!gMinutes.filled || now - gMinutes.at > kMinutesLife || now < gMinutes.at) {
    // Set before reading, so a failed read is also remembered until the table expires.
    gMinutes.filled = true;
    gMinutes.at = now;
    gMinutes.minutes.clear();
    std::string steam = steamPath();
    std::vector<os::DirEntry> users;
    // An empty Steam folder reads nothing (never a folder relative to the working folder).
    if (!steam.empty() && os::listDir(os::joinPath(steam, "userdata"), users)) {
      for (const os::DirEntry& u : users) {
        if (!u.dir || u.reparse) continue;
        std::string file = os::joinPath(os::joinPath(os::joinPath(os::joinPath(steam, "userdata"), u.name), "config"),
                                        "localconfig.vdf");
        std::string text;
        if (!os::readFile(file, text, kMaxConfig)) continue;
        std::vector<std::pair<std::string, int64_t>> found;
        scanPlaytime(text, found);
        for (auto& [id, m] : found) {
          int64_t& have = gMinutes.minutes[id];
          // An app found for several users keeps its largest time, not the sum.
          have = std::max(have, m);
        }
      }
    }
  }
  auto it = gMinutes.minutes.find(appid);
  return it == gMinutes.minutes.end() ? 0 : it->second;
}

void resetSteamMinutes() {
  std::lock_guard<std::mutex> l(gMinutes.mu);
  gMinutes.filled = false;
  gMinutes.minutes.clear();
}

}  // namespace om
