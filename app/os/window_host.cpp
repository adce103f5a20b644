// Fake overlay windows: handles index the fake desktop's window list.
#include <algorithm>
#include <chrono>
#include <thread>

#include "os/fake_host.h"
#include "os/window.h"

namespace om::os {

using fakeos::state;

// A handle is the index plus one, so window 0 gets handle 1 and not null. nullptr becomes -1,
// which the range checks of the callers reject.
static int indexOf(Window w) { return int(reinterpret_cast<intptr_t>(w)) - 1; }

Dib newDIB(int w, int h) {
  Dib d;
  if (w <= 0 || h <= 0) return d;
  d.w = w;
  d.h = h;
  // The trailing parentheses zero the pixels, so a new bitmap is fully transparent. Widening to
  // size_t first keeps large sizes from overflowing int.
  d.bits = new uint8_t[size_t(w) * size_t(h) * 4]();
  return d;
}

void freeDIB(Dib& d) {
  delete[] d.bits;
  // Emptying the record makes a second call harmless, since deleting a null pointer does nothing.
  d = Dib{};
}

Window newOverlayWindow(const std::string& className) {
  if (fakeos::failing("newOverlayWindow")) return nullptr;
  std::lock_guard<std::mutex> l(state().mu);
  auto& desk = state().desk;
  desk.windows.push_back({className});
  int i = int(desk.windows.size()) - 1;
  // zOrder holds window indices from bottom to top, so a new window starts on top.
  desk.zOrder.push_back(i);
  return reinterpret_cast<Window>(intptr_t(i + 1));
}

void present(Window w, const Dib& d, int x, int y) {
  std::lock_guard<std::mutex> l(state().mu);
  int i = indexOf(w);
  if (i < 0 || size_t(i) >= state().desk.windows.size()) return;
  fakeos::FakeWindow& fw = state().desk.windows[size_t(i)];
  fw.presents++;
  fw.x = x, fw.y = y, fw.w = d.w, fw.h = d.h;
  // A bitmap without bits still counts as a present and sets place and size, but the pixels of the
  // last one stay.
  if (d.bits) fw.px.assign(d.bits, d.bits + size_t(d.w) * size_t(d.h) * 4);
}

void show(Window w, bool on) {
  void (*hold)(bool);
  {
    std::lock_guard<std::mutex> l(state().mu);
    // Only the pointer is read under the lock. The hook runs after it is released, so it can block
    // or take the lock itself without stopping the other threads.
    hold = state().desk.beforeShow;
  }
  if (hold) hold(on);
  std::lock_guard<std::mutex> l(state().mu);
  int i = indexOf(w);
  if (i >= 0 && size_t(i) < state().desk.windows.size()) state().desk.windows[size_t(i)].shown = on;
}

void raiseTopmost(Window w) {
  std::lock_guard<std::mutex> l(state().mu);
  auto& desk = state().desk;
  int i = indexOf(w);
  if (i < 0 || size_t(i) >= desk.windows.size()) return;
  desk.raised.push_back(i);
  // The search must succeed, as erasing at end() is undefined; it does because both functions that
  // make windows enter the index in zOrder. Raising 0 in {0, 1, 2} gives {1, 2, 0}.
  desk.zOrder.erase(std::find(desk.zOrder.begin(), desk.zOrder.end(), i));
  desk.zOrder.push_back(i);
}

std::pair<int, int> screenSize() {
  std::lock_guard<std::mutex> l(state().mu);
  return {state().desk.screenW, state().desk.screenH};
}

void pumpMessages() {
  std::lock_guard<std::mutex> l(state().mu);
  state().desk.pumps++;
}

FrameTimer openFrameTimer() {
  FrameTimer t;
  std::lock_guard<std::mutex> l(state().mu);
  auto& desk = state().desk;
  // Any non-null address will do: it marks the timer as made, and nothing here reads through it.
  t.handle = &desk;
  // The fake system has a high-resolution timer unless a test takes it away.
  if (state().failing.count("highResTimer")) {
    // Remembered in the record so that closeFrameTimer takes back exactly what was added. The
    // counter is the one timerPeriod changes, so a balanced run returns it to its starting value.
    t.period = true;
    desk.timerPeriods++;
  }
  return t;
}

void closeFrameTimer(FrameTimer& t) {
  if (t.period) {
    std::lock_guard<std::mutex> l(state().mu);
    state().desk.timerPeriods--;
  }
  // Clears `period` too, so closing twice lowers the counter once.
  t = FrameTimer{};
}

void frameWait(FrameTimer&, int ms) {
  // Takes the lock itself, so it must run before the block below: a std::mutex cannot be locked
  // twice by one thread.
  pumpMessages();
  {
    std::lock_guard<std::mutex> l(state().mu);
    auto& waits = state().desk.waits;
    // The cap keeps a long run from growing the list without end; later waits still sleep but are
    // not recorded.
    if (waits.size() < 100000) waits.push_back(ms);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Popup windows: the fake keeps what was asked of them. It has no messages,
// so the message loop returns at once and tests call the procedure.
static fakeos::FakeWindow* windowAt(Window w) {
  // The caller must hold the state lock, and may use the pointer only while holding it: a new
  // window can make the vector move its elements.
  int i = indexOf(w);
  if (i < 0 || size_t(i) >= state().desk.windows.size()) return nullptr;
  return &state().desk.windows[size_t(i)];
}

Window newPopupWindow(const PopupSpec& s) {
  if (fakeos::failing("newPopupWindow")) return nullptr;
  std::lock_guard<std::mutex> l(state().mu);
  auto& desk = state().desk;
  fakeos::FakeWindow fw;
  // The procedure is stored, not called, so making a window here sends it no first messages.
  fw.cls = s.cls, fw.title = s.title, fw.style = s.style, fw.exStyle = s.exStyle, fw.proc = s.proc;
  fw.posW = fw.posH = 10;
  desk.windows.push_back(fw);
  int i = int(desk.windows.size()) - 1;
  desk.zOrder.push_back(i);
  return reinterpret_cast<Window>(intptr_t(i + 1));
}

intptr_t defWindowProc(Window, unsigned, uintptr_t, intptr_t) { return 0; }

bool isWindow(Window w) {
  std::lock_guard<std::mutex> l(state().mu);
  return windowAt(w) != nullptr;
}

bool isVisible(Window w) {
  std::lock_guard<std::mutex> l(state().mu);
  auto* fw = windowAt(w);
  return fw && fw->shown;
}

void setWindowPos(Window w, int after, int x, int y, int cx, int cy, unsigned flags) {
  std::lock_guard<std::mutex> l(state().mu);
  auto* fw = windowAt(w);
  if (!fw) return;
  fw->posAfter = after;
  // The flags are tested by bit: 17 (16 + 1) moves the window and keeps its size, 19 (16 + 2 + 1)
  // changes neither. posAfter is recorded in each case, while zOrder stays as it was.
  if (!(flags & 2)) fw->posX = x, fw->posY = y;
  if (!(flags & 1)) fw->posW = cx, fw->posH = cy;
}

bool windowRect(Window w, int& x, int& y, int& cx, int& cy) {
  std::lock_guard<std::mutex> l(state().mu);
  auto* fw = windowAt(w);
  if (!fw) return false;
  // Reports the place set through setWindowPos, which is kept apart from the x, y, w and h that
  // present records. When there is no such window the outputs are left untouched.
  x = fw->posX, y = fw->posY, cx = fw->posW, cy = fw->posH;
  return true;
}

void setTimer(Window w, int id, int ms) {
  std::lock_guard<std::mutex> l(state().mu);
  // One interval per id: setting the same timer again replaces it.
  if (auto* fw = windowAt(w)) fw->timers[id] = ms;
}

void setCapture(Window w) {
  std::lock_guard<std::mutex> l(state().mu);
  state().desk.capture = w;
}

void releaseCapture() {
  std::lock_guard<std::mutex> l(state().mu);
  state().desk.capture = nullptr;
}

void setCursorShape(int idc) {
  std::lock_guard<std::mutex> l(state().mu);
  state().desk.cursorShape = idc;
}

std::pair<int, int> cursorPos() {
  std::lock_guard<std::mutex> l(state().mu);
  return {state().desk.cursorX, state().desk.cursorY};
}

int popupMenu(Window, const std::vector<PopupMenuItem>& items) {
  std::lock_guard<std::mutex> l(state().mu);
  auto& desk = state().desk;
  desk.lastMenu.clear();
  // Unlike trayMenu, the entries carry id and check mark: {3, "Lock", true} becomes "3* Lock",
  // unchecked "3 Lock", and a separator "-". Both menus share lastMenu and menuChoice, so the
  // later call overwrites the earlier record.
  for (const auto& it : items)
    desk.lastMenu.push_back(it.id ? std::to_string(it.id) + (it.checked ? "* " : " ") + it.text : "-");
  return desk.menuChoice;
}

void messageLoop() {}

}  // namespace om::os
