// The UI thread's frame loop on the fake desktop with a fake clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/frame.h"
#include "core/store.h"
#include "core/tray.h"
#include "core/ui.h"
#include "core/ui_util.h"
#include "fakeos.h"
#include "os/files.h"

using namespace om;
using namespace std::chrono_literals;

namespace {

// A clock the test moves by hand; counts how often the frame reads it.
struct FakeClock {
  // Starting 1000 hours past the clock's zero keeps test times well apart from a default
  // time_point, which is that zero.
  UiClock::time_point t = UiClock::time_point{} + 1000h;
  int reads = 0;
};

// Runs the UI loop one frame at a time, with time standing still until a test moves it. The clock
// function holds a pointer to this object, so a Loop must stay where it was built and not be
// copied.
struct Loop {
  FakeClock clock;
  UiLoop u;
  int waitMs = 0;
  explicit Loop(std::function<bool()> pick = nullptr) {
    u.clock = [this] {
      clock.reads++;
      return clock.t;
    };
    // Decides what a frame takes when a tray command and the closed quit signal are both waiting:
    // true takes the command, false quits.
    u.pickTray = pick ? pick : [] { return true; };
    // This creates the windows and the tray icon and raises the overlays once, so tests that count
    // raises call forgetRaises afterwards.
    uiStart(u);
  }
  bool frame() { return uiFrame(u, waitMs); }
  // The time counts from the start, not from the last call: at(2ms) after at(1ms) moves the clock
  // by one millisecond.
  void at(UiClock::duration d) { clock.t = UiClock::time_point{} + 1000h + d; }
};

// Turns the desktop's record of raises into class names, oldest first. The record keeps growing,
// so a second round of eight makes 16 entries unless forgetRaises is called between.
std::vector<std::string> raisedClasses() {
  std::vector<std::string> r;
  fakeos::desk([&](fakeos::Desktop& d) {
    for (int i : d.raised) r.push_back(d.windows[size_t(i)].cls);
  });
  return r;
}

// Marks the overlay windows of these classes shown (all of them without any),
// as if each had something to show.
void showOverlays(const std::vector<std::string>& classes = {}) {
  fakeos::desk([&](fakeos::Desktop& d) {
    for (auto& w : d.windows)
      if (classes.empty() || std::find(classes.begin(), classes.end(), w.cls) != classes.end()) w.shown = true;
  });
}

// Forgets the raises so far (those of the start).
void forgetRaises() {
  fakeos::desk([](fakeos::Desktop& d) { d.raised.clear(); });
}

// Lowest window first. Every raise puts a window above the others, so the last name here ends on
// top.
const std::vector<std::string> kTopmostOrder = {"TMX_Dim",   "TMX_Scope", "TMX_Cross", "TMX_Mic",
                                                "TMX_Toast", "TMX_Hud",   "TMX_Keys",  "TMX_Notes"};

class Ui : public ::testing::Test {
 protected:
  void SetUp() override { test::freshUi(); }
};

}  // namespace

TEST_F(Ui, StartMakesTheEightOverlaysThenTheTray) {
  Loop l;
  std::vector<std::string> made;
  bool icon = false;
  std::string tip;
  fakeos::desk([&](fakeos::Desktop& d) {
    for (auto& w : d.windows) made.push_back(w.cls);
    icon = d.trayIcon;
    tip = d.trayTip;
  });
  // Creation order is not stacking order: TMX_Cross is made first, yet the first round of raises
  // begins with TMX_Dim.
  EXPECT_EQ(made, (std::vector<std::string>{"TMX_Cross", "TMX_Scope", "TMX_Dim", "TMX_Mic", "TMX_Toast", "TMX_Hud",
                                            "TMX_Keys", "TMX_Notes"}));
  EXPECT_TRUE(icon);
  EXPECT_EQ(tip, "TALMERIC Ombrel");
  // Put in their order once, hidden as they are.
  EXPECT_EQ(raisedClasses(), kTopmostOrder);
}

