// The calls that start-up, the UI thread and the shut-down make into the other
// subsystems. Each subsystem defines its functions in its own files; until a
// subsystem has landed, its stand-in lives in services_pending.cpp (one
// obvious place), answering the empty form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/crosshair.h"

namespace om {

// ---- settings server -----------------------------------------------------
// The running panel's address from "panel.url" (trimmed), or "" when unreadable.
std::string readPanelURL();
// Binds the loopback server, writes "panel.url", serves on its own task and
// returns the page address with its key. Ends the process with a message box
// when it cannot listen.
std::string startPanel();
// True when startPanel could take over the previous run's port and key.
bool panelReused();
// Removes the program file left over by an update.
void cleanOldExe();
// The update worker (runs for the life of the process).
void updater();

// ---- screen overlays and display -----------------------------------------
// A crosshair drawn at a fire amount (0 at rest, 1 fully open) and a scale
// (screen pixels per crosshair pixel): side x side premultiplied BGRA pixels,
// rows from the top; the side is even.
struct XBitmap {
  int side = 0;
  std::vector<uint8_t> px;
};
XBitmap renderX(const XCfg& c, double fire, double scale);
void pinger();
void sysStats();
void displayGuard();
// Writes the registry value that allows the full gamma range (the elevated one-shot run).
void writeGammaRange();
// Puts the display colours back to normal.
void displayRestore();
// Replaces the system cursors with the cursor section; sets cursorApplied.
void applyCursor(const CursorCfg& c);
// True once applyCursor replaced the system cursors.
bool cursorApplied();
// Puts the system cursors back and clears cursorApplied.
void resetCursors();

// ---- games and play ------------------------------------------------------
void scanLibrary();
void playTracker();
void savePlay();
void scanClips(bool watch);
void setTimer(bool on);
// Hands the current game and the panel's open tab to the Discord presence
// (an empty game, tab and document clear it).
void discordTick(const std::string& game, const std::string& tab, const Config& cfg);

// ---- voice and sound -----------------------------------------------------
// The Equalizer APO configuration folder, or "" when it is not installed.
std::string eqDir();
// Writes the equaliser files for a preset and bands; false on failure.
bool eqWrite(const std::string& preset, const std::vector<double>& bands);

// ---- deck ----------------------------------------------------------------
void hwDeckLoop();

// ---- application core ----------------------------------------------------
// Writes (on) or deletes (off) the start-with-Windows value for the program
// (the value of the former name is always deleted); false when the registry
// could not be written.
bool setStartup(bool on, const std::string& exe);
// Starts the audio endpoint service's thread and returns at once.
void startAudioSvc();

}  // namespace om
