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

// Starts a frame of key reads on the calling thread. From then on keyDown on
// this thread answers a key it has already read from memory for as long as no
// keyboard or mouse input has arrived since: an idle frame then asks the
// system one question instead of one for each key. Threads that never call it
// read every key afresh. True when a key may answer otherwise than in the last
// frame (input has arrived, or the keys were read afresh); false when every key
// answers as it did then.
bool keyFrame();

}  // namespace om::os
