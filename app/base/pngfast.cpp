/*
 * Walks the PNG's chunks, joins the IDAT data, then inflates it a row at a time and undoes each
 * row's filter. The header must come first, as it fixes the sizes the rest relies on. Two row
 * buffers swap roles because a filter may refer to the row above. The picture is built in a local
 * Image and handed over only on success.
 */
#include "base/pngfast.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace om {

namespace {

uint32_t be32(std::string_view b, size_t at) {
  auto u = [&](size_t i) { return uint32_t(uint8_t(b[at + i])); };
  return u(0) << 24 | u(1) << 16 | u(2) << 8 | u(3);
}

// Picks whichever of left, above and upper left is nearest to a + b - c, ties going to a, then b.
// With 10, 20 and 15 the distances are 5, 5 and 0, so c is chosen.
inline uint8_t paeth(int a, int b, int c) {
  int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

}  // namespace

bool decodePlainPNG(std::string_view b, int maxSide, Image& out) {
  if (b.size() < 8 || std::memcmp(b.data(), "\x89PNG\r\n\x1a\n", 8) != 0) return false;
  uint32_t w = 0, h = 0;
  int bpp = 0;
  std::string idat;
  bool end = false;
  for (size_t p = 8; !end;) {
    if (b.size() - p < 12) return false;
    uint32_t len = be32(b, p);
    // A chunk has 12 bytes besides its data: length, type and checksum. Subtracting on the right
    // avoids a sum that could wrap, and keeps p from passing the end.
    if (len > b.size() - p - 12) return false;
    std::string_view type = b.substr(p + 4, 4), data = b.substr(p + 8, len);
    if (p == 8 && type != "IHDR") return false;
    if (type == "IHDR") {
      // A nonzero w means a header was already read.
      if (len != 13 || w) return false;
      w = be32(data, 0);
      h = be32(data, 4);
      int depth = uint8_t(data[8]), ct = uint8_t(data[9]);
      if (depth != 8 || (ct != 2 && ct != 6) || data[10] || data[11] || data[12]) return false;
      if (w == 0 || h == 0 || w > uint32_t(maxSide) || h > uint32_t(maxSide)) return false;
      bpp = ct == 6 ? 4 : 3;
    } else if (type == "IDAT") {
      // The compressed stream may be split between chunks at any byte, so it is joined before
      // inflating.
      idat.append(data);
    } else if (type == "IEND") {
      end = true;
    } else if (type == "tRNS" || type == "PLTE") {
      return false;  // a transparent colour key: the general decoder's work
    }
    p += 12 + size_t(len);
  }
  if (idat.empty()) return false;
  // Rows are inflated one at a time and unfiltered against the row above,
  // straight into the picture: no buffer of the whole filtered image.
  size_t stride = size_t(w) * bpp;
  // The extra byte in each row holds its filter type. The zero fill stands for the missing row
  // above the first.
  std::vector<uint8_t> rows(2 * (stride + 1), 0);
  uint8_t* prev = rows.data();
  uint8_t* cur = rows.data() + stride + 1;
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return false;
  zs.next_in = reinterpret_cast<Bytef*>(idat.data());
  zs.avail_in = uInt(idat.size());
  Image img;
  img.w = int(w);
  img.h = int(h);
  img.rgba.resize(size_t(w) * h * 4);
  bool ok = true;
  for (uint32_t y = 0; y < h && ok; y++) {
    zs.next_out = cur;
    zs.avail_out = uInt(stride + 1);
    int r = inflate(&zs, Z_SYNC_FLUSH);
    // Each row must fill completely, and the stream may end only with the last row.
    ok = zs.avail_out == 0 && (r == Z_OK || (r == Z_STREAM_END && y + 1 == h));
    if (!ok) break;
    uint8_t* c = cur + 1;
    const uint8_t* up = prev + 1;
    const size_t b = size_t(bpp);
    switch (cur[0]) {
      case 0: break;
      case 1: for (size_t i = b; i < stride; i++) c[i] = uint8_t(c[i] + c[i - b]); break;
      case 2: for (size_t i = 0; i < stride; i++) c[i] = uint8_t(c[i] + up[i]); break;
      case 3:
        for (size_t i = 0; i < b; i++) c[i] = uint8_t(c[i] + up[i] / 2);
        for (size_t i = b; i < stride; i++) c[i] = uint8_t(c[i] + (c[i - b] + up[i]) / 2);
        break;
      case 4:
        for (size_t i = 0; i < b; i++) c[i] = uint8_t(c[i] + up[i]);  // Paeth with nothing to the left
        for (size_t i = b; i < stride; i++) c[i] = uint8_t(c[i] + paeth(c[i - b], up[i], up[i - b]));
        break;
      default: ok = false;
    }
    uint8_t* o = &img.rgba[size_t(y) * w * 4];
    if (bpp == 4) std::memcpy(o, c, stride);
    else
      for (uint32_t x = 0; x < w; x++, o += 4) o[0] = c[x * 3], o[1] = c[x * 3 + 1], o[2] = c[x * 3 + 2], o[3] = 255;
    // The next row is unfiltered against this one's restored bytes, so it becomes prev.
    std::swap(prev, cur);
  }
  inflateEnd(&zs);
  if (!ok) return false;
  out = std::move(img);
  return true;
}

}  // namespace om
