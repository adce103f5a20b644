// The calls that start-up, the UI thread and the shut-down make into the other
// subsystems. Each subsystem defines its functions in its own files; until a
// subsystem has landed, its stand-in lives in services_pending.cpp (one
// obvious place), answering the empty form.
#pragma once

#include <string>
#include <vector>

#include "core/config.h"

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

// ---- tray (the updater's only calls on it from outside the UI thread) ----
// Shows a balloon on the tray icon when the icon exists.
void trayBalloon(const std::string& title, const std::string& text);
// Removes the tray icon.
void trayRemove();

// ---- screen overlays and display -----------------------------------------
// Sets the brightness boost (1 ends it).
void setBrightness(double level);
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
// Writes (on) or deletes (off) the start-with-Windows value for the program.
bool setStartup(bool on, const std::string& exe);
// Starts the audio endpoint service's thread and returns at once.
void startAudioSvc();

}  // namespace om
