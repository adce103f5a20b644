// Runs under Wine: a cursor made from a known PNG reads back with its pixels,
// straight alpha and hot spot; the display calls that Wine lacks fail cleanly.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "base/base64.h"
#include "base/png.h"
#include "core/services.h"
#include "os/cursor.h"
#include "os/display.h"
#include "overlay/cursors.h"

using namespace om;

TEST(WinCursor, MadeFromAPngReadsBackWithItsPixelsAlphaAndHotSpot) {
  const int w = 32, h = 24;
  std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      uint8_t* p = &rgba[size_t(y * w + x) * 4];
      // Red follows x and green follows y, so swapped axes, flipped rows or mixed-up channels show
      // as wrong pixels. The largest values, 31 * 8 = 248 and 23 * 10 = 230, fit in a byte.
      p[0] = uint8_t(x * 8);
      p[1] = uint8_t(y * 10);
      p[2] = 200;
      // The right half is partly transparent. Premultiplied, its blue of 200 would read back as
      // about 78 (200 * 100 / 255), so the comparison below can tell the two forms apart.
      p[3] = uint8_t(x < 16 ? 255 : 100);
    }
  std::string url = "data:image/png;base64," + b64encode(encodeRGBA(rgba, w, h));
  HCURSOR c = static_cast<HCURSOR>(cursorFromPNG(url, 5, 7));
  ASSERT_NE(c, nullptr);

  ICONINFO ii{};
  ASSERT_TRUE(GetIconInfo(c, &ii));
  // fIcon is false for a cursor; only then does the hot spot come from the image's maker.
  EXPECT_FALSE(ii.fIcon);
  EXPECT_EQ(ii.xHotspot, 5u);
  EXPECT_EQ(ii.yHotspot, 7u);
  ASSERT_NE(ii.hbmColor, nullptr);
  BITMAP bm{};
  GetObjectW(ii.hbmColor, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, w);
  EXPECT_EQ(bm.bmHeight, h);

  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;  // top-down
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  std::vector<uint8_t> back(size_t(w) * size_t(h) * 4);
  HDC dc = GetDC(nullptr);
  // GetDIBits returns the number of rows it copied, so anything but h means an incomplete read.
  ASSERT_EQ(GetDIBits(dc, ii.hbmColor, 0, UINT(h), back.data(), &bi, DIB_RGB_COLORS), h);
  ReleaseDC(nullptr, dc);
  int wrong = 0;
  for (size_t i = 0; i < size_t(w) * size_t(h); i++) {
    // Blue, green, red, alpha, the colours not premultiplied.
    if (back[i * 4 + 0] != rgba[i * 4 + 2] || back[i * 4 + 1] != rgba[i * 4 + 1] ||
        back[i * 4 + 2] != rgba[i * 4 + 0] || back[i * 4 + 3] != rgba[i * 4 + 3])
      wrong++;
  }
  EXPECT_EQ(wrong, 0);
  // GetIconInfo hands out copies of both bitmaps, which the caller has to delete apart from the
  // cursor.
  DeleteObject(ii.hbmColor);
  DeleteObject(ii.hbmMask);
  DestroyCursor(c);

  // An image of 300 by 300 is valid PNG but refused: the result is null, not a scaled cursor.
  EXPECT_EQ(cursorFromPNG("data:image/png;base64," + b64encode(encodeRGBA(std::vector<uint8_t>(300 * 300 * 4), 300, 300)), 0, 0),
            nullptr);
}

TEST(WinDisplay, WhatWineLacksFailsCleanly) {
  // No magnifier, no NVIDIA driver: refusals, not crashes.
  EXPECT_FALSE(os::nvOpen());
  EXPECT_FALSE(nvInit());
  os::ScreenDC whole = os::wholeScreenDC();
  ASSERT_NE(whole.dc, nullptr);
  os::GammaRamp r{};
  // The three channels follow each other with 256 entries each. The factor 257 spreads a byte over
  // 16 bits, so 255 becomes 65535 and the ramp is a straight line.
  for (int i = 0; i < 256; i++) r[size_t(i)] = r[size_t(256 + i)] = r[size_t(512 + i)] = uint16_t(i * 257);
  os::setGammaRamp(whole, r);  // whatever Wine answers, it returns
  os::closeScreenDC(whole);
  // Closing also sets the caller's handle to null.
  EXPECT_EQ(whole.dc, nullptr);
  for (const auto& name : os::screenNames()) EXPECT_EQ(name.rfind("\\\\.\\DISPLAY", 0), 0u) << name;
}
