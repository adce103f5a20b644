#include "os/input_host.h"

#include <optional>
#include <set>

#include "os/fake_host.h"
#include "os/input.h"

namespace om::fakeinput {

Input& input() {
  static Input in;
  return in;
}

void reset() {
  std::lock_guard<std::mutex> l(input().mu);
  input().sends.clear();
  input().events.clear();
}

}  // namespace om::fakeinput

namespace om::os {

bool keyDown(int vk) {
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  return fakeos::state().desk.keysDown.count(vk) > 0;
}

void sendInput(const std::vector<KbInput>& recs) {
  std::lock_guard<std::mutex> l(fakeinput::input().mu);
  fakeinput::input().sends.push_back(recs);
}

void keybdEvent(int vk, uint32_t flags) {
  std::lock_guard<std::mutex> l(fakeinput::input().mu);
  fakeinput::input().events.emplace_back(vk, flags);
}

// The fake's keys cost nothing to read; like the system's, they answer as in
// the last frame until the fake desktop's keys change.
bool keyFrame() {
  thread_local std::optional<std::set<int>> last;
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  const std::set<int>& now = fakeos::state().desk.keysDown;
  if (last && *last == now) return false;
  last = now;
  return true;
}

}  // namespace om::os
