// The Elgato folder, its files and its profiles.
#include "deck/elgato.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "base/base64.h"
#include "base/lower.h"
#include "core/paths.h"
#include "core/repair.h"
#include "games/library.h"
#include "mods/bepinex.h"
#include "os/files.h"
#include "os/reparse.h"

namespace om {

namespace {

// Turns the profile folders of the Stream Deck app into pages of buttons for the panel. The
// listing walks those folders, counts pages through elPageManifests and derives an id from each
// folder path. The conversion repeats that listing to find an id, then reads the page manifests,
// sizes a grid and fills it key by key. No listing is kept between calls, so a call sees the disk
// as it is then. Picture paths named in a manifest pass through elgatoFile before dataURLOf reads
// them.
constexpr size_t kProfileBytes = 4194304;
constexpr size_t kPageBytes = 8388608;
constexpr size_t kMaxPages = 20;

struct Model {
  const char* code;
  int cols, rows;
  const char* name;
};
constexpr Model kModels[] = {{"20GAA", 5, 3, "Stream Deck"},   {"20GBA", 5, 3, "Stream Deck MK.2"},
                             {"20GAT", 8, 4, "Stream Deck XL"}, {"20GAI", 3, 2, "Stream Deck Mini"},
                             {"20GBD", 4, 2, "Stream Deck +"},  {"20GBJ", 4, 2, "Stream Deck Neo"}};

// Only the first five characters count, so "20GAT" with any suffix still finds the 8 by 4 entry.
const Model* modelOf(std::string_view model) {
  if (model.size() < 5) return nullptr;
  for (const Model& m : kModels)
    if (model.substr(0, 5) == m.code) return &m;
  return nullptr;
}


std::string upperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

std::string textAt(const Json& obj, std::string_view key) {
  const Json* v = jsonKey(obj, key);
  return v && v->is_string() ? v->get<std::string>() : "";
}

// A JSON file of at most limit bytes; null when it cannot be read or parsed.
Json readJsonFile(const std::string& path, size_t limit, std::string* raw = nullptr) {
  std::string text;
  Json j;
  if (!os::readFile(path, text, limit) || !parseJson(text, j)) j = nullptr;
  // The text is handed over even when parsing failed, so a caller that searches it must also test
  // the JSON for null.
  if (raw) *raw = std::move(text);
  return j;
}

std::string modelText(const Json& manifest) {
  const Json* dev = jsonKey(manifest, "Device");
  return dev ? textAt(*dev, "Model") : "";
}

}  // namespace

// The result points into obj and is valid only while obj lives unchanged. An exact key wins even
// after a case-folded match was seen; among folded matches the first one met is kept.
const Json* jsonKey(const Json& obj, std::string_view key) {
  if (!obj.is_object()) return nullptr;
  const Json* fold = nullptr;
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    if (it.key() == key) return &*it;
    if (!fold && keyFoldEq(it.key(), key)) fold = &*it;
  }
  return fold;
}

std::string elgatoDir() {
  std::string app = os::envVar("APPDATA");
  if (app.empty()) return "";
  // Cleaned here because elgatoFile compares this text with the start of another cleaned path.
  return cleanPath(os::joinPath(os::joinPath(app, "Elgato"), "StreamDeck"));
}

std::string elgatoFile(std::string_view base, std::string_view rel) {
  std::string root = elgatoDir();
  if (root.empty() || base.empty() || rel.empty()) return "";
  // No drive, stream name or control character: an Elgato path is relative.
  for (unsigned char c : rel)
    if (c < 0x20 || c == ':') return "";
  std::string full = cleanPath(nativeSeps(os::joinPath(base, rel)));
  // The trailing separator keeps a sibling such as "StreamDeckOld" from passing as part of
  // "StreamDeck".
  std::string head = root + os::pathSep();
  if (full.size() <= head.size() || lowerText(full.substr(0, head.size())) != lowerText(head)) return "";
  // The answer keeps the folder's own spelling, so the prefix test holds on
  // a file system that tells case apart too.
  std::string out = root;
  size_t i = root.size() + 1;
  // Adds one path element per round and tests it, since a link halfway down could lead elsewhere
  // although the text has the right prefix. For "a\b.png" it tests "a", then "a\b.png".
  while (i <= full.size()) {
    size_t j = full.find(os::pathSep(), i);
    if (j == std::string::npos) j = full.size();
    out = os::joinPath(out, std::string_view(full).substr(i, j - i));
    if (os::isReparse(out)) return "";
    i = j + 1;
  }
  return out;
}

