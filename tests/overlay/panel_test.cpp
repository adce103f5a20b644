/*
 * Checks how overlay panels are drawn, placed and shown. drawPanel turns a list of OvItem into a
 * PanelBitmap, whose bytes the tests read back as blue, green, red and alpha, with the colours
 * already multiplied by alpha. placeXY is compared with plain arithmetic on monitor rectangles.
 * PanelWin is driven through recorded callbacks, and there the order of calls matters, because a
 * later set is judged against what the earlier ones left behind.
 */
#include <gtest/gtest.h>

#include "os/text.h"
#include "overlay/panel.h"

using namespace om;

namespace {

const uint8_t* px(const PanelBitmap& b, int x, int y) { return &b.px[(size_t(y) * b.w + x) * 4]; }

// Columns of a bitmap row span that hold any ink.
std::pair<int, int> inkCols(const PanelBitmap& b, int y0, int y1) {
  // Starting from w and -1 lets the first inked column set both ends. A span without ink comes
  // back as {w, -1}, so a negative second value means empty.
  int lo = b.w, hi = -1;
  for (int y = y0; y < y1; y++)
    for (int x = 0; x < b.w; x++)
      if (px(b, x, y)[3] > 0) lo = std::min(lo, x), hi = std::max(hi, x);
  return {lo, hi};
}

struct Calls {
  std::vector<std::string> log;
  PanelOps ops;
  // The callbacks capture this, so a copied or moved Calls would still log into the old object.
  // Keep it in place while a panel uses its ops.
  Calls() {
    ops.present = [this](void*, const PanelBitmap& b, int x, int y) {
      log.push_back("present " + std::to_string(b.w) + "x" + std::to_string(b.h) + " at " + std::to_string(x) + "," +
                    std::to_string(y));
    };
    ops.show = [this](void*, bool on) { log.push_back(on ? "show" : "hide"); };
    ops.raise = [this](void*) { log.push_back("raise"); };
  }
};

}  // namespace

TEST(Panel, RoundedCover) {
  EXPECT_DOUBLE_EQ(rrCover(5, 5, 0, 0, 20, 20, 0), 0.5);  // square items: half
  EXPECT_DOUBLE_EQ(rrCover(10, 10, 0, 0, 20, 20, 6), 1);
  EXPECT_DOUBLE_EQ(rrCover(0, 0, 0, 0, 20, 20, 6), 0);    // a corner's outside
  EXPECT_DOUBLE_EQ(rrCover(25, 5, 0, 0, 20, 20, 6), 0);   // outside the rectangle
  // This pixel reaches from 5 to about 6.4 away from the corner's centre at 6,6, so the arc of
  // radius 6 runs through it and covers it in part.
  double edge = rrCover(1, 2, 0, 0, 20, 20, 6);
  EXPECT_GT(edge, 0);
  EXPECT_LT(edge, 1);
  // A radius over half the size makes a pill, not an error.
  EXPECT_DOUBLE_EQ(rrCover(0, 0, 0, 0, 20, 10, 40), 0);
  EXPECT_DOUBLE_EQ(rrCover(10, 5, 0, 0, 20, 10, 40), 1);
  // The radius is capped at half the shorter side: 40 becomes 10 / 2 = 5. Row 1 crosses the
  // rounded ends, where another radius would show.
  for (int x = 0; x < 20; x++) EXPECT_DOUBLE_EQ(rrCover(x, 1, 0, 0, 20, 10, 40), rrCover(x, 1, 0, 0, 20, 10, 5));
}

