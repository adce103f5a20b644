// The core routes: settings replacement, cursor and equaliser sections, audio
// meter, microphone and volume keys, outside pages, brightness, HUD timer,
// keep-running list, running programs, updates and quitting.
#include <algorithm>
#include <chrono>
#include <thread>

#include "base/lower.h"
#include "core/crosshair.h"
#include "core/services.h"
#include "core/startup.h"
#include "core/store.h"
#include "core/ui.h"
#include "os/files.h"
#include "os/process.h"
#include "os/proclist.h"
#include "os/shell.h"
#include "server/status.h"

namespace om::http {

namespace {

// The sizes handed to addRoute for the three routes below that decode a JSON body: 33,554,432,
// 4,194,304 and 65,536. The settings get the largest because their post carries pictures.
constexpr size_t kConfigLimit = 32u << 20;
constexpr size_t kCursorLimit = 4u << 20;
constexpr size_t kEqLimit = 64u << 10;

// Replaces the settings as a whole, apart from what the update below carries over, then answers
// with the stored result so that the page sees what was kept and not just what it sent.
Reply configRoute(const Request& r) {
  Json body;
  Config posted;
  JsonReadErr err;
  // The pictures are moved out of `body`; its keys stay for keepAbsentFields.
  if (parseFirstJson(r.body, body)) takeJson(body, posted, err);
  // When parsing fails takeJson is skipped and err stays untouched, so the object test has to
  // catch that case. Rejecting here, before update, leaves the stored settings as they were.
  if (!body.is_object() || !err.ok()) return jsonError(400, "Bad settings.");
  Snapshot old = snapshot();
  update([&](Config& live) {
    // A page that does not know a section (an older page still open) leaves
    // it out of its post; the stored section stays rather than being emptied.
    keepAbsentFields(body, posted, live);
    // Only their own routes change these: the account, the cursor that is
    // applied, and the games the user picked by hand.
    posted.username = live.username;
    posted.tokenEnc = live.tokenEnc;
    posted.myGames = live.myGames;
    posted.cursor.on = old->cursor.on;
    posted.cursor.png = old->cursor.png;
    posted.cursor.hotX = old->cursor.hotX;
    posted.cursor.hotY = old->cursor.hotY;
    // Has to come last: the lines above still read the stored values from `live`, and `posted` is
    // spent afterwards.
    live = std::move(posted);
  });
  Snapshot now = snapshot();
  // Compares stored with stored, after the update, so a post that leaves the startup choice as it
  // was makes no setStartup call.
  if (now->startup != old->startup) setStartup(now->startup, selfExe());
  JsonWriter w(JsonStyle{0, true});
  w.beginObject();
  w.key("cfg");
  writeConfigForPage(w, *now);
  w.key("ok");
  w.boolean(true);
  w.endObject();
  // Only the answer failed here; the update above is not undone.
  if (w.failed()) return jsonError(500, "The settings could not be written.");
  return jsonFromWriter(200, w);
}

Reply cursorRoute(const Request& r) {
  CursorCfg posted;
  if (!decodeBody(r, posted)) return jsonError(400, "Bad cursor.");
  update([&](Config& live) {
    // The list is not taken from the post. It is moved out first because the next line overwrites
    // the whole section, list included.
    posted.list = std::move(live.cursor.list);
    live.cursor = std::move(posted);
  });
  {
    // Raised after the update, so whoever sees the flag finds the new cursor already stored.
    UiState& ui = uiState();
    std::lock_guard<std::mutex> l(ui.mu);
    ui.cursorReapply = true;
  }
  return jsonOk();
}

Reply eqRoute(const Request& r) {
  SoundCfg posted;
  decodeBody(r, posted);
  update([&](Config& live) {
    // Copies two fields rather than the section, so the other sound settings survive whatever the
    // body held.
    live.sound.preset = posted.preset;
    live.sound.bands = posted.bands;
  });
  Snapshot s = snapshot();
  EqWriteResult res = eqWrite(s->sound.preset, s->sound.bands);
  // Tested before the message, so a write that needs elevation answers ok with a notice instead of
  // an error.
  if (res.needsAdmin) {
    eqWriteAdmin();
    return jsonOut(200, Json{{"admin", true},
                             {"message", "Windows will ask for your OK once to change the sound."},
                             {"ok", true}});
  }
  // The preset and bands stay stored even when this answers 400.
  if (!res.message.empty()) return jsonError(400, res.message);
  return jsonOk();
}

Reply meterRoute(const Request&) {
  AudioLevels lv = levels();
  // "ok" carries the meter's own flag, so a 200 answer can still say false.
  return jsonOut(200, Json{{"mic", lv.mic}, {"muted", lv.micMuted}, {"ok", lv.ok}, {"out", lv.out}});
}

Reply volumeRoute(const Request& r) {
  std::string d = r.param("d");
  if (d == "up") mediaKey(175);
  else if (d == "down") mediaKey(174);
  else if (d == "mute") mediaKey(173);
  return jsonOk();
}

// The parameter is only compared with fixed names and never becomes part of a target. An unknown
// name opens nothing and still answers ok.
Reply openRoute(const Request& r) {
  std::string what = r.param("what");
  std::string site = snapshot()->site;
  static const std::pair<const char*, const char*> kSitePages[] = {
      {"link", "/ombrel/link"}, {"site", "/crosshairs"}, {"donate", "/donate"},
      {"contact", "/contact"},  {"discordlink", "/settings#discord"}};
  static const std::pair<const char*, const char*> kFixed[] = {
      {"eqapo", "https://sourceforge.net/projects/equalizerapo/files/"},
      {"vbcable", "https://vb-audio.com/Cable/"},
      {"discordapp", "https://discord.com/download"},
      {"sound", "ms-settings:sound"},
      {"taskbar", "ms-settings:taskbar"},
      {"soundpanel", "mmsys.cpl"}};
  for (const auto& [name, page] : kSitePages)
    if (what == name) os::shellOpen(site + page);
  for (const auto& [name, target] : kFixed)
    if (what == name) os::shellOpen(target);
  // Full paths from the system and Windows folders, so the program search path plays no part.
  if (what == "soundset") os::startProgram(os::joinPath(os::systemDir(), "control.exe"), {"mmsys.cpl,,1"}, true);
  if (what == "datadir") os::startProgram(os::joinPath(os::windowsDir(), "explorer.exe"), {dataDir()}, true);
  return jsonOk();
}

Reply brightnessRoute(const Request&) {
  bool wasOn;
  {
    UiState& ui = uiState();
    std::lock_guard<std::mutex> l(ui.mu);
    // Read and flipped under one lock, so two quick requests get opposite states. From off, wasOn
    // is false: the stored level is applied and the answer is on = true.
    wasOn = ui.bright;
    ui.bright = !wasOn;
  }
  if (wasOn) setBrightness(1);
  else setBrightness(snapshot()->bright);
  return jsonOut(200, Json{{"on", !wasOn}});
}

Reply gamesRoute(const Request&) {
  // A failed listing becomes an empty list, not an error.
  std::vector<std::string> names = os::runningExes().value_or(std::vector<std::string>{});
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(names.size());
  // std::move is only a cast, so lowerText has read the name before emplace_back takes it.
  for (auto& n : names) keyed.emplace_back(lowerText(n), std::move(n));
  // Sorts by the lower-case key, putting "alpha.exe" before "Beta.exe"; names equal but for case
  // keep their order.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  Json list = Json::array();
  for (auto& [low, n] : keyed) list.push_back(std::move(n));
  return jsonOut(200, Json{{"list", std::move(list)}});
}

Reply quitRoute(const Request&) {
  // The 200 ms wait on a separate thread lets this reply go out before the quit signal. The lambda
  // captures nothing, so it can outlive the request.
  std::thread([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    closeQuitSignal();
  }).detach();
  return jsonOk();
}

}  // namespace

void addCoreRoutes() {
  addRoute({"/api/state", kAnyMethod, 0, statusReply});
  addRoute({"/api/meter", kAnyMethod, 0, meterRoute});
  addRoute({"/api/config", kPostOnly, kConfigLimit, configRoute});
  addRoute({"/api/keep/remove", kPostOnly, 0, [](const Request& r) {
              // Lower-cased first, so "Game.EXE" reaches unkeep as "game.exe".
              unkeep(lowerText(r.param("exe")));
              return jsonOk();
            }});
  addRoute({"/api/cursor", kPostOnly, kCursorLimit, cursorRoute});
  addRoute({"/api/eq", kPostOnly, kEqLimit, eqRoute});
  addRoute({"/api/timer/reset", kPostOnly, 0, [](const Request&) {
              setHudStartNow();
              return jsonOk();
            }});
  addRoute({"/api/mic", kPostOnly, 0, [](const Request&) {
              toggleMic();
              return jsonOk();
            }});
  addRoute({"/api/volume", kPostOnly, 0, volumeRoute});
  addRoute({"/api/open", kPostOnly, 0, openRoute});
  addRoute({"/api/brightness", kPostOnly, 0, brightnessRoute});
  addRoute({"/api/games", kAnyMethod, 0, gamesRoute});
  addRoute({"/api/update/check", kPostOnly, 0, [](const Request&) {
              checkUpdate(true);
              return jsonOut(200, updatePublic());
            }});
  addRoute({"/api/update/install", kPostOnly, 0, [](const Request&) {
              // Detached, so ok means the install was started, not that it succeeded.
              std::thread(installUpdate).detach();
              return jsonOk();
            }});
  addRoute({"/api/quit", kPostOnly, 0, quitRoute});
}

}  // namespace om::http
