// The status poll the page runs every 1.5 s ("/api/state").
//
// The other subsystems' status functions are called before the UI state lock
// is taken: the lock is held only to copy the UI thread's own fields, so a
// subsystem that is slow to answer can never freeze the UI thread.
#include "server/status.h"

#include <chrono>

#include "core/services.h"
#include "core/startup.h"
#include "core/store.h"
#include "core/ui.h"

namespace om::http {

// Walks the field table of Config, so a new field reaches the page without a change here. One that
// must stay off the page needs its own test, as tokenEnc has. A return in the inner lambda skips
// one field, not the rest.
void writeConfigForPage(JsonWriter& w, const Config& c) {
  w.beginObject();
  std::apply(
      [&](const auto&... f) {
        (
            [&] {
              if (f.key == "tokenEnc") return;
              const auto& m = c.*(f.ptr);
              // An empty field with this flag loses its key too, so the page must take a missing
              // key as empty.
              if ((f.flags & kOmitEmpty) && isEmptyValue(m)) return;
              w.key(f.key);
              writeJson(w, m, f.flags);
            }(),
            ...);
      },
      JsonFields<Config>::fields);
  w.endObject();
}

Reply statusReply(const Request& r) {
  // One snapshot serves the whole reply, so cfg, cfgVer and linked agree even if the settings
  // change meanwhile.
  Snapshot snap = snapshot();
  AudioLevels lv = audioLevels();

  // Everything from other subsystems first, outside the UI state lock.
  Json update = updatePublic();
  bool eq = !eqDir().empty();
  Json eqI = eqInfo();
  bool cursorOn = cursorApplied();
  std::string display = displayOn();
  Json dispInfo = displayStatus();
  bool vibrance = nvInit();
  bool replay = replayEnabled();
  std::string discord = discordStatus();
  bool discordReady = !discordID().empty();
  Json hw = hwList();
  std::string clip = clipFail();
  Json voice = voiceState();

  std::string fg, profile, notice, dispManual;
  bool bright = false, panic = false;
  std::vector<Monitor> monitors;
  std::string tab = r.param("tab");
  {
    UiState& ui = uiState();
    std::lock_guard<std::mutex> l(ui.mu);
    fg = ui.fgExe;
    bright = ui.bright;
    profile = ui.profileExe;
    // Moved out and cleared under the lock, so one poll gets the notice and the next gets an empty
    // string. The clear is needed because a moved-from string has no certain value.
    notice = std::move(ui.notice);
    ui.notice.clear();
    monitors = ui.monitors;
    panic = ui.panic;
    dispManual = ui.dispManual;
    // Names of 20 characters or more are ignored. A missing tab gives "", which passes and still
    // refreshes tabTime.
    if (tab.size() < 20) {
      ui.panelTab = tab;
      ui.tabTime = std::chrono::steady_clock::now();
    }
  }
  std::vector<KeptWindow> kept = keepList();
  // The settings go out only when the page's version differs: with v=7 and version 7, cfg is left
  // out. The texts are compared, so a malformed v just brings the settings again.
  bool sendCfg = !r.hasParam("v") || r.param("v") != std::to_string(snap.ver);

  // Keys in sorted order.
  JsonWriter w(JsonStyle{0, true});
  w.beginObject();
  w.key("bright");
  w.boolean(bright);
  if (sendCfg) {
    w.key("cfg");
    writeConfigForPage(w, *snap);
  }
  w.key("cfgVer");
  w.integer((long long)snap.ver);
  w.key("clipFail");
  w.string(clip);
  w.key("cursorOn");
  w.boolean(cursorOn);
  w.key("discord");
  w.string(discord);
  w.key("discordReady");
  w.boolean(discordReady);
  w.key("dispInfo");
  w.json(dispInfo);
  w.key("dispManual");
  w.string(dispManual);
  w.key("display");
  w.string(display);
  w.key("eq");
  w.boolean(eq);
  w.key("eqInfo");
  w.json(eqI);
  w.key("fg");
  w.string(fg);
  w.key("hw");
  // A null value goes out as [], so the page finds an array here.
  w.json(hw.is_null() ? Json::array() : hw);
  w.key("keeps");
  w.beginArray();
  for (const auto& k : kept) {
    w.beginObject();
    w.key("exe");
    w.string(k.exe);
    w.endObject();
  }
  w.endArray();
  w.key("levels");
  w.beginObject();
  w.key("mic");
  w.number(lv.mic);
  w.key("muted");
  w.boolean(lv.muted);
  w.key("ok");
  w.boolean(lv.ok);
  w.key("out");
  w.number(lv.out);
  w.endObject();
  w.key("linked");
  w.boolean(!snap->username.empty());
  w.key("monitors");
  writeJson(w, monitors);
  w.key("notice");
  w.string(notice);
  w.key("panic");
  w.boolean(panic);
  w.key("profile");
  w.string(profile);
  w.key("replay");
  w.boolean(replay);
  w.key("update");
  w.json(update);
  w.key("version");
  w.string(appVersion);
  w.key("vibrance");
  w.boolean(vibrance);
  w.key("voice");
  w.json(voice);
  w.endObject();
  // Tested here because jsonFromWriter does not look at failed().
  if (w.failed()) return jsonError(500, "The status could not be written.");
  return jsonFromWriter(200, w);
}

}  // namespace om::http
