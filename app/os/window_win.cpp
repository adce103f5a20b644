#include <windows.h>
#include <mmsystem.h>

#include <map>
#include <mutex>

#include "os/procs_win.h"
#include "os/wide_win.h"
#include "os/window.h"

namespace om::os {

using win::u16;

namespace {

// The overlay windows' procedure: everything goes to the default procedure.
LRESULT CALLBACK defProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  auto def = WINPROC(DefWindowProcW);
  return def ? def(w, m, wp, lp) : 0;
}

constexpr DWORD kOverlayExStyle = WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT | WS_EX_TOPMOST;
static_assert(kOverlayExStyle == 0x080800A8);
constexpr DWORD kExcludeFromCapture = 0x11;
constexpr int kMessageWakes = 8;
// Every this many waits also wakes for the thread's messages; the others wait
// for the timer alone (see frameWait).
constexpr int kMessageEvery = 4;
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x2
#endif

}  // namespace

Dib newDIB(int w, int h) {
  Dib d;
  auto getDC = WINPROC(GetDC);
  auto releaseDC = WINPROC(ReleaseDC);
  auto compat = WINPROC(CreateCompatibleDC);
  auto section = WINPROC(CreateDIBSection);
  auto select = WINPROC(SelectObject);
  if (!getDC || !releaseDC || !compat || !section || !select || w <= 0 || h <= 0) return d;
  HDC screen = getDC(nullptr);
  HDC dc = compat(screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;  // rows from the top
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bmp = section(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  d.dc = dc;
  d.bmp = bmp;
  d.old = dc && bmp ? select(dc, bmp) : nullptr;
  d.bits = bmp ? static_cast<uint8_t*>(bits) : nullptr;
  d.w = w;
  d.h = h;
  releaseDC(nullptr, screen);
  return d;
}

void freeDIB(Dib& d) {
  auto select = WINPROC(SelectObject);
  auto delObj = WINPROC(DeleteObject);
  auto delDC = WINPROC(DeleteDC);
  if (d.dc && d.old && select) select(HDC(d.dc), HGDIOBJ(d.old));
  if (d.bmp && delObj) delObj(HGDIOBJ(d.bmp));
  if (d.dc && delDC) delDC(HDC(d.dc));
  d = Dib{};
}

Window newOverlayWindow(const std::string& className) {
  auto reg = WINPROC(RegisterClassExW);
  auto create = WINPROC(CreateWindowExW);
  auto module = WINPROC(GetModuleHandleW);
  if (!reg || !create || !module) return nullptr;
  std::wstring cls = u16(className);
  HINSTANCE inst = module(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = defProc;
  wc.hInstance = inst;
  wc.lpszClassName = cls.c_str();
  reg(&wc);  // an already registered name is fine
  HWND w = create(kOverlayExStyle, cls.c_str(), L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, inst, nullptr);
  if (!w) return nullptr;
  // Kept out of screenshots and recordings; not every system can (the call then fails harmlessly).
  if (auto affinity = WINPROC(SetWindowDisplayAffinity)) affinity(w, kExcludeFromCapture);
  return w;
}

void present(Window w, const Dib& d, int x, int y) {
  auto getDC = WINPROC(GetDC);
  auto releaseDC = WINPROC(ReleaseDC);
  auto ulw = WINPROC(UpdateLayeredWindow);
  if (!w || !d.dc || !getDC || !releaseDC || !ulw) return;
  HDC screen = getDC(nullptr);
  POINT dst{x, y}, src{0, 0};
  SIZE size{d.w, d.h};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ulw(HWND(w), screen, &dst, &size, HDC(d.dc), &src, 0, &blend, ULW_ALPHA);
  releaseDC(nullptr, screen);
}

void show(Window w, bool on) {
  if (auto sw = WINPROC(ShowWindow); sw && w) sw(HWND(w), on ? SW_SHOWNOACTIVATE : SW_HIDE);
}

void raiseTopmost(Window w) {
  if (auto pos = WINPROC(SetWindowPos); pos && w)
    pos(HWND(w), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

std::pair<int, int> screenSize() {
  auto metric = WINPROC(GetSystemMetrics);
  if (!metric) return {0, 0};
  return {metric(SM_CXSCREEN), metric(SM_CYSCREEN)};
}

void pumpMessages() {
  auto peek = WINPROC(PeekMessageW);
  auto translate = WINPROC(TranslateMessage);
  auto dispatch = WINPROC(DispatchMessageW);
  if (!peek || !translate || !dispatch) return;
  MSG m;
  while (peek(&m, nullptr, 0, 0, PM_REMOVE)) {
    translate(&m);
    dispatch(&m);
  }
}

FrameTimer openFrameTimer() {
  // A high-resolution timer wakes within about a millisecond without raising
  // the system's timer rate; where the system has none, an ordinary waitable
  // timer with a 1 ms timer period.
  FrameTimer t;
  t.handle = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
  if (!t.handle) {
    t.handle = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    auto period = WINPROC(timeBeginPeriod);
    t.period = period && period(1) == TIMERR_NOERROR;
  }
  return t;
}

void closeFrameTimer(FrameTimer& t) {
  if (t.period)
    if (auto end = WINPROC(timeEndPeriod)) end(1);
  if (t.handle) CloseHandle(HANDLE(t.handle));
  t = FrameTimer{};
}

void frameWait(FrameTimer& t, int ms) {
  HANDLE timer = HANDLE(t.handle);
  if (!timer) {
    Sleep(DWORD(ms));
    pumpMessages();
    return;
  }
  // The timer repeats by itself: setting it again every frame would cost a
  // call to the system (under Wine a round trip to its server) for an
  // interval that has not changed. A frame that overruns finds the tick
  // already there and starts at once, then the ticks go on as before. Where
  // the system refuses a repeating timer, it is set once per frame.
  if (t.every != ms) {
    LARGE_INTEGER due;
    due.QuadPart = -int64_t(ms) * 10000;  // relative, in 100 ns units
    bool repeats = t.every >= 0 && SetWaitableTimer(timer, &due, LONG(ms), nullptr, nullptr, FALSE);
    if (repeats) {
      t.every = ms;
    } else {
      t.every = -1;
      if (!SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
        Sleep(DWORD(ms));
        pumpMessages();
        return;
      }
    }
  }
  // The same wait also wakes for the thread's messages (already waiting ones
  // included) and dispatches them, so that a frame never has to look for
  // messages itself: an idle frame then costs the system nothing but the
  // timer. A few wake-ups a frame at most; after that the timer alone.
  // Three waits in four are for the timer alone: waiting for messages too
  // costs the system more than the timer does (under Wine a round trip more,
  // since a wait that the timer ends forgets the wake mask, and a look at the
  // display connection), and a message that comes meanwhile is taken at the
  // fourth wait, 32 ms later at most (the tray, the panel's windows and the
  // display's notices need no quicker answer).
  static thread_local unsigned waits = 0;
  auto msgWait = ++waits % kMessageEvery == 0 ? WINPROC(MsgWaitForMultipleObjectsEx) : nullptr;
  for (int wakes = 0; msgWait && wakes < kMessageWakes; wakes++) {
    DWORD r = msgWait(1, &timer, DWORD(ms) + 100, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (r != WAIT_OBJECT_0 + 1) return;  // the timer (or a failure)
    pumpMessages();
  }
  WaitForSingleObject(timer, DWORD(ms) + 100);
}

namespace {

// Each popup class's procedure, looked up by the class's one trampoline.
std::mutex gProcMu;
std::map<HWND, WinProc> gProcs;
WinProc gPending = nullptr;  // the procedure of the window being made (its first messages)

LRESULT CALLBACK popupTrampoline(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  WinProc p = nullptr;
  {
    std::lock_guard<std::mutex> l(gProcMu);
    auto it = gProcs.find(w);
    p = it != gProcs.end() ? it->second : gPending;
  }
  if (p) return p(w, m, wp, lp);
  return defProc(w, m, wp, lp);
}

}  // namespace

Window newPopupWindow(const PopupSpec& s) {
  auto reg = WINPROC(RegisterClassExW);
  auto create = WINPROC(CreateWindowExW);
  auto module = WINPROC(GetModuleHandleW);
  if (!reg || !create || !module || !s.proc) return nullptr;
  std::wstring cls = u16(s.cls), title = u16(s.title);
  HINSTANCE inst = module(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = popupTrampoline;
  wc.hInstance = inst;
  wc.hIcon = HICON(s.icon);
  wc.hIconSm = HICON(s.icon);
  wc.lpszClassName = cls.c_str();
  reg(&wc);  // an already registered name is fine
  // Messages sent while the window is being made go to the new procedure too;
  // one popup is made at a time.
  static std::mutex makeMu;
  std::lock_guard<std::mutex> one(makeMu);
  {
    std::lock_guard<std::mutex> l(gProcMu);
    gPending = s.proc;
  }
  HWND w = create(DWORD(s.exStyle), cls.c_str(), title.c_str(), DWORD(s.style), 0, 0, 10, 10, nullptr, nullptr, inst,
                  nullptr);
  std::lock_guard<std::mutex> l(gProcMu);
  gPending = nullptr;
  if (!w) return nullptr;
  gProcs[w] = s.proc;
  return w;
}

intptr_t defWindowProc(Window w, unsigned msg, uintptr_t wp, intptr_t lp) {
  return defProc(HWND(w), UINT(msg), WPARAM(wp), LPARAM(lp));
}

bool isWindow(Window w) {
  auto is = WINPROC(IsWindow);
  return w && is && is(HWND(w));
}

bool isVisible(Window w) {
  auto vis = WINPROC(IsWindowVisible);
  return w && vis && vis(HWND(w));
}

void setWindowPos(Window w, int after, int x, int y, int cx, int cy, unsigned flags) {
  if (auto pos = WINPROC(SetWindowPos); pos && w) pos(HWND(w), HWND(intptr_t(after)), x, y, cx, cy, UINT(flags));
}

bool windowRect(Window w, int& x, int& y, int& cx, int& cy) {
  auto rect = WINPROC(GetWindowRect);
  RECT r;
  if (!w || !rect || !rect(HWND(w), &r)) return false;
  x = r.left, y = r.top, cx = r.right - r.left, cy = r.bottom - r.top;
  return true;
}

void setTimer(Window w, int id, int ms) {
  if (auto t = WINPROC(SetTimer); t && w) t(HWND(w), UINT_PTR(id), UINT(ms), nullptr);
}

void setCapture(Window w) {
  if (auto c = WINPROC(SetCapture); c && w) c(HWND(w));
}

void releaseCapture() {
  if (auto r = WINPROC(ReleaseCapture)) r();
}

void setCursorShape(int idc) {
  auto load = WINPROC(LoadCursorW);
  auto set = WINPROC(SetCursor);
  if (load && set) set(load(nullptr, MAKEINTRESOURCEW(idc)));
}

std::pair<int, int> cursorPos() {
  POINT p{0, 0};
  if (auto get = WINPROC(GetCursorPos)) get(&p);
  return {p.x, p.y};
}

int popupMenu(Window owner, const std::vector<PopupMenuItem>& items) {
  auto make = WINPROC(CreatePopupMenu);
  auto append = WINPROC(AppendMenuW);
  auto check = WINPROC(CheckMenuItem);
  auto track = WINPROC(TrackPopupMenu);
  auto destroy = WINPROC(DestroyMenu);
  auto fg = WINPROC(SetForegroundWindow);
  if (!make || !append || !check || !track || !destroy) return 0;
  HMENU m = make();
  if (!m) return 0;
  for (const auto& it : items) {
    if (!it.id) {
      append(m, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    append(m, MF_STRING, UINT_PTR(it.id), u16(it.text).c_str());
    if (it.checked) check(m, UINT(it.id), MF_CHECKED);
  }
  auto [x, y] = cursorPos();
  if (fg && owner) fg(HWND(owner));
  int id = int(track(m, TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, 0, HWND(owner), nullptr));
  destroy(m);
  return id;
}

void messageLoop() {
  auto get = WINPROC(GetMessageW);
  auto translate = WINPROC(TranslateMessage);
  auto dispatch = WINPROC(DispatchMessageW);
  if (!get || !translate || !dispatch) return;
  MSG m;
  while (get(&m, nullptr, 0, 0) > 0) {
    translate(&m);
    dispatch(&m);
  }
}

}  // namespace om::os
