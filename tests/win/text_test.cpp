// Overlay text through GDI under Wine: "&" drawn as itself, alignment, fonts
// made once, and a panel item's text inside its own rectangle only.
#include <gtest/gtest.h>

#include "os/text.h"
#include "overlay/panel.h"

using namespace om;

namespace {

// First and last inked column of a coverage mask.
std::pair<int, int> cols(const std::vector<uint8_t>& m, int w, int h) {
  // These starting values survive when nothing is inked: a blank mask 200 wide gives {200, -1}, so
  // a second value of 0 or more means something was drawn.
  int lo = w, hi = -1;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      if (m[size_t(y) * w + x] > 0) lo = std::min(lo, x), hi = std::max(hi, x);
  return {lo, hi};
}

std::vector<uint8_t> mask(const std::string& t, os::TextAlign a, int w = 200, int h = 40) {
  return os::textMask(t, 18, true, a, os::TextBox{w, h, 0, 0, w, h});
}

}  // namespace

TEST(WinText, AmpersandIsDrawn) {
  auto amp = cols(mask("A&B", os::TextAlign::Left), 200, 40);
  auto ab = cols(mask("AB", os::TextAlign::Left), 200, 40);
  ASSERT_GE(amp.second, 0);
  // GDI can take "&" as a mark to underline the next letter and drop it, which would leave this no
  // wider than "AB".
  EXPECT_GT(amp.second - amp.first, ab.second - ab.first + 5);
  auto lone = cols(mask("&", os::TextAlign::Center), 200, 40);
  EXPECT_GE(lone.second, 0) << "a lone & draws a glyph";
}

TEST(WinText, Alignment) {
  auto l = cols(mask("MIC MUTED", os::TextAlign::Left), 200, 40);
  auto r = cols(mask("MIC MUTED", os::TextAlign::Right), 200, 40);
  auto c = cols(mask("MIC MUTED", os::TextAlign::Center), 200, 40);
  EXPECT_LT(l.first, 6);
  EXPECT_GT(r.second, 193);
  // The middle of the ink should sit near 100, half of the 200-pixel width.
  EXPECT_NEAR((c.first + c.second) / 2.0, 100, 4);
}

TEST(WinText, PanelTextStaysInItsItem) {
  PanelBitmap b{120, 30, {}};
  OvItem a;
  a.W = 60, a.H = 30, a.Text = "WWWWWWWWWWWWWWWW", a.Col = 0xFF0000, a.Size = 15, a.Left = true;
  OvItem c = a;
  // The second item covers columns 60 to 119 with no text, so ink there could only have spilled
  // from the first.
  c.X = 60, c.Text = "";
  drawPanel(b, 0, 0, {a, c});
  int inked = 0;
  for (int y = 0; y < 30; y++)
    for (int x = 0; x < 120; x++) {
      // Four bytes a pixel with alpha last: x 60, y 0 reads byte 243.
      uint8_t al = b.px[(size_t(y) * 120 + x) * 4 + 3];
      if (x >= 60) {
        EXPECT_EQ(al, 0) << x << "," << y;
      }
      inked += al > 0;
    }
  EXPECT_GT(inked, 50);
  // The first draw has already made the font, so drawing the same size again must add none.
  int before = os::fontsMade();
  drawPanel(b, 0, 0, {a, a});
  EXPECT_EQ(os::fontsMade(), before);
}
