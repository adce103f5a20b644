#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "core/paths.h"
#include "core/services.h"
#include "core/store.h"
#include "deck/decktest.h"
#include "deck/popdraw.h"
#include "deck/popout.h"
#include "fakeos.h"
#include "popdecks.h"

using namespace om;

namespace {

std::chrono::steady_clock::time_point gClock{std::chrono::seconds(1000)};

// A fresh deck of one 5 x 3 page and no window; tasks run in place.
struct PopOut : ::testing::Test {
  void SetUp() override {
    decktest::fresh();
    popForget();
    popRunTask = [](std::function<void()> f) { f(); };
    popNow = [] { return gClock; };
    fakeos::desk([](fakeos::Desktop& d) { d.monitors = {{0, 0, 1920, 1080, true}}; });
    update([](Config& c) { c.deck.popTop = false; });
  }
  static const fakeos::FakeWindow& win() {
    int i = int(reinterpret_cast<intptr_t>(popView().win)) - 1;
    return fakeos::state().desk.windows.at(size_t(i));
  }
  static const DeckCfg& deck() {
    static Snapshot s;
    s = snapshot();
    return s->deck;
  }
  // An Edge program file for app windows, and the panel's address.
  static std::string edgeAndPanel() {
    const std::string dir = dataDir() + "/local/Microsoft/Edge/Application";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/msedge.exe") << "x";
    for (const char* v : {"ProgramFiles(x86)", "ProgramFiles"}) ::unsetenv(v);
    ::setenv("LOCALAPPDATA", (dataDir() + "/local").c_str(), 1);
    std::ofstream(dataDir() + "/panel.url") << "http://127.0.0.1:5000/?k=abc\n";
    return dir + "/msedge.exe";
  }
  void TearDown() override { ::unsetenv("LOCALAPPDATA"); }
  static void pages(std::vector<DeckPage> p, int key = 64) {
    update([&](Config& c) {
      c.deck.pages = std::move(p);
      c.deck.popKey = key;
      c.deck.popPage = 0;
    });
  }
};

intptr_t at(int x, int y) { return intptr_t(uint16_t(x)) | intptr_t(uint16_t(y)) << 16; }

}  // namespace

// The first show makes the window at the default spot with the right class,
// styles, size and timer, and says so; a second open keeps it shown; the
// hotkey hides it; a failed window opens the panel's deck page instead.
TEST_F(PopOut, ShowHideAndFallback) {
  openDeck();
  PopView v = popView();
  ASSERT_NE(v.win, nullptr);
  const auto& w = win();
  EXPECT_EQ(w.cls, "TMX_DeckPop");
  EXPECT_EQ(w.title, "TALMERIC Ombrel deck");
  EXPECT_EQ(w.style, 0x80000000u);
  EXPECT_EQ(w.exStyle, 0x08080088u);
  EXPECT_EQ(w.timers.at(1), 400);
  EXPECT_TRUE(w.shown);
  EXPECT_EQ((std::array<int, 4>{w.posX, w.posY, w.posW, w.posH}), (std::array<int, 4>{1920 - 384 - 40, 1080 - 280 - 90, 384, 280}));
  EXPECT_EQ(w.w, 384);
  EXPECT_EQ(w.x, 1496);
  EXPECT_EQ(w.posAfter, -2);  // not kept on top unless asked
  auto fx = decktest::effects();
  EXPECT_NE(std::find(fx.begin(), fx.end(), "toast Deck popped out · right-click it for options #00E5FF"), fx.end());
  openDeck();
  EXPECT_TRUE(win().shown);
  toggleDeck();
  EXPECT_FALSE(win().shown);
  toggleDeck();
  EXPECT_TRUE(win().shown);
  popProc(v.win, 16, 0, 0);  // WM_CLOSE hides, never destroys
  EXPECT_FALSE(win().shown);
  EXPECT_TRUE(os::isWindow(v.win));

  decktest::fresh();
  popForget();
  fakeos::failCall("newPopupWindow");
  const std::string edge = edgeAndPanel();
  openDeck();
  EXPECT_EQ(popView().win, nullptr);
  fx = decktest::effects();
  EXPECT_NE(std::find(fx.begin(), fx.end(),
                      "start " + edge + " --app=http://127.0.0.1:5000/?k=abc&deck=1 --window-size=760,520"),
            fx.end())
      << ::testing::PrintToString(fx);
  bool opened = false;
  for (auto& e : fx) opened |= e.find("http://127.0.0.1:5000/?k=abc&deck=1") != std::string::npos;
  EXPECT_TRUE(opened) << ::testing::PrintToString(fx);
}