TEST(Panel, FillsAndClipping) {
  PanelBitmap b{40, 30, {}};
  OvItem sq;
  sq.X = 2, sq.Y = 2, sq.W = 10, sq.H = 10, sq.Fill = 0xFFFF0000;
  OvItem round = sq;
  round.X = 20, round.W = round.H = 14, round.Radius = 6, round.Fill = 0xFF00FF00;
  OvItem off;  // reaches past the bottom right
  off.X = 30, off.Y = 20, off.W = 50, off.H = 50, off.Fill = 0x800000FF;
  // The bitmap arrives without pixels and drawPanel sizes it. A background of 0 leaves uncovered
  // pixels fully transparent, which the zero checks below rely on.
  drawPanel(b, 0, 0, {sq, round, off});
  ASSERT_EQ(b.px.size(), 40u * 30 * 4);
  const uint8_t* s = px(b, 5, 5);
  EXPECT_EQ(s[3], 128);  // half coverage, rounded
  EXPECT_EQ(s[2], 128);
  EXPECT_EQ(px(b, 27, 9)[3], 255);  // inside the radius: opaque
  EXPECT_EQ(px(b, 20, 2)[3], 0);    // corner faded out
  EXPECT_EQ(px(b, 39, 29)[3], 64);  // 0x80 at half coverage
  EXPECT_EQ(px(b, 0, 0)[3], 0);
  EXPECT_EQ(px(b, 15, 20)[3], 0);
  // Background: rounded and laid under the items.
  PanelBitmap bg{40, 30, {}};
  drawPanel(bg, 0xDC961222, 10, {});
  EXPECT_EQ(px(bg, 0, 0)[3], 0);
  EXPECT_EQ(px(bg, 20, 15)[3], 0xDC);
  // Red is stored multiplied by alpha: 150 * 220 / 255 is about 129.4, which rounds to 129.
  EXPECT_EQ(px(bg, 20, 15)[2], uint8_t(0x96 * (0xDC / 255.0) + 0.5));
}

TEST(Panel, TextPlacement) {
  PanelBitmap b{200, 40, {}};
  OvItem t;
  t.W = 200, t.H = 40, t.Text = "abcd", t.Col = 0xFFFFFF, t.Size = 16;
  OvItem left = t, right = t, both = t;
  left.Left = true;
  right.Right = true;
  both.Left = both.Right = true;
  // The spans are all measured in the same bitmap, so drawPanel has to start from a clear one.
  // Leftover ink would widen later spans and spoil the comparisons.
  auto cols = [&](const OvItem& it) {
    drawPanel(b, 0, 0, {it});
    return inkCols(b, 0, 40);
  };
  auto c = cols(t), l = cols(left), r = cols(right), lr = cols(both);
  EXPECT_LT(l.first, 5);
  EXPECT_GT(r.second, 194);
  EXPECT_NEAR((c.first + c.second) / 2.0, 100, 3);
  EXPECT_EQ(lr, r);  // right wins
  // Text colour with the top byte ignored.
  OvItem col = t;
  col.Col = 0x12FF8000;
  drawPanel(b, 0, 0, {col});
  const uint8_t* q = px(b, c.first + 2, 20);
  ASSERT_EQ(q[3], 255);
  EXPECT_EQ(q[2], 0xFF);
  EXPECT_EQ(q[1], 0x80);
  EXPECT_EQ(q[0], 0);
  // "&" is a character of its own.
  OvItem amp = t;
  amp.Text = "a&b";
  OvItem ab = t;
  ab.Text = "ab";
  auto wa = cols(amp), wb = cols(ab);
  EXPECT_GT(wa.second - wa.first, wb.second - wb.first);
}

