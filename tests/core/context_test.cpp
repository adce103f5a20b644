// The game-context step frame by frame on the fake desktop, with the calls it
// makes into other subsystems recorded.
#include <gtest/gtest.h>

#include "core/context.h"
#include "core/frame_hooks.h"
#include "core/hotkeys.h"
#include "core/store.h"
#include "core/ui_util.h"
#include "fakeos.h"
#include "os/fake_sys_host.h"

using namespace om;
using namespace std::chrono_literals;

namespace {

// What the replaced services were asked to do, in call order. Tests read the end of the log or
// compare it whole, so a new entry from any stub can change their expectations.
struct Calls {
  std::vector<std::string> log;  // "display:<id>", "timer:1", "plan:high", "cursor:apply", ...
  std::vector<unsigned> learned, boosted;
  std::vector<std::pair<std::string, std::string>> presence;
  // No logged entry equals "-", so the first request is recorded even when it asks for no profile.
  std::string display = "-";  // the last profile asked for
};

// Swaps the services of the context step for recorders and puts the real ones back afterwards.
// Tests choose the program in front with front(), advance the clock with FrameLoop and then read
// calls.
struct Context : ::testing::Test {
  Calls calls;
  ContextServices saved;
  ActionServices savedActions;
  void SetUp() override {
    test::freshUi();
    fakeos::resetSysFake();
    resetContext();
    // The services are global, so they are saved before the first stub goes in and restored in
    // TearDown; otherwise later tests would call lambdas holding a destroyed fixture.
    saved = contextServices();
    savedActions = actionServices();
    actionServices().voiceTick = [](const Config&) {};  // the voice switch is read, no engine runs
    ContextServices& s = contextServices();
    // Tasks run inside the call that hands them over, so their log entries are there when it
    // returns and no waiting is needed.
    s.runTask = [](std::function<void()> fn) { fn(); };
    s.learn = [this](unsigned pid, const std::string&) { calls.learned.push_back(pid); };
    s.boost = [this](unsigned pid) { calls.boosted.push_back(pid); };
    s.setDisplay = [this](const std::optional<DispProf>& p) {
      std::string d = "display:" + (p ? p->id + "/" + std::to_string(p->vibrance) : "");
      // A repeated request for the same profile is not logged, so the log shows changes only.
      // Night with vibrance 60 reads "display:night/60", and no profile reads "display:".
      if (calls.display != d) calls.log.push_back(d), calls.display = d;
      return true;
    };
    s.setTimer = [this](bool on) {
      // Only switching on is logged; a request to switch off leaves no trace in the log.
      if (on) calls.log.push_back("timer");
    };
    s.planStart = [this](const std::string& p) { calls.log.push_back("plan:" + p); };
    s.planEnd = [this] { calls.log.push_back("plan:back"); };
    s.planRestore = [this] { calls.log.push_back("plan:quit"); };
    s.applyCursor = [this](const CursorCfg&) { calls.log.push_back("cursor:apply"); };
    s.resetCursors = [this] { calls.log.push_back("cursor:reset"); };
    s.presence = [this](const std::string& g, const std::string& p, const Config&) { calls.presence.push_back({g, p}); };
    s.monitors = [] { return std::vector<Monitor>{{0, 0, 1920, 1080, true}}; };
    fakeos::desk([](fakeos::Desktop& d) {
      d.processes = {{10, "C:\\Games\\a\\alpha.exe"}, {11, "C:\\Games\\b\\beta.exe"}, {12, "C:\\w\\notepad.exe"},
                     {13, "C:\\Games\\o\\offgame.exe"}, {4242, "C:\\o\\ombrel.exe"}, {14, "C:\\p\\msedge.exe"}};
    });
  }
  void TearDown() override {
    contextServices() = saved;
    actionServices() = savedActions;
    resetContext();
  }
  // Puts a process in front in both fakes, the desktop's pid and the system's window handle.
  // Without a handle the pid doubles as one, so each program gets a different window.
  void front(unsigned pid, uintptr_t hwnd = 0) {
    fakeos::desk([&](fakeos::Desktop& d) { d.fgPid = pid; });
    std::lock_guard<std::mutex> l(fakeos::sysFake().mu);
    fakeos::sysFake().fg.hwnd = hwnd ? hwnd : pid;
  }
};

}  // namespace

