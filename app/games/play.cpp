/*
 * Keeps play time, sessions, clips and awards per program file name. playTracker loads the saved
 * file, then on each tick hands the program in front to playTick, which credits time, follows the
 * live session and returns texts for newly earned awards. About once a minute savePlay writes the
 * records out. gPlay is shared under its own lock, and a record still held by a save is copied
 * before it changes. loadPlay has to come before the ticks, because it replaces all records.
 */
#include "games/play.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>

#include "core/store.h"
#include "core/ui.h"
#include "games/library.h"
#include "os/files.h"
#include "os/localtime.h"

namespace om {

// The last number is the goal, in the unit awardProgress returns for that id: hours for the h ids,
// minutes for marathon (180 is 3 hours), days for the streaks. The ids are also the keys in a
// record's Got, so a changed id would be earned anew.
const std::vector<Award> awards = {
    {"first", "First drop", "Play it with Ombrel running", 1},
    {"set", "Dialed in", "Give it its own settings", 1},
    {"h1", "Warmed up", "Play for 1 hour", 1},
    {"h10", "Regular", "Play for 10 hours", 10},
    {"h50", "Dedicated", "Play for 50 hours", 50},
    {"h100", "Centurion", "Play for 100 hours", 100},
    {"h500", "Lifer", "Play for 500 hours", 500},
    {"s10", "Back again", "Play 10 sessions", 10},
    {"marathon", "Marathon", "Play 3 hours in one go", 180},
    {"streak3", "On a roll", "Play 3 days in a row", 3},
    {"streak7", "Week straight", "Play 7 days in a row", 7},
    {"night", "Night owl", "Play between 2 and 5 in the morning", 1},
    {"clip", "Highlight", "Save a clip while playing", 1},
    {"clip10", "Director\u2019s cut", "Save 10 clips while playing", 10},
};

// The clock, in Unix seconds, is a replaceable function; playTracker and curSession read the time
// through it.
std::function<int64_t()> gPlayNow = [] {
  return int64_t(std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
};
// The wait between ticks. playTick credits kTick seconds whatever the real wait was, so 5000 ms
// and 5 s have to stay in step.
int gPlayTickMs = 5000;

namespace {

constexpr int64_t kTick = 5;
constexpr int64_t kSessionGap = 300;
constexpr size_t kMaxFile = 8388608;
constexpr size_t kMaxKey = 120;

using StatPtr = std::shared_ptr<PlayStat>;

// The statistics, the save bookkeeping and the live session. Records are
// shared with a save in progress and copied before they change, so a save
// holds the lock only to copy the dictionary's pointers.
struct PlayState {
  // Guards all the fields below. Where gSaveMu is needed too, that one is taken first.
  std::mutex mu;
  std::map<std::string, StatPtr> stats;
  uint64_t changes = 0;  // grows with every change
  uint64_t saved = 0;    // `changes` as of the last good write
  std::string liveExe, liveGame;
  int64_t liveSecs = 0, liveLast = 0;
} gPlay;

std::mutex gSaveMu;  // one writer of the file at a time

PlayStat& mutableStat(StatPtr& p) {
  // Call with gPlay.mu held. A count above 1 means a save still reads this record, so the map gets
  // a fresh copy to change and the save keeps the old one.
  if (p.use_count() > 1) p = std::make_shared<PlayStat>(*p);
  return *p;
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day last. 1970-01-01 becomes year 1969, era
  // 4, year 369 of it, day 306; that is 584388 + 135080 - 719468 = 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + int64_t(doe) - 719468;
}

std::string civilKey(int64_t z) {
  z += 719468;
  // Division truncates toward zero, so negative days are shifted first to round down to the right
  // era.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = int64_t(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  // mp counts months from March, so 10 and 11 are January and February, which belong to the next
  // calendar year in the line below.
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u", (long long)(y + (m <= 2)), m, d);
  return buf;
}

// The day number of a "YYYY-MM-DD" key; false when it is not such a date.
bool keyDay(const std::string& k, int64_t& day) {
  if (k.size() != 10 || k[4] != '-' || k[7] != '-') return false;
  int v[3] = {0, 0, 0};
  const int at[3] = {0, 5, 8}, len[3] = {4, 2, 2};
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < len[i]; j++) {
      char c = k[size_t(at[i] + j)];
      if (c < '0' || c > '9') return false;
      v[i] = v[i] * 10 + (c - '0');
    }
  if (v[1] < 1 || v[1] > 12 || v[2] < 1 || v[2] > 31) return false;
  day = daysFromCivil(v[0], unsigned(v[1]), unsigned(v[2]));
  // Turning the day number back exposes impossible dates: February 30, 2026 comes back as
  // 2026-03-02 and differs from the key.
  return civilKey(day) == k;  // 2026-02-30 is no date
}

// Whole numbers of the file: a decimal number becomes the nearest whole
// number within the 64-bit range (NaN and infinities 0) before it is read.
void wholeNumbers(Json& j) {
  if (j.is_number_float()) {
    double d = j.get<double>();
    if (!std::isfinite(d)) d = 0;
    // The fraction is cut toward zero: 12.9 becomes 12.
    d = std::trunc(d);
    // The limits lie just inside the 64-bit range, as casting a double beyond it is undefined.
    j = d >= 9.2e18 ? INT64_MAX : d <= -9.2e18 ? INT64_MIN : int64_t(d);
  } else if (j.is_structured()) {
    for (auto& e : j) wholeNumbers(e);
  }
}

}  // namespace

std::string localDateKey(int64_t unixSeconds, int back) {
  os::LocalTime t = os::localTime(unixSeconds);
  // Subtracting on the day number crosses months and years correctly: one day back from 2026-03-01
  // is 2026-02-28.
  return civilKey(daysFromCivil(t.year, unsigned(t.month), unsigned(t.day)) - back);
}

int64_t hrs(const PlayStat& st) { return st.Total / 3600; }

int64_t streak(const std::map<std::string, int64_t>& days) {
  int64_t best = 0, run = 0, prev = 0;
  bool have = false;
  for (const auto& [k, secs] : days) {  // text order is date order
    int64_t day;
    // A day under 5 minutes is skipped and so breaks the run, because the next good day no longer
    // follows prev. Good days 10, 11 and 13 give 2.
    if (secs < 300 || !keyDay(k, day)) continue;
    run = have && day == prev + 1 ? run + 1 : 1;
    prev = day;
    have = true;
    best = std::max(best, run);
  }
  return best;
}

int64_t awardProgress(const Award& a, const std::string& exe, const PlayStat& st, const Config& cfg) {
  const std::string id = a.id;
  if (id == "first") return st.Sessions > 0 ? 1 : 0;
  if (id == "set") return cfg.games.count(exe) ? 1 : 0;
  // Catches every id that starts with h, so a new award with such an id would be measured in
  // hours.
  if (id[0] == 'h') return hrs(st);
  if (id == "s10") return st.Sessions;
  if (id == "marathon") return st.Longest / 60;
  if (id == "streak3" || id == "streak7") return streak(st.Days);
  if (id == "night") return st.Night ? 1 : 0;
  return st.Clips;  // clip, clip10
}

std::vector<std::string> awardCheck(const std::string& exe, PlayStat& st, const Config& cfg, int64_t now) {
  std::vector<std::string> names;
  for (const Award& a : awards) {
    // An award already in Got stays earned and is not announced again, even if its progress later
    // drops, as a streak can when old days are trimmed.
    if (st.Got.count(a.id) || awardProgress(a, exe, st, cfg) < a.goal) continue;
    st.Got[a.id] = now;
    // The first award is recorded without a message.
    if (std::string(a.id) != "first") names.push_back(a.name);
  }
  return names;
}

std::pair<std::string, bool> gameOfExe(const std::string& exe, const Config& cfg) {
  if (exe.empty()) return {"", false};
  // The user's settings come before the library, so a name given there wins.
  if (auto it = cfg.games.find(exe); it != cfg.games.end()) return {it->second.name, true};
  auto [list, scanning] = libList();
  (void)scanning;
  if (list)
    for (const GamePtr& g : *list)
      if (g->Exe == exe) return {g->Name, true};
  return {"", false};
}

std::vector<std::string> playTick(const std::string& fgExe, int64_t now, const Config& cfg) {
  // Looked up before gPlay.mu is taken, so the library is not read under that lock.
  auto [game, isGame] = gameOfExe(fgExe, cfg);
  std::vector<std::string> toasts;
  std::string liveGame;
  {
    std::lock_guard<std::mutex> l(gPlay.mu);
    if (!isGame) {
      // A short switch to another program does not end the session: returning to the game after 2
      // minutes continues it, while after more than 300 seconds it is over.
      if (!gPlay.liveExe.empty() && now - gPlay.liveLast > kSessionGap) {
        gPlay.liveExe.clear();
        gPlay.liveGame.clear();
        gPlay.liveSecs = 0;
      }
      return {};
    }
    // A new program gets a null entry here, which is filled at once under the same lock.
    StatPtr& p = gPlay.stats[fgExe];
    if (!p) {
      p = std::make_shared<PlayStat>();
      p->First = now;
    }
    PlayStat& st = mutableStat(p);
    // Another game starts a new session at once, even within the gap, so going back and forth
    // between two games counts a session each time.
    if (gPlay.liveExe != fgExe || now - gPlay.liveLast > kSessionGap) {
      gPlay.liveExe = fgExe;
      gPlay.liveGame = game;
      gPlay.liveSecs = 0;
      st.Sessions++;
    }
    // A fixed amount per tick rather than the time since the last one, so a tick that comes late,
    // say after the computer slept, adds no idle hours.
    gPlay.liveSecs += kTick;
    gPlay.liveLast = now;
    st.Total += kTick;
    st.Last = now;
    st.Days[localDateKey(now)] += kTick;
    st.Longest = std::max(st.Longest, gPlay.liveSecs);
    int hour = os::localTime(now).hour;
    // Covers 2:00 to 4:59 local time.
    if (hour >= 2 && hour <= 4) st.Night = true;
    // Trimming waits for more than 130 days, then drops those before the date 120 days back, so it
    // does not run on each new day. Keys sort by date, which lets lower_bound find the cut.
    if (st.Days.size() > 130) {
      std::string cut = localDateKey(now, 120);
      st.Days.erase(st.Days.begin(), st.Days.lower_bound(cut));
    }
    // Runs after the totals are updated, so an award is earned on the very tick that reaches its
    // goal.
    for (const std::string& name : awardCheck(fgExe, st, cfg, now)) toasts.push_back(name);
    gPlay.changes++;
    liveGame = gPlay.liveGame;
  }
  for (std::string& t : toasts) t = "\U0001F3C6 " + t + " \u00B7 " + liveGame;
  return toasts;
}

std::pair<std::string, int64_t> curSession() {
  int64_t now = gPlayNow();
  std::lock_guard<std::mutex> l(gPlay.mu);
  // Stricter than the session gap: after 30 seconds without a tick nothing is shown, though the
  // session can still be continued.
  if (gPlay.liveExe.empty() || now - gPlay.liveLast > 30) return {"", 0};
  return {gPlay.liveGame, gPlay.liveSecs};
}

void playClip() {
  std::lock_guard<std::mutex> l(gPlay.mu);
  // The clip goes to the live session's game, even if another program is in front at the moment.
  // Its award follows at that game's next tick.
  if (gPlay.liveExe.empty()) return;
  auto it = gPlay.stats.find(gPlay.liveExe);
  if (it == gPlay.stats.end() || !it->second) return;
  mutableStat(it->second).Clips++;
  gPlay.changes++;
}

PlayStat playStatOf(const std::string& exe) {
  std::lock_guard<std::mutex> l(gPlay.mu);
  auto it = gPlay.stats.find(exe);
  // The record is copied under the lock, and an unknown program gives an empty one.
  return it == gPlay.stats.end() || !it->second ? PlayStat{} : *it->second;
}

std::map<std::string, std::pair<int64_t, int64_t>> playTotals() {
  std::map<std::string, std::pair<int64_t, int64_t>> out;
  std::lock_guard<std::mutex> l(gPlay.mu);
  for (const auto& [exe, p] : gPlay.stats)
    if (p) out[exe] = {p->Total, int64_t(p->Got.size())};
  return out;
}

std::string playFile() { return os::joinPath(dataDir(), "playtime.json"); }

void loadPlay() {
  // The file is read into a local map without the lock, which is taken only to swap the result in.
  std::map<std::string, StatPtr> stats;
  const std::string path = playFile();
  std::string text;
  if (os::isFile(path)) {
    bool readable = os::readFile(path, text, kMaxFile - 1);
    Json j;
    if (readable && parseJson(text, j) && j.is_object()) {
      for (auto it = j.begin(); it != j.end(); ++it) {
        if (it->is_null() || it.key().size() > kMaxKey) continue;
        wholeNumbers(*it);
        auto st = std::make_shared<PlayStat>();
        JsonReadErr err;
        // The error is not looked at, so the record is kept with whatever was read.
        takeJson(*it, *st, err);
        stats[it.key()] = std::move(st);
      }
    } else {
      // Too big or broken: kept for the user, never overwritten by the next save.
      keepAside(path, text, readable);
    }
  }
  std::lock_guard<std::mutex> l(gPlay.mu);
  gPlay.stats = std::move(stats);
  // What was just loaded needs no saving, so savePlay does nothing until a tick or a clip changes
  // a record.
  gPlay.saved = gPlay.changes;
}

void savePlay() {
  std::lock_guard<std::mutex> one(gSaveMu);
  std::map<std::string, StatPtr> copy;
  uint64_t version;
  {
    std::lock_guard<std::mutex> l(gPlay.mu);
    // Without changes since the last good write the file is left alone.
    if (gPlay.changes == gPlay.saved) return;
    copy = gPlay.stats;  // pointers only; a record that changes meanwhile is copied first
    version = gPlay.changes;
  }
  JsonWriter w;
  w.beginObject();
  for (const auto& [exe, p] : copy) {
    w.key(exe);
    writeJson(w, *p);
  }
  w.endObject();
  const std::string path = playFile(), tmp = path + ".tmp";
  // Writing beside the file and renaming afterwards leaves the old one whole if the write fails;
  // saved then stays behind.
  if (!os::writeFile(tmp, w.text(), true) || !os::renamePath(tmp, path)) return;  // tried again by the next save
  std::lock_guard<std::mutex> l(gPlay.mu);
  // Records the version copied, not the current one: with 7 at the copy and 9 now, saved becomes 7
  // and the next save writes the rest.
  gPlay.saved = std::max(gPlay.saved, version);
}

void playTracker() {
  loadPlay();
  for (;;) {
    auto start = std::chrono::steady_clock::now();
    do {
      std::this_thread::sleep_for(std::chrono::milliseconds(gPlayTickMs));
      // A new snapshot per tick, so changed settings count from the next tick on.
      Snapshot cfg = snapshot();
      std::string exe;
      {
        UiState& u = uiState();
        // Held only to copy the name, so playTick does not run under the UI lock.
        std::lock_guard<std::mutex> l(u.mu);
        exe = u.fgExe;
      }
      for (const std::string& t : playTick(exe, gPlayNow(), *cfg)) flash(t, 0xFFC400);
    } while (std::chrono::steady_clock::now() - start <= std::chrono::seconds(60));
    savePlay();
  }
}

void resetPlayForTest() {
  std::lock_guard<std::mutex> l(gPlay.mu);
  gPlay.stats.clear();
  gPlay.changes = gPlay.saved = 0;
  gPlay.liveExe.clear();
  gPlay.liveGame.clear();
  gPlay.liveSecs = gPlay.liveLast = 0;
}

}  // namespace om