std::string dataURLOf(const std::string& path, size_t limit) {
  std::string name = lowerText(baseName(path));
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return "";
  std::string ext = name.substr(dot);
  const char* type = ext == ".png"                     ? "image/png"
                     : ext == ".jpg" || ext == ".jpeg" ? "image/jpeg"
                     : ext == ".svg"                   ? "image/svg+xml"
                     : ext == ".gif"                   ? "image/gif"
                                                       : nullptr;
  if (!type || !os::isFile(path)) return "";
  auto size = os::fileSize(path);
  if (!size || *size == 0 || *size > limit) return "";
  std::string bytes;
  // The file may change after the size check, so the limit and the empty case are tested again on
  // the read.
  if (!os::readFile(path, bytes, limit) || bytes.empty()) return "";
  return std::string("data:") + type + ";base64," + b64encode(bytes);
}

// Combines the page ids in the profile's manifest with the folders on disk: the ids filter and
// order, the folders decide what exists. Without listed ids, every page folder with a usable
// manifest counts, in listing order.
std::vector<std::string> elPageManifests(const std::string& profileDir) {
  std::string own = os::joinPath(profileDir, "manifest.json");
  std::string raw;
  Json man = readJsonFile(own, kProfileBytes, &raw);
  std::vector<std::string> listed, order;
  if (const Json* pages = jsonKey(man, "Pages")) {
    std::string def = textAt(*pages, "Default");
    // The default goes in front and may occur again further on; the search below takes the first
    // hit. Default B with pages A, B, C gives B, A, B, C, hence positions B 0, A 1, C 3.
    if (!def.empty()) order.push_back(upperAscii(def));
    const Json* ids = jsonKey(*pages, "Pages");
    if (ids && ids->is_array())
      for (const Json& id : *ids)
        if (id.is_string()) listed.push_back(upperAscii(id.get<std::string>()));
    order.insert(order.end(), listed.begin(), listed.end());
  }
  struct Cand {
    std::string path, key;
    size_t pos;
  };
  std::vector<Cand> cands;
  std::string pagesDir = os::joinPath(profileDir, "Profiles");
  std::vector<os::DirEntry> entries;
  os::listDir(pagesDir, entries, 10000);
  for (const os::DirEntry& e : entries) {
    if (!e.dir || e.reparse) continue;
    std::string m = os::joinPath(os::joinPath(pagesDir, e.name), "manifest.json");
    if (os::isReparse(m) || !os::isFile(m)) continue;
    // Ids and folder names are both upper-cased, so they match whatever their case.
    std::string key = upperAscii(e.name);
    if (!listed.empty() && std::find(listed.begin(), listed.end(), key) == listed.end()) continue;
    size_t pos = std::find(order.begin(), order.end(), key) - order.begin();
    cands.push_back({m, key, listed.empty() || pos == order.size() ? 999 : pos});
  }
  if (!listed.empty()) std::stable_sort(cands.begin(), cands.end(), [](const Cand& a, const Cand& b) { return a.pos < b.pos; });
  std::vector<std::string> out;
  for (const Cand& c : cands) out.push_back(c.path);
  // An older profile keeps its only page in its own manifest.
  if (out.empty() && raw.find("\"Actions\"") != std::string::npos && !man.is_null()) out.push_back(own);
  // Cut only after sorting, so the pages dropped are those last in order.
  if (out.size() > kMaxPages) out.resize(kMaxPages);
  return out;
}

