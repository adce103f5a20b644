/*
 * Answers window queries from an in-memory map and records posted messages in a list, all under
 * one mutex.
 */
#include "os/winmsg.h"
#include "os/winmsg_host.h"

namespace om::fakewin {
State& state() {
  static State s;
  return s;
}
}  // namespace om::fakewin

namespace om::os {

using fakewin::state;

uint32_t windowPid(uintptr_t h) {
  std::lock_guard<std::mutex> l(state().mu);
  auto it = state().windows.find(h);
  return it == state().windows.end() ? 0 : it->second;
}

bool windowExists(uintptr_t h) {
  std::lock_guard<std::mutex> l(state().mu);
  return state().windows.count(h) > 0;
}

bool postMessageTo(uintptr_t h, unsigned msg, uintptr_t w, intptr_t lp) {
  std::lock_guard<std::mutex> l(state().mu);
  // A message to a handle not in the map is refused and leaves nothing in `posted`.
  if (!state().windows.count(h)) return false;
  state().posted.push_back({h, msg, w, lp});
  return true;
}

}  // namespace om::os
