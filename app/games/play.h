// The play tracker: the time spent with a game in front, per program file,
// with sessions, days, night play, clips and the awards reached, kept in
// "playtime.json" in the data folder.
//
// The tracker never asks Windows which window is in front; it reads the
// program name the UI thread publishes in uiState.fgExe every 5 s and credits
// 5 s to it when it belongs to a game. playTracker and savePlay are declared
// in core/services.h.
//
// Saving guarantees: the file is replaced atomically ("playtime.json.tmp",
// then a rename), one save at a time, and a change is only taken as saved
// once a write of it succeeded, so a failed save is tried again by the next
// one (the exit save included). A file that cannot be read back is kept aside
// as "playtime.json.bad" before anything replaces it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "core/config.h"
#include "core/services.h"

namespace om {

struct PlayStat {
  int64_t Total = 0;     // seconds played, in steps of 5
  int64_t Sessions = 0;
  int64_t Longest = 0;   // seconds of the longest session
  int64_t First = 0;     // Unix seconds of the first credited tick
  int64_t Last = 0;      // Unix seconds of the latest credited tick
  std::map<std::string, int64_t> Days;  // local date "YYYY-MM-DD" -> seconds
  bool Night = false;    // a tick fell between 02:00 and 04:59 local time
  int64_t Clips = 0;
  std::map<std::string, int64_t> Got;   // award id -> Unix seconds reached
};

struct Award {
  const char* id;
  const char* name;
  const char* desc;
  int64_t goal;
};
// The 14 awards in the order they are checked and announced.
extern const std::vector<Award> awards;

// The injectable clock of the tracker's readers (Unix seconds).
extern std::function<int64_t()> gPlayNow;

// The path of "playtime.json" in the data folder.
std::string playFile();
// Loads the statistics (called once by the tracker's task).
void loadPlay();

// One tick of the tracker: credits 5 s to the program in front when it is a
// game. Returns the toast texts of the awards newly reached, in table order.
std::vector<std::string> playTick(const std::string& fgExe, int64_t now, const Config& cfg);

// The game name of a program: the settings' `games` entry (whatever its `off`
// flag and even without a name), else the first library game with that
// program. Not ok for an empty name or a program of no game.
std::pair<std::string, bool> gameOfExe(const std::string& exe, const Config& cfg);
// The live session (game name, seconds) while its latest tick is at most 30 s old.
std::pair<std::string, int64_t> curSession();
// Counts a saved clip for the live session's program.
void playClip();

// An award's progress for a program.
int64_t awardProgress(const Award& a, const std::string& exe, const PlayStat& st, const Config& cfg);
// Records the awards now reached; returns their names in table order, without "first".
std::vector<std::string> awardCheck(const std::string& exe, PlayStat& st, const Config& cfg, int64_t now);
// The longest run of consecutive calendar days with at least 300 s.
int64_t streak(const std::map<std::string, int64_t>& days);
// Whole hours played.
int64_t hrs(const PlayStat& st);

// The local date `back` calendar days before the moment, as "YYYY-MM-DD".
std::string localDateKey(int64_t unixSeconds, int back = 0);

// A copy of one program's statistics (a zero record when never tracked).
PlayStat playStatOf(const std::string& exe);
// Every tracked program with its total seconds and number of awards reached.
std::map<std::string, std::pair<int64_t, int64_t>> playTotals();

// Test hooks: forget everything in memory; how long the tracker sleeps per tick.
void resetPlayForTest();
extern int gPlayTickMs;

}  // namespace om

OM_FIELDS(om::PlayStat, OM_FK("clips", Clips), OM_FK("days", Days), OM_FK("first", First), OM_FK("got", Got),
          OM_FK("last", Last), OM_FK("longest", Longest), OM_FK("night", Night), OM_FK("sessions", Sessions),
          OM_FK("total", Total))
