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
void pinger() {}
void sysStats() {}
SysNow sysAsk() { return {}; }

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
void lensStateStep(Frame&) {}
void lensRestoreMouseSpeed() {}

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
