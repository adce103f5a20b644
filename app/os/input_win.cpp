#include <windows.h>

#include "os/input.h"
#include "os/procs_win.h"

namespace om::os {

bool keyDown(int vk) {
  auto state = WINPROC(GetAsyncKeyState);
  return state && (state(vk) & 0x8000) != 0;
}

}  // namespace om::os