// One show or hide at a time: a toggle while one is under way is dropped at
// once, an open waits its turn (so an open right after the hotkey hid the
// window still shows it).
TEST_F(PopOut, AToggleUnderWayDropsTogglesNotOpens) {
  openDeck();
  ASSERT_TRUE(win().shown);
  static std::atomic<int> stage;
  stage = 0;
  fakeos::desk([](fakeos::Desktop& d) {
    d.beforeShow = [](bool on) {
      if (on) return;
      stage = 1;  // the hide is held here until the test lets it go
      while (stage != 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
  });
  std::thread hide(toggleDeck);
  while (stage != 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  auto second = std::async(std::launch::async, toggleDeck);
  EXPECT_EQ(second.wait_for(std::chrono::seconds(3)), std::future_status::ready) << "a second toggle waited";
  std::thread open(openDeck);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the open is waiting by now
  stage = 2;
  hide.join();
  open.join();
  second.wait();
  fakeos::desk([](fakeos::Desktop& d) { d.beforeShow = nullptr; });
  EXPECT_TRUE(win().shown);
  EXPECT_EQ(fakeos::state().desk.windows.size(), 1u);
}

// A window thread that has not answered within 4 s: the panel's deck page
// opens instead (the late window still comes).
TEST_F(PopOut, NoAnswerWithin4sOpensThePanelsDeckPage) {
  const std::string edge = edgeAndPanel();
  static std::atomic<bool> go;
  go = false;
  fakeos::desk([](fakeos::Desktop& d) {
    d.beforeShow = [](bool) {
      while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
  });
  const auto t0 = std::chrono::steady_clock::now();
  openDeck();
  const auto waited = std::chrono::steady_clock::now() - t0;
  go = true;
  EXPECT_GE(waited, std::chrono::seconds(4));
  auto fx = decktest::effects();
  EXPECT_NE(std::find(fx.begin(), fx.end(),
                      "start " + edge + " --app=http://127.0.0.1:5000/?k=abc&deck=1 --window-size=760,520"),
            fx.end())
      << ::testing::PrintToString(fx);
  bool shown = false;
  for (int i = 0; i < 500 && !shown; i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    fakeos::desk([&](fakeos::Desktop& d) { shown = !d.windows.empty() && d.windows[0].shown && d.windows[0].timers.count(1); });
  }
  EXPECT_TRUE(shown);
  fakeos::desk([](fakeos::Desktop& d) { d.beforeShow = nullptr; });
}

TEST_F(PopOut, PlacementTable) {
  struct Row {
    int popX, popY;
    std::vector<std::tuple<int, int, int, int, bool>> mons;
    int x, y;
  } rows[] = {
      {0, 0, {{0, 0, 1920, 1080, true}}, 1496, 710},
      {100, 200, {{0, 0, 1920, 1080, true}}, 100, 200},
      {1890, 200, {{0, 0, 1920, 1080, true}}, 1496, 710},       // only 30 px on the screen
      {2500, 300, {{0, 0, 1920, 1080, true}}, 1496, 710},       // its monitor was unplugged
      {2500, 300, {{1920, 0, 1280, 1024, false}, {0, 0, 1920, 1080, true}}, 2500, 300},
      {-300, 50, {{0, 0, 1920, 1080, true}, {-1280, 0, 1280, 1024, false}}, -300, 50},
  };
  openDeck();
  for (const Row& r : rows) {
    fakeos::desk([&](fakeos::Desktop& d) { d.monitors = r.mons; });
    update([&](Config& c) { c.deck.popX = r.popX, c.deck.popY = r.popY; });
    popPlace();
    EXPECT_EQ((std::pair<int, int>{win().posX, win().posY}), (std::pair<int, int>{r.x, r.y})) << r.popX << "," << r.popY;
  }
}

TEST_F(PopOut, HitTestsPressesAndPages) {
  std::vector<DeckPage> ps = {popdecks::page("Main", 5, 3), popdecks::page("Games", 5, 3)};
  ps[0].buttons[0].img = popdecks::keyPicture(1);  // a picture, no action
  ps[0].buttons[1].act.type = "page", ps[0].buttons[1].act.value = "next";
  pages(ps);
  openDeck();
  // Keys: margin 12, pitch 74; gaps and margins are -1.
  EXPECT_EQ(popKeyAt(12, 12), 0);
  EXPECT_EQ(popKeyAt(75, 75), 0);
  EXPECT_EQ(popKeyAt(76, 12), -1);
  EXPECT_EQ(popKeyAt(86, 12), 1);
  EXPECT_EQ(popKeyAt(12 + 4 * 74 + 63, 12 + 2 * 74 + 63), 14);
  EXPECT_EQ(popKeyAt(11, 12), -1);
  EXPECT_EQ(popKeyAt(12, 12 + 3 * 74), -1);
  // Dots: two of 16 centred on the bar.
  EXPECT_EQ(popDotAt(173, 250), 0);
  EXPECT_EQ(popDotAt(173 + 22, 250), 1);
  EXPECT_EQ(popDotAt(173, 200), -1);
  EXPECT_EQ(popDotAt(100, 250), -1);
  // The grip: the last 22 x 22 pixels.
  EXPECT_TRUE(popGripAt(384 - 22, 280 - 22));
  EXPECT_FALSE(popGripAt(384 - 23, 279));
  // Hit codes: the pad is a caption, keys are client.
  os::Window w = popView().win;
  const int wx = popView().x, wy = popView().y;
  EXPECT_EQ(popProc(w, 132, 0, at(wx + 20, wy + 20)), 1);
  EXPECT_EQ(popProc(w, 132, 0, at(wx + 5, wy + 5)), 2);
  EXPECT_EQ(popProc(w, 132, 0, at(wx + 380, wy + 276)), 1);
  // The cursor: a sizing arrow over the grip, a hand elsewhere in the client
  // area; other hit codes are left to the system.
  struct Cur {
    int x, y, hit;
    intptr_t ret;
    int shape;
  } curs[] = {{380, 276, 1, 1, 32642}, {30, 30, 1, 1, 32649}, {5, 5, 1, 1, 32649}, {380, 276, 2, 0, 0}};
  for (const Cur& c : curs) {
    fakeos::desk([&](fakeos::Desktop& s) { s.cursorX = wx + c.x, s.cursorY = wy + c.y, s.cursorShape = 0; });
    EXPECT_EQ(popProc(w, 32, uintptr_t(w), c.hit), c.ret) << c.x << "," << c.y << " hit " << c.hit;
    EXPECT_EQ(fakeos::state().desk.cursorShape, c.shape) << c.x << "," << c.y << " hit " << c.hit;
  }
  // A key with a picture and no action asks to be set up, and is drawn pressed.
  const int before = popView().paints;
  popProc(w, 514, 0, at(30, 30));
  auto fx = decktest::effects();
  EXPECT_NE(std::find(fx.begin(), fx.end(), "toast This key isn’t set up yet (Deck tab) #8FA3B8"), fx.end());
  EXPECT_EQ(popView().paints, before + 1);
  gClock += std::chrono::milliseconds(161);
  popProc(w, 275, 1, 0);  // the timer paints it up again
  EXPECT_EQ(popView().paints, before + 2);
  popProc(w, 275, 1, 0);  // nothing changed: no paint
  EXPECT_EQ(popView().paints, before + 2);
  // A page key moves to the next page; a dot goes to its page.
  popProc(w, 514, 0, at(12 + 74 + 5, 30));
  EXPECT_EQ(deck().popPage, 1);
  EXPECT_EQ(popView().page, 1);
  popProc(w, 514, 0, at(173, 250));
  EXPECT_EQ(deck().popPage, 0);
  // Page texts.
  struct Go {
    std::string to;
    int from, want;
  } gos[] = {{"next", 1, 0}, {"prev", 0, 1}, {"2", 0, 1}, {"3", 1, 0}, {"0", 1, 0}, {"x", 1, 0}, {"1", 1, 0}};
  for (const Go& g : gos) {
    update([&](Config& c) { c.deck.popPage = g.from; });
    popGo(g.to);
    EXPECT_EQ(deck().popPage, g.want) << g.to;
  }
}

TEST_F(PopOut, ResizePageKeepsRowsAndColumns) {
  std::vector<DeckPage> ps = {popdecks::page("Main", 3, 2)};
  std::vector<std::string> pics;
  for (int i = 0; i < 6; i++)
    pics.push_back(popdecks::png(2, 2, [&](int, int, uint8_t* p) { p[0] = uint8_t(i), p[3] = 255; }));
  for (size_t i = 0; i < 6; i++) ps[0].buttons[i].img = pics[i];
  pages(ps);
  struct Row {
    int cols, rows;
    std::vector<std::string> want;
  } rows[] = {
      {4, 2, {"k0", "k1", "k2", "", "k3", "k4", "k5", ""}},
      {2, 2, {"k0", "k1", "k3", "k4"}},
      {3, 1, {"k0", "k1", "k2"}},
      {1, 2, {"k0", "k1", "k2", "k3", "k4", "k5"}},  // fewer than 2 columns: unchanged
      {9, 7, {"k0", "k1", "k2", "k3", "k4", "k5"}},  // past 8 and 6: unchanged
  };
  for (const Row& r : rows) {
    pages(ps);
    resizePage(0, r.cols, r.rows);
    std::vector<std::string> got;
    for (auto& b : deck().pages[0].buttons) {
      auto it = std::find(pics.begin(), pics.end(), b.img);
      got.push_back(it == pics.end() ? "" : "k" + std::to_string(it - pics.begin()));
    }
    EXPECT_EQ(got, r.want) << r.cols << "x" << r.rows;
  }
}

// The grip drag writes the key side in place and saves at button up; the
// menu's key sizes, rows and columns, and the saved position.
TEST_F(PopOut, GripDragMenuAndMove) {
  openDeck();
  os::Window w = popView().win;
  struct Drag {
    int start, dx, want;
  } drags[] = {{64, 50, 74}, {64, -24, 60}, {196, 50, 196}, {64, 800, 64}};
  for (const Drag& d : drags) {
    update([&](Config& c) { c.deck.popKey = d.start; });
    popPlace();
    popPaint();
    auto L = popLayout(deck());
    fakeos::desk([&](fakeos::Desktop& s) { s.cursorX = 1000, s.cursorY = 900; });
    popProc(w, 513, 0, at(L.W - 5, L.H - 5));
    EXPECT_EQ(fakeos::state().desk.capture, w);
    fakeos::desk([&](fakeos::Desktop& s) { s.cursorX = 1000 + d.dx; });
    popProc(w, 512, 0, 0);
    EXPECT_EQ(deck().popKey, d.want) << d.start << "+" << d.dx;
    popProc(w, 514, 0, 0);
    EXPECT_EQ(fakeos::state().desk.capture, nullptr);
  }
  update([](Config& c) { c.deck.popKey = 64; });
  fakeos::desk([&](fakeos::Desktop& s) { s.cursorX = 1000; });
  popProc(w, 513, 0, at(380, 276));
  fakeos::desk([&](fakeos::Desktop& s) { s.cursorX = 1050; });
  popProc(w, 512, 0, 0);
  EXPECT_EQ(win().posW, 434);
  popProc(w, 514, 0, 0);
  Config saved;
  std::ifstream f(dataDir() + "/settings.json");
  std::stringstream ss;
  ss << f.rdbuf();
  ASSERT_TRUE(fromJson(ss.str(), saved));
  EXPECT_EQ(saved.deck.popKey, 74);

  // Menu: key sizes, grid limits, on top, page choice, close.
  struct Pick {
    int id, key, want;
  } picks[] = {{51, 196, 64}, {52, 40, 64}, {51, 100, 112}, {52, 100, 88}, {51, 30, 76}};
  for (const Pick& p : picks) {
    update([&](Config& c) { c.deck.popKey = p.key; });
    fakeos::desk([&](fakeos::Desktop& s) { s.menuChoice = p.id; });
    popProc(w, 517, 0, 0);
    EXPECT_EQ(deck().popKey, p.want) << p.id << " at " << p.key;
  }
  EXPECT_EQ(fakeos::state().desk.lastMenu.front(), "10* Main");
  EXPECT_EQ(fakeos::state().desk.lastMenu.back(), "99 Close");
  EXPECT_NE(std::find(fakeos::state().desk.lastMenu.begin(), fakeos::state().desk.lastMenu.end(), "53 Edit in Ombrel…"),
            fakeos::state().desk.lastMenu.end());
  pages({popdecks::page("A", 2, 6), popdecks::page("B", 5, 3), popdecks::page("C", 5, 3), popdecks::page("D", 5, 3)});
  for (int id : {63, 60}) {
    fakeos::desk([&](fakeos::Desktop& s) { s.menuChoice = id; });
    popProc(w, 165, 0, 0);
  }
  EXPECT_EQ((std::pair<int, int>{deck().pages[0].cols, deck().pages[0].rows}), (std::pair<int, int>{2, 6}));
  EXPECT_EQ(fakeos::state().desk.lastMenu,
            (std::vector<std::string>{"10* A", "11 B", "12 C", "13 D", "-", "1 Next page", "2 Previous page", "-",
                                      "60 Add a row", "61 Remove a row", "62 Add a column", "63 Remove a column", "-",
                                      "50 Always on top", "51 Bigger keys", "52 Smaller keys", "53 Edit in Ombrel…",
                                      "-", "99 Close"}));
  // "Edit in Ombrel…" opens the panel in a large app window.
  const std::string edge = edgeAndPanel();
  fakeos::desk([&](fakeos::Desktop& s) { s.menuChoice = 53; });
  popProc(w, 517, 0, 0);
  auto fx = decktest::effects();
  EXPECT_NE(std::find(fx.begin(), fx.end(), "start " + edge + " --app=http://127.0.0.1:5000/?k=abc --window-size=1280,860"),
            fx.end())
      << ::testing::PrintToString(fx);
  fakeos::desk([&](fakeos::Desktop& s) { s.menuChoice = 13; });
  popProc(w, 517, 0, 0);
  EXPECT_EQ(deck().popPage, 3);
  fakeos::desk([&](fakeos::Desktop& s) { s.menuChoice = 50; });
  popProc(w, 517, 0, 0);
  EXPECT_TRUE(deck().popTop);
  EXPECT_EQ(win().posAfter, -1);
  fakeos::desk([&](fakeos::Desktop& s) { s.menuChoice = 99; });
  popProc(w, 517, 0, 0);
  EXPECT_FALSE(win().shown);

  // The window moved by hand: its spot is kept and saved.
  os::setWindowPos(w, -2, 300, 400, 10, 10, 0);
  popProc(w, 562, 0, 0);
  EXPECT_EQ((std::pair<int, int>{deck().popX, deck().popY}), (std::pair<int, int>{300, 400}));
  EXPECT_EQ(popView().x, 300);
}
