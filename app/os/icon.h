// Program icons drawn into bitmaps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace om::os {

// Draws the first icon of a program file at size x size into premultiplied
// BGRA rows (top first). False when the file has no icon or drawing failed.
bool exeIconBGRA(const std::string& path, int size, std::vector<uint8_t>& bgra);

}  // namespace om::os
