/*
 * Answers the display calls from the shared fake state: monitors come from its desktop part, and
 * ramps, colour matrices and vibrance from its display part. Handles are positions in those lists,
 * turned back into records on each use, so removing an entry would make older handles mean
 * something else. Functions that touch the state hold its mutex, while the simulated hangs wait
 * with it released. Accepted matrices and vibrance levels are also logged in order.
 */
#include "os/display.h"
#include "os/fake_host.h"

namespace om::os {

std::vector<MonitorRect> listMonitors() {
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  std::vector<MonitorRect> r;
  for (auto& [x, y, w, h, p] : fakeos::state().desk.monitors) r.push_back({x, y, w, h, p});
  return r;
}

}  // namespace om::os

// ---- gamma ramps, magnifier and NVIDIA driver over tests/fakeos.h ----------

#include <chrono>
#include <cstdlib>
#include <thread>

namespace om::os {

namespace {

// A context handle is the screen's index + 1; the whole screen is -1.
fakeos::FakeScreen* screenOf(const ScreenDC& s) {
  // The caller must hold the state's mutex, and keep it while using the result, which points into
  // the live list. Null or an index past the end gives no screen.
  auto& d = fakeos::state().disp;
  intptr_t i = reinterpret_cast<intptr_t>(s.dc);
  if (i == -1) return &d.whole;
  if (i < 1 || size_t(i) > d.screens.size()) return nullptr;
  return &d.screens[size_t(i - 1)];
}

// Waits while a test keeps the flag set (a driver that hangs).
void hangWhile(bool fakeos::FakeDisplay::*flag) {
  // Call this without the mutex held. Each round locks only to read the flag and unlocks before
  // sleeping, otherwise the test could never take the lock to clear it.
  for (;;) {
    {
      std::lock_guard<std::mutex> l(fakeos::state().mu);
      if (!(fakeos::state().disp.*flag)) return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace

std::vector<std::string> screenNames() {
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  std::vector<std::string> names;
  for (auto& s : fakeos::state().disp.screens) names.push_back(s.name);
  return names;
}

ScreenDC openScreenDC(const std::string& name) {
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  auto& list = fakeos::state().disp.screens;
  // Handles start at 1 because 0 would read as an empty context. A screen marked noOpen is passed
  // over like an unknown name.
  for (size_t i = 0; i < list.size(); i++)
    if (list[i].name == name && !name.empty() && !list[i].noOpen)
      return {reinterpret_cast<void*>(intptr_t(i + 1)), true};
  return {};
}

ScreenDC wholeScreenDC() { return {reinterpret_cast<void*>(intptr_t(-1)), false}; }

void closeScreenDC(ScreenDC& s) { s = {}; }

bool getGammaRamp(const ScreenDC& s, GammaRamp& out) {
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  fakeos::FakeScreen* f = screenOf(s);
  if (!f || f->noRead) return false;
  out = f->ramp;
  return true;
}

bool setGammaRamp(const ScreenDC& s, const GammaRamp& r) {
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  fakeos::FakeScreen* f = screenOf(s);
  if (!f || f->refuse) return false;
  // The identity ramp rises by 257 a step, so each channel runs from 0 to 255 * 257 = 65535. Entry
  // 300 is green 44 and its identity value is 11308; with maxDev 100, 11409 is refused. One entry
  // out of range rejects the ramp before anything is counted or stored.
  if (f->maxDev >= 0)
    for (int i = 0; i < 768; i++)
      if (std::abs(int(r[size_t(i)]) - (i % 256) * 257) > f->maxDev) return false;
  f->sets++;
  // The caller still gets true here, so only reading the ramp back shows that it did not take
  // effect.
  if (!f->ignores) f->ramp = r;
  return true;
}

bool magInit() {
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  return fakeos::state().disp.magPresent;
}

bool magSetColour(const ColourMatrix& m) {
  hangWhile(&fakeos::FakeDisplay::magHang);
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  auto& d = fakeos::state().disp;
  if (!d.magPresent || d.magRefuse) return false;
  d.mags.push_back(m);
  return true;
}

bool nvOpen() {
  {
    std::lock_guard<std::mutex> l(fakeos::state().mu);
    // Counted before the wait, so a test can tell that an open has begun while it is still
    // hanging.
    fakeos::state().disp.nvOpens++;
  }
  hangWhile(&fakeos::FakeDisplay::nvHang);
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  auto& d = fakeos::state().disp;
  return d.nvPresent && !d.nvInitFails;
}

bool nvDisplay(int index, uintptr_t& handle) {
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  auto& d = fakeos::state().disp;
  if (index < 0 || size_t(index) >= d.nv.size()) return false;
  handle = uintptr_t(index + 1);
  return true;
}

bool nvGetVibrance(uintptr_t handle, NvVibrance& out) {
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  auto& d = fakeos::state().disp;
  if (handle < 1 || handle > d.nv.size()) return false;
  const auto& n = d.nv[handle - 1];
  out = {n.current, n.minimum, n.maximum};
  return true;
}

bool nvSetVibrance(uintptr_t handle, int level) {
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  auto& d = fakeos::state().disp;
  if (handle < 1 || handle > d.nv.size()) return false;
  d.nv[handle - 1].current = level;
  // The log holds the zero-based index, so a set on handle 2 is recorded as display 1.
  d.nvSets.emplace_back(int(handle - 1), level);
  return true;
}

}  // namespace om::os
