// The program icon: a dark disc with the program's cyan crosshair. The tray,
// the pop-out deck's window class, the program file's icon resource and the
// panel's icon.png are all drawn from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/crosshair.h"

namespace om {

inline constexpr int kAppIconSide = 32;

// The crosshair the icon shows (cleaned).
XCfg appIconCrosshair();
// A square icon of n x n pixels as premultiplied BGRA rows from the top; at
// 32 pixels the tray's icon, other sizes the same drawing scaled.
std::vector<uint8_t> appIconBGRA(int n = kAppIconSide);
// Lays the disc under a rendered crosshair (side x side premultiplied BGRA,
// drawn at n / 32 scale): the icon's n x n pixels.
std::vector<uint8_t> composeAppIcon(int n, int side, const std::vector<uint8_t>& xpx);
// The icon as a PNG file's bytes.
std::string appIconPNG(int n);

}  // namespace om
