// Keyboard and mouse button state; synthesised keyboard input.
#pragma once

#include <cstdint>
#include <vector>

namespace om::os {

// True while the key or mouse button with this virtual-key code is down.
bool keyDown(int vk);

// One keyboard record as SendInput takes it (type keyboard, time and extra
// information 0).
struct KbInput {
  uint16_t vk = 0;
  uint16_t scan = 0;
  uint32_t flags = 0;
  bool operator==(const KbInput&) const = default;
};
inline constexpr uint32_t kKeyUp = 2;    // KEYEVENTF_KEYUP
inline constexpr uint32_t kUnicode = 4;  // KEYEVENTF_UNICODE

// One SendInput call with all the records; its result is not reported.
void sendInput(const std::vector<KbInput>& recs);
// One keybd_event call (scan 0, extra 0).
void keybdEvent(int vk, uint32_t flags);

}  // namespace om::os
