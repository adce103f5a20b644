/*
 * Reports the window in front and this process's id through system calls looked up with WINPROC,
 * each tested so that an absent one gives an empty answer. Callers carry the window between calls
 * as a plain integer, where 0 means none.
 */
#include <windows.h>

#include "os/foreground.h"
#include "os/procs_win.h"
#include "os/wide_win.h"

namespace om::os {

Foreground foregroundWindow() {
  Foreground f;
  auto fg = WINPROC(GetForegroundWindow);
  auto tid = WINPROC(GetWindowThreadProcessId);
  HWND w = fg ? fg() : nullptr;
  if (!w) return f;
  f.hwnd = uintptr_t(w);
  DWORD pid = 0;
  // Without this lookup pid stays 0 while hwnd is still reported.
  if (tid) tid(w, &pid);
  f.pid = pid;
  return f;
}

bool windowRect(uintptr_t hwnd, WinRect& r) {
  auto get = WINPROC(GetWindowRect);
  RECT rc{};
  if (!hwnd || !get || !get(HWND(hwnd), &rc)) return false;
  r = {int(rc.left), int(rc.top), int(rc.right), int(rc.bottom)};
  return true;
}

std::string windowTitle(uintptr_t hwnd) {
  auto get = WINPROC(GetWindowTextW);
  wchar_t buf[201] = {};
  if (!hwnd || !get) return "";
  int n = get(HWND(hwnd), buf, 201);
  return n > 0 ? win::u8(std::wstring_view(buf, size_t(std::min(n, 200)))) : "";
}

unsigned ownPid() {
  auto get = WINPROC(GetCurrentProcessId);
  return get ? unsigned(get()) : 0;
}

}  // namespace om::os
