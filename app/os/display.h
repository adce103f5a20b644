// The monitors of the desktop, and what the program changes about how they
// look: gamma ramps per display, the full-screen colour matrix of the
// magnifier, and NVIDIA digital vibrance.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace om::os {

struct MonitorRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool primary = false;
};

// The monitors in the order the system lists them (may be empty on failure).
std::vector<MonitorRect> listMonitors();

// ---- gamma ramps ---------------------------------------------------------

// 256 red, then 256 green, then 256 blue entries.
using GammaRamp = std::array<uint16_t, 768>;

// The device names of the displays attached to the desktop (display devices
// 0 to 15, up to the first index the system does not know).
std::vector<std::string> screenNames();

// A device context of one display or of the whole screen.
struct ScreenDC {
  void* dc = nullptr;
  bool created = false;  // made for a named display (else the whole screen's)
};
// The context of a named display; empty on failure.
ScreenDC openScreenDC(const std::string& name);
// The whole screen's context (empty on failure).
ScreenDC wholeScreenDC();
// Gives the context back; nothing on an empty record.
void closeScreenDC(ScreenDC& s);
bool getGammaRamp(const ScreenDC& s, GammaRamp& out);
bool setGammaRamp(const ScreenDC& s, const GammaRamp& r);

// ---- colour matrix -------------------------------------------------------

// 5 x 5, row-major, in the magnifier's convention (a colour is the row
// red, green, blue, alpha, 1; row 4 holds the offsets).
using ColourMatrix = std::array<float, 25>;

// Loads the magnification library and initialises it; false when it is
// missing or refuses. Call on the thread that sets the matrix.
bool magInit();
// Sets the full-screen colour effect; may block while the system is busy.
bool magSetColour(const ColourMatrix& m);

// ---- NVIDIA digital vibrance --------------------------------------------

// Loads the NVIDIA library and the four driver functions and initialises the
// driver; false when any of that fails. May block inside the driver.
bool nvOpen();
// The display handle at an index (0..7); false at the end.
bool nvDisplay(int index, uintptr_t& handle);
struct NvVibrance {
  int current = 0, minimum = 0, maximum = 0;
};
// The digital vibrance levels of a display (output 0).
bool nvGetVibrance(uintptr_t handle, NvVibrance& out);
bool nvSetVibrance(uintptr_t handle, int level);

}  // namespace om::os
