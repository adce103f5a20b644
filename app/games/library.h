// The game library: the installed games of five stores and the user's own
// list, merged into one published list that every other part reads through
// libList and libGame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/config.h"
#include "base/json.h"

namespace om {

// How a game is started. A web-style link ("steam://...") is opened through
// the shell and counts as started; a program goes through runExe and answers
// what the shell said. An empty `file` means the game cannot be started here.
struct Launch {
  bool link = false;
  std::string file, args, dir;
  bool set() const { return !file.empty(); }
  bool operator==(const Launch&) const = default;
};

// One library entry; the first seven fields go to the panel.
struct Game {
  std::string ID, Name, Src, Exe;
  bool Cover = false, Hero = false;
  int64_t Played = 0;
  std::string dir;     // install folder
  std::string exePth;  // full path of the program file
  std::string cover, hero, logo;  // picture paths found by the scanner
  Launch run;
};

using GamePtr = std::shared_ptr<const Game>;
using GameList = std::vector<GamePtr>;

// The first 6 bytes of SHA-256 of the lower-cased text, as 12 hex digits.
std::string gid(std::string_view text);

// True when the path exists (links followed), is not a folder and is not empty.
bool fileOK(const std::string& path);

// The likeliest game program under a folder, "" when none.
std::string guessExe(const std::string& folder);
// True when a program file name looks like a helper rather than a game
// (installers, crash reporters, anti-cheat, updaters...).
bool helperExeName(std::string_view name);

// The scan's add rule; the scanners offer records one by one.
class LibBuilder {
 public:
  // False when the record was refused (repeated id, repeated folder, full list).
  bool add(Game g);
  // True once no further record can be added.
  bool full() const { return list_.size() > kMaxGames; }
  std::vector<Game>& list() { return list_; }
  static constexpr size_t kMaxGames = 1500;

 private:
  std::vector<Game> list_;
  std::vector<std::string> ids_;   // kept sorted
  std::vector<std::string> dirs_;  // folder keys, kept sorted
};

// One whole scan with the given settings, without publishing: scanners, the
// user's own list, the settings' program names, program guesses, sorting.
std::vector<Game> buildLibrary(const Config& cfg);

// Runs one scan and publishes it; returns at once when another scan runs.
void scanLibrary();
// Starts a scan on a task of its own.
void scanLibraryLater();
// Waits until no scan runs and none started by scanLibraryLater is pending.
void waitLibraryIdle();
// Waits for a running scan to end, then runs a fresh one, so that a change
// made before the call is in the published list when it returns.
void rescanLibrary();
// The published list and whether a scan is running.
std::pair<std::shared_ptr<const GameList>, bool> libList();
// One published game, null when unknown.
GamePtr libGame(const std::string& id);

// Starts the game's launch action; false when there is none or Windows refused.
bool launchGame(const Game& g);
// Starts a program, document or shell target with the shell's "open" verb.
bool runExe(const std::string& file, const std::string& args, const std::string& dir);
// Learns the program of a running library game from its process.
void learnRunning(unsigned pid, const std::string& exe);
// The program path seen running under an exe name, "" when none.
std::string exePathOf(const std::string& exe);
// The full image path of a running process, "" on any failure.
std::string fullPathOfPid(unsigned pid);
// Raises a process to high priority once (UI thread only).
void boostPid(unsigned pid);
// The Open dialog on a thread of its own; the caller waits for the chosen
// path ("" when cancelled).
std::string pickFileOf(const std::string& filter, const std::string& title);

// The published library's JSON list for the panel.
void writeGames(JsonWriter& w, const GameList& games);

}  // namespace om

OM_FIELDS(om::Game, OM_FK("id", ID), OM_FK("name", Name), OM_FK("src", Src), OM_FK("exe", Exe), OM_FK("cover", Cover),
          OM_FK("hero", Hero), OM_FK("played", Played, om::kOmitEmpty))
