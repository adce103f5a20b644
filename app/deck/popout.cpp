/*
 * Runs the pop-out deck window: opens or hides it, places and repaints it, and turns mouse input
 * into key presses, page changes and resizes. The window lives on its own thread, and popProc
 * hands slow work to popRunTask so that messages keep flowing. Changes go to the settings first,
 * then popPlace, then popPaint, which skips the drawing when nothing visible changed. gPop,
 * guarded by popMu, holds the window, its position, the geometry last painted and the picture
 * cache. popMu is not recursive, so the helpers that take it must be called without it.
 */
#include "deck/popout.h"

#include <algorithm>
#include <charconv>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "core/frame.h"
#include "core/services.h"
#include "core/startup.h"
#include "core/store.h"
#include "core/tray.h"
#include "core/ui.h"
#include "deck/later.h"
#include "deck/popdraw.h"

namespace om {

namespace {

constexpr unsigned kWmClose = 16, kWmSetCursor = 32, kWmNcHitTest = 132, kWmNcRButtonUp = 165, kWmTimer = 275,
                   kWmMouseMove = 512, kWmLButtonDown = 513, kWmLButtonUp = 514, kWmRButtonUp = 517,
                   kWmExitSizeMove = 562;
constexpr int kHtClient = 1, kHtCaption = 2, kIdcHand = 32649, kIdcSizeNWSE = 32642;
constexpr int kTopmost = -1, kNoTopmost = -2;
// 19 is 16 + 2 + 1: no activation, no move, no resize. That is why deckFront can pass zeros for
// position and size.
constexpr unsigned kSwpNoActivate = 0x10, kFrontFlags = 19;
constexpr uint32_t kPopStyle = 0x80000000, kPopExStyle = 0x08080088;
const char* const kShownToast = "Deck popped out · right-click it for options";

struct PopState {
  os::Window win = nullptr;
  int x = 0, y = 0;
  int pressed = -1;
  std::chrono::steady_clock::time_point pressAt{};
  bool hashed = false;  // `hash` is of the last paint; placement clears it
  uint64_t hash = 0, ver = 0;
  // -2 is a value popPaint never computes, as its pressed key is -1 or higher.
  int hashPressed = -2;
  // The geometry of the last paint, which popKeyAt tests against so that clicks match what is on
  // screen.
  int cols = 0, rows = 0, k = 0, page = 0;
  bool painted = false;
  int paints = 0;
  PopCache cache;
};
std::mutex popMu;
PopState gPop;

// The grip drag; touched only by the window's thread.
struct Drag {
  bool on = false;
  int startX = 0, startK = 64, startCols = 1;
} gDrag;

// An exception that leaves a thread's function ends the whole process, so a failing task is
// dropped quietly here.
void detachedTask(std::function<void()> work) {
  std::thread([work = std::move(work)] {
    try {
      work();
    } catch (...) {
    }
  }).detach();
}

std::chrono::steady_clock::time_point steadyNow() { return std::chrono::steady_clock::now(); }

int shownPage(const DeckCfg& d) { return popLayout(d).page; }

// The halves are signed: a screen left of or above the main one has negative coordinates, so
// 0xFFF6 must read as -10 and not 65526.
int loWord(intptr_t lp) { return int(int16_t(uint16_t(lp & 0xFFFF))); }
int hiWord(intptr_t lp) { return int(int16_t(uint16_t((lp >> 16) & 0xFFFF))); }

// Runs a change of the settings, then places and repaints the window.
void changeAndShow(const std::function<void(Config&)>& change) {
  // The order matters: popPlace reads the new settings for the window's size and clears the hash,
  // so the paint after it cannot be skipped.
  update(change);
  popPlace();
  popPaint();
}

// Creates the window and pumps its messages on one thread, as Windows delivers a window's messages
// to the thread that made it. `answer` gets exactly one value, true once the window is showing.
void windowThread(std::shared_ptr<std::promise<bool>> answer) {
  bool answered = false;
  try {
    os::PopupSpec spec;
    spec.cls = "TMX_DeckPop", spec.title = "TALMERIC Ombrel deck";
    spec.style = kPopStyle, spec.exStyle = kPopExStyle, spec.proc = popProc, spec.icon = appIcon();
    os::Window w = os::newPopupWindow(spec);
    if (!w) {
      // Set before the promise is, so that the handler below never answers a second time.
      answered = true;
      answer->set_value(false);
      return;
    }
    {
      std::lock_guard<std::mutex> l(popMu);
      // Published before the first paint, because popPaint returns at once while win is null.
      gPop.win = w;
      gPop.pressed = -1;
    }
    popPlace();
    popPaint();
    os::show(w, true);
    deckFront(w);
    // Each 400 ms tick runs popPaint, which picks up settings changed elsewhere and lets a pressed
    // key spring back.
    os::setTimer(w, 1, 400);
    answered = true;
    // Answered before the loop, which keeps this thread busy while the window lives; deckShow
    // would otherwise time out.
    answer->set_value(true);
    os::messageLoop();
  } catch (...) {
    {
      std::lock_guard<std::mutex> l(popMu);
      // Forgets the handle so that the next deckShow makes a new window.
      gPop.win = nullptr;
    }
    if (!answered) {
      try {
        answer->set_value(false);
      } catch (...) {
      }
    }
  }
}

}  // namespace

// Both are plain pointers that can be replaced, so the runner and the clock can be swapped. A
// runner that works in place would make popProc wait for each task.
void (*popRunTask)(std::function<void()> work) = detachedTask;
std::chrono::steady_clock::time_point (*popNow)() = steadyNow;

void popPaint() {
  Snapshot snap = snapshot();
  const DeckCfg& d = snap->deck;
  std::unique_lock<std::mutex> l(popMu);
  if (!gPop.win) return;
  // A press shows for 160 ms. The next timer tick after that draws it released, so the pressed
  // look lasts roughly 160 to 560 ms.
  const int pressed = gPop.pressed >= 0 && popNow() - gPop.pressAt <= std::chrono::milliseconds(160) ? gPop.pressed : -1;
  // Nothing that is drawn can have changed while the settings version, the
  // pressed key and the placement stay the same.
  if (gPop.hashed && gPop.ver == snap.ver && gPop.hashPressed == pressed) return;
  const uint64_t h = popHash(d, pressed);
  const bool same = gPop.hashed && gPop.hash == h;
  // Noted even when the hash matches, so the next tick takes the cheap exit above and need not
  // hash the pictures again.
  gPop.ver = snap.ver, gPop.hashPressed = pressed;
  if (same) return;
  const PopLayout L = popLayout(d);
  gPop.hash = h, gPop.hashed = true;
  gPop.cols = L.cols, gPop.rows = L.rows, gPop.k = L.k, gPop.page = L.page, gPop.painted = true;
  os::Dib dib = os::newDIB(L.W, L.H);
  if (!dib.bits) {
    gPop.hashed = false;  // try again on the next tick
    return;
  }
  // Drawn under popMu because the cache is part of gPop and several threads may call popPaint.
  popDraw(d, pressed, gPop.cache, dib.bits);
  gPop.paints++;
  os::Window w = gPop.win;
  const int x = gPop.x, y = gPop.y;
  // Released before presenting, so the window's thread can go on with its hit tests; the handle
  // and position were copied while locked.
  l.unlock();
  os::present(w, dib, x, y);
  os::freeDIB(dib);
}

void popPlace() {
  Snapshot snap = snapshot();
  const PopLayout L = popLayout(snap->deck);
  const std::vector<Monitor> mons = monitors();
  os::Window w;
  int x, y;
  {
    std::lock_guard<std::mutex> l(popMu);
    // The first monitor sets the default place, so the list must not be empty.
    const Monitor& p = mons.front();
    // Near the bottom right: on a 1920 x 1080 screen at 0,0 a 384 x 280 window lands at 1496, 710.
    const int dx = p.X + p.W - L.W - 40, dy = p.Y + p.H - L.H - 90;
    x = snap->deck.popX, y = snap->deck.popY;
    // A stored 0,0 counts as "not placed yet".
    if (x == 0 && y == 0) x = dx, y = dy;
    // Keeps the stored place if its top-left corner is near enough to some monitor to be reached:
    // on a 1920-wide screen at 0, x may run from -39 to 1879. Otherwise, say after a screen was
    // unplugged, the window returns to the default place.
    bool kept = std::any_of(mons.begin(), mons.end(), [&](const Monitor& m) {
      return m.X < x + 40 && x < m.X + m.W - 40 && m.Y < y + 40 && y < m.Y + m.H - 40;
    });
    if (!kept) x = dx, y = dy;
    gPop.x = x, gPop.y = y, gPop.hashed = false;
    w = gPop.win;
  }
  // Called without popMu: changing a window's position sends messages to its own thread, which may
  // be waiting for that lock in popProc.
  os::setWindowPos(w, snap->deck.popTop ? kTopmost : kNoTopmost, x, y, L.W, L.H, kSwpNoActivate);
}

void deckFront(os::Window w) {
  // Going topmost and then back lifts the window above the ordinary ones without giving it the
  // focus.
  os::setWindowPos(w, kTopmost, 0, 0, 0, 0, kFrontFlags);
  if (!snapshot()->deck.popTop) os::setWindowPos(w, kNoTopmost, 0, 0, 0, 0, kFrontFlags);
}

void deckFallback() {
  std::string url = readPanelURL();
  if (!url.empty()) openWin(url + "&deck=1", "760,520");
}

void deckShow(bool force) {
  // A second toggle while one is under way is dropped; an open waits its turn
  // (a hide still going on must not swallow it).
  static std::timed_mutex busy;
  std::unique_lock<std::timed_mutex> b(busy, std::defer_lock);
  // An open waits longer than the 4 seconds another open may spend below on a new window; if the
  // lock is still taken after 5, it gives up silently.
  if (force ? !b.try_lock_for(std::chrono::seconds(5)) : !b.try_lock()) return;
  os::Window w;
  {
    std::lock_guard<std::mutex> l(popMu);
    w = gPop.win;
  }
  if (w && os::isWindow(w)) {
    // Only a toggle hides; a forced open of a visible window places it again and brings it to the
    // front.
    if (os::isVisible(w) && !force) {
      os::show(w, false);
      return;
    }
    popPlace();
    {
      std::lock_guard<std::mutex> l(popMu);
      gPop.hashed = false;
    }
    popPaint();
    os::show(w, true);
    deckFront(w);
    flash(kShownToast, 0x00E5FF);
    return;
  }
  // Shared, because the window's thread may answer after this call has stopped waiting.
  auto answer = std::make_shared<std::promise<bool>>();
  auto got = answer->get_future();
  std::thread(windowThread, answer).detach();
  // get() runs only once the answer is ready, so it cannot block. A timeout or a false answer
  // opens the panel page in its place.
  if (got.wait_for(std::chrono::seconds(4)) == std::future_status::ready && got.get()) flash(kShownToast, 0x00E5FF);
  else deckFallback();
}

void openDeck() { deckShow(true); }
void toggleDeck() { deckShow(false); }

// Gives the key's index, counted row by row, or -1 for a gap, the margin or outside the grid. The
// grid may have more places than the page has buttons, so callers must check the index.
int popKeyAt(int x, int y) {
  std::lock_guard<std::mutex> l(popMu);
  if (!gPop.painted || gPop.k <= 0) return -1;
  const int p = gPop.k + kPopGap, m = std::max(12, gPop.k / 6);
  const int xx = x - m, yy = y - m;
  // Must come before the division, which rounds towards zero and would count -5 as column 0.
  if (xx < 0 || yy < 0) return -1;
  const int col = xx / p, row = yy / p;
  // With k = 64 the pitch is 74 and the margin 12: x = 90 gives 78, column 1, 4 pixels in, a hit;
  // x = 80 gives 68, which lies in the gap after column 0.
  if (xx % p < gPop.k && yy % p < gPop.k && col < gPop.cols && row < gPop.rows) return col + row * gPop.cols;
  return -1;
}

int popDotAt(int x, int y) {
  Snapshot snap = snapshot();
  const DeckCfg& d = snap->deck;
  if (d.pages.size() < 2) return -1;
  const PopLayout L = popLayout(d);
  const int top = L.H - L.m / 2;
  // 18 pixels above and below the centre popDraw gives the bar, L.H - L.m / 2 - 24.
  if (y < top - 42 || y > top - 6) return -1;
  for (const PopHit& h : popBar(L.W, d.pages, d.popPage))
    if (h.x - 2 <= x && x < h.x + h.w + 2) return h.page;
  return -1;
}

bool popGripAt(int x, int y) {
  std::lock_guard<std::mutex> l(popMu);
  const PopLayout L = popLayout(snapshot()->deck);
  return L.W - 22 <= x && x < L.W && L.H - 22 <= y && y < L.H;
}

void popPress(int i) {
  Snapshot snap = snapshot();
  const int page = shownPage(snap->deck);
  {
    std::lock_guard<std::mutex> l(popMu);
    gPop.pressed = i, gPop.pressAt = popNow();
  }
  // Shows the key pressed before deckPress runs, so the feedback does not wait for the action.
  popPaint();
  const std::string r = deckPress(page, i);
  // The rest of a "page:" answer goes to popGo, so "page:next" turns the page.
  if (r.size() > 5 && r.compare(0, 5, "page:") == 0) {
    popGo(r.substr(5));
    return;
  }
  if (snap->deck.pages.empty()) return;
  const auto& buttons = snap->deck.pages[size_t(page)].buttons;
  // Tells the user about a key that has a picture but no action; a blank key stays silent.
  if (i >= 0 && size_t(i) < buttons.size() && !buttons[size_t(i)].img.empty() && buttons[size_t(i)].act.type.empty())
    flash("This key isn\u2019t set up yet (Deck tab)", 0x8FA3B8);
}

// Takes "next", "prev" or a page number counted from 1: "3" selects index 2. Text that is not
// wholly a number, or a number out of range, selects the first page.
void popGo(const std::string& to) {
  changeAndShow([&](Config& c) {
    DeckCfg& d = c.deck;
    const int n = int(d.pages.size());
    if (n == 0) return;
    const int cur = d.popPage >= 0 && d.popPage < n ? d.popPage : 0;
    if (to == "next") d.popPage = (cur + 1) % n;
    else if (to == "prev") d.popPage = (cur + n - 1) % n;
    else {
      int v = 0;
      auto [end, ec] = std::from_chars(to.data(), to.data() + to.size(), v);
      if (ec != std::errc() || end != to.data() + to.size()) v = 0;
      d.popPage = v - 1 >= 0 && v - 1 < n ? v - 1 : 0;
    }
  });
}

void resizePage(int page, int c, int r) {
  update([&](Config& cfg) {
    auto& pages = cfg.deck.pages;
    if (page < 0 || size_t(page) >= pages.size()) return;
    DeckPage& p = pages[size_t(page)];
    // A count outside 2 to 8 columns or 1 to 6 rows keeps the old one, so "Remove a row" on a
    // one-row page changes nothing.
    const int nc = c >= 2 && c <= 8 ? c : p.cols, nr = r >= 1 && r <= 6 ? r : p.rows;
    // Buttons are stored row by row, so a new column count shifts their indexes: going from 5
    // columns to 4, the key at row 1, column 2 moves from 7 to 6. Buttons in a removed row or
    // column are lost.
    std::vector<DeckBtn> out(size_t(std::max(nc, 0)) * size_t(std::max(nr, 0)));
    for (int row = 0; row < std::min(p.rows, nr); row++)
      for (int col = 0; col < std::min(p.cols, nc); col++) {
        const size_t from = size_t(col + row * p.cols);
        // The list may be shorter than its grid; missing buttons stay blank.
        if (from < p.buttons.size()) out[size_t(col + row * nc)] = std::move(p.buttons[from]);
      }
    p.cols = nc, p.rows = nr, p.buttons = std::move(out);
  });
}

void popMenu(os::Window w) {
  Snapshot snap = snapshot();
  const DeckCfg& d = snap->deck;
  std::vector<os::PopupMenuItem> items;
  // Pages take the ids 10 to 29, the range tested below; that is why the list stops at 20.
  for (size_t i = 0; i < d.pages.size() && i < 20; i++)
    items.push_back({10 + int(i), d.pages[i].name, int(i) == d.popPage});
  items.push_back({});
  items.push_back({1, "Next page"});
  items.push_back({2, "Previous page"});
  items.push_back({});
  items.push_back({60, "Add a row"});
  items.push_back({61, "Remove a row"});
  items.push_back({62, "Add a column"});
  items.push_back({63, "Remove a column"});
  items.push_back({});
  items.push_back({50, "Always on top", d.popTop});
  items.push_back({51, "Bigger keys"});
  items.push_back({52, "Smaller keys"});
  items.push_back({53, "Edit in Ombrel\u2026"});
  items.push_back({});
  items.push_back({99, "Close"});
  const int id = os::popupMenu(w, items);
  if (!id) return;
  // The choice runs as a task, so the window's thread returns to its messages.
  popRunTask([id, w] {
    auto grid = [](int dc, int dr) {
      // Read afresh, as the settings may have changed while the menu was open.
      Snapshot s = snapshot();
      const int page = shownPage(s->deck);
      if (s->deck.pages.empty()) return;
      const DeckPage& p = s->deck.pages[size_t(page)];
      resizePage(page, p.cols + dc, p.rows + dr);
      popPlace();
      popPaint();
    };
    auto keySide = [](int step) {
      changeAndShow([step](Config& c) {
        int k = c.deck.popKey >= 40 && c.deck.popKey <= 200 ? c.deck.popKey : 64;
        k += step;
        // A step past either end goes to 64, not to the limit: 196 + 12 = 208 gives 64.
        c.deck.popKey = k >= 40 && k <= 200 ? k : 64;
      });
    };
    if (id >= 10 && id < 30) popGo(std::to_string(id - 10 + 1));
    else if (id == 1) popGo("next");
    else if (id == 2) popGo("prev");
    else if (id == 60) grid(0, 1);
    else if (id == 61) grid(0, -1);
    else if (id == 62) grid(1, 0);
    else if (id == 63) grid(-1, 0);
    else if (id == 50) {
      update([](Config& c) { c.deck.popTop = !c.deck.popTop; });
      popPlace();
    } else if (id == 51) keySide(12);
    else if (id == 52) keySide(-12);
    else if (id == 53) {
      std::string url = readPanelURL();
      if (!url.empty()) openWin(url, "1280,860");
    } else if (id == 99) os::show(w, false);
  });
}

intptr_t popProc(os::Window w, unsigned msg, uintptr_t wp, intptr_t lp) {
  try {
    auto winPos = [] {
      std::lock_guard<std::mutex> l(popMu);
      return std::pair<int, int>{gPop.x, gPop.y};
    };
    switch (msg) {
      case kWmClose:
        os::show(w, false);
        return 0;
      case kWmSetCursor: {
        // The low word is the hit-test code; outside the client area the default cursor handling
        // applies.
        if ((lp & 0xFFFF) != kHtClient) break;
        auto [cx, cy] = os::cursorPos();
        auto [wx, wy] = winPos();
        os::setCursorShape(gDrag.on || popGripAt(cx - wx, cy - wy) ? kIdcSizeNWSE : kIdcHand);
        return 1;
      }
      case kWmNcHitTest: {
        auto [wx, wy] = winPos();
        const int x = loWord(lp) - wx, y = hiWord(lp) - wy;
        // Keys, dots and the grip count as client area and get their clicks. The rest claims to be
        // a title bar, so Windows itself moves the window when it is dragged there. Right-clicks
        // there arrive as the non-client message, hence the two cases below.
        return popKeyAt(x, y) >= 0 || popDotAt(x, y) >= 0 || popGripAt(x, y) ? kHtClient : kHtCaption;
      }
      case kWmNcRButtonUp:
      case kWmRButtonUp:
        popMenu(w);
        return 0;
      case kWmTimer:
        popPaint();
        return 0;
      case kWmMouseMove: {
        if (!gDrag.on) return 0;
        const int cx = os::cursorPos().first;
        // Dividing by the columns keeps the grid's edge near the pointer: 50 pixels over 5 columns
        // turn 64 into 74. A result outside 40 to 200 goes back to the starting size.
        int side = gDrag.startK + (cx - gDrag.startX) / std::max(gDrag.startCols, 1);
        if (side < 40 || side > 200) side = gDrag.startK;
        {
          // Written straight into the live settings, with the version raised so that popPaint
          // notices. The file is saved once, when the button is released.
          std::lock_guard<std::mutex> l(cfgMutex());
          Config& c = liveConfigLocked();
          if (c.deck.popKey != side) {
            c.deck.popKey = side;
            cfgVerLocked()++;
          }
        }
        popPlace();
        popPaint();
        return 0;
      }
      case kWmLButtonDown:
        if (popGripAt(loWord(lp), hiWord(lp))) {
          const PopLayout L = popLayout(snapshot()->deck);
          gDrag = {true, os::cursorPos().first, L.k, L.cols};
          // Capture keeps the moves and the release coming when the pointer leaves the window.
          os::setCapture(w);
        }
        return 0;
      case kWmLButtonUp: {
        if (gDrag.on) {
          gDrag.on = false;
          os::releaseCapture();
          popRunTask([] { saveConfig(); });
          return 0;
        }
        const int x = loWord(lp), y = hiWord(lp);
        // A key acts on release, at the spot where the button came up. It runs as a task because
        // popPress waits for the key's action.
        if (int key = popKeyAt(x, y); key >= 0) popRunTask([key] { popPress(key); });
        else if (int page = popDotAt(x, y); page >= 0) popRunTask([page] { popGo(std::to_string(page + 1)); });
        return 0;
      }
      case kWmExitSizeMove: {
        int x, y, cx, cy;
        // Windows has moved the window by itself, so its real place is read back: into gPop at
        // once for the hit tests, then into the settings.
        if (!os::windowRect(w, x, y, cx, cy)) return 0;
        {
          std::lock_guard<std::mutex> l(popMu);
          gPop.x = x, gPop.y = y;
        }
        popRunTask([x, y] { update([&](Config& c) { c.deck.popX = x, c.deck.popY = y; }); });
        return 0;
      }
      default:
        break;
    }
    return os::defWindowProc(w, msg, wp, lp);
  } catch (...) {
    // An exception must not pass through Windows' call into this function, so it ends here.
    return 0;
  }
}

PopView popView() {
  std::lock_guard<std::mutex> l(popMu);
  return {gPop.win, gPop.x, gPop.y, gPop.cols, gPop.rows, gPop.k, gPop.page, gPop.paints};
}

// Resets the records alone; a window that still exists is neither closed nor hidden.
void popForget() {
  std::lock_guard<std::mutex> l(popMu);
  gPop = PopState{};
  gDrag = Drag{};
}

}  // namespace om

namespace om::http {

Reply deckOpenRoute(const Request&) {
  // Answers without waiting, since openDeck may take seconds; the reply does not tell whether the
  // window opened.
  popRunTask(openDeck);
  return jsonOk();
}

}  // namespace om::http