TEST(Periodic, EachStepRunsOnlyWhenStrictlyMoreThanItsIntervalPassed) {
  struct Row {
    Step step;
    UiClock::duration every;
  };
  const Row rows[] = {{Step::Monitors, 5s},    {Step::GameContext, 500ms}, {Step::Presence, 4s},
                      {Step::KeepRunning, 300ms}, {Step::SfxKeepAlive, 3s}, {Step::Voice, 200ms},
                      {Step::Topmost, 1500ms}};
  for (const Row& r : rows) {
    SCOPED_TRACE(int(r.step));
    Periodic p;
    UiClock::time_point t0{};  // even at the clock's zero, a step that never ran is due
    EXPECT_TRUE(p.due(r.step, t0));
    EXPECT_FALSE(p.due(r.step, t0));
    // Exactly the interval is not enough; one nanosecond more, on the next line, is.
    EXPECT_FALSE(p.due(r.step, t0 + r.every));
    EXPECT_TRUE(p.due(r.step, t0 + r.every + 1ns));
    // Measured from its own last run, not from the first.
    EXPECT_FALSE(p.due(r.step, t0 + r.every * 2));
    // The last run was at the interval plus 1 ns. For 5 s that means 10 s is 1 ns short of being
    // due, while 10 s + 2 ns is 1 ns past it.
    EXPECT_TRUE(p.due(r.step, t0 + r.every * 2 + 2ns));
    // Asked to run again (the display key does this for the game context): due at once.
    p.rerun(r.step);
    EXPECT_TRUE(p.due(r.step, t0 + r.every * 2 + 3ns));
  }
}

TEST_F(Ui, FirstFrameRunsEveryOwedStepReadsTheClockOnceAndWaits8ms) {
  // The primary monitor is listed second here, so finding it at index 0 below shows that the frame
  // stored the sorted list.
  fakeos::desk([](fakeos::Desktop& d) { d.monitors = {{1920, 0, 1280, 1024, false}, {0, 0, 1920, 1080, true}}; });
  Loop l;
  forgetRaises();
  showOverlays();
  ASSERT_TRUE(l.frame());
  // A single reading serves the whole frame, so its steps all judge by the same moment.
  EXPECT_EQ(l.clock.reads, 1);
  EXPECT_EQ(l.waitMs, 8);
  EXPECT_EQ(raisedClasses(), kTopmostOrder);
  {
    // The inner block gives the lock back before more frames run, since those frames work on the
    // same state.
    std::lock_guard<std::mutex> g(uiState().mu);
    ASSERT_EQ(uiState().monitors.size(), 2u);
    EXPECT_TRUE(uiState().monitors[0].Primary);
  }
  for (int i = 1; i <= 5; i++) {
    l.at(i * 1ms);
    ASSERT_TRUE(l.frame());
  }
  // One frame at the start and five in the loop, with one reading each.
  EXPECT_EQ(l.clock.reads, 6);
  EXPECT_EQ(raisedClasses().size(), 8u);  // not again within 1.5 s
}

TEST_F(Ui, TopmostOrderIsReassertedEvery1_5s) {
  Loop l;
  forgetRaises();
  showOverlays();
  l.frame();
  // 1500 ms is exactly the interval and so not yet due: the count stays at 8 here and reaches 16
  // one millisecond later.
  l.at(1500ms);
  l.frame();
  EXPECT_EQ(raisedClasses().size(), 8u);
  l.at(1501ms);
  l.frame();
  std::vector<std::string> r = raisedClasses();
  ASSERT_EQ(r.size(), 16u);
  EXPECT_EQ(std::vector<std::string>(r.begin() + 8, r.end()), kTopmostOrder);
  // The notes panel ends on top and the dim layer lowest.
  std::vector<std::string> z;
  fakeos::desk([&](fakeos::Desktop& d) {
    for (int i : d.zOrder) z.push_back(d.windows[size_t(i)].cls);
  });
  EXPECT_EQ(z, kTopmostOrder);
}

