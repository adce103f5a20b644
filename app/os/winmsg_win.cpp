/*
 * Forwards to Win32, answering 0 or false when the function or the handle is null.
 */
#include "os/procs_win.h"
#include "os/winmsg.h"

namespace om::os {

uint32_t windowPid(uintptr_t h) {
  auto f = WINPROC(GetWindowThreadProcessId);
  DWORD pid = 0;
  if (!f || !h || !f(HWND(h), &pid)) return 0;
  return pid;
}

bool windowExists(uintptr_t h) {
  auto f = WINPROC(IsWindow);
  return f && h && f(HWND(h));
}

bool postMessageTo(uintptr_t h, unsigned msg, uintptr_t w, intptr_t l) {
  auto f = WINPROC(PostMessageW);
  // Given a null window, PostMessageW would post to the calling thread itself.
  return f && h && f(HWND(h), msg, WPARAM(w), LPARAM(l));
}


}  // namespace om::os
