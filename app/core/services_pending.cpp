// Stand-ins for subsystems that have not landed yet. Each one answers the
// empty form of its call; a subsystem that lands deletes its lines here and
// defines the function in its own files.
#include "core/frame_hooks.h"
#include "core/services.h"
#include "overlay/panel.h"

namespace om {

// screen overlays and display
void setBrightness(double) {}
void displayGuard() {}
void writeGammaRange() {}
void displayRestore() {}
bool setDisplay(const std::optional<DispProf>&) { return true; }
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
std::string activePlan() { return ""; }
std::string setPlan(const std::string&) { return ""; }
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
bool sfxPlaying() { return false; }
void sfxMix(float*, int) {}
Json eqInfo() { return Json{{"installed", false}, {"linked", false}, {"current", false}}; }

// deck
void hwDeckLoop() {}
void toggleDeck() {}
std::string deckPress(int, int) { return ""; }
Json hwList() { return Json::array(); }

// the UI frame's steps (frame_hooks.h)
void keepRunningStep(Frame&) {}
void cursorReapplyStep(Frame&) {}

}  // namespace om

// routes of the subsystems that have not landed yet
#include "server/routes.h"

namespace om::http {
void addSoundRoutes() {}
void addDeckRoutes() {}
void addMinecraftRoutes() {}
}  // namespace om::http

// own mods, save backups and Bethesda plugins on the mods page
#include "mods/later.h"

namespace om {
Json modsMineOf(const ModGame&) { return nullptr; }
Json modsBackupsOf(const ModGame&) { return nullptr; }
bool modsScriptExt(const ModGame&) { return false; }
std::optional<http::Reply> modsLaterAction(const std::string&, const ModGame&, const ModsBody&) { return std::nullopt; }
}  // namespace om
