/*
 * Finds a game's picture by trying sources in a fixed order until one yields bytes; an empty
 * Picture means none. gameArt looks the id up in the library, or passes an "exe:" id to
 * exeEntryArt, and both fall back through the user's picture, web art and the program icon. User
 * and web pictures are files in the art folder, replaced by renaming, while icons stay in memory
 * for the life of the process. Two mutexes guard the icon map and the fetch state, and neither is
 * held while an icon is drawn or a request runs.
 */
#include "games/art.h"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>

#include "base/lower.h"
#include "base/png.h"
#include "core/store.h"
#include "games/library.h"
#include "games/scanners.h"
#include "os/files.h"
#include "os/icon.h"
#include "server/site.h"

namespace om {

namespace {

constexpr size_t kPictureMax = 12 << 20;
// Must stay no larger than kPictureMax, or a picture accepted by setCustomArt could be too big for
// readPicture.
constexpr size_t kCustomMax = 6 << 20;
constexpr int64_t kNoneMarkSec = 72 * 3600;
constexpr int kIcon = 256;

std::mutex gIconMu;
std::map<std::string, std::string> gIcons;  // program path -> PNG ("" when it has none)
std::mutex gFetchMu;
std::set<std::string> gInFlight;  // web-art files being fetched
// Web art comes from the maker's service unless a test stands in for it.
ArtFetch gFetch = [](const std::string& path) {
  SiteReply r = siteDo("GET", path);
  return std::make_pair(r.status, std::move(r.body));
};

// Gives each write its own temporary name, so two threads saving the same picture don't write into
// one file.
std::atomic<unsigned> gTmpSeq{0};

// Writes a file under a temporary name and renames it into place, so a reader
// never sees half a picture and a failed write leaves the old one.
bool writeAtomically(const std::string& path, std::string_view bytes) {
  std::string tmp = path + ".tmp" + std::to_string(gTmpSeq.fetch_add(1));
  if (!os::writeFile(tmp, bytes, true) || !os::renamePath(tmp, path)) {
    os::removeFile(tmp);
    return false;
  }
  return true;
}

// Whatever lacks the PNG mark is labelled JPEG, including input shorter than four bytes.
std::string contentType(std::string_view b) {
  return b.size() >= 4 && b.compare(0, 4, "\x89PNG") == 0 ? "image/png" : "image/jpeg";
}

int64_t nowSec() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

Picture iconPicture(const std::string& path) {
  if (path.empty()) return {};
  std::string png = exeIconPNG(path);
  if (png.empty()) return {};
  return {png, "image/png"};
}

Picture webPicture(const std::string& name, const std::string& kind) {
  std::string p = siteArt(name, kind);
  return p.empty() ? Picture{} : readPicture(p);
}

// A cover tries the user's picture, then web art if the entry has a real name, then the program
// icon. Logos follow the same path without the user's picture, "icon" skips the web, and a hero
// comes from the web or not at all.
Picture exeEntryArt(const std::string& exe, const std::string& kind) {
  Snapshot snap = snapshot();
  std::string id = "exe:" + exe;
  bool named = false;
  std::string name;
  auto it = snap->games.find(exe);
  if (it != snap->games.end() && !it->second.name.empty()) {
    std::string low = lowerText(it->second.name);
    // A name ending in ".exe" in any case, such as "Game.EXE", is just a file name, so it isn't
    // sent to the web service as a title.
    named = !(low.size() >= 4 && low.compare(low.size() - 4, 4, ".exe") == 0);
    name = it->second.name;
  }
  Picture custom = readPicture(artCustom(id));
  if (named && kind != "icon") {
    if (kind == "cover" && !custom.bytes.empty()) return custom;
    if (Picture w = webPicture(name, kind); !w.bytes.empty()) return w;
  }
  std::string path = exePathOf(exe);
  if (!path.empty()) {
    if (kind == "cover" && !custom.bytes.empty()) return custom;
    if (kind != "hero") return iconPicture(path);
  }
  // Reached for a cover when the program's path isn't known; the user's picture is then the last
  // source.
  if (kind == "cover") return custom;
  return {};
}

}  // namespace

std::string artDir() {
  std::string d = os::joinPath(dataDir(), "art");
  os::makeDirs(d, true);
  return d;
}

Picture readPicture(const std::string& path) {
  if (path.empty()) return {};
  std::string b;
  if (!os::readFile(path, b, kPictureMax) || b.empty()) return {};
  // The type must be worked out before b is moved into the result.
  std::string t = contentType(b);
  return {std::move(b), std::move(t)};
}

std::string artCustom(const std::string& id) {
  std::string p = os::joinPath(artDir(), gid(id) + ".img");
  return fileOK(p) ? p : "";
}

// Every refusal comes before the write, so a rejected picture leaves the earlier one in place.
// Removing a picture that doesn't exist also counts as success.
std::string setCustomArt(const std::string& id, const std::string& bytes) {
  std::string p = os::joinPath(artDir(), gid(id) + ".img");
  if (bytes.empty()) {
    os::removeFile(p);
    return "";
  }
  if (bytes.size() > kCustomMax) return "That picture is too big (6 MB at most).";
  int w = 0, h = 0;
  if (!imageSize(bytes, w, h) || w < 32 || h < 32 || w > 8000 || h > 8000)
    return "That isn't a picture Ombrel can use (PNG or JPG).";
  if (!writeAtomically(p, bytes)) return "Couldn't save the picture.";
  return "";
}

// Two passes, because whether alpha 0 means transparent or merely unset depends on the whole icon.
// If any pixel has alpha, the values are taken as they are; if none has, black pixels become
// transparent and the others opaque.
std::vector<uint8_t> iconRGBA(const std::vector<uint8_t>& bgra) {
  std::vector<uint8_t> out(bgra.size());
  bool anyAlpha = false;
  for (size_t i = 3; i < bgra.size(); i += 4)
    if (bgra[i]) anyAlpha = true;
  for (size_t i = 0; i + 3 < bgra.size(); i += 4) {
    uint8_t b = bgra[i], g = bgra[i + 1], r = bgra[i + 2], a = bgra[i + 3];
    if (anyAlpha) {
      // Alpha 0 would divide by zero and alpha 255 changes nothing, so both skip this. With a =
      // 128, a stored 64 becomes 64 x 255 / 128 = 127. The cap at 255 catches components larger
      // than their alpha, which would otherwise wrap in uint8_t.
      if (a > 0 && a < 255) {
        auto un = [a](uint8_t v) { return uint8_t(std::min(255, v * 255 / a)); };
        r = un(r), g = un(g), b = un(b);
      }
    } else {
      a = (r || g || b) ? 255 : 0;
    }
    out[i] = r, out[i + 1] = g, out[i + 2] = b, out[i + 3] = a;
  }
  return out;
}

// The lock is dropped while the icon is drawn, so two threads may draw the same one and the later
// result stays. An empty result is cached too, so a program without an icon isn't tried again
// until the process restarts.
std::string exeIconPNG(const std::string& path) {
  {
    std::lock_guard<std::mutex> l(gIconMu);
    auto it = gIcons.find(path);
    if (it != gIcons.end()) return it->second;
  }
  std::string png;
  std::vector<uint8_t> bgra;
  if (fileOK(path) && os::exeIconBGRA(path, kIcon, bgra)) png = encodeRGBA(iconRGBA(bgra), kIcon, kIcon);
  std::lock_guard<std::mutex> l(gIconMu);
  gIcons[path] = png;
  return png;
}

void setArtFetch(ArtFetch f) {
  std::lock_guard<std::mutex> l(gFetchMu);
  gFetch = std::move(f);
}

std::string siteArt(const std::string& name, const std::string& kind) {
  if (name.empty()) return "";
  std::string file = os::joinPath(artDir(), "web2-" + gid(name + "|" + kind) + ".img");
  // The file's size carries the state: with bytes it is the picture, and empty it records that the
  // service had none. An empty file 71 hours old answers "" at once; at 73 hours, or if its time
  // can't be read, the service is asked again.
  if (auto size = os::fileSize(file)) {
    if (*size > 0) return file;
    auto at = os::fileMTime(file);
    if (at && nowSec() - *at < kNoneMarkSec) return "";
  }
  ArtFetch fetch;
  {
    std::lock_guard<std::mutex> l(gFetchMu);
    // If another thread is already fetching this file, the insert fails and the caller gets ""
    // without waiting; a later call finds the cached result.
    if (!gFetch || !gInFlight.insert(file).second) return "";
    // Copied under the lock, so setArtFetch can replace gFetch while this request is still
    // running.
    fetch = gFetch;
  }
  std::string answer;
  try {
    auto [status, body] = fetch("/api/app/art?t=" + kind + "&name=" + urlq(name));
    // Any other body sent with status 200, such as an error page, is neither cached nor marked as
    // none, so the next call asks again.
    bool picture = body.size() > 1000 && (body.compare(0, 2, "\xFF\xD8") == 0 || body.compare(0, 4, "\x89PNG") == 0);
    if (status == 200 && picture) {
      if (writeAtomically(file, body)) answer = file;
    } else if (status == 404) {
      writeAtomically(file, "");  // the service has none: ask again in 72 hours
    }
  } catch (...) {
  }
  std::lock_guard<std::mutex> l(gFetchMu);
  // Has to run on every way out, which is why exceptions are swallowed above: a name left in the
  // set would block this picture until the process ends.
  gInFlight.erase(file);
  return answer;
}

bool isArtKind(std::string_view kind) { return kind == "cover" || kind == "hero" || kind == "logo" || kind == "icon"; }

Picture gameArt(const std::string& id, const std::string& kind) {
  // For a program entry the kind goes into the service's query and a cache
  // file's name: only the four known kinds get that far.
  if (id.rfind("exe:", 0) == 0) return isArtKind(kind) ? exeEntryArt(id.substr(4), kind) : Picture{};
  GamePtr g = libGame(id);
  if (!g) return {};
  if (kind == "cover") {
    // The user's picture goes before the store's cover. Either path may be empty, or its file
    // unreadable, and the loop then moves on.
    for (const std::string& p : {artCustom(id), g->cover})
      if (Picture pic = readPicture(p); !pic.bytes.empty()) return pic;
    if (Picture w = webPicture(g->Name, "cover"); !w.bytes.empty()) return w;
    if (Picture pic = readPicture(g->logo); !pic.bytes.empty()) return pic;
    return iconPicture(g->exePth);
  }
  if (kind == "hero") {
    if (Picture pic = readPicture(g->hero); !pic.bytes.empty()) return pic;
    return webPicture(g->Name, "hero");
  }
  if (kind == "logo") return readPicture(g->logo);
  // Besides "icon", a library game's unknown kinds end here too; only program entries are checked
  // with isArtKind.
  return iconPicture(g->exePth);
}

}  // namespace om
