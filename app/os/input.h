// Keyboard and mouse button state.
#pragma once

namespace om::os {

// True while the key or mouse button with this virtual-key code is down.
bool keyDown(int vk);

}  // namespace om::os
