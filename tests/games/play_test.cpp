/*
 * Checks the play tracker by feeding it ticks with made-up times, so hours and days of play pass
 * at once. Each playTick call credits 5 seconds to the program in front, extends or starts a
 * session, and returns the toasts of newly reached awards; playStatOf and playTotals show what was
 * recorded. Other tests write the play file by hand or make a save fail, and then look at what
 * loadPlay and savePlay make of it. The tracker is one shared state, so freshPlay has to come
 * before each script.
 */
#include <time.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "core/store.h"
#include "fakeos.h"
#include "fakepc.h"
#include "games/library.h"
#include "games/play.h"

using namespace om;

namespace {

// Central European time: daylight saving from the last Sunday of March.
void europeTime() {
  ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  ::tzset();
}

// Unix seconds of a local time.
int64_t at(int y, int mo, int d, int h, int mi = 0, int s = 0) {
  struct tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  // Leaves it to mktime to work out whether summer time applies on that date. A fixed 0 would
  // shift times after the change in March by an hour.
  tm.tm_isdst = -1;
  return int64_t(::mktime(&tm));
}

// Reads the bytes as they are, without changing line ends. A missing file gives an empty text, so
// a comparison with real content fails.
std::string readText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// A fresh data folder, a fresh tracker, the fake PC's library (hl.exe is
// "Counter-Strike") and two games of the settings.
Config freshPlay() {
  // The library is scanned once per test process and kept, since the tests only read it. The
  // settings used for the scan are replaced again below.
  static bool scanned = [] {
    fakepc::make();
    fakepc::freshSettings();
    scanLibrary();
    return true;
  }();
  (void)scanned;
  europeTime();
  // Clears failures that an earlier test may have left switched on, which would otherwise make
  // this test's saves fail.
  fakeos::failCall("writeFile", false);
  fakeos::failCall("renamePath", false);
  fakepc::freshSettings();
  // The tracker lives in memory, so a new data folder alone would leave the previous case's totals
  // in place.
  resetPlayForTest();
  Config c = defaultConfig();
  c.games["a.exe"].name = "Alpha";
  c.games["b.exe"].name = "Bravo";
  return c;
}

// Collects the toasts of all its ticks in order. A check of the whole list therefore also proves
// that nothing else was shown.
struct Ticker {
  std::vector<std::string> toasts;
  // Ticks of a program every 5 s from `from` to `to` inclusive.
  void ticks(const std::string& exe, int64_t from, int64_t to, const Config& c) {
    // Both ends count: from t0 + 5 to t0 + 60 there are 12 ticks, which make 60 seconds of play.
    for (int64_t t = from; t <= to; t += 5)
      for (auto& s : playTick(exe, t, c)) toasts.push_back(s);
  }
};

}  // namespace

