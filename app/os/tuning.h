// System-wide switches players change for games: the 1 ms timer resolution,
// mouse acceleration (pointer precision) and the memory read-out.
#pragma once

#include <cstdint>

namespace om::os {

// Begins (on) or ends (off) a 1 ms system timer period.
void timerPeriod(bool on);
// Mouse acceleration: on = thresholds 6 and 10 with acceleration 1, off =
// 0, 0, 0, saved to the user profile and announced to every window.
bool setMouseAccel(bool on);
// True when the acceleration value of the pointer settings is not 0.
bool mouseAccel();

struct MemNow {
  bool ok = false;
  int load = 0;        // per cent in use
  uint64_t total = 0;  // physical bytes
};
MemNow memNow();

}  // namespace om::os
