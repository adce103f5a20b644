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
  s.processPaths.clear();
  s.raised.clear();
  s.icons.clear();
  s.pickAnswer.clear();
  s.picks.clear();
  s.processes.clear();
}

}  // namespace om::fakeos
