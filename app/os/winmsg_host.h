// The host build's fake windows of other programs (winmsg_host.cpp).
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace om::fakewin {

struct Posted {
  uintptr_t h;
  unsigned msg;
  uintptr_t w;
  intptr_t l;
};

struct State {
  std::mutex mu;
  std::map<uintptr_t, uint32_t> windows;  // handle -> owning process id
  uintptr_t front = 0;
  std::vector<Posted> posted;
};
State& state();

inline void reset() {
  std::lock_guard<std::mutex> l(state().mu);
  state().windows.clear();
  state().front = 0;
  state().posted.clear();
}

}  // namespace om::fakewin