std::vector<ElProfile> elgatoProfiles() {
  std::vector<ElProfile> out;
  std::string root = elgatoDir();
  if (root.empty()) return out;
  for (const char* folder : {"ProfilesV3", "ProfilesV2", "Profiles"}) {
    std::string dir = os::joinPath(root, folder);
    std::vector<os::DirEntry> entries;
    os::listDir(dir, entries, 10000);
    for (const os::DirEntry& e : entries) {
      if (!e.dir || e.reparse || !endsWithNoCase(e.name, ".sdprofile")) continue;
      ElProfile p;
      p.dir = os::joinPath(dir, e.name);
      std::string own = os::joinPath(p.dir, "manifest.json");
      std::string text;
      if (os::isReparse(own) || !os::readFile(own, text, kProfileBytes)) continue;
      Json man;
      // A manifest that reads but does not parse keeps its profile if page folders exist; it then
      // gets the name "Profile" and an empty model.
      if (!parseJson(text, man)) man = nullptr;
      size_t pages = elPageManifests(p.dir).size();
      if (pages == 0) continue;
      std::string model = modelText(man);
      const Model* m = model.size() > 4 ? modelOf(model) : nullptr;
      p.model = m ? m->name : model;
      p.name = textAt(man, "Name");
      if (p.name.empty()) p.name = "Profile";
      // The id comes from the folder path, which lets elgatoProfile find the same profile in a
      // later listing.
      p.id = gid(p.dir);
      p.pages = int(pages);
      out.push_back(std::move(p));
    }
  }
  // Being stable, the sort leaves profiles of equal name in folder order, ProfilesV3 before
  // ProfilesV2 before Profiles.
  std::stable_sort(out.begin(), out.end(), [](const ElProfile& a, const ElProfile& b) { return a.name < b.name; });
  return out;
}

// Exactly one comma is accepted. On failure col or row may already be set, as with "3,x", so
// callers must test ok first.
ElPos elPos(std::string_view text) {
  ElPos p;
  size_t comma = text.find(',');
  if (comma == std::string_view::npos || text.find(',', comma + 1) != std::string_view::npos) return p;
  auto whole = [](std::string_view s, int& v) {
    // from_chars takes no plus sign, so one is removed here. It also reports overflow, and the end
    // test refuses trailing text such as "3x".
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    if (s.empty() || s[0] == '+') return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && end == s.data() + s.size();
  };
  p.ok = whole(text.substr(0, comma), p.col) && whole(text.substr(comma + 1), p.row) && p.col >= 0 && p.row >= 0;
  return p;
}

namespace {

// The key picture of an action's state, tried in the Part's order of paths
// and folders; the app's icon packs last.
std::string keyPicture(const std::string& image, const std::string& pos, size_t s, const std::string& pageDir,
                       const std::string& profileDir, const std::string& packsDir, std::optional<ElPackFiles>& packFiles) {
  std::string last = baseName(image);
  // For position "3,1" and state 0 the second try is "3,1/CustomImages/state0.png". Each try is
  // looked up under the page, profile and packs folders before the next one starts.
  std::string tries[] = {image, pos + "/CustomImages/state" + std::to_string(s) + ".png",
                         last.empty() || last == "." ? "" : "Images/" + last};
  for (const std::string& rel : tries) {
    if (rel.empty() || rel == "Images/.") continue;
    for (const std::string* base : {&pageDir, &profileDir, &packsDir}) {
      std::string f = elgatoFile(*base, rel);
      std::string url = f.empty() ? "" : dataURLOf(f, kPictureBytes);
      if (!url.empty()) return url;
    }
  }
  if (image.empty()) return "";
  // Listing the packs walks all their files, so it is done once and shared through the caller's
  // optional.
  if (!packFiles) packFiles = elPackFiles();
  return elPackIcon(*packFiles, image);
}

std::string trimSpace(std::string s) {
  const char* ws = " \t\r\n\f\v";
  size_t a = s.find_first_not_of(ws);
  // Without this return, substr would throw on a text of nothing but white space.
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(ws);
  return s.substr(a, b - a + 1);
}

ElButton convertKey(const Json& a, const std::string& pos, const std::string& pageDir, const std::string& profileDir,
                    const std::string& packsDir, std::optional<ElPackFiles>& packFiles) {
  ElButton b;
  b.was = textAt(a, "UUID");
  static const Json kNull;
  const Json* settings = jsonKey(a, "Settings");
  const Json* states = jsonKey(a, "States");
  const Json* state = jsonKey(a, "State");
  b.act = elAct(b.was, settings ? *settings : kNull, states ? *states : kNull, state ? *state : kNull);
  // A key without states still keeps its action and UUID, only no title or picture.
  if (!states || !states->is_array() || states->empty()) return b;
  // State 0 stands in when the stored number is missing, not an integer or out of range, for
  // example 2 with two states.
  size_t s = 0;
  if (state && state->is_number_integer()) {
    long long v = state->get<long long>();
    if (v >= 0 && size_t(v) < states->size()) s = size_t(v);
  }
  const Json& st = (*states)[s];
  // Trimmed before the cut, so leading blanks do not use up the title's length.
  b.title = trimSpace(textAt(st, "Title"));
  cutText(b.title, 24);
  b.img = keyPicture(textAt(st, "Image"), pos, s, pageDir, profileDir, packsDir, packFiles);
  return b;
}

}  // namespace

