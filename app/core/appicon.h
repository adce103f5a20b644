// The program icon, drawn from the default crosshair (tray, window and the
// program file's icon resource).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace om {

// A square icon of n x n pixels as premultiplied BGRA rows from the top.
std::vector<uint8_t> appIconBGRA(int n);
// The same picture as a PNG file's bytes.
std::string appIconPNG(int n);

}  // namespace om
