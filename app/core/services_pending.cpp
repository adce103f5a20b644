// Stand-ins for subsystems that have not landed yet. Each one answers the
// empty form of its call; a subsystem that lands deletes its lines here and
// defines the function in its own files.
#include "core/repair.h"
#include "core/services.h"

namespace om {

// settings server
std::string startPanel() { return ""; }
bool panelReused() { return false; }

// tray and brightness (used by the updater)
void trayBalloon(const std::string&, const std::string&) {}
void trayRemove() {}

// screen overlays and display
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
void playTracker() {}
void savePlay() {}
void scanClips(bool) {}
void setTimer(bool) {}
void discordTick(const std::string&, const std::string&, const Config&) {}

// voice and sound (the voice section's repair lands with the voice format)
void fixVoice(VoiceCfg& v) {
  if (v.hearVol <= 0 || v.hearVol > 1.5) v.hearVol = 0.8;
  if (v.preset.empty()) v.preset = "autotoon";
}
std::string eqDir() { return ""; }
bool eqWrite(const std::string&, const std::vector<double>&) { return false; }

// deck
void hwDeckLoop() {}

// application core
bool setStartup(bool, const std::string&) { return true; }
void startAudioSvc() {}

}  // namespace om
