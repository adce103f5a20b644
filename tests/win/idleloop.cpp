// The yardstick of bench/ui_idle_wine.sh: a bare loop that does nothing but
// wait 8 ms on a high-resolution waitable timer, the way the UI thread waits
// between frames (an ordinary timer where the system has no high-resolution one).
#include <windows.h>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x2
#endif

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  HANDLE t = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
  if (!t) t = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  if (!t) return 1;
  for (;;) {
    LARGE_INTEGER due;
    due.QuadPart = -8 * 10000;
    if (!SetWaitableTimer(t, &due, 0, nullptr, nullptr, FALSE)) return 1;
    WaitForSingleObject(t, 108);
  }
}