std::optional<std::vector<ElPage>> elgatoProfile(const std::string& id) {
  std::vector<ElProfile> all = elgatoProfiles();
  auto it = std::find_if(all.begin(), all.end(), [&](const ElProfile& p) { return p.id == id; });
  if (it == all.end()) return std::nullopt;
  const ElProfile& prof = *it;
  // The manifest is read again because the listed profile holds the display name, not the model
  // code.
  const Model* m = modelOf(modelText(readJsonFile(os::joinPath(prof.dir, "manifest.json"), kProfileBytes)));
  int startCols = m ? m->cols : 5, startRows = m ? m->rows : 3;
  std::string packsDir = os::joinPath(elgatoDir(), "IconPacks");
  std::vector<std::string> manifests = elPageManifests(prof.dir);
  std::vector<ElPage> out;
  std::optional<ElPackFiles> packFiles;  // listed at the first key that needs it
  // The number j also advances over unreadable or empty pages: if page 2 is skipped, the others
  // keep at 1 and 3.
  for (size_t j = 1; j <= manifests.size(); j++) {
    const std::string& mf = manifests[j - 1];
    Json page = readJsonFile(mf, kPageBytes);
    if (page.is_null()) continue;
    static const Json kNone = Json::object();
    const Json* acts = jsonKey(page, "Actions");
    // Controllers override the page's own Actions. Where several are of type Keypad or untyped,
    // the last one decides, even if it has no Actions.
    if (const Json* ctl = jsonKey(page, "Controllers"); ctl && ctl->is_array())
      for (const Json& c : *ctl) {
        std::string type = textAt(c, "Type");
        if (!c.is_object() || !(type.empty() || type == "Keypad")) continue;
        acts = jsonKey(c, "Actions");
      }
    if (!acts || !acts->is_object()) acts = &kNone;
    ElPage pg;
    pg.at = int(j);
    pg.cols = startCols;
    pg.rows = startRows;
    // First pass: the grid starts at the model's size and only grows, so key "7,1" turns 5 by 3
    // into 8 by 3. Capping at 100 before adding 1 avoids integer overflow.
    for (auto a = acts->begin(); a != acts->end(); ++a) {
      ElPos p = elPos(a.key());
      if (!p.ok) continue;
      pg.cols = std::max(pg.cols, std::min(p.col, 100) + 1);
      pg.rows = std::max(pg.rows, std::min(p.row, 100) + 1);
    }
    // A size outside the range falls back to the default rather than the nearest limit: column 9
    // asks for 10 columns and gets 5. The second pass then skips keys beyond the grid.
    if (pg.rows < 1 || pg.rows > 6) pg.rows = 3;
    if (pg.cols < 2 || pg.cols > 8) pg.cols = 5;
    pg.buttons.resize(size_t(pg.cols * pg.rows));
    pg.name = textAt(page, "Name");
    if (pg.name.empty()) pg.name = prof.name + (manifests.size() > 1 ? " " + std::to_string(j) : "");
    std::string pageDir = dirName(mf);
    bool any = false;
    for (auto a = acts->begin(); a != acts->end(); ++a) {
      ElPos p = elPos(a.key());
      // These bounds keep the index below inside buttons, as the grid may have shrunk since the
      // first pass.
      if (!p.ok || p.col >= pg.cols || p.row >= pg.rows || !a->is_object()) continue;
      ElButton b = convertKey(*a, a.key(), pageDir, prof.dir, packsDir, packFiles);
      any = any || !b.img.empty() || !b.title.empty() || !b.was.empty();
      // Buttons lie row by row: "3,1" in 5 columns is 3 + 5 * 1 = 8. If two keys name one
      // position, such as "3,1" and "+3,1", the later one stays.
      pg.buttons[size_t(p.col + pg.cols * p.row)] = std::move(b);
    }
    if (any) out.push_back(std::move(pg));
  }
  // An empty list means the profile exists but gave no page with content, unlike nullopt for an
  // unknown id.
  return out;
}

}  // namespace om
