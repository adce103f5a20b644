/*
 * Stands in for the system settings with a counter on the fake desktop, one atomic flag and a
 * fixed memory reading.
 */
#include <atomic>

#include "os/fake_host.h"
#include "os/tuning.h"

namespace om::os {

namespace {
std::atomic<bool> gAccel{false};
}

void timerPeriod(bool on) {
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  fakeos::state().desk.timerPeriods += on ? 1 : -1;
}

bool setMouseAccel(bool on) {
  if (fakeos::failing("setMouseAccel")) return false;
  gAccel = on;
  return true;
}

bool mouseAccel() { return gAccel.load(); }

// 16 shifted left by 30 is 16 GiB.
MemNow memNow() { return {true, 42, uint64_t(16) << 30}; }

}  // namespace om::os
