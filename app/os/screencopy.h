// A scaled copy of the screen into an overlay bitmap, and the system mouse speed.
#pragma once

#include "os/window.h"

namespace om::os {

// Stretches the screen square (sx, sy, ss x ss) onto the bitmap square
// (dx, dy, ds x ds) with HALFTONE smoothing. False when nothing was copied.
bool copyScreen(const Dib& d, int dx, int dy, int ds, int sx, int sy, int ss);

// The system mouse speed (1..20), 0 when it cannot be read.
int mouseSpeed();
// Sets the system mouse speed for the session (not saved in the profile).
bool setMouseSpeed(int speed);

}  // namespace om::os