TEST_F(Ui, OnlyShownOverlaysAreRaisedAndOneJustShownIsRaisedWithTheOthersAtOnce) {
  Loop l;
  forgetRaises();
  l.frame();
  EXPECT_TRUE(raisedClasses().empty());  // nothing shows: nothing to raise
  l.at(1ms);
  // The round at time 0 found nothing to raise. These two became visible since then, which starts
  // an extra round outside the interval.
  showOverlays({"TMX_Hud", "TMX_Cross"});
  l.frame();
  EXPECT_EQ(raisedClasses(), (std::vector<std::string>{"TMX_Cross", "TMX_Hud"}));
  l.at(2ms);
  l.frame();
  EXPECT_EQ(raisedClasses().size(), 2u);  // shown before: not again until 1.5 s have passed
  // The interval still counts from the step's run at 0, not from the extra round at 1 ms. Counted
  // from there, 1501 ms would be exactly 1500 and not yet due.
  l.at(1501ms);
  l.frame();
  EXPECT_EQ(raisedClasses().size(), 4u);
  l.at(1502ms);
  // One new overlay makes all three rise again, from 4 entries to 7. Raised alone, the dim layer
  // would end up above the crosshair and the HUD.
  showOverlays({"TMX_Dim"});
  l.frame();
  std::vector<std::string> r = raisedClasses();
  EXPECT_EQ(std::vector<std::string>(r.begin() + 4, r.end()),
            (std::vector<std::string>{"TMX_Dim", "TMX_Cross", "TMX_Hud"}));
}

TEST_F(Ui, MonitorListIsRefreshedAfterMoreThan5sAndFollowsTheSettingsKey) {
  fakeos::desk([](fakeos::Desktop& d) { d.monitors = {{0, 0, 1920, 1080, true}}; });
  update([](Config& c) { c.monitor = 1; });
  Loop l;
  l.frame();
  EXPECT_EQ(l.u.frame.mon.W, 1920);  // index 1 is beyond the list: the primary
  fakeos::desk([](fakeos::Desktop& d) { d.monitors = {{0, 0, 1920, 1080, true}, {1920, 0, 2560, 1440, false}}; });
  // The second monitor already exists, but the stored list is exactly 5 s old and still in use, so
  // index 1 keeps falling back. One millisecond later the list is read again and the index finds
  // the new monitor.
  l.at(5s);
  l.frame();
  EXPECT_EQ(l.u.frame.mon.W, 1920);
  l.at(5s + 1ms);
  l.frame();
  EXPECT_EQ(l.u.frame.mon.W, 2560);
  std::lock_guard<std::mutex> g(uiState().mu);
  EXPECT_EQ(uiState().monitors.size(), 2u);
}

TEST_F(Ui, MonitorsArePrimaryFirstAndNeverEmpty) {
  fakeos::desk([](fakeos::Desktop& d) {
    // The primary comes last in the system's order and must be moved to the front.
    d.monitors = {{-1280, 0, 1280, 1024, false}, {3840, 0, 800, 600, false}, {0, 0, 3840, 2160, true}};
  });
  std::vector<Monitor> m = monitors();
  ASSERT_EQ(m.size(), 3u);
  EXPECT_TRUE(m[0].Primary);
  EXPECT_EQ(m[0].W, 3840);
  EXPECT_FALSE(m[1].Primary);
  EXPECT_FALSE(m[2].Primary);

  // When the system reports no monitor, the screen size gives a single primary one at the origin,
  // so callers can rely on index 0.
  fakeos::desk([](fakeos::Desktop& d) {
    d.monitors.clear();
    d.screenW = 1366;
    d.screenH = 768;
  });
  m = monitors();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_TRUE(m[0].Primary);
  EXPECT_EQ(m[0].X, 0);
  EXPECT_EQ(m[0].W, 1366);
  EXPECT_EQ(m[0].H, 768);
}

TEST_F(Ui, OneTrayCommandPerFrameAndUnknownCodesDoNothing) {
  Loop l;
  bool shown = snapshot()->show;
  // Command 2 flips the crosshair, so two of them end where they began. Code 5 has no meaning but
  // still uses up a frame of its own.
  for (int c : {2, 5, 2}) EXPECT_TRUE(sendTrayCmd(c));
  l.frame();
  EXPECT_EQ(snapshot()->show, !shown);
  l.frame();  // 5: nothing
  EXPECT_EQ(snapshot()->show, !shown);
  l.frame();
  EXPECT_EQ(snapshot()->show, shown);
  EXPECT_FALSE(takeTrayCmd().has_value());
}

