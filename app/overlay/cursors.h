// System cursors made from the panel's pictures. applyCursor, cursorApplied,
// resetCursors and the game's normal-cursor state are declared in
// core/services.h.
#pragma once

#include <string_view>

#include "os/cursor.h"

namespace om {

// A cursor from a PNG data URL ("data:image/png;base64," and the picture, 8 to
// 256 pixels a side) with its hot spot; null when the picture is not usable.
os::Cursor cursorFromPNG(std::string_view png, int hotX, int hotY);

}  // namespace om
