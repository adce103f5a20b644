// The panel's routes of the performance switches and the replay clips.
#include <thread>

#include "core/services.h"
#include "core/store.h"
#include "games/perf.h"
#include "games/replay.h"
#include "os/files.h"
#include "os/process.h"
#include "os/shell.h"
#include "server/routes.h"

namespace om::http {

namespace {

// An action counts only with POST; any other method just reads the state. An unknown action is
// ignored in the same way. The state is read after the action, so the reply already shows its
// effect.
Reply perfRoute(const Request& r) {
  std::string act = r.method == "POST" ? r.param("do") : "";
  std::string v = r.param("v");
  TempClean cleaned;
  if (act == "plan") {
    std::string err = setPlan(v);
    if (!err.empty()) return jsonError(400, err);
  } else if (act == "temp") {
    cleaned = cleanTemp();
  } else if (act == "accel") {
    setMouseAccel(v == "1");
  } else if (act == "gamemode") {
    setGameMode(v == "1");
  } else if (act == "gaming") {
    os::shellOpen("ms-settings:gaming-gamemode");
  } else if (act == "graphics") {
    os::shellOpen("ms-settings:display-advancedgraphics");
  }
  nlohmann::json st = perfState();
  // Only a clean-up adds these two fields; other replies lack them.
  if (act == "temp") {
    st["cleaned"] = cleaned.mib;
    st["files"] = cleaned.files;
  }
  return jsonOut(200, st);
}

Reply replayRoute(const Request& r) {
  std::string act = r.method == "POST" ? r.param("do") : "";
  if (act == "enable") {
    setReplayEnabled(r.param("v") == "1");
  } else if (act == "folder") {
    std::string dir = capturesDir();
    // The folder may not exist before the first clip, so it is created before Explorer is asked to
    // show it.
    os::makeDirs(dir, false);
    os::startProgram(os::joinPath(os::windowsDir(), "explorer.exe"), {dir}, true);
  } else if (act == "settings") {
    os::shellOpen("ms-settings:gaming-gamedvr");
  } else if (act == "clip") {
    saveClip();
    // afterClip can wait for over a minute, so it runs detached and this reply does not wait for
    // the clip; later requests will list it.
    std::thread(afterClip).detach();
  }
  // Each request scans anew, plain reads included, so files added or deleted outside the panel
  // show up at once.
  scanClips(snapshot()->replay.watch);
  auto [clips, busy] = clipList();
  JsonWriter w(JsonStyle{0, true});
  w.beginObject();
  w.key("enabled");
  w.boolean(replayEnabled());
  w.key("clips");
  writeJson(w, clips);
  w.key("busy");
  w.string(busy);
  w.key("folder");
  w.string(capturesDir());
  w.endObject();
  return jsonFromWriter(200, w);
}

// The path comes from the last scan's index and not from the request, so only clips found there
// can be served.
Reply clipFile(const Request& r) {
  auto c = clipByID(r.param("id"));
  if (!c) return notFound();
  Reply rep;
  rep.headers = {{"Content-Type", "video/mp4"}};
  rep.file = c->path;
  return rep;
}

// The request stays open until the upload ends, by default up to 30 minutes (1800 times 1000 ms).
// The clip is a copy, so scans in the meantime do not disturb it.
Reply clipUpload(const Request& r) {
  auto c = clipByID(r.param("id"));
  if (!c) return jsonError(404, "That clip is gone.");
  auto [link, err] = uploadClip(*c);
  if (!err.empty()) return jsonError(400, err);
  return jsonOut(200, nlohmann::json{{"url", link}});
}

}  // namespace

void addPerfReplayRoutes() {
  addRoute({"/api/perf", kAnyMethod, 0, perfRoute});
  addRoute({"/api/replay", kAnyMethod, 0, replayRoute});
  addRoute({"/api/clip", kAnyMethod, 0, clipFile});
  addRoute({"/api/clip/upload", kPostOnly, 0, clipUpload});
}

}  // namespace om::http