// An entry marked off still counts as the program in front and keeps its name for the presence,
// but gets no boost, display profile or timer.
TEST_F(Context, OffEntriesAndPublishing) {
  update([](Config& c) {
    c.games["alpha.exe"].name = "Alpha";
    c.games["alpha.exe"].boost = true;
    c.games["offgame.exe"].name = "Off Game";
    c.games["offgame.exe"].boost = true;
    c.games["offgame.exe"].display = "night";
    c.games["offgame.exe"].off = true;
    c.perf.timer = true;
  });
  test::FrameLoop l;
  front(10);
  l.frame({}, 600ms);
  {
    std::lock_guard<std::mutex> g(uiState().mu);
    EXPECT_EQ(uiState().fgExe, "alpha.exe");
    EXPECT_EQ(uiState().profileExe, "alpha.exe");
  }
  EXPECT_EQ(calls.boosted, (std::vector<unsigned>{10}));
  EXPECT_EQ(calls.log.back(), "timer");
  front(13);
  // Cleared so that the empty log checked below speaks for the switch to the off entry alone.
  calls.log.clear();
  l.frame({}, 600ms);
  {
    std::lock_guard<std::mutex> g(uiState().mu);
    EXPECT_EQ(uiState().fgExe, "offgame.exe");
    EXPECT_EQ(uiState().profileExe, "");  // an off entry is no game in front
  }
  EXPECT_EQ(calls.boosted.size(), 1u);
  EXPECT_TRUE(calls.log.empty());  // no per-game profile, no timer
  l.frame({}, 4s);  // the presence still finds the off entry's name
  EXPECT_EQ(calls.presence.back().first, "Off Game");
  // The program's own windows start no learning; other programs do.
  front(4242);
  // Cleared after the program's own window comes to the front but before the frame runs, so only
  // what that frame starts is counted.
  calls.learned.clear();
  l.frame({}, 600ms);
  EXPECT_TRUE(calls.learned.empty());
  front(12);
  l.frame({}, 600ms);
  EXPECT_EQ(calls.learned, (std::vector<unsigned>{12}));
}

// The plan changes on entering and leaving play, not on each change of program. A switch from one
// game to another must not end the plan and start it again.
TEST_F(Context, PlanWhilePlaying) {
  update([](Config& c) {
    c.games["alpha.exe"].name = "Alpha";
    c.games["beta.exe"].name = "Beta";
    c.perf.plan = "high";
    c.perf.planPlay = true;
  });
  test::FrameLoop l;
  front(12);
  l.frame({}, 600ms);
  front(10);
  l.frame({}, 600ms);
  front(11);  // game to game: nothing changes
  l.frame({}, 600ms);
  // "display:" comes from the first frame, which asks for no profile; "plan:high" appears once
  // although two games were in front.
  EXPECT_EQ(calls.log, (std::vector<std::string>{"display:", "plan:high"}));
  front(12);
  l.frame({}, 600ms);
  EXPECT_EQ(calls.log.back(), "plan:back");

  // Switching the play plan off while a game's plan is in force puts the old one back.
  front(10);
  l.frame({}, 600ms);
  EXPECT_EQ(calls.log.back(), "plan:high");
  update([](Config& c) { c.perf.planPlay = false; });
  // The program in front has not changed, so the changed setting alone must end the plan.
  l.frame({}, 600ms);
  EXPECT_EQ(calls.log.back(), "plan:back");
  // So does quitting with a game in front.
  update([](Config& c) { c.perf.planPlay = true; });
  l.frame({}, 600ms);
  EXPECT_EQ(calls.log.back(), "plan:high");
  // Quitting goes through planRestore, not the planEnd used when a game leaves the front, hence
  // "plan:quit" instead of "plan:back".
  restorePlayPlan();
  EXPECT_EQ(calls.log.back(), "plan:quit");
}

TEST_F(Context, DisplayProfiles) {
  // The last number is the vibrance, which the log prints after the id, so it shows that the whole
  // profile arrived and not just its name.
  DispProf night{"night", "Night", 0, 0, 0, 0, 0, 60}, vivid{"vivid", "Vivid", 0, 0, 0, 0, 0, 50};
  update([&](Config& c) {
    c.display.profiles = {night, vivid};
    c.games["alpha.exe"].display = "vivid";
  });
  {
    std::lock_guard<std::mutex> g(uiState().mu);
    uiState().dispManual = "night";
  }
  test::FrameLoop l;
  front(12);
  l.frame({}, 600ms);
  front(10);
  l.frame({}, 600ms);
  front(12);
  l.frame({}, 600ms);
  // The manual choice holds outside games, the game's own profile overrides it in front, and
  // leaving the game brings the manual one back.
  EXPECT_EQ(calls.log, (std::vector<std::string>{"display:night/60", "display:vivid/50", "display:night/60"}));
  // An unsaved test profile applies when the manual choice names it.
  {
    std::lock_guard<std::mutex> g(uiState().mu);
    uiState().dispManual = "test";
    // This profile is not in the saved list, so its vibrance of 77 can only come from the preview.
    uiState().dispPreview = std::make_shared<DispProf>(DispProf{"test", "Test", 0, 0, 0, 0, 0, 77});
  }
  l.frame({}, 600ms);
  EXPECT_EQ(calls.log.back(), "display:test/77");
}

