// The panel's deck routes: pressing a key, picking a program for a key, and
// the icon pack store.
#include <charconv>
#include <chrono>
#include <string>
#include <vector>

#include "core/deckfix.h"
#include "core/services.h"
#include "core/store.h"
#include "deck/later.h"
#include "deck/packs.h"
#include "games/library.h"
#include "os/files.h"
#include "server/routes.h"

namespace om {

// An icon's d must begin with one of kIconPrefixes, which importPack checks before a pack is
// stored.
struct PackIcon {
  std::string n, d;
};
struct PackFile {
  std::string name;
  std::vector<PackIcon> icons;
};

}  // namespace om

OM_FIELDS(om::PackIcon, OM_F(n), OM_F(d))
OM_FIELDS(om::PackFile, OM_F(name), OM_F(icons))

namespace om {

// Guards ids that come from requests and file names before they become part of a path. Exactly 12
// lowercase hex digits pass, so no dot or path separator can get through; uppercase digits are
// refused as well.
bool okPackId(std::string_view id) {
  if (id.size() != 12) return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string packsDir() {
  std::string d = os::joinPath(dataDir(), "packs");
  os::makeDirs(d, true);
  return d;
}

}  // namespace om

namespace om::http {

namespace {

constexpr size_t kIconBytes = 400000;
constexpr size_t kMaxIcons = 5000;
const char* const kIconPrefixes[] = {"data:image/png;base64,", "data:image/jpeg;base64,", "data:image/svg+xml;base64,"};

// A whole decimal number, 0 for anything else.
int decimal(const std::string& s) {
  // n keeps its 0 when nothing parses or the number overflows int. The check on p refuses trailing
  // text, so "12" gives 12 and "12a" gives 0, while "-3" is accepted and gives -3.
  int n = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  return ec == std::errc() && p == s.data() + s.size() ? n : 0;
}

Reply press(const Request& r) {
  Json j = {{"go", deckPress(decimal(r.param("page")), decimal(r.param("i")))}};
  return jsonOut(200, j);
}

Reply pickFile(const Request&) {
  // The filter is pairs of label and pattern, each ended by a NUL, with one more NUL closing the
  // list. The string is built with sizeof because a plain C-string conversion would stop at the
  // first NUL; sizeof also counts the literal's own terminator, which is the closing one.
  static const char kFilter[] = "Apps and shortcuts (*.exe;*.lnk;*.url)\0*.exe;*.lnk;*.url\0Any file\0*.*\0";
  std::string path = pickFileOf(std::string(kFilter, sizeof kFilter), "Pick what this button opens");
  // The studio offers shortcuts too, but a key starts only what okAppPath
  // accepts: `ok` tells it whether the pick will work as a program key.
  return jsonOut(200, Json{{"ok", !path.empty() && okAppPath(path)}, {"path", path}});
}

// p is reset first, but a failed read may leave it partly filled, so use it only when this returns
// true.
bool readPack(std::string_view text, PackFile& p) {
  p = PackFile{};
  Json j;
  if (!parseJson(text, j) || !j.is_object()) return false;
  JsonReadErr err;
  takeJson(j, p, err);
  return err.ok();
}

Reply importPack(const Request& r, const std::string& dir) {
  PackFile p;
  if (r.bodyCut || !readPack(r.body, p) || p.name.empty() || p.icons.empty() || p.icons.size() > kMaxIcons)
    return jsonError(400, "That pack couldn't be read.");
  for (const PackIcon& ic : p.icons) {
    bool ok = false;
    // rfind with position 0 tests only the start of the string, so this is a prefix check that
    // never scans a long picture.
    for (const char* pre : kIconPrefixes) ok = ok || ic.d.rfind(pre, 0) == 0;
    if (!ok || ic.d.size() > kIconBytes) return jsonError(400, "That pack has a file Ombrel can't use.");
  }
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch());
  // The time goes into the hash input so that importing two packs of the same name doesn't give
  // both the same input and overwrite the first.
  std::string id = gid(p.name + std::to_string(ns.count()));
  // The body is stored as it was received, not rewritten from p, so fields that PackFile doesn't
  // read are kept and a later GET returns them.
  if (!os::writeFile(os::joinPath(dir, id + ".json"), r.body, true))
    return jsonError(500, "That pack couldn't be saved.");
  return jsonOut(200, Json{{"id", id}});
}

Reply listPacks(const std::string& dir) {
  std::vector<os::DirEntry> entries;
  os::listDir(dir, entries);
  Json list = Json::array();
  for (const auto& e : entries) {
    std::string id = e.name;
    // "0123456789ab.json" becomes "0123456789ab". A file called just ".json" keeps its name and
    // then fails okPackId.
    if (id.size() > 5 && id.compare(id.size() - 5, 5, ".json") == 0) id.resize(id.size() - 5);
    if (e.dir || !okPackId(id)) continue;
    std::string text;
    PackFile p;
    // A pack that can't be read is still listed, with an empty name and 0 icons, so its id stays
    // visible for deletion. The reset drops whatever a failed parse left in p.
    if (!os::readFile(os::joinPath(dir, e.name), text, kPackFileBytes) || !readPack(text, p)) p = PackFile{};
    list.push_back(Json{{"id", id}, {"name", p.name}, {"n", p.icons.size()}});
  }
  return jsonOut(200, Json{{"packs", list}});
}

Reply packs(const Request& r) {
  std::string dir = packsDir();
  if (r.method == "POST") {
    std::string del = r.param("del");
    if (!del.empty()) {
      // A malformed id removes nothing and is still answered with ok, as is an id whose file is
      // already gone.
      if (okPackId(del)) os::removeFile(os::joinPath(dir, del + ".json"));
      return jsonOk();
    }
    return importPack(r, dir);
  }
  std::string id = r.param("id");
  if (id.empty()) return listPacks(dir);
  std::string text;
  if (!okPackId(id) || !os::readFile(os::joinPath(dir, id + ".json"), text, kPackFileBytes)) return notFound();
  Reply out;
  out.headers = {{"Content-Type", "application/json"}, {"Cache-Control", "no-store"}};
  out.body = std::move(text);
  return out;
}

}  // namespace

void addDeckRoutes() {
  addRoute({"/api/deck/press", kPostOnly, 0, press});
  addRoute({"/api/deck/pickfile", kPostOnly, 0, pickFile});
  // Both routes open to any method tell POST from the rest inside their handlers.
  addRoute({"/api/deck/packs", kAnyMethod, kPackFileBytes, packs});
  addRoute({"/api/deck/open", kPostOnly, 0, deckOpenRoute});
  addRoute({"/api/deck/elgato", kAnyMethod, 0, deckElgatoRoute});
}

}  // namespace om::http
