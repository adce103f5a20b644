// Build-time generator of the program icon: writes ombrel.ico (16, 32, 48 and
// 256 pixels) and icon.png (256 pixels, the panel's icon). The picture comes
// from app/core/appicon.cpp, the same drawing the tray falls back to.
#include <cstdio>
#include <string>
#include <vector>

#include "core/appicon.h"

static void put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; i++) s += char(v >> (8 * i));
}
static void put16(std::string& s, uint16_t v) {
  s += char(v);
  s += char(v >> 8);
}

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: mkicon out.ico out.png\n");
    return 2;
  }
  const int sizes[] = {16, 32, 48, 256};
  std::vector<std::string> images;
  for (int n : sizes) images.push_back(om::appIconPNG(n));
  std::string ico;
  put16(ico, 0);
  put16(ico, 1);
  put16(ico, uint16_t(images.size()));
  uint32_t off = uint32_t(6 + 16 * images.size());
  for (size_t i = 0; i < images.size(); i++) {
    int n = sizes[i];
    ico += char(n >= 256 ? 0 : n);
    ico += char(n >= 256 ? 0 : n);
    ico += char(0);
    ico += char(0);
    put16(ico, 1);
    put16(ico, 32);
    put32(ico, uint32_t(images[i].size()));
    put32(ico, off);
    off += uint32_t(images[i].size());
  }
  for (auto& im : images) ico += im;
  FILE* f = std::fopen(argv[1], "wb");
  if (!f) return 1;
  std::fwrite(ico.data(), 1, ico.size(), f);
  std::fclose(f);
  std::string png = om::appIconPNG(256);
  f = std::fopen(argv[2], "wb");
  if (!f) return 1;
  std::fwrite(png.data(), 1, png.size(), f);
  std::fclose(f);
  return 0;
}