TEST_F(Ui, TrayCommandOneOpensThePanelAtItsAddress) {
  Loop l;
  sendTrayCmd(1);
  l.frame();  // no address written yet: nothing opens
  ASSERT_TRUE(os::writeFile(os::joinPath(dataDir(), "panel.url"), "http://127.0.0.1:5000/?k=ab\n", true));
  sendTrayCmd(1);
  l.frame();
  std::lock_guard<std::mutex> g(fakeos::state().mu);
  // Both commands were handled, so one entry proves that the first opened nothing. The newline
  // that ended the file is not part of the address.
  ASSERT_EQ(fakeos::state().opened.size(), 1u);
  EXPECT_EQ(fakeos::state().opened[0], "http://127.0.0.1:5000/?k=ab");
}

TEST_F(Ui, QueuesHoldEightDropTheNinthAndGiveOnePerFrameInOrder) {
  for (int i = 0; i < 8; i++) EXPECT_TRUE(sendAction("a" + std::to_string(i)));
  EXPECT_FALSE(sendAction("a8"));
  for (int i = 0; i < 8; i++) EXPECT_TRUE(sendTrayCmd(5));
  EXPECT_FALSE(sendTrayCmd(9));
  // The queues were filled before the loop exists, so starting it must not empty them.
  Loop l;
  // A frame takes one entry from each queue, so three frames leave 8 - 3 = 5 in both.
  for (int i = 0; i < 3; i++) ASSERT_TRUE(l.frame());
  std::vector<std::string> left;
  while (auto a = takeAction()) left.push_back(*a);
  EXPECT_EQ(left, (std::vector<std::string>{"a3", "a4", "a5", "a6", "a7"}));
  int trayLeft = 0;
  while (takeTrayCmd()) trayLeft++;
  EXPECT_EQ(trayLeft, 5);
}

TEST_F(Ui, NineClicksInOneLongFrameQueueEightAndTheThreadKeepsRunning) {
  Loop l;
  // The clicks arrive on the thread that also empties the queue. A send that waited for room would
  // therefore never return, so the ninth click has to be dropped.
  for (int i = 0; i < 9; i++) fakeos::trayMouse(0);
  int ran = 0;
  for (int i = 0; i < 10; i++) {
    ASSERT_TRUE(l.frame());
    ran++;
  }
  EXPECT_EQ(ran, 10);
  // Ten frames are more than the eight queued commands, so nothing is left.
  EXPECT_FALSE(takeTrayCmd().has_value());
}

TEST_F(Ui, QuitSignalEndsTheLoopAndClosingTwiceDoesNothing) {
  Loop l;
  ASSERT_TRUE(l.frame());
  // No tray command is waiting, so the next frame has just the quit signal to take and ends the
  // loop.
  closeQuitSignal();
  closeQuitSignal();
  EXPECT_TRUE(quitClosed());
  EXPECT_FALSE(l.frame());
  uiExit(l.u);
  fakeos::desk([](fakeos::Desktop& d) {
    EXPECT_FALSE(d.trayIcon);
    EXPECT_EQ(d.trayRemoves, 1);
  });
}

TEST_F(Ui, WithQuitClosedWaitingTrayCommandsMayStillRunOnePerFrame) {
  // The pick says "tray" twice, then "quit".
  int picks = 0;
  // The counter makes the first two answers true and the third false. It is declared before the
  // loop because the loop holds a reference to it.
  Loop l([&] { return picks++ < 2; });
  bool shown = snapshot()->show;
  for (int i = 0; i < 3; i++) sendTrayCmd(2);
  closeQuitSignal();
  EXPECT_TRUE(l.frame());
  EXPECT_TRUE(l.frame());
  EXPECT_FALSE(l.frame());
  EXPECT_EQ(snapshot()->show, shown);  // flipped twice
  // Three commands were sent and two ran; the third is still queued because that frame chose to
  // quit.
  EXPECT_TRUE(takeTrayCmd().has_value());
}

