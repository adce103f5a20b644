// Keyboard and mouse button state.
#pragma once

namespace om::os {

// True while the key or mouse button with this virtual-key code is down.
bool keyDown(int vk);

// Starts a frame of key reads on the calling thread. From then on keyDown on
// this thread answers a key it has already read from memory for as long as no
// keyboard or mouse input has arrived since: an idle frame then asks the
// system one question instead of one for each key. Threads that never call it
// read every key afresh.
void keyFrame();

}  // namespace om::os
