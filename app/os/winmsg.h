// Windows of other programs, by handle: whose process
// owns one, whether it still exists, and posting a message to it (never
// waiting for its program).
#pragma once

#include <cstdint>

namespace om::os {

// The process id that owns the window, 0 when unknown.
uint32_t windowPid(uintptr_t h);
bool windowExists(uintptr_t h);
bool postMessageTo(uintptr_t h, unsigned msg, uintptr_t wParam, intptr_t lParam);

}  // namespace om::os