TEST_F(Ui, TrayCommandNineQuitsAndTheExitRemovesTheIcon) {
  Loop l;
  sendTrayCmd(9);
  EXPECT_FALSE(l.frame());
  uiExit(l.u);
  uiExit(l.u);  // removing twice is harmless
  fakeos::desk([](fakeos::Desktop& d) {
    EXPECT_FALSE(d.trayIcon);
    EXPECT_EQ(d.trayRemoves, 1);
  });
}

// Without a high-resolution timer the loop lowers the system's timer period to
// 1 ms; the period ends with the loop, once, however often the exit runs.
TEST_F(Ui, TheFallbackTimersPeriodEndsWithTheLoop) {
  // Reads how many timer period requests are open at the moment, so 0 after the exit means that
  // each one was given back.
  auto periods = [] {
    int n = 0;
    fakeos::desk([&](fakeos::Desktop& d) { n = d.timerPeriods; });
    return n;
  };
  for (bool highRes : {true, false}) {
    SCOPED_TRACE(highRes ? "high-resolution timer" : "fallback timer");
    test::freshUi();
    // The second argument turns the failure on for the fallback round and off for the other.
    fakeos::failCall("highResTimer", !highRes);
    {
      // The inner block destroys this loop before the real one starts below.
      Loop l;
      ASSERT_TRUE(l.frame());
      EXPECT_EQ(periods(), highRes ? 0 : 1);
      sendTrayCmd(9);
      EXPECT_FALSE(l.frame());
      uiExit(l.u);
      uiExit(l.u);
      EXPECT_EQ(periods(), 0);
    }
    // The real loop: a few frames, then the quit command.
    resetUiQueues();
    // ui() blocks the calling thread until it quits, so the command has to come from another one.
    // The join is reached after ui() has returned.
    std::thread quit([] {
      std::this_thread::sleep_for(30ms);
      sendTrayCmd(9);
    });
    ui();
    quit.join();
    EXPECT_EQ(periods(), 0);
    // At least one wait was recorded, so the loop paused between frames instead of spinning.
    fakeos::desk([](fakeos::Desktop& d) { EXPECT_FALSE(d.waits.empty()); });
  }
}

TEST_F(Ui, NewerToastReplacesTheOlder) {
  flash("Crosshair on", 0x00ff66);
  // Reading the time inside a function gives the lock back before the second flash writes the same
  // state.
  auto first = [] {
    std::lock_guard<std::mutex> g(uiState().mu);
    return uiState().toast.at;
  }();
  flash("Zoom 2.0x", 0xffaa00);
  std::lock_guard<std::mutex> g(uiState().mu);
  EXPECT_EQ(uiState().toast.text, "Zoom 2.0x");
  EXPECT_EQ(uiState().toast.col, 0xffaa00u);
  // Equal times are allowed, because both calls may fall into the same clock tick.
  EXPECT_GE(uiState().toast.at, first);
}

TEST_F(Ui, TrayMouseAndMenu) {
  Loop l;
  update([](Config& c) { c.show = true; });
  // mouse is the fake's code for the message and choice is what the menu will answer; sent lists
  // the commands expected in the queue.
  struct Case {
    int mouse, choice;
    std::vector<int> sent;
  };
  const Case cases[] = {
      {0, 0, {1}},  // left button up
      {1, 0, {1}},  // double click
      {3, 0, {}},   // any other mouse message
      {2, 0, {}},   // menu dismissed
      {2, 3, {3}},  // menu item "Check for updates"
      {2, 9, {9}},
  };
  for (const Case& c : cases) {
    // Shows both numbers in one: 23 means mouse 2 with choice 3.
    SCOPED_TRACE(c.mouse * 10 + c.choice);
    // The answer must be set before the click, because the menu is shown and answered inside
    // trayMouse.
    fakeos::desk([&](fakeos::Desktop& d) { d.menuChoice = c.choice; });
    fakeos::trayMouse(c.mouse);
    std::vector<int> got;
    while (auto t = takeTrayCmd()) got.push_back(*t);
    EXPECT_EQ(got, c.sent);
  }
  fakeos::desk([](fakeos::Desktop& d) {
    EXPECT_EQ(d.lastMenu, (std::vector<std::string>{"Open TALMERIC Ombrel", "Hide crosshair", "Check for updates",
                                                    "-", "Quit"}));
  });
  // The label names what a click will do, so it must be built from the current setting whenever
  // the menu opens.
  update([](Config& c) { c.show = false; });
  fakeos::desk([](fakeos::Desktop& d) { d.menuChoice = 0; });
  fakeos::trayMouse(2);
  fakeos::desk([](fakeos::Desktop& d) { EXPECT_EQ(d.lastMenu[1], "Show crosshair"); });
  // Commands sent to the tray window: the menu's ids only.
  for (int id : {1, 2, 3, 9, 0, 4, 1000}) fakeos::trayCommand(id);
  // Of the seven ids sent, 0, 4 and 1000 are dropped before they reach the queue.
  std::vector<int> got;
  while (auto t = takeTrayCmd()) got.push_back(*t);
  EXPECT_EQ(got, (std::vector<int>{1, 2, 3, 9}));
}

