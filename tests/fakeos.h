// Test control of the host build's fake platform: inspect what the program
// asked of the platform, make a call fail on purpose.
#pragma once

#include "os/fake_host.h"

namespace om::fakeos {

inline void failCall(const std::string& name, bool on = true) {
  std::lock_guard<std::mutex> l(state().mu);
  if (on) state().failing.insert(name);
  else state().failing.erase(name);
}

// Forgets everything the fake platform recorded.
inline void reset() {
  std::lock_guard<std::mutex> l(state().mu);
  auto& s = state();
  s.reg.clear();
  s.started.clear();
  s.opened.clear();
  s.messages.clear();
  s.failing.clear();
  s.mutexes.clear();
  s.existingFiles.clear();
  s.drives.clear();
  s.raised.clear();
  s.icons.clear();
  s.pickAnswer.clear();
  s.picks.clear();
  s.desk = Desktop{};
  s.disp = FakeDisplay{};
  for (int i = 0; i < 256; i++) s.disp.whole.ramp[i] = s.disp.whole.ramp[256 + i] = s.disp.whole.ramp[512 + i] =
      uint16_t(i * 257);
}

// The identity ramp (entry i = i x 257 on every channel).
inline std::array<uint16_t, 768> identityRamp() {
  std::array<uint16_t, 768> r{};
  for (int i = 0; i < 256; i++) r[i] = r[256 + i] = r[512 + i] = uint16_t(i * 257);
  return r;
}

// Adds an attached display that shows the identity ramp.
inline void addScreen(const std::string& name, int maxDev = -1) {
  std::lock_guard<std::mutex> l(state().mu);
  FakeScreen s;
  s.name = name;
  s.maxDev = maxDev;
  s.ramp = identityRamp();
  state().disp.screens.push_back(std::move(s));
}

// Runs a change of the fake displays, magnifier, driver and cursors under its lock.
template <class F>
inline void disp(F&& change) {
  std::lock_guard<std::mutex> l(state().mu);
  change(state().disp);
}

// A mouse message on the tray icon (0 left up, 1 left double click, 2 right
// up, 3 other) or a menu command sent to the tray window, as the tray
// window's procedure would pass them on.
inline void trayMouse(int m) {
  void (*f)(int);
  {
    std::lock_guard<std::mutex> l(state().mu);
    f = state().desk.trayMouse;
  }
  if (f) f(m);
}
inline void trayCommand(int id) {
  void (*f)(int);
  {
    std::lock_guard<std::mutex> l(state().mu);
    f = state().desk.trayCommand;
  }
  if (f) f(id);
}

// Runs a change of the fake desktop under its lock.
template <class F>
inline void desk(F&& change) {
  std::lock_guard<std::mutex> l(state().mu);
  change(state().desk);
}

}  // namespace om::fakeos
