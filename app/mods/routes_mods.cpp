// The panel's routes of the mods page and the trainers: the listing, the
// one-click list and install, the actions on one catalog game, mod icons and
// the guarded opening of outside pages.
#include <chrono>
#include <thread>

#include "core/deckfix.h"
#include "core/paths.h"
#include "core/store.h"
#include "games/art.h"
#include "mods/bepcfg.h"
#include "mods/bepinex.h"
#include "mods/later.h"
#include "mods/thunder.h"
#include "os/files.h"
#include "os/process.h"
#include "os/shell.h"
#include "server/routes.h"
#include "server/site.h"
#include "base/weburl.h"

namespace om {

struct TrainerBody {
  std::string id;
  bool game = false;
};
struct WebBody {
  std::string u;
};

}  // namespace om

OM_FIELDS(om::TrainerBody, OM_F(id), OM_F(game))
OM_FIELDS(om::WebBody, OM_F(u))
OM_FIELDS(om::CfgItem, OM_F(key), OM_F(val), OM_F(type), OM_F(def), OM_F(desc), OM_F(min, om::kOmitEmpty),
          OM_F(max, om::kOmitEmpty), OM_F(opts, om::kOmitEmpty))
OM_FIELDS(om::CfgSec, OM_F(name), OM_F(items))
OM_FIELDS(om::CfgFile, OM_F(file), OM_F(name), OM_F(secs), OM_F(count))