TEST(Panel, WrapAndSeparateTexts) {
  PanelBitmap b{60, 80, {}};
  OvItem w;
  w.W = 60, w.H = 80, w.Text = "one two three four", w.Col = 0xFFFFFF, w.Size = 10, w.Wrap = w.Right = true;
  drawPanel(b, 0, 0, {w});
  int lines = 0;
  bool prev = false;
  for (int y = 0; y < 80; y++) {
    bool any = inkCols(b, y, y + 1).second >= 0;
    // A line begins at an inked row that follows a blank one. None of these letters has a separate
    // dot, which would split one line in two.
    if (any && !prev) lines++;
    prev = any;
  }
  EXPECT_GE(lines, 2);
  EXPECT_LT(inkCols(b, 0, 80).first, 3);  // from the left
  // A second item's text does not carry the first one's: it is clipped to its own box.
  PanelBitmap two{100, 20, {}};
  OvItem a, c;
  a.W = 50, a.H = 20, a.Text = "xxxxxxxxxxxxxxxxxxxxxxxx", a.Col = 0xFF0000, a.Size = 12, a.Left = true;
  c = a;
  c.X = 50, c.Text = "y", c.Col = 0x0000FF;
  drawPanel(two, 0, 0, {a, c});
  for (int y = 0; y < 20; y++)
    for (int x = 50; x < 100; x++) EXPECT_EQ(px(two, x, y)[2], 0) << x << "," << y;
}

TEST(Panel, PlaceXY) {
  Monitor m{0, 0, 1920, 1080, true};
  auto at = [&](const char* code, double x = 0, double y = 0) {
    Corner c{true, code, x, y};
    Point p = placeXY(m, c, 200, 50);
    return std::pair{p.x, p.y};
  };
  // Centred across: (1920 - 200) / 2 = 860. The bottom keeps 58 pixels free, 1080 - 50 - 58 = 972,
  // where the top and sides keep 18.
  EXPECT_EQ(at("bc"), std::pair(860, 972));
  EXPECT_EQ(at("tr"), std::pair(1702, 18));
  // The fractions scale the room the panel leaves, without a margin: 0.5 * (1920 - 200) = 860 and
  // 1 * (1080 - 50) = 1030.
  EXPECT_EQ(at("free", 0.5, 1), std::pair(860, 1030));
  EXPECT_EQ(at(""), std::pair(1702, 18));
  EXPECT_EQ(at("tl"), std::pair(18, 18));
  EXPECT_EQ(at("br"), std::pair(1702, 972));
  Monitor second{-1280, 100, 1280, 1024, false};
  EXPECT_EQ(placeXY(second, Corner{true, "bl", 0, 0}, 200, 50).y, 100 + 1024 - 50 - 58);
  EXPECT_EQ(placeXY(second, Corner{true, "tl", 0, 0}, 200, 50).x, -1280 + 18);
}

TEST(Panel, WindowRepaintsOnlyOnChange) {
  Calls c;
  PanelWin p;
  p.ops = &c.ops;
  int paints = 0;
  auto paint = [&](PanelBitmap& b) {
    paints++;
    drawPanel(b, 0xFF000000, 0, {});
  };
  p.set(true, "k1", 100, 40, 10, 10, paint);
  p.set(true, "k1", 100, 40, 10, 10, paint);
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(c.log, (std::vector<std::string>{"present 100x40 at 10,10", "show", "raise"}));
  c.log.clear();
  p.set(true, "k1", 120, 40, 10, 10, paint);  // new size, same key
  EXPECT_EQ(paints, 2);
  EXPECT_EQ(c.log, std::vector<std::string>{"present 120x40 at 10,10"});
  c.log.clear();
  p.set(true, "k1", 120, 40, 30, 10, paint);  // moved: presented where it now is, no repaint
  EXPECT_EQ(paints, 2);
  EXPECT_EQ(c.log, std::vector<std::string>{"present 120x40 at 30,10"});
  c.log.clear();
  p.set(true, "k2", 120, 40, 30, 10, paint);
  EXPECT_EQ(paints, 3);
  p.set(false, "", 0, 0, 0, 0, nullptr);
  p.set(false, "", 0, 0, 0, 0, nullptr);  // hiding a hidden panel does nothing
  EXPECT_EQ(c.log, (std::vector<std::string>{"present 120x40 at 30,10", "hide"}));
  c.log.clear();
  // Hiding keeps the painted pixels with their key and size, so the same key at 120x40 is
  // presented without a repaint. Show and raise are still needed again.
  p.set(true, "k2", 120, 40, 30, 10, paint);  // shown again with the same content
  EXPECT_EQ(paints, 3);
  EXPECT_EQ(c.log, (std::vector<std::string>{"present 120x40 at 30,10", "show", "raise"}));
}

