/*
 * Builds small PNG files in memory and checks that decodePlainPNG gives the same size and pixels
 * as decodeImage, or refuses the file and leaves the image's width at 0. makePNG filters a
 * computed pixel pattern, compresses the rows with zlib and wraps them through chunk and be32. The
 * tests feed the result in whole, cut short, with an added chunk or with a changed header byte.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include "base/png.h"
#include "base/pngfast.h"

using namespace om;

namespace {

void be32(std::string& s, uint32_t v) {
  for (int i = 3; i >= 0; i--) s += char((v >> (i * 8)) & 0xFF);
}

void chunk(std::string& png, const char* type, const std::string& data) {
  be32(png, uint32_t(data.size()));
  std::string td = std::string(type, 4) + data;
  png += td;
  // The CRC covers the type and the data, while the length written first counts the data alone.
  be32(png, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(td.data()), uInt(td.size()))));
}

// A PNG of w x h pixels (bpp 3 or 4) whose rows use filters 0..4 in turn.
std::string makePNG(int w, int h, int bpp, const std::string& extraChunk = "") {
  std::vector<uint8_t> px(size_t(w) * h * bpp);
  for (size_t i = 0; i < px.size(); i++) px[i] = uint8_t((i * 31) ^ (i / 7));
  std::string raw;
  size_t stride = size_t(w) * bpp;
  for (int y = 0; y < h; y++) {
    int f = y % 5;
    raw += char(f);
    for (size_t i = 0; i < stride; i++) {
      int x = px[y * stride + i];
      int a = i >= size_t(bpp) ? px[y * stride + i - bpp] : 0;
      int b = y ? px[(y - 1) * stride + i] : 0;
      int c = y && i >= size_t(bpp) ? px[(y - 1) * stride + i - bpp] : 0;
      int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
      // Predictors in filter order: none, left, up, average, Paeth. With a = 10, b = 20, c = 15, p
      // is 15 and the distances are 5, 5 and 0, so Paeth takes c; on a tie a wins over b, and b
      // over c.
      int pred[5] = {0, a, b, (a + b) / 2, pa <= pb && pa <= pc ? a : pb <= pc ? b : c};
      // Differences wrap modulo 256: x = 5 with a prediction of 10 is stored as 251.
      raw += char(uint8_t(x - pred[f]));
    }
  }
  uLongf n = compressBound(uLong(raw.size()));
  std::string z(n, '\0');
  compress(reinterpret_cast<Bytef*>(z.data()), &n, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()));
  z.resize(n);
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  be32(ihdr, uint32_t(w));
  be32(ihdr, uint32_t(h));
  ihdr += std::string("\x08", 1) + char(bpp == 4 ? 6 : 2) + std::string(3, '\0');
  chunk(png, "IHDR", ihdr);
  if (!extraChunk.empty()) chunk(png, extraChunk.c_str(), "\0\0\0\0\0\0");
  chunk(png, "IDAT", z);
  chunk(png, "IEND", "");
  return png;
}

}  // namespace

TEST(PlainPng, SamePixelsAsTheGeneralDecoder) {
  for (auto [w, h, bpp] : {std::tuple{288, 288, 4}, {37, 11, 3}, {1, 1, 4}, {5, 9, 3}}) {
    std::string png = makePNG(w, h, bpp);
    Image fast, general;
    ASSERT_TRUE(decodePlainPNG(png, 2048, fast)) << w;
    ASSERT_TRUE(decodeImage(png, 2048, general)) << w;
    EXPECT_EQ(fast.w, general.w);
    EXPECT_EQ(fast.h, general.h);
    EXPECT_EQ(fast.rgba, general.rgba) << w << "x" << h << "x" << bpp;
  }
  Image canvas;  // the program's own encoder, as the panel's pictures are made
  EXPECT_TRUE(decodePlainPNG(encodeRGBA(std::vector<uint8_t>(64 * 64 * 4, 77), 64, 64), 2048, canvas));
}

TEST(PlainPng, OtherOrBrokenPngsAreLeftAlone) {
  std::string good = makePNG(8, 8, 4);
  // Twenty bytes remove the 12-byte IEND chunk, the CRC of IDAT and the last four bytes of its
  // compressed data.
  std::string cut = good.substr(0, good.size() - 20);
  std::string huge = makePNG(8, 8, 4);
  // Byte 16 comes after the signature (8), the chunk length (4) and the type (4), so it is the top
  // byte of the big-endian width.
  huge[16] = 0x7F;  // width: some 2 billion
  std::string cases[] = {"", "\x89PNG\r\n\x1a\n", cut, makePNG(8, 8, 4, "tRNS"), huge, good.substr(0, 40)};
  for (const auto& c : cases) {
    Image im;
    EXPECT_FALSE(decodePlainPNG(c, 2048, im)) << c.size();
    EXPECT_EQ(im.w, 0);
  }
  Image im;
  EXPECT_FALSE(decodePlainPNG(makePNG(300, 2, 4), 288, im));  // wider than asked
  EXPECT_TRUE(decodePlainPNG(good, 8, im));
}
