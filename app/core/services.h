// The calls that start-up, the UI thread and the shut-down make into the other
// subsystems. Each subsystem defines its functions in its own files; until a
// subsystem has landed, its stand-in lives in services_pending.cpp (one
// obvious place), answering the empty form.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/crosshair.h"
#include "base/json.h"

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
// The update state the panel sees: {"latest","notes","status","message","current"}.
Json updatePublic();
// One update check (forced: also when the settings turn automatic updates
// off); may install, and a successful install ends the process.
void checkUpdate(bool forced);
// One install attempt; a second one while one runs returns at once.
void installUpdate();

// ---- screen overlays and display -----------------------------------------
// The zoom lens (shown this frame) and its lens setting `cross` (the
// crosshair stays over the lens).
bool lensShown();
// HUD panels: width, height, content key and items of the info, keys and
// notes panels (width 0 = nothing to show), and the info panel's background.
struct HudPanel;
HudPanel hudInfo(const Config& c, std::chrono::system_clock::time_point hudStart);
HudPanel hudKeys(const Config& c);
HudPanel hudNotes(const Config& c);
uint32_t hudBg(const HudCfg& h);
void pinger();
// Counts the ping's changes between reachable and not (and of host): the info
// panel is looked at again at once on a change, so "offline" shows without waiting.
unsigned pingTurns();
void sysStats();
// The statistics sampler's latest values; asking keeps the sampler awake for 10 s.
struct SysNow {
  int cpu = 0, gpu = 0, mem = 0;  // per cent
  bool valid = false;             // false until the first sample
};
SysNow sysAsk();
void displayGuard();
// Writes the registry value that allows the full gamma range (the elevated one-shot run).
void writeGammaRange();
// Puts the display colours back to normal.
void displayRestore();
// Replaces the system cursors with the cursor section; sets cursorApplied
// and answers it (false, leaving cursorApplied alone, when the section is off
// or has no picture).
bool applyCursor(const CursorCfg& c);
// True once applyCursor replaced the system cursors.
bool cursorApplied();
// Puts the system cursors back and clears cursorApplied.
void resetCursors();
// The per-game normal-cursor state last applied by the game-context step
// (UI thread only): on while the game in front keeps Windows' own cursors, so
// a cursor re-apply request leaves them alone.
bool gameCursorNormal();
void setGameCursorNormal(bool on);
// Makes a display profile current and applies it (null: back to normal).
// True at once when an equal profile (or, for null, none) is current already;
// otherwise whether the colour matrix or the gamma ramps changed the screens.
bool setDisplay(const DispProf* p);
// The id of the display profile in effect, "" for none.
std::string displayOn();
// {"failed","partial","ignored","filter","screens","fullRange"} of the gamma ramps.
Json displayStatus();
// Loads the NVIDIA state once; true when digital vibrance is available.
bool nvInit();
// Sets the brightness boost (1 = off) and re-applies the current profile.
void setBrightness(double boost);

// ---- games and play ------------------------------------------------------
void scanLibrary();
void playTracker();
void savePlay();
void scanClips(bool watch);
void setTimer(bool on);
// Instant replay: press the capture shortcut; wait for the new clip and
// report it (own task); make sure background recording is on (own task).
void saveClip();
void afterClip();
void replayEnsure();
// Keep running for the foreground program of the last game-context step:
// whether it is now on, the program name, and whether the toggle worked.
struct KeepToggle {
  bool on = false;
  std::string exe;
  bool ok = false;
};
KeepToggle toggleKeep();
// Hands the current game and the panel's open tab to the Discord presence
// (an empty game, tab and document clear it).
void discordTick(const std::string& game, const std::string& tab, const Config& cfg);
// Windows' background recording is on.
bool replayEnabled();
// The last replay clip failure message, "" for none.
std::string clipFail();
// The Discord presence's status text.
std::string discordStatus();
// The Discord application id from the web service, "" when unknown.
std::string discordID();
// One kept window of "keep running".
struct KeptWindow {
  uintptr_t hwnd = 0;
  std::string exe;  // lower-case program file name
};
// The kept windows (windows that no longer exist are dropped first).
std::vector<KeptWindow> keepList();
// Stops keeping every window of a program (lower-case file name).
void unkeep(const std::string& exe);

// ---- voice and sound -----------------------------------------------------
// The Equalizer APO configuration folder, or "" when it is not installed.
std::string eqDir();
struct EqWriteResult {
  std::string message;      // one sentence when the write failed, "" on success
  bool needsAdmin = false;  // the files can only be written elevated
};
// Writes the equaliser files for a preset and bands.
EqWriteResult eqWrite(const std::string& preset, const std::vector<double>& bands);
// Starts the program elevated with "--eq" to write the files.
void eqWriteAdmin();
// {"installed","linked","current"} of the Equalizer APO link.
Json eqInfo();
// The voice engine's live state for the panel.
Json voiceState();

// Soundboard recorder: keep listening on a source; the current source; clip
// the last seconds (the clip's length, or an error text).
void sfxListen(const std::string& src);
std::string sfxSrc();
struct SfxClipResult {
  double sec = 0;
  std::string err;  // empty on success
};
SfxClipResult sfxClip(double seconds);
// Plays a soundboard clip (an empty id stops playing); "" or the error sentence.
std::string sfxPlay(const std::string& id, bool loop);
// The loaded clip's id ("" when none).
std::string sfxPlayingID();
// The voice engine follows the settings.
void voiceTick(const Config& c);
// Soundboard player: a clip is loaded; adds the playing clip into one block.
bool sfxPlaying();
void sfxMix(float* block, int n);

// ---- deck ----------------------------------------------------------------
// The Stream Deck driver (runs for the life of the process).
void hwDeckLoop();
// One status row per Stream Deck (an empty list when there is nothing to show).
Json hwList();
// Shows or hides the pop-out deck window (own task).
void toggleDeck();
// Runs key i of page `page` (both from 0) of the current settings; answers
// "page:next", "page:prev", "page:N" for a page key, else "".
std::string deckPress(int page, int i);

// ---- application core ----------------------------------------------------
// Writes (on) or deletes (off) the start-with-Windows value for the program
// (the value of the former name is always deleted); false when the registry
// could not be written.
bool setStartup(bool on, const std::string& exe);
// Starts the audio endpoint service's thread and returns at once.
void startAudioSvc();
// The audio service's levels; never waits on a device.
struct AudioLevels {
  bool ok = false;          // the audio service runs
  bool micMuted = false;    // the default microphone is muted
  double out = 0, mic = 0;  // peak levels 0..1
};
AudioLevels levels();
// Flips the default microphone's mute (queued; never blocks; dropped when the queue is full).
void toggleMic();
// Presses and releases one key (the media keys 173 to 179).
void mediaKey(int vk);

}  // namespace om