TEST_F(Ui, TrayIconFallsBackToTheDrawnIconWithoutTheResource) {
  fakeos::desk([](fakeos::Desktop& d) { d.resourceIcon = false; });
  EXPECT_NE(logoIcon(), nullptr);
  fakeos::desk([](fakeos::Desktop& d) { EXPECT_EQ(d.iconsMade, 1); });
  fakeos::desk([](fakeos::Desktop& d) { d.resourceIcon = true; });
  // With the resource back, nothing new is drawn and the count stays at 1.
  logoIcon();
  fakeos::desk([](fakeos::Desktop& d) { EXPECT_EQ(d.iconsMade, 1); });
}

TEST_F(Ui, BalloonCutsTitleAndText) {
  Loop l;
  // Windows gives a notification title 64 characters and its text 256, both with the closing zero,
  // which leaves 63 and 255.
  trayBalloon(std::string(100, 't'), std::string(400, 'x'));
  removeTrayIcon();
  // Without an icon there is nothing to attach a balloon to, so this call is ignored and the count
  // stays at one.
  trayBalloon("late", "no icon any more");
  fakeos::desk([](fakeos::Desktop& d) {
    ASSERT_EQ(d.balloons.size(), 1u);
    EXPECT_EQ(d.balloons[0].first.size(), 63u);
    EXPECT_EQ(d.balloons[0].second.size(), 255u);
  });
}

TEST_F(Ui, ForegroundNameIsAskedAgainWhenItsProcessChangesOrAfter5s) {
  // Sets which process is in front and the path the system reports for it; calling it again with
  // the same id changes just the path.
  auto foreground = [](unsigned pid, std::string path) {
    fakeos::desk([&](fakeos::Desktop& d) { d.fgPid = pid, d.processes[pid] = path; });
  };
  auto exe = [] {
    UiState& s = uiState();
    std::lock_guard<std::mutex> l(s.mu);
    return s.fgExe;
  };
  Loop l;
  foreground(7, "C:\\Games\\Lane.exe");
  l.at(1s);
  ASSERT_TRUE(l.frame());
  // The folder is cut off and the rest is lower case, the form in which games are keyed in the
  // settings.
  EXPECT_EQ(exe(), "lane.exe");
  // The same process: the name it had is kept for a while...
  foreground(7, "C:\\Games\\Other.exe");
  // One second after the name was asked for, well within the 5 s. The jump at 7 s is six seconds
  // after it.
  l.at(2s);
  ASSERT_TRUE(l.frame());
  EXPECT_EQ(exe(), "lane.exe");
  // ...but not past 5 s, when the id may belong to a new program.
  l.at(7s);
  ASSERT_TRUE(l.frame());
  EXPECT_EQ(exe(), "other.exe");
  // Another process is asked for at once.
  foreground(8, "C:\\Tools\\Next.exe");
  // 600 ms after the previous frame, which is more than the 500 ms of the game context step, so
  // the step runs again. The same gap is used for the last check.
  l.at(7600ms);
  ASSERT_TRUE(l.frame());
  EXPECT_EQ(exe(), "next.exe");
  // Process id 0 means that no window is in front, and the old name must not linger.
  foreground(0, "");
  l.at(8200ms);
  ASSERT_TRUE(l.frame());
  EXPECT_EQ(exe(), "");
}