// Each case has a script that sends ticks and a check that looks at the result. The script gets
// the Config by reference, because some cases change the settings between two ticks, as a user
// could while playing.
TEST(PlayTracker, TickScripts) {
  const int64_t t0 = at(2026, 3, 1, 10);
  struct Case {
    const char* name;
    std::function<void(Ticker&, Config&)> script;
    std::function<void(const Ticker&)> check;
  };
  const std::string dialed = "\U0001F3C6 Dialed in \u00B7 Counter-Strike";
  const Case cases[] = {
      {"a game in front for 60 s: 12 ticks, first recorded without a toast",
       [&](Ticker& r, Config& c) { r.ticks("a.exe", t0 + 5, t0 + 60, c); },
       [&](const Ticker& r) {
         PlayStat s = playStatOf("a.exe");
         EXPECT_EQ(s.Total, 60);
         EXPECT_EQ(s.Sessions, 1);
         EXPECT_EQ(s.Longest, 60);
         EXPECT_EQ(s.First, t0 + 5);
         EXPECT_EQ(s.Last, t0 + 60);
         EXPECT_EQ(s.Got.count("first"), 1u);
         EXPECT_EQ(s.Got.count("set"), 1u);  // a.exe has its own settings
         EXPECT_EQ(r.toasts, std::vector<std::string>{"\U0001F3C6 Dialed in \u00B7 Alpha"});
         EXPECT_EQ(s.Days.at("2026-03-01"), 60);
       }},
      {"A, B and back to A within a minute: three sessions",
       [&](Ticker& r, Config& c) {
         r.ticks("a.exe", t0, t0 + 15, c);
         r.ticks("b.exe", t0 + 20, t0 + 35, c);
         r.ticks("a.exe", t0 + 40, t0 + 55, c);
       },
       [&](const Ticker&) {
         // A's two visits are only 25 seconds apart, yet they are two sessions because B came
         // between them. Each has 4 ticks, so the longest is 20 seconds; joined they would make
         // 40.
         EXPECT_EQ(playStatOf("a.exe").Sessions, 2);
         EXPECT_EQ(playStatOf("b.exe").Sessions, 1);
         EXPECT_EQ(playStatOf("a.exe").Longest, 20);
       }},
      {"away 4 minutes continues the session, 6 minutes starts a new one",
       [&](Ticker& r, Config& c) {
         r.ticks("a.exe", t0, t0 + 25, c);
         // An empty name stands for no game in front. Unlike another game, it doesn't end the
         // session at once.
         r.ticks("", t0 + 30, t0 + 265, c);
         r.ticks("a.exe", t0 + 265, t0 + 265, c);  // 240 s after the last tick
         r.ticks("b.exe", t0 + 270, t0 + 270, c);
         r.ticks("b.exe", t0 + 630, t0 + 630, c);  // 360 s after
       },
       [&](const Ticker&) {
         EXPECT_EQ(playStatOf("a.exe").Sessions, 1);
         // Seven ticks make 35 seconds: the time away is bridged but not counted as play.
         EXPECT_EQ(playStatOf("a.exe").Longest, 35);
         EXPECT_EQ(playStatOf("b.exe").Sessions, 2);
       }},
      {"a tick at 04:59 local time is night play",
       [&](Ticker& r, Config& c) { r.ticks("a.exe", at(2026, 3, 2, 4, 59, 55), at(2026, 3, 2, 4, 59, 55), c); },
       [&](const Ticker& r) {
         EXPECT_TRUE(playStatOf("a.exe").Night);
         EXPECT_EQ(r.toasts.back(), "\U0001F3C6 Night owl \u00B7 Alpha");
       }},
      {"a tick at 05:00 is not",
       [&](Ticker& r, Config& c) { r.ticks("a.exe", at(2026, 3, 2, 5), at(2026, 3, 2, 5), c); },
       [&](const Ticker&) { EXPECT_FALSE(playStatOf("a.exe").Night); }},
      {"300 s on three days and 200 s on the fourth: streak 3, reached at the third day's 300th second",
       [&](Ticker& r, Config& c) {
         // On days 1 and 2 the end is second 60, which mktime carries over to 20:05:00, giving 60
         // ticks or 300 seconds. Day 3 stops one tick earlier at 295, so the single tick after it
         // must be the one that completes the streak.
         for (int d = 1; d <= 3; d++) r.ticks("a.exe", at(2026, 3, d, 20, 0, 5), at(2026, 3, d, 20, 4, d < 3 ? 60 : 55), c);
         EXPECT_EQ(r.toasts.size(), 1u) << "only Dialed in so far";
         r.ticks("a.exe", at(2026, 3, 3, 20, 5), at(2026, 3, 3, 20, 5), c);
         EXPECT_EQ(r.toasts.back(), "\U0001F3C6 On a roll \u00B7 Alpha");
         r.ticks("a.exe", at(2026, 3, 4, 20, 0, 5), at(2026, 3, 4, 20, 3, 20), c);
       },
       [&](const Ticker&) {
         PlayStat s = playStatOf("a.exe");
         EXPECT_EQ(s.Days.at("2026-03-03"), 300);
         EXPECT_EQ(s.Days.at("2026-03-04"), 200);
         EXPECT_EQ(streak(s.Days), 3);
         EXPECT_EQ(s.Got.count("streak7"), 0u);
       }},
      {"a games entry reaches Dialed in at its next tick, with the game's name",
       [&](Ticker& r, Config& c) {
         r.ticks("hl.exe", t0, t0, c);
         EXPECT_TRUE(r.toasts.empty());
         // The game was known from the library alone until now. The award for having settings is
         // looked at on each tick, so it comes with the next one and not only when a session
         // starts.
         c.games["hl.exe"].name = "Counter-Strike";
         r.ticks("hl.exe", t0 + 5, t0 + 5, c);
       },
       [&](const Ticker& r) { EXPECT_EQ(r.toasts, std::vector<std::string>{dialed}); }},
      {"a games entry wins even when off and nameless",
       [&](Ticker& r, Config& c) {
         // Using the key creates the entry, with an empty name. The toast then ends in nothing
         // after the dot, which shows that the library's name is not used in its place.
         c.games["hl.exe"].off = true;
         r.ticks("hl.exe", t0, t0, c);
       },
       [&](const Ticker& r) {
         EXPECT_EQ(r.toasts, std::vector<std::string>{"\U0001F3C6 Dialed in \u00B7 "});
         EXPECT_EQ(gameOfExe("hl.exe", defaultConfig()), (std::pair<std::string, bool>{"Counter-Strike", true}));
       }},
      {"a program of no game is never credited",
       [&](Ticker& r, Config& c) { r.ticks("notepad.exe", t0, t0 + 600, c); },
       [&](const Ticker& r) {
         // The 121 ticks must not even leave an empty entry behind.
         EXPECT_TRUE(playTotals().empty());
         EXPECT_TRUE(r.toasts.empty());
         EXPECT_FALSE(gameOfExe("", defaultConfig()).second);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Config c = freshPlay();
    Ticker r;
    k.script(r, c);
    k.check(r);
  }
}

TEST(PlayTracker, DayTableAndStreakDates) {
  // 130 entries after the tick are kept; 131 lose those older than 120 days.
  for (int old : {129, 130}) {
    SCOPED_TRACE(old);
    Config c = freshPlay();
    const int64_t now = at(2026, 9, 1, 12);
    std::string days;
    // Writes one day per step, starting 200 days back. With 130 days the last is 71 days back, and
    // the tick adds today as the 131st.
    for (int d = 0; d < old; d++) days += (d ? "," : "") + ("\"" + localDateKey(now, 200 - d) + "\":60");
    fakepc::put(playFile(), R"({"a.exe":{"total":100,"days":{)" + days + "}}}");
    loadPlay();
    Ticker().ticks("a.exe", now, now, c);
    PlayStat s = playStatOf("a.exe");
    if (old == 129) {
      EXPECT_EQ(s.Days.size(), 130u);
    } else {
      // Days 200 to 121 back are 80 entries. The 50 from 120 to 71 back stay and today makes 51,
      // so the day exactly 120 back is kept.
      EXPECT_EQ(s.Days.size(), 131u - 80u);  // 200..121 days back are gone
      EXPECT_EQ(s.Days.begin()->first, localDateKey(now, 120));
    }
  }
  struct Row {
    std::map<std::string, int64_t> days;
    int64_t want;
  };
  // streak gives the longest run and not the latest: in the third row the run of two wins over the
  // single day after the gap. A day needs 300 seconds to count, so 299 doesn't extend the run in
  // the leap year row.
  const Row rows[] = {
      {{}, 0},
      {{{"2026-03-28", 300}, {"2026-03-29", 300}, {"2026-03-30", 300}}, 3},  // across the clock change
      {{{"2025-12-31", 400}, {"2026-01-01", 400}, {"2026-01-03", 400}}, 2},
      {{{"2024-02-28", 300}, {"2024-02-29", 300}, {"2024-03-01", 300}, {"2024-03-02", 299}}, 3},
      {{{"2026-02-28", 300}, {"2026-02-29", 300}, {"2026-03-01", 300}}, 2},  // no such date: passed over
      {{{"2026-03-01", 300}, {"x", 900}, {"2026-03-02", 300}}, 2},
  };
  for (const Row& r : rows) EXPECT_EQ(streak(r.days), r.want) << r.days.size() << " days";
}

// The night of the change makes 29 March 23 hours long, so days counted in steps of 24 hours could
// slip near midnight. Each evening has 60 ticks, exactly the 300 seconds that a day needs.
TEST(PlayTracker, StreakAcrossTheClockChangeFromTicks) {
  Config c = freshPlay();
  Ticker r;
  // Late evening ticks on the days around the change to summer time.
  for (int d = 28; d <= 30; d++) r.ticks("a.exe", at(2026, 3, d, 23, 50), at(2026, 3, d, 23, 54, 55), c);
  PlayStat s = playStatOf("a.exe");
  EXPECT_EQ(s.Days.size(), 3u);
  EXPECT_EQ(streak(s.Days), 3);
  EXPECT_EQ(s.Got.count("streak3"), 1u);
}

TEST(PlayTracker, SavingAndLoading) {
  Config c = freshPlay();
  const std::string file = playFile();
  const int64_t t0 = at(2026, 3, 1, 10);
  Ticker r;
  r.ticks("a.exe", t0, t0 + 55, c);
  savePlay();
  const std::string first = readText(file);
  // The keys are in alphabetical order, which this text relies on. The file may be read and
  // written by its owner only.
  EXPECT_NE(first.find(R"("a.exe":{"clips":0,"days":{"2026-03-01":60},"first":)"), std::string::npos) << first;
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // A write or a rename that fails leaves the old file whole; the next save
  // holds the ticks the failed ones missed.
  for (const char* call : {"writeFile", "renamePath"}) {
    SCOPED_TRACE(call);
    r.ticks("a.exe", t0 + 60, t0 + 60, c);
    fakeos::failCall(call);
    savePlay();
    // Switched off before the next round, so that each round tests one failing call.
    fakeos::failCall(call, false);
    EXPECT_EQ(readText(file), first);
  }
  // A failed save must leave the data marked as unsaved, or this call would find nothing to do.
  // The total is then 60 seconds plus one tick from each failed round, 70.
  savePlay();  // nothing changed since, yet the lost ticks are written
  resetPlayForTest();
  loadPlay();
  EXPECT_EQ(playStatOf("a.exe").Total, 70);

  // A stale ".tmp" of a killed run is ignored.
  fakepc::put(file + ".tmp", "{\"a.exe\":{\"total\":5");
  resetPlayForTest();
  loadPlay();
  EXPECT_EQ(playStatOf("a.exe").Total, 70);
}

TEST(PlayTracker, UnusableFilesAreKeptAside) {
  struct Row {
    const char* name;
    std::string text;
  };
  std::string big = R"({"a.exe":{"total":5}})";
  // Padding with spaces keeps the JSON valid, so this file is refused for its size alone. It is
  // exactly 8 MiB, which is already too big.
  big.resize(8388608, ' ');
  const Row rows[] = {
      {"broken", R"({"a.exe":{"total":5)"},
      {"not an object", R"([1,2])"},
      {"8 MiB", big},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Config c = freshPlay();
    fakepc::put(playFile(), row.text);
    loadPlay();
    EXPECT_TRUE(playTotals().empty());
    // The user's text must survive under the name ".bad", because the next save writes a new file
    // in the old place. The second check below makes sure that this save leaves the copy alone.
    EXPECT_EQ(readText(playFile() + ".bad"), row.text);
    Ticker().ticks("a.exe", 1000, 1000, c);
    savePlay();
    EXPECT_EQ(readText(playFile() + ".bad"), row.text);
    EXPECT_NE(readText(playFile()).find("\"total\":5"), std::string::npos);
  }
}

// One odd entry must not cost the user the rest of the file: the null and the 121-character name
// are dropped, and a.exe is kept. Numbers too big for int64_t become its limits, since converting
// them directly is undefined in C++, and 12.9 loses its fraction.
TEST(PlayTracker, LoadDropsNullsAndLongKeysAndClampsNumbers) {
  Config c = freshPlay();
  fakepc::put(playFile(), R"({"gone.exe":null,")" + std::string(121, 'x') + R"(":{"total":5},)" +
                              R"("a.exe":{"total":1e300,"sessions":-1e300,"longest":12.9,"days":{"2026-03-01":1e30},)" +
                              R"("got":{"first":17}}})");
  loadPlay();
  auto totals = playTotals();
  ASSERT_EQ(totals.size(), 1u);
  PlayStat s = playStatOf("a.exe");
  EXPECT_EQ(s.Total, INT64_MAX);
  EXPECT_EQ(s.Sessions, INT64_MIN);
  EXPECT_EQ(s.Longest, 12);
  EXPECT_EQ(s.Days.at("2026-03-01"), INT64_MAX);
  EXPECT_EQ(s.Got.at("first"), 17);
}

TEST(PlayTracker, LiveSessionAndClips) {
  Config c = freshPlay();
  int64_t now = 100000;
  // Replaces the tracker's clock so that the test decides what time it is. The function refers to
  // the local now, so the real clock has to be put back before the test ends.
  gPlayNow = [&] { return now; };
  playClip();  // no session: nothing to count
  EXPECT_TRUE(playTotals().empty());
  Ticker r;
  r.ticks("a.exe", now - 25, now, c);
  EXPECT_EQ(curSession(), (std::pair<std::string, int64_t>{"Alpha", 30}));
  // After 31 seconds without a tick the session is no longer shown as running, although it can
  // still be continued and still takes clips.
  now += 31;
  EXPECT_EQ(curSession(), (std::pair<std::string, int64_t>{"", 0}));
  r.ticks("", now, now, c);
  playClip();  // the session lives on for 300 s after its last tick
  EXPECT_EQ(playStatOf("a.exe").Clips, 1);
  // This tick comes 331 seconds after the last one of a.exe and ends the session. The clock still
  // stands at 31 seconds, so it is the tick that makes the next clip go uncounted.
  r.ticks("", now + 300, now + 300, c);
  playClip();
  EXPECT_EQ(playStatOf("a.exe").Clips, 1);
  r.ticks("a.exe", now + 305, now + 305, c);
  EXPECT_EQ(r.toasts.back(), "\U0001F3C6 Highlight \u00B7 Alpha") << "reached at the next tick in front";
  gPlayNow = [] { return int64_t(::time(nullptr)); };
}
