/*
 * Calls the system settings through functions looked up at run time; a missing one gives false, an
 * unset `ok` or no action.
 */
#include <windows.h>
#include <mmsystem.h>

#include "os/procs_win.h"
#include "os/tuning.h"

namespace om::os {

// Windows wants each begin matched by an end with the same period.
void timerPeriod(bool on) {
  if (on) {
    if (auto f = WINPROC(timeBeginPeriod)) f(1);
  } else if (auto f = WINPROC(timeEndPeriod)) {
    f(1);
  }
}

bool setMouseAccel(bool on) {
  auto spi = WINPROC(SystemParametersInfoW);
  if (!spi) return false;
  // The order is two thresholds, then acceleration, which mouseAccel reads back as v[2].
  int v[3] = {on ? 6 : 0, on ? 10 : 0, on ? 1 : 0};
  return spi(SPI_SETMOUSE, 0, v, SPIF_UPDATEINIFILE | SPIF_SENDCHANGE) != 0;
}

bool mouseAccel() {
  auto spi = WINPROC(SystemParametersInfoW);
  int v[3] = {0, 0, 0};
  if (!spi || !spi(SPI_GETMOUSE, 0, v, 0)) return false;
  return v[2] != 0;
}

MemNow memNow() {
  MemNow m;
  MEMORYSTATUSEX ms{};
  ms.dwLength = sizeof ms;  // 64
  auto f = WINPROC(GlobalMemoryStatusEx);
  if (!f || !f(&ms)) return m;
  m.ok = true;
  m.load = int(ms.dwMemoryLoad);
  m.total = ms.ullTotalPhys;
  return m;
}

}  // namespace om::os
