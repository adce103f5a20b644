// A fast decoder for the PNGs that browsers' canvases write: 8-bit RGB or
// RGBA, not interlaced, no transparency chunk. Inflates with zlib, several
// times faster than the general decoder; anything else is left to it.
#pragma once

#include <string_view>

#include "base/png.h"

namespace om {

// Decodes such a PNG whose sides are at most maxSide; false (out untouched)
// for any other PNG or anything malformed.
bool decodePlainPNG(std::string_view bytes, int maxSide, Image& out);

}  // namespace om
