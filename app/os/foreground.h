// The foreground window: its handle, process, rectangle and title.
#pragma once

#include <cstdint>
#include <string>

namespace om::os {

struct Foreground {
  uintptr_t hwnd = 0;  // 0 when no window is in front
  unsigned pid = 0;
};
Foreground foregroundWindow();

struct WinRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};
// The window's screen rectangle; false when it cannot be read.
bool windowRect(uintptr_t hwnd, WinRect& r);
// The window's title (at most 200 UTF-16 units), "" when it cannot be read.
std::string windowTitle(uintptr_t hwnd);
// This program's own process id.
unsigned ownPid();

}  // namespace om::os
