#include <windows.h>

#include "os/input.h"
#include "os/procs_win.h"

namespace om::os {

bool keyDown(int vk) {
  auto state = WINPROC(GetAsyncKeyState);
  return state && (state(vk) & 0x8000) != 0;
}

static_assert(sizeof(INPUT) == (sizeof(void*) == 8 ? 40 : 28), "SendInput record size");

void sendInput(const std::vector<KbInput>& recs) {
  auto send = WINPROC(SendInput);
  if (!send || recs.empty()) return;
  std::vector<INPUT> in(recs.size());
  for (size_t i = 0; i < recs.size(); i++) {
    in[i].type = INPUT_KEYBOARD;
    in[i].ki.wVk = recs[i].vk;
    in[i].ki.wScan = recs[i].scan;
    in[i].ki.dwFlags = recs[i].flags;
  }
  send(UINT(in.size()), in.data(), sizeof(INPUT));
}

void keybdEvent(int vk, uint32_t flags) {
  auto key = WINPROC(keybd_event);
  if (key) key(BYTE(vk), 0, flags, 0);
}

}  // namespace om::os
