/*
 * Wraps stb's PNG and JPEG code for data in memory. The encoders gather stb's output in a string
 * through appendOut, and decodeImage reads the claimed size with imageSize before it lets stb
 * decode any pixels. The implementation macros must come before the stb headers to take effect.
 */
#include "base/png.h"

#include <cstring>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace om {

static void appendOut(void* ctx, void* data, int size) {
  static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), size_t(size));
}

std::string encodePNG(const std::vector<uint8_t>& bgra, int w, int h) {
  std::vector<uint8_t> rgba(bgra.size());
  for (size_t i = 0; i + 3 < bgra.size(); i += 4) {
    uint8_t a = bgra[i + 3];
    // Undoes the premultiplication with rounding: v 64 at alpha 128 gives (16320 + 64) / 128 =
    // 128. Alpha 0 has no colour to recover and gives 0; the cap holds a channel greater than its
    // alpha at 255.
    auto un = [&](uint8_t v) { return a ? uint8_t(std::min(255, (v * 255 + a / 2) / a)) : uint8_t(0); };
    rgba[i] = un(bgra[i + 2]);
    rgba[i + 1] = un(bgra[i + 1]);
    rgba[i + 2] = un(bgra[i]);
    rgba[i + 3] = a;
  }
  std::string out;
  stbi_write_png_to_func(appendOut, &out, w, h, 4, rgba.data(), w * 4);
  return out;
}

std::string encodeRGBA(const std::vector<uint8_t>& rgba, int w, int h) {
  std::string out;
  if (w < 1 || h < 1 || rgba.size() != size_t(w) * size_t(h) * 4) return out;
  stbi_write_png_to_func(appendOut, &out, w, h, 4, rgba.data(), w * 4);
  return out;
}

bool imageSize(std::string_view b, int& w, int& h) {
  int comp = 0;
  return stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(b.data()), int(b.size()), &w, &h, &comp) != 0;
}

bool decodeImage(std::string_view b, int maxSide, Image& out) {
  int w = 0, h = 0;
  // stb takes the length as an int, so longer input is refused before the cast.
  if (b.size() > size_t(INT32_MAX) || !imageSize(b, w, h) || w < 1 || h < 1 || w > maxSide || h > maxSide)
    return false;
  int comp = 0;
  stbi_uc* p = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(b.data()), int(b.size()), &w, &h, &comp, 4);
  if (!p) return false;
  out.w = w;
  out.h = h;
  // Copied out because the buffer belongs to stb and goes back through stbi_image_free.
  out.rgba.assign(p, p + size_t(w) * size_t(h) * 4);
  stbi_image_free(p);
  return true;
}

}  // namespace om