TEST_F(Context, CursorRule) {
  update([](Config& c) {
    c.cursor.on = true;
    c.games["alpha.exe"].cursor = "normal";
  });
  test::FrameLoop l;
  front(12);
  l.frame({}, 600ms);
  front(10);
  l.frame({}, 600ms);
  EXPECT_TRUE(gameCursorNormal());
  front(12);
  l.frame({}, 600ms);
  // Display requests land in the same log, so the cursor entries are picked out before comparing.
  std::vector<std::string> cursor;
  for (auto& s : calls.log)
    if (s.rfind("cursor:", 0) == 0) cursor.push_back(s);
  // The first frame, with no game in front, makes no cursor call. Entering the game resets the
  // cursors and leaving applies the custom ones again.
  EXPECT_EQ(cursor, (std::vector<std::string>{"cursor:reset", "cursor:apply"}));
}

TEST_F(Context, PresencePhrases) {
  test::FrameLoop l;
  front(14);  // the panel in an Edge window, polled just now on the zoom tab
  {
    std::lock_guard<std::mutex> g(uiState().mu);
    uiState().panelTab = "scope";
    // The next frame moves the clock 4 s ahead, so a poll stamped 4 s from now is fresh when that
    // frame looks at it.
    uiState().tabTime = l.t + 4s;
  }
  l.frame({}, 4s);
  EXPECT_EQ(calls.presence.back(), (std::pair<std::string, std::string>{"", "Setting up zoom"}));
  l.frame({}, 5s);  // five seconds after the last poll
  EXPECT_EQ(calls.presence.back().second, "");
  update([](Config& c) { c.voice.on = true; });
  front(12);
  l.frame({}, 5s);
  // With the panel no longer in front, the phrase comes from the voice switch and not from the
  // open tab.
  EXPECT_EQ(calls.presence.back().second, "Trying out voices");
  EXPECT_EQ(tabPhrases.size(), 18u);
}

TEST_F(Context, FullscreenGame) {
  std::string longTitle;
  for (int i = 0; i < 250; i++) longTitle += "é";  // 500 bytes
  {
    auto& f = fakeos::sysFake();
    std::lock_guard<std::mutex> g(f.mu);
    f.rects[1] = {0, 0, 1920, 1080};
    f.rects[2] = {0, 0, 1280, 720};
    f.titles[1] = "  Fake Game  ";
    // Reaches ten pixels past the monitor on every side, and still counts as fullscreen.
    f.rects[3] = {-10, -10, 1930, 1090};
    f.titles[3] = longTitle;
  }
  std::vector<Monitor> mons{{0, 0, 1920, 1080, true}};
  struct Case {
    uintptr_t hwnd;
    const char* exe;
    std::string want;
  } cases[] = {{1, "fakegame.exe", "Fake Game"}, {2, "fakegame.exe", ""},  {1, "vlc.exe", ""},
               {1, "chrome.exe", ""},            {1, "", ""},              {0, "fakegame.exe", ""},
               {4, "fakegame.exe", ""},          {3, "x.exe", std::string(60, 'x')}};
  for (const Case& k : cases) {
    std::string got = fullscreenGame(k.hwnd, k.exe, mons);
    if (k.hwnd == 3) {
      EXPECT_EQ(got.size(), 60u);  // 30 whole characters, valid UTF-8
      EXPECT_EQ(got, longTitle.substr(0, 60));
    } else {
      EXPECT_EQ(got, k.want) << k.hwnd << " " << k.exe;
    }
  }
  // No title: the program name without ".exe".
  {
    auto& f = fakeos::sysFake();
    std::lock_guard<std::mutex> g(f.mu);
    // Trimming leaves nothing of this title, so it counts as missing.
    f.titles[1] = " ";
  }
  EXPECT_EQ(fullscreenGame(1, "fakegame.exe", mons), "fakegame");
  // An odd cut: a 3-byte character across byte 60 is left out whole.
  {
    auto& f = fakeos::sysFake();
    std::lock_guard<std::mutex> g(f.mu);
    // The euro sign takes bytes 60 to 62, so a plain cut at 60 would keep one byte of it and leave
    // invalid UTF-8.
    f.titles[1] = std::string(59, 'a') + "€b";
  }
  EXPECT_EQ(fullscreenGame(1, "fakegame.exe", mons), std::string(59, 'a'));
}
