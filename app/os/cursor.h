// System cursors: making a cursor from pixels, installing it for a system
// cursor id, and putting the user's own cursor scheme back.
#pragma once

#include <cstdint>
#include <vector>

namespace om::os {

using Cursor = void*;

// A cursor from straight-alpha RGBA rows (top first) with its hot spot; null
// on failure.
Cursor makeCursor(const std::vector<uint8_t>& rgba, int w, int h, int hotX, int hotY);
// Installs the cursor for a system cursor id. The system owns an accepted
// handle; a refused one is freed here. False when refused.
bool setSystemCursor(Cursor c, int id);
// Frees a cursor that was never installed.
void freeCursor(Cursor c);
// Puts the user's cursor scheme back (SPI_SETCURSORS); false when the system refused.
bool resetSystemCursors();

}  // namespace om::os
