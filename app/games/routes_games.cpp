// The panel's routes of the game library: the list, art, launching, adding
// a game by its program file, and the play statistics.
#include "base/base64.h"
#include "base/lower.h"
#include "core/paths.h"
#include "core/store.h"
#include "games/art.h"
#include "games/library.h"
#include "games/progress.h"
#include "overlay/stats.h"
#include "server/routes.h"

namespace om {

// Either field may stay empty: a missing id is refused, while empty data skips the picture checks
// and gives setCustomArt no bytes.
struct ArtSetBody {
  std::string id, data;
};

}  // namespace om

OM_FIELDS(om::ArtSetBody, OM_F(id), OM_F(data))

namespace om::http {

namespace {

// The cache time goes only with a real picture; a missing one is answered by notFound without it.
Reply picture(const Picture& p, const char* cache) {
  if (p.bytes.empty()) return notFound();
  Reply r;
  r.headers = {{"Content-Type", p.type}, {"Cache-Control", cache}};
  r.body = p.bytes;
  return r;
}

Reply library(const Request& r) {
  // The rescan is started before libList is read, so the reply's "scanning" flag is taken after
  // it.
  if (r.param("rescan") == "1") scanLibrary();
  auto [list, scanning] = libList();
  JsonWriter w(JsonStyle{0, true});
  w.beginObject();
  w.key("games");
  writeGames(w, *list);
  w.key("scanning");
  w.boolean(scanning);
  w.endObject();
  return jsonFromWriter(200, w);
}

Reply artSet(const Request& r) {
  ArtSetBody b;
  decodeBody(r, b);  // a body that does not decode leaves both empty
  if (b.id.empty() || b.id.size() > 200) return jsonError(400, "Which game?");
  std::string bytes;
  if (!b.data.empty()) {
    // In "data:image/png;base64,AAAA" the marker is found at 14 and is 8 characters long, so the
    // payload starts at 22. The image type named in the prefix is not passed on.
    size_t at = b.data.find(";base64,");
    if (b.data.rfind("data:image/", 0) != 0 || at == std::string::npos) return jsonError(400, "That isn't a picture.");
    auto decoded = b64decode(std::string_view(b.data).substr(at + 8));
    if (!decoded) return jsonError(400, "That isn't a picture.");
    bytes = std::move(*decoded);
  }
  std::string err = setCustomArt(b.id, bytes);
  if (!err.empty()) return jsonError(400, err);
  // Only reached when setCustomArt reported no error.
  scanLibraryLater();  // the library picks up the new picture
  return jsonOk();
}

Reply artByName(const Request& r) {
  // Any other kind means a cover, so unlike "/api/art" this route does not refuse an unknown one.
  std::string kind = r.param("t") == "hero" ? "hero" : "cover";
  return picture(readPicture(siteArt(r.param("n"), kind)), "private, max-age=3600");
}

Reply launch(const Request& r) {
  GamePtr g = libGame(r.param("id"));
  // An unknown id and a game with no way to run it get the same 404; a start that was tried and
  // failed is a 400.
  if (!g || !g->run.set()) return jsonError(404, "Ombrel can't start that one. Open it from its own launcher.");
  if (!launchGame(*g)) return jsonError(400, "Windows didn't start it.");
  return jsonOk();
}

Reply pickGame(const Request&) {
  // The filter holds zero characters, so its length is given: 13 + 1 + 5 + 2 = 21. Without it the
  // string would end after "Games (*.exe)".
  static const std::string kFilter("Games (*.exe)\0*.exe\0\0", 21);
  std::string path = pickFileOf(kFilter, "Pick the game's .exe");
  // Closing the dialog without a choice is no error, hence status 200 with "ok" false.
  if (path.empty()) return jsonOut(200, Json{{"ok", false}});
  std::string file = baseName(path);
  std::string name = file.substr(0, file.size() - extOf(file).size());
  update([&](Config& c) {
    // Paths are compared in lower case, so picking the same file again adds no second entry; the
    // reply is still a success.
    std::string low = lowerText(path);
    for (const MyGame& m : c.myGames)
      if (lowerText(m.path) == low) return;
    c.myGames.push_back({name, path});
  });
  // Must follow the update, so that the scan finds the new entry in the settings.
  rescanLibrary();
  Json out = Json::object();
  out["ok"] = true;
  out["id"] = "my:" + gid(path);
  out["exe"] = lowerText(file);
  out["name"] = name;
  return jsonOut(200, out);
}

Reply play(const Request& r) {
  // Only the program name is lowered; the library id is used as it came. With neither, the summary
  // of all programs is sent.
  std::string exe = lowerText(r.param("exe")), lib = r.param("lib");
  if (exe.empty() && lib.empty()) return jsonOut(200, Json{{"games", playSummary()}});
  return jsonOut(200, playInfo(exe.empty() ? "lib:" + lib : exe, lib));
}

}  // namespace

// The library's routes; the other routes of display, games and play join
// them here as their subsystems land.
void addPlayRoutes() {
  addRoute({"/api/library", kAnyMethod, 0, library});
  addRoute({"/api/art", kAnyMethod, 0, [](const Request& r) {
              std::string kind = r.param("t");
              if (!isArtKind(kind)) return jsonError(400, "Pictures come as a cover, hero, logo or icon.");
              return picture(gameArt(r.param("id"), kind), "private, max-age=600");
            }});
  addRoute({"/api/art/set", kPostOnly, size_t(9) << 20, artSet});
  addRoute({"/api/art/name", kAnyMethod, 0, artByName});
  // This route, like picking a game and setting art, acts on the machine and so takes POST only.
  addRoute({"/api/launch", kPostOnly, 0, launch});
  addRoute({"/api/games/pick", kPostOnly, 0, pickGame});
  addRoute({"/api/play", kAnyMethod, 0, play});
  addPerfReplayRoutes();
  addRoute({"/api/perf/live", kAnyMethod, 0, [](const Request&) { return jsonRecord(200, perfLive()); }});
}

}  // namespace om::http