namespace om {

void exploreFolder(const std::string& dir) {
  // The full path is used, so no search through other folders decides which explorer.exe starts.
  os::startProgram(os::joinPath(os::windowsDir(), "explorer.exe"), {dir}, true);
}

// The picture type of the leading bytes; "" for anything that is not a picture.
std::string pictureType(std::string_view b) {
  if (b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) return "image/png";
  if (b.substr(0, 3) == "\xFF\xD8\xFF") return "image/jpeg";
  if (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a") return "image/gif";
  // RIFF also opens sound and video files, so the name at byte 8 has to match too. The size test
  // comes first because substr() throws when its start lies past the end.
  if (b.size() >= 12 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WEBP") return "image/webp";
  return "";
}

// Serves a picture from the art folder, fetching it through the service on a miss. The address
// must be at most 300 bytes and start with the prefix; this is checked before the disk or the
// service is touched.
http::Reply cachedIcon(const std::string& u, std::string_view prefix, const std::string& cachePrefix,
                       const std::string& servicePath) {
  if (u.size() > 300 || u.compare(0, prefix.size(), prefix) != 0) return http::notFound();
  std::string cache = os::joinPath(artDir(), cachePrefix + gid(u) + ".img");
  std::string bytes;
  // A stored file that is unreadable, empty or no picture counts as a miss and is fetched and
  // written again.
  if (!os::readFile(cache, bytes, 8 << 20) || bytes.empty() || pictureType(bytes).empty()) {
    // Escaped so that an & or ? inside the address stays part of the one parameter.
    SiteReply s = siteDo("GET", servicePath + queryEscape(u));
    // Only pictures are kept and served: anything else would run as a page on the panel's origin.
    if (s.status != 200 || s.body.size() < 50 || pictureType(s.body).empty()) return http::notFound();
    bytes = std::move(s.body);
    os::makeDirs(artDir(), true);
    os::writeFile(cache, bytes, true);
  }
  http::Reply out;
  // The type is read from the bytes before they are moved into the body. Browsers may keep the
  // picture for 86400 seconds, one day.
  out.headers = {{"Content-Type", pictureType(bytes)}, {"Cache-Control", "private, max-age=86400"}};
  out.body = std::move(bytes);
  return out;
}

}  // namespace om

namespace om::http {

namespace {

// The outside pages the panel may open: by prefix, then exact addresses.
constexpr std::string_view kWebPrefixes[] = {"https://flingtrainer.com/?s=", "https://thunderstore.io/c/",
                                             "https://modrinth.com/mod/"};
// These must match as a whole, so nothing may follow them.
constexpr std::string_view kWebExact[] = {"https://github.com/Forza-Luna/Forza-Luna", "https://fabricmc.net/use/installer/",
                                          "https://neoforged.net/"};

void writeStrings(JsonWriter& w, const std::vector<std::string>& v) {
  w.beginArray();
  for (const auto& s : v) w.string(s);
  w.endArray();
}

// Writes one catalog entry together with its state on this PC. Empty steam, ts, note and lib and a
// false online are left out, so the page must treat a missing key as empty.
void writeRow(JsonWriter& w, const ModGame& g) {
  w.beginObject();
  w.key("id"), w.string(g.id);
  w.key("name"), w.string(g.name);
  if (!g.steam.empty()) w.key("steam"), w.string(g.steam);
  w.key("loader"), w.string(g.loader);
  if (!g.ts.empty()) w.key("ts"), w.string(g.ts);
  w.key("links");
  w.beginArray();
  // Each link goes out as a pair, label then address, read by position; the picks below are
  // triples of name, text and address.
  for (const auto& l : g.links) {
    w.beginArray();
    w.string(l.label);
    w.string(l.url);
    w.endArray();
  }
  w.endArray();
  w.key("trainer"), w.boolean(g.trainer);
  if (g.online) w.key("online"), w.boolean(true);
  w.key("kind"), w.string(g.kind);
  if (!g.note.empty()) w.key("note"), w.string(g.note);

  GamePtr lib = modInstalled(g);
  // Without an installed game the state stays at its default, with no mods, so the loop below
  // never uses a null lib.
  BepState bep = lib ? bepState(lib->dir) : BepState{};
  std::vector<std::string> off;
  for (const auto& m : bep.mods)
    if (modOff(lib->dir, m)) off.push_back(m);
  w.key("installed"), w.boolean(lib != nullptr);
  if (lib && !lib->ID.empty()) w.key("lib"), w.string(lib->ID);
  w.key("bep"), w.boolean(bep.installed);
  w.key("bepOn"), w.boolean(bep.on);
  w.key("mods"), writeStrings(w, bep.mods);
  w.key("off"), writeStrings(w, off);
  w.key("mine"), w.json(modsMineOf(g));
  w.key("picks");
  auto it = modPicks().find(g.id);
  if (it == modPicks().end()) {
    w.null();
  } else {
    w.beginArray();
    for (const auto& p : it->second) {
      w.beginArray();
      w.string(p.name);
      w.string(p.desc);
      w.string(p.url);
      w.endArray();
    }
    w.endArray();
  }
  bool beth = g.id == "skyrim" || g.id == "skyrimle" || g.id == "fo4";
  w.key("beth"), w.boolean(beth);
  w.key("ext"), w.boolean(beth && modsScriptExt(g));
  w.key("saves"), w.boolean(!g.Saves.empty());
  w.key("backups"), w.json(modsBackupsOf(g));
  w.endObject();
}

Reply listing(const Request&) {
  JsonWriter w(JsonStyle{0, true});
  w.beginObject();
  w.key("games");
  w.beginArray();
  for (const auto& g : modGames()) writeRow(w, g);
  w.endArray();
  auto [busy, msg] = installNow();
  w.key("busy"), w.boolean(busy);
  w.key("msg"), w.string(msg);
  w.endObject();
  return jsonFromWriter(200, w);
}

Reply oneClickList(const Request& r) {
  const ModGame* g = modGame(r.param("g"));
  if (!g || g->ts.empty()) return jsonError(404, "No one-click mods for this game.");
  auto [items, err] = tsList(g->ts);
  if (!err.empty()) return jsonError(502, err);
  JsonWriter w(JsonStyle{0, true});
  w.beginObject();
  w.key("items");
  writeJson(w, items);
  w.endObject();
  return jsonFromWriter(200, w);
}

Reply install(const ModGame& row, const std::string& full) {
  // One claim covers this and the Minecraft installs. A refused caller returns without releasing,
  // as the claim belongs to the running install.
  if (!installClaim("Starting\u2026")) return jsonError(409, "Another mod is installing. One moment.");
  std::pair<int, std::string> res;
  try {
    res = tsInstall(row, full);
  } catch (...) {
    res = {0, "Couldn't install that mod."};
  }
  installRelease();
  if (!res.second.empty()) return jsonError(400, res.second);
  return jsonOut(200, Json{{"ok", true}, {"n", res.first}});
}

Reply folder(const ModGame& row) {
  std::string dir = modPath(row, row.Folder);
  if (dir.empty()) return jsonError(404, "Install the game first (Ombrel finds it in Steam).");
  // Missing mod folders are made, except under BepInEx, where an empty folder would appear in a
  // game without the loader; there the nearest existing folder opens instead. The test is on the
  // catalog path, before %GAME% is filled in.
  if (!os::isDir(dir) && row.Folder.rfind("%GAME%/BepInEx", 0) != 0) os::makeDirs(dir, false);
  std::string near = nearestDir(dir);
  if (!near.empty()) exploreFolder(near);
  return jsonOut(200, Json{{"ok", true}, {"path", dir}});
}

// Opens only addresses the catalog lists for this game, compared whole. The reply is ok even when
// nothing was opened.
Reply link(const ModGame& row, const std::string& url) {
  bool allowed = false;
  for (const auto& l : row.links) allowed |= l.url == url;
  auto it = modPicks().find(row.id);
  if (it != modPicks().end())
    for (const auto& p : it->second) allowed |= p.url == url;
  if (allowed && !url.empty()) os::shellOpen(url);
  return jsonOk();
}

Reply action(const Request& r) {
  std::string act = r.path.substr(std::string_view("/api/mods/").size());
  ModsBody b;
  decodeBody(r, b);  // a body that does not decode leaves every field empty
  const ModGame* row = modGame(b.g);
  if (!row) return jsonError(404, "Which game?");
  auto needGame = [&]() -> std::string {
    GamePtr g = modInstalled(*row);
    // An empty install folder would put every path in the working folder.
    return g && !g->dir.empty() ? g->dir : "";
  };
  auto result = [](const std::string& err) { return err.empty() ? jsonOk() : jsonError(400, err); };

  // These four work on the install folder and stop here without it; the actions below look up what
  // they need themselves.
  if (act == "cfg" || act == "cfgset" || act == "onoff" || act == "toggle") {
    std::string dir = needGame();
    if (dir.empty()) return jsonError(404, "Game not found.");
    if (act == "cfg") {
      JsonWriter w(JsonStyle{0, true});
      w.beginObject();
      w.key("files");
      writeJson(w, bepConfigs(dir));
      w.endObject();
      return jsonFromWriter(200, w);
    }
    if (act == "cfgset") return result(setCfg(dir, b.file, b.sec, b.key, b.val));
    if (act == "onoff") return result(modSet(dir, b.name, b.on));
    return result(bepToggle(dir, b.on));
  }
  if (act == "link") return link(*row, b.name);
  // A failed removal is answered with 200 and ok false, unlike the actions above.
  if (act == "remove") return jsonOut(200, Json{{"ok", tsRemove(*row, b.name).empty()}});
  if (act == "folder") return folder(*row);
  if (act == "install") return install(*row, b.full);
  // Asked last, after the names known here; an empty result means the action is unknown there too.
  if (auto later = modsLaterAction(act, *row, b)) return *later;
  return notFound();
}

// ---- trainers --------------------------------------------------------------

Reply trainerPick(const Request& r) {
  TrainerBody b;
  decodeBody(r, b);
  // The id becomes a key of the saved settings, so it may be neither empty nor longer than 200
  // bytes.
  if (b.id.empty() || b.id.size() > 200) return jsonError(400, "Which game?");
  // The length is given because of the NULs inside: 16 for the label, 1, 5 for the pattern and 2
  // make 24, and the literal's own ending NUL makes 25.
  static const std::string kFilter("Trainers (*.exe)\0*.exe\0\0", 25);
  std::string path = pickFileOf(kFilter, "Pick the trainer for this game");
  if (path.empty()) return jsonOut(200, Json{{"ok", false}});
  if (!okTrainer(path)) return jsonError(400, "Pick a trainer .exe.");
  update([&](Config& c) {
    auto it = c.trainers.find(b.id);
    // Read before the entry is replaced, so picking another file keeps the choice: an old entry
    // with autoStart true stays true, a first pick starts as false.
    bool autoStart = it != c.trainers.end() && it->second.autoStart;
    c.trainers[b.id] = TrainerCfg{path, autoStart};
  });
  return jsonOut(200, Json{{"ok", true}, {"path", path}});
}

Reply trainerRun(const Request& r) {
  TrainerBody b;
  decodeBody(r, b);
  auto snap = snapshot();
  auto it = snap->trainers.find(b.id);
  std::string path = it != snap->trainers.end() && okTrainer(it->second.path) ? it->second.path : "";
  if (b.game) {
    GamePtr g = b.id.empty() ? nullptr : libGame(b.id);
    if (g && g->run.set()) launchGame(*g);
    // The trainer waits 20 seconds, giving the game time to start, on a thread of its own so that
    // the reply isn't held up. The path is captured by copy, as this function has returned by
    // then.
    if (!path.empty())
      std::thread([path] {
        std::this_thread::sleep_for(std::chrono::seconds(20));
        runExe(path, "", dirName(path));
      }).detach();
    return jsonOk();
  }
  if (path.empty()) return jsonError(400, "Pick the trainer first.");
  if (!os::isFile(path)) return jsonError(400, "That trainer file is gone. Pick it again.");
  runExe(path, "", dirName(path));
  return jsonOk();
}

// ---- icons and outside pages -------------------------------------------------

Reply icon(const Request& r) {
  std::string u = r.param("u");
  // Takes any https address within the length limit, where the Minecraft pane takes one host; the
  // address is only passed to the service as a parameter.
  return cachedIcon(u, "https://", "mi-", "/api/app/mods/icon?u=");
}

Reply openWeb(const Request& r) {
  WebBody b;
  decodeBody(r, b);
  bool ok = false;
  for (auto p : kWebPrefixes) ok |= b.u.size() >= p.size() && b.u.compare(0, p.size(), p) == 0;
  for (auto e : kWebExact) ok |= b.u == e;
  // No control characters or spaces reach the shell.
  for (char c : b.u) ok &= uint8_t(c) > 32 && c != 127;
  if (ok) os::shellOpen(b.u);
  return jsonOk();
}

}  // namespace

void addModRoutes() {
  addRoute({"/api/mods", kAnyMethod, 0, listing});
  addRoute({"/api/mods/list", kAnyMethod, 0, oneClickList});
  addRoute({"/api/mods/", kPostOnly | kPrefix, 4000, action});
  addRoute({"/api/trainer/pick", kPostOnly, 1000, trainerPick});
  addRoute({"/api/trainer/run", kPostOnly, 1000, trainerRun});
  addRoute({"/api/mods/icon", kAnyMethod, 0, icon});
  addRoute({"/api/openweb", kPostOnly, 2000, openWeb});
}

}  // namespace om::http
