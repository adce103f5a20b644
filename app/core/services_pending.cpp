// Stand-ins for subsystems that have not landed yet. Each one answers the
// empty form of its call; a subsystem that lands deletes its lines here and
// defines the function in its own files.
#include "core/frame_hooks.h"
#include "core/services.h"
#include "overlay/panel.h"

namespace om {

// screen overlays and display
bool lensShown() { return false; }
HudPanel hudInfo(const Config&, std::chrono::system_clock::time_point) { return {}; }
HudPanel hudKeys(const Config&) { return {}; }
HudPanel hudNotes(const Config&) { return {}; }
uint32_t hudBg(const HudCfg&) { return 0xC0060C14; }
void setBrightness(double) {}
void pinger() {}
void sysStats() {}
SysNow sysAsk() { return {}; }
void displayGuard() {}
void writeGammaRange() {}
void displayRestore() {}
void applyCursor(const CursorCfg&) {}
bool cursorApplied() { return false; }
void resetCursors() {}
std::string displayOn() { return ""; }
Json displayStatus() {
  return Json{{"failed", false}, {"partial", 0}, {"ignored", false}, {"filter", false}, {"screens", 0}, {"fullRange", false}};
}
bool nvInit() { return false; }

// games and play
void scanClips(bool) {}
void setTimer(bool) {}
void saveClip() {}
void afterClip() {}
void replayEnsure() {}
KeepToggle toggleKeep() { return {}; }
void discordTick(const std::string&, const std::string&, const Config&) {}
bool replayEnabled() { return false; }
std::string clipFail() { return ""; }
std::string discordStatus() { return ""; }
std::vector<KeptWindow> keepList() { return {}; }
void unkeep(const std::string&) {}

// voice and sound
std::string eqDir() { return ""; }
EqWriteResult eqWrite(const std::string&, const std::vector<double>&) { return {}; }
void eqWriteAdmin() {}
void sfxListen(const std::string&) {}
std::string sfxSrc() { return ""; }
SfxClipResult sfxClip(double) { return {0, "The soundboard recorder is not running."}; }
void sfxPlay(const std::string&, bool) {}
std::string sfxPlayingID() { return ""; }
bool sfxPlaying() { return false; }
void sfxMix(float*, int) {}
Json eqInfo() { return Json{{"installed", false}, {"linked", false}, {"current", false}}; }

// the UI frame's steps (frame_hooks.h)
void keepRunningStep(Frame&) {}
void cursorReapplyStep(Frame&) {}
void lensStateStep(Frame&) {}
void lensRestoreMouseSpeed() {}

}  // namespace om

// routes of the subsystems that have not landed yet
#include "server/routes.h"

namespace om::http {
void addSoundRoutes() {}
}  // namespace om::http

// the pop-out deck and the Elgato import
#include "deck/later.h"

namespace om::http {
Reply deckElgatoRoute(const Request& r) {
  if (r.method == "POST" && r.param("do") == "packs") return jsonOut(200, Json{{"packs", 0}, {"icons", 0}});
  if (!r.param("profile").empty()) return jsonError(404, "That profile isn't there anymore.");
  return jsonOut(200, Json{{"found", false}, {"profiles", Json::array()}, {"packs", Json::array()}});
}
}  // namespace om::http
