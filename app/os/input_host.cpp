#include "os/fake_host.h"
#include "os/input.h"

namespace om::os {

bool keyDown(int vk) {
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  return fakeos::state().desk.keysDown.count(vk) > 0;
}

void keyFrame() {}  // the fake's keys cost nothing to read

}  // namespace om::os
