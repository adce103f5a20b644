// Stand-ins for subsystems that have not landed yet. Each one answers the
// empty form of its call; a subsystem that lands deletes its lines here and
// defines the function in its own files.
#include "core/frame_hooks.h"
#include "core/repair.h"
#include "core/services.h"
#include "overlay/panel.h"

namespace om {

// settings server
std::string startPanel() { return ""; }
bool panelReused() { return false; }
void cleanOldExe() {}
void updater() {}
void checkUpdate(bool) {}

// screen overlays and display
bool lensShown() { return false; }
HudPanel hudInfo(const Config&, std::chrono::system_clock::time_point) { return {}; }
HudPanel hudKeys(const Config&) { return {}; }
HudPanel hudNotes(const Config&) { return {}; }
uint32_t hudBg(const HudCfg&) { return 0xC0060C14; }
void setBrightness(double) {}
void pinger() {}
void sysStats() {}
void displayGuard() {}
void writeGammaRange() {}
void displayRestore() {}
void applyCursor(const CursorCfg&) {}
bool cursorApplied() { return false; }
void resetCursors() {}

// games and play
void scanLibrary() {}
void playTracker() {}
void savePlay() {}
void scanClips(bool) {}
void setTimer(bool) {}
void saveClip() {}
void afterClip() {}
void replayEnsure() {}
KeepToggle toggleKeep() { return {}; }
void discordTick(const std::string&, const std::string&, const Config&) {}

// voice and sound
std::string eqDir() { return ""; }
bool eqWrite(const std::string&, const std::vector<double>&) { return false; }
void sfxListen(const std::string&) {}
std::string sfxSrc() { return ""; }
SfxClipResult sfxClip(double) { return {0, "The soundboard recorder is not running."}; }
void sfxPlay(const std::string&, bool) {}
void voiceTick(const Config&) {}

// deck
void hwDeckLoop() {}
void toggleDeck() {}

// application core
void startAudioSvc() {}
AudioLevels levels() { return {}; }
void toggleMic() {}

// the UI frame's steps (frame_hooks.h)
void gameContextStep(Frame&) {}
void keepRunningStep(Frame&) {}
void cursorReapplyStep(Frame&) {}
void lensStateStep(Frame&) {}
void lensRestoreMouseSpeed() {}

}  // namespace om
