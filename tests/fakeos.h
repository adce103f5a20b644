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
