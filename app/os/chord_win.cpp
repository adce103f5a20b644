/*
 * Sends chords through keybd_event, looked up at run time; without it, `pressChord` does nothing.
 */
#include "os/chord.h"
#include "os/procs_win.h"

namespace om::os {

void pressChord(const std::vector<uint8_t>& vks) {
  auto kb = WINPROC(keybd_event);
  if (!kb) return;
  for (uint8_t vk : vks) kb(vk, 0, 0, 0);
  for (auto it = vks.rbegin(); it != vks.rend(); ++it) kb(*it, 0, KEYEVENTF_KEYUP, 0);
}

}  // namespace om::os