TEST(Panel, FontsMadeOncePerSizeAndWeight) {
  int before = os::fontsMade();
  PanelBitmap b{50, 20, {}};
  OvItem t;
  // No other test here uses size 37, so none of them can have made this font already. Four draws
  // then add two fonts, one plain and one bold.
  t.W = 50, t.H = 20, t.Text = "x", t.Size = 37;
  drawPanel(b, 0, 0, {t, t});
  t.Bold = true;
  drawPanel(b, 0, 0, {t, t});
  EXPECT_EQ(os::fontsMade(), before + 2);
}

TEST(Panel, ComposedPanelsGolden) {
  // Backgrounds of every rounding, half-transparent fills over them, text over
  // fills, items reaching past the edges: pinned byte for byte.
  auto fnv = [](const std::vector<uint8_t>& v) {
    uint64_t h = 1469598103934665603ull;
    for (uint8_t c : v) h = (h ^ c) * 1099511628211ull;
    return h;
  };
  std::vector<OvItem> info{OvItem{0, 0, 4, 56, 0xFF00E5FF}};
  int x = 14;
  for (int i = 0; i < 6; i++) {
    info.push_back(OvItem{x, 8, 96, 16, 0, "LABEL " + std::to_string(i), 0x8FA3B8, 11, true, true});
    info.push_back(OvItem{x, 24, 96, 24, 0, std::string(size_t(i + 3), 'v'), 0xE8F1FF, 17, true, i == 2, i == 3});
    x += 106;
    // x has already moved on, so the first divider stands at 120 - 6 = 114, between the column
    // ending at 110 and the one starting at 120.
    info.push_back(OvItem{x - 6, 12, 1, 32, 0x40FFFFFF});
  }
  OvItem pill{20, 30, 90, 20, 0x80FF4020};
  pill.Radius = 40;
  OvItem over = pill;
  over.X = 60, over.Y = 34, over.W = 120, over.H = 40, over.Radius = 7, over.Fill = 0xC0102030;
  over.Text = "wrapped text over a fill", over.Col = 0xFFFFFF, over.Size = 12, over.Wrap = true;
  OvItem edge{-5, -5, 40, 40, 0x7F00FF00, "edge", 0x123456, 13};
  edge.Radius = 9;
  struct Case {
    int w, h;
    uint32_t bg;
    int radius;
    std::vector<OvItem> items;
    uint64_t want;
  };
  // After six columns x is 14 + 6 * 106 = 650, so the info panels are 658 wide. The two 200 x 90
  // cases list the same items in opposite order, because later items blend over earlier ones. In
  // the last case the pill starts at row 30 of a bitmap 7 rows high, leaving just the background.
  const Case cases[] = {
      {x + 8, 56, 0xC0060C14, 10, info, 0x1a42891860f9a547ull},
      {x + 8, 56, 0x90FFFFFF, 28, info, 0xe5b257f8d7f1e39eull},
      {200, 90, 0xDC961222, 0, {pill, over, edge}, 0xeb1d0ecbf929928bull},
      {200, 90, 0xE0060C14, 19, {edge, over, pill}, 0x5d5e46b4503fd47bull},
      {31, 7, 0x01FFFFFF, 3, {pill}, 0x9a378a37f4259127ull},
  };
  for (size_t i = 0; i < std::size(cases); i++) {
    const Case& k = cases[i];
    PanelBitmap b{k.w, k.h, {}};
    drawPanel(b, k.bg, k.radius, k.items);
    uint64_t got = fnv(b.px);
    EXPECT_EQ(got, k.want) << i << ": 0x" << std::hex << got;
  }
}
