// PNG and JPEG through stb: decoding only after the header's size is checked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace om {

// Encodes premultiplied BGRA rows (top first) as a PNG with straight alpha.
std::string encodePNG(const std::vector<uint8_t>& bgra, int w, int h);

// Encodes straight-alpha RGBA rows (top first) as a PNG.
std::string encodeRGBA(const std::vector<uint8_t>& rgba, int w, int h);

struct Image {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;  // straight alpha, rows from the top
};
// The width and height a PNG or JPEG header claims, without decoding.
bool imageSize(std::string_view bytes, int& w, int& h);
// Decodes a PNG or JPEG whose header claims at most maxSide pixels a side.
bool decodeImage(std::string_view bytes, int maxSide, Image& out);

}  // namespace om
