#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "base/base64.h"
#include "base/png.h"
#include "overlay/picture.h"
#include "overlay/raster.h"
#include "overlay/xrender.h"

using namespace om;

namespace {

uint64_t fnv(const std::vector<uint8_t>& b) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t c : b) h = (h ^ c) * 1099511628211ull;
  return h;
}

struct Px {
  const XBitmap& bm;
  // Pixel at an offset from the centre (x right, y down), as B G R A.
  const uint8_t* at(int dx, int dy) const {
    int x = bm.side / 2 + dx, y = bm.side / 2 + dy;
    return &bm.px[(size_t(y) * bm.side + x) * 4];
  }
  int alpha(int dx, int dy) const { return at(dx, dy)[3]; }
};

// An 8 x 8 picture: left half opaque red, right half opaque blue, the last
// column fully transparent green.
std::string pictureURL() {
  std::vector<uint8_t> bgra(8 * 8 * 4, 0);
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++) {
      uint8_t* p = &bgra[(y * 8 + x) * 4];
      if (x == 7) continue;
      if (x < 4) p[2] = 255; else p[0] = 255;
      p[3] = 255;
    }
  return "data:image/png;base64," + b64encode(encodePNG(bgra, 8, 8));
}

// Edge of the inked area along one axis from the centre.
int reach(const XBitmap& bm, int dx, int dy) {
  Px p{bm};
  int far = 0;
  for (int i = 1; i < bm.side / 2; i++)
    if (p.alpha(dx * i, dy * i) > 0) far = i;
  return far;
}

}  // namespace

TEST(Render, RgbOf) {
  Rgb c = rgbOf("#FFa000");
  EXPECT_EQ(c.r, 255);
  EXPECT_EQ(c.g, 160);
  EXPECT_EQ(c.b, 0);
  Rgb bad = rgbOf("#zz10");  // non-digits and missing digits read as 0
  EXPECT_EQ(bad.r, 0);
  EXPECT_EQ(bad.g, 16);
  EXPECT_EQ(bad.b, 0);
}

TEST(Render, DefaultCrosshair) {
  XCfg c = cleanJSON("{}");
  EXPECT_EQ(extentOf(c), 21);
  XBitmap a = renderX(c, 0, 1), b = renderX(c, 0, 1);
  ASSERT_EQ(a.side, 42);
  ASSERT_EQ(a.px.size(), 42u * 42 * 4);
  EXPECT_EQ(a.px, b.px);
  Px p{a};
  for (auto [x, y] : {std::pair{-21, -21}, {20, -21}, {-21, 20}, {20, 20}}) EXPECT_EQ(p.alpha(x, y), 0);
  // The middle of each arm (gap 4, length 6) is the full crosshair green.
  for (auto [x, y] : {std::pair{0, 6}, {-7, 0}, {0, -7}, {6, 0}}) {
    const uint8_t* q = p.at(x, y);
    EXPECT_EQ(q[3], 255) << x << "," << y;
    EXPECT_EQ(q[1], 255);
    EXPECT_EQ(q[2], 0);
    EXPECT_EQ(q[0], 102);
  }
  EXPECT_EQ(p.alpha(0, 0), 0);  // the centre stays clear
  EXPECT_EQ(fnv(a.px), 0x2ac5cdd9b0429943ull) << std::hex << fnv(a.px);
}

TEST(Render, EveryFireLevel) {
  XCfg c = cleanJSON(R"({"fire":{"col":"#ff0000"}})");
  std::vector<uint64_t> got;
  for (int i = 0; i <= 12; i++) {
    XBitmap bm = renderX(c, i / 12.0, 1);
    EXPECT_EQ(bm.side, 42) << i;
    got.push_back(fnv(bm.px));
  }
  const uint64_t want[13] = {
      0x2ac5cdd9b0429943ull,
      0x35c95c1f20b74e3ull,
      0xf172303e269db3c3ull,
      0x9ab5b53455f8ce43ull,
      0x8544152539948dd3ull,
      0x8f5dce50bd3b4a13ull,
      0x7d177c68517385e3ull,
      0x654a62aa665d97b3ull,
      0xdef9401ebe885973ull,
      0x1521f732d34264c3ull,
      0x3a2563dc11d110a3ull,
      0xac76e0f8c870e943ull,
      0xc4dfed625c90e1e3ull};
  for (int i = 0; i <= 12; i++) EXPECT_EQ(got[i], want[i]) << i << ": 0x" << std::hex << got[i];
}

TEST(Render, FireMovesArmsAndColour) {
  XCfg c = cleanJSON(R"({"sc":2,"ol":{"on":false},"fire":{"col":"#ff0000"}})");
  XBitmap rest = renderX(c, 0, 1), open = renderX(c, 1, 1), mid = renderX(c, 0.5, 1);
  EXPECT_EQ(rest.side, open.side);
  EXPECT_EQ(reach(open, 1, 0) - reach(rest, 1, 0), 8);  // fire.gap 4 x sc 2
  EXPECT_EQ(reach(open, 0, 1) - reach(rest, 0, 1), 8);
  // Halfway: the arm middle (gap 8+4, length 12) between green and red.
  const uint8_t* q = Px{mid}.at(18, 0);
  EXPECT_EQ(q[3], 255);
  EXPECT_EQ(q[2], 128);
  EXPECT_EQ(q[1], 128);
  EXPECT_EQ(q[0], 51);
  // A colour-only flash: the same side and arm places, another colour.
  XCfg flash = cleanJSON(R"({"ol":{"on":false},"fire":{"on":false,"col":"#ff0000"}})");
  XBitmap f0 = renderX(flash, 0, 1), f1 = renderX(flash, 1, 1);
  EXPECT_EQ(reach(f0, 1, 0), reach(f1, 1, 0));
  EXPECT_EQ(Px{f1}.at(6, 0)[2], 255);
  EXPECT_EQ(Px{f0}.at(6, 0)[2], 0);
}

TEST(Render, TShapeLeavesOutTheTopArm) {
  XBitmap t = renderX(cleanJSON(R"({"arms":{"t":true}})"), 0, 1);
  Px p{t};
  EXPECT_EQ(p.alpha(0, -7), 0);
  EXPECT_EQ(p.alpha(0, 6), 255);
  EXPECT_EQ(p.alpha(-7, 0), 255);
  EXPECT_EQ(p.alpha(6, 0), 255);
  auto n = [](const char* doc) {
    std::vector<Shape> s = shapesOf(0, cleanJSON(doc));
    return s.size();
  };
  EXPECT_EQ(n(R"({"arms":{"t":true}})"), 3u);
  EXPECT_EQ(n(R"({"arms":{"t":true,"n":3}})"), 3u);
  EXPECT_EQ(n(R"({"arms":{"t":true,"n":6}})"), 6u);
}

TEST(Render, DashedRingAndItsOutline) {
  XCfg c = cleanJSON(R"({"arms":{"on":false},"ol":{"on":false},"ring":{"on":true,"r":20,"th":4,"dash":4}})");
  std::vector<Shape> s = shapesOf(0, c);
  ASSERT_EQ(s.size(), 1u);
  const Shape& ring = s[0];
  auto at = [&](const Shape& sh, double deg) {  // clockwise from the top, on the mid radius
    double t = deg * M_PI / 180;
    return inside(sh, 20 * std::sin(t), -20 * std::cos(t));
  };
  for (double d : {45.0, 135.0, 225.0, 315.0}) EXPECT_TRUE(at(ring, d)) << d;  // dashes on the diagonals
  for (double d : {0.0, 90.0, 180.0, 270.0}) EXPECT_FALSE(at(ring, d)) << d;   // gaps top, right, bottom, left
  // Each dash spans 60 % of its quarter: 18..72 degrees.
  EXPECT_TRUE(at(ring, 18.5));
  EXPECT_TRUE(at(ring, 71.5));
  EXPECT_FALSE(at(ring, 17.5));
  EXPECT_FALSE(at(ring, 72.5));
  // The outline follows the dashes and reaches a little into each gap.
  Shape grown = growShape(ring, 2);
  EXPECT_TRUE(at(grown, 17.5));
  EXPECT_TRUE(at(grown, 72.5));
  EXPECT_FALSE(at(grown, 0));
  EXPECT_FALSE(at(grown, 90));
  XBitmap bm = renderX(c, 0, 1);
  Px p{bm};
  EXPECT_EQ(p.alpha(0, -20), 0);
  EXPECT_EQ(p.alpha(14, -14), 255);
}

TEST(Render, RotationTurnsPlusIntoX) {
  XBitmap plus = renderX(cleanJSON(R"({"ol":{"on":false}})"), 0, 1);
  XBitmap x = renderX(cleanJSON(R"({"ol":{"on":false},"rot":45})"), 0, 1);
  EXPECT_EQ(Px{plus}.alpha(7, 0), 255);
  EXPECT_EQ(Px{x}.alpha(7, 0), 0);
  EXPECT_EQ(Px{x}.alpha(5, 5), 255);
  EXPECT_EQ(Px{x}.alpha(-6, -6), 255);
  // A square dot turned 45 degrees is a diamond; a diamond turned is a square.
  auto dot = [](const char* shape, double rot) {
    XCfg c = cleanJSON(std::string(R"({"arms":{"on":false},"ol":{"on":false},"dot":{"on":true,"s":10,"shape":")") +
                       shape + R"("},"rot":)" + std::to_string(rot) + "}");
    return renderX(c, 0, 1);
  };
  XBitmap sq = dot("sq", 0), sq45 = dot("sq", 45), dia = dot("dia", 0), dia45 = dot("dia", 45);
  EXPECT_EQ(Px{sq}.alpha(4, 4), 255);
  EXPECT_EQ(Px{sq45}.alpha(4, 4), 0);
  EXPECT_EQ(Px{sq45}.alpha(4, 0), 255);
  EXPECT_EQ(Px{sq}.alpha(6, 0), 0);
  EXPECT_EQ(sq45.px, dia.px);
  EXPECT_EQ(dia45.px.size(), sq.px.size());
  EXPECT_EQ(Px{dia45}.alpha(4, 4), 255);
}

TEST(Render, SamplesPerAxisFollowTheScale) {
  XCfg c = cleanJSON(R"({"ol":{"on":false},"arms":{"th":1.3,"len":5.3,"gap":3.3},"rot":17})");
  for (auto [scale, ss] : {std::pair{1.0, 4}, {2.0, 4}, {3.0, 3}, {5.5, 3}, {6.0, 2}}) {
    XBitmap bm = renderX(c, 0, scale);
    std::vector<bool> ok(256, false);
    for (int k = 0; k <= ss * ss; k++) ok[int(double(k) / (ss * ss) * 255 + 0.5)] = true;
    bool seenPartial = false;
    for (size_t i = 3; i < bm.px.size(); i += 4) {
      ASSERT_TRUE(ok[bm.px[i]]) << "scale " << scale << " alpha " << int(bm.px[i]);
      seenPartial |= bm.px[i] > 0 && bm.px[i] < 255;
    }
    EXPECT_TRUE(seenPartial) << scale;
  }
}

TEST(Render, ExtentHoldsBigGlowsAndOutlines) {
  // Every side of the bitmap stays clear, however far glow and outline spread.
  const char* docs[] = {
      R"({"sc":4,"glow":{"on":true,"r":12,"a":1},"ol":{"w":4,"a":1},"arms":{"len":40,"th":10,"gap":40},"fire":{"gap":20}})",
      R"({"sc":4,"ol":{"w":4,"a":1},"arms":{"tip":"point","len":40,"th":10,"gap":40},"fire":{"gap":0}})",
      R"({"sc":4,"glow":{"on":true,"r":12,"a":1},"ol":{"on":false},"arms":{"on":false},"brk":{"on":true,"s":50,"len":30,"th":6}})",
      R"({"sc":0.25,"glow":{"on":true,"r":12,"a":1},"dot":{"on":true,"s":16,"shape":"ci"}})",
  };
  for (const char* d : docs)
    for (double scale : {1.0, 2.5}) {
      XCfg c = cleanJSON(d);
      XBitmap bm = renderX(c, 1, scale);
      int N = bm.side;
      ASSERT_GT(N, 0);
      EXPECT_EQ(N % 2, 0);
      int inked = 0;
      for (int i = 0; i < N; i++)
        for (auto [x, y] : {std::pair{i, 0}, {i, N - 1}, {0, i}, {N - 1, i}})
          inked += bm.px[(size_t(y) * N + x) * 4 + 3] > 0;
      EXPECT_EQ(inked, 0) << d << " at scale " << scale;
    }
}

TEST(Render, PictureCrosshair) {
  std::string url = pictureURL();
  XCfg c = cleanJSON(R"({"arms":{"on":false},"ol":{"on":false},"img":{"src":")" + url + R"(","s":32}})");
  ASSERT_TRUE(c.img.on);
  XBitmap bm = renderX(c, 0, 1);
  Px p{bm};
  // 8 picture pixels over 32 bitmap pixels: red on the left, blue on the right.
  const uint8_t* left = p.at(-8, 0);
  EXPECT_EQ(left[2], 255);
  EXPECT_EQ(left[0], 0);
  EXPECT_EQ(left[3], 255);
  const uint8_t* right = p.at(6, 0);
  EXPECT_EQ(right[0], 255);
  EXPECT_EQ(right[2], 0);
  // The transparent last column adds nothing: no green, and alpha fades out.
  for (int x = 8; x < 16; x++) EXPECT_EQ(p.at(x, 0)[1], 0) << x;
  EXPECT_EQ(p.alpha(15, 0), 0);
  // Bilinear: the seam between red and blue mixes just the two neighbours.
  const uint8_t* seam = p.at(0, 0);
  EXPECT_GT(seam[0], 0);
  EXPECT_GT(seam[2], 0);
  EXPECT_EQ(fnv(bm.px), 0xcb0027d2487e9363ull) << std::hex << fnv(bm.px);
  // With shapes, outline and a turn, as a user would build it.
  XCfg full = cleanJSON(R"({"rot":30,"glow":{"on":true},"img":{"src":")" + url + R"(","s":48,"a":0.7}})");
  XBitmap fb = renderX(full, 0.5, 1);
  EXPECT_EQ(fnv(fb.px), 0x874ad7a50e1b944eull) << std::hex << fnv(fb.px);
}

TEST(Render, BadPictureDrawsOnlyTheShapes) {
  XCfg plain = cleanJSON(R"({})");
  XCfg c = plain;
  c.img = {true, "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAgAAAAIbad=", 32, 1};
  XBitmap bm = renderX(c, 0, 1), want = renderX(plain, 0, 1);
  EXPECT_EQ(bm.side, 2 * int(std::ceil(32 * 0.72 + 3)));
  // The middle of the bigger bitmap is exactly the plain crosshair.
  int off = (bm.side - want.side) / 2;
  for (int y = 0; y < want.side; y++)
    ASSERT_TRUE(std::equal(want.px.begin() + y * want.side * 4, want.px.begin() + (y + 1) * want.side * 4,
                           bm.px.begin() + ((y + off) * bm.side + off) * 4))
        << "row " << y;
}

TEST(Render, DecodePicChecksAndCaches) {
  std::string url = pictureURL();
  auto a = decodePic(url), b = decodePic(url);
  ASSERT_TRUE(a);
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(a->w, 8);
  // A header claiming 100000 x 100000 pixels is refused before any decoding.
  std::string big = "\x89PNG\r\n\x1a\n";
  big += std::string("\0\0\0\x0dIHDR\0\x01\x86\xa0\0\x01\x86\xa0\x08\x06\0\0\0", 21);
  big += std::string(64, '\0');
  EXPECT_FALSE(decodePic("data:image/png;base64," + b64encode(big)));
  EXPECT_FALSE(decodePic("data:image/png;base64,"));
  EXPECT_FALSE(decodePic("data:image/png;base64,!!!!"));
  // A JPEG is not a crosshair picture.
  std::string jpeg = "\xff\xd8\xff\xe0" + std::string(40, '\0');
  EXPECT_FALSE(decodePic("data:image/png;base64," + b64encode(jpeg)));
}

TEST(Render, EveryShapeGolden) {
  // Point tips, a round dot, a dashed ring with its outline, chevron and
  // brackets, turned, at three scales (4, 3 and 2 samples per axis).
  XCfg c = cleanJSON(
      R"({"rot":20,"glow":{"on":true},"dot":{"on":true,"shape":"ci","s":5},"arms":{"tip":"point","n":5},)"
      R"("ring":{"on":true,"dash":4},"chev":{"on":true},"brk":{"on":true},"fire":{"col":"#ff0000"}})");
  const uint64_t want[3] = {0x2bde291c50dc2493ull, 0xae7808bca26b3c6cull, 0x6e3a945d05776d5aull};
  const double scales[3] = {1, 3, 6.5};
  for (int i = 0; i < 3; i++) {
    uint64_t got = fnv(renderX(c, 0.25, scales[i]).px);
    EXPECT_EQ(got, want[i]) << scales[i] << ": 0x" << std::hex << got;
  }
  XCfg dia = cleanJSON(R"({"arms":{"on":false},"dot":{"on":true,"shape":"dia","s":9},"ring":{"on":true,"r":5,"th":3}})");
  uint64_t got = fnv(renderX(dia, 0, 2).px);
  EXPECT_EQ(got, 0xde7d360d156881fbull) << "0x" << std::hex << got;
}

TEST(Render, BigDocumentsGolden) {
  // The heavy paths: wide glows, thick outlines, a turned half-transparent
  // picture under every kind of shape, each at three sample grids, at rest,
  // half open and fully open.
  const std::string pic = test::gradientPictureURL();
  struct Case {
    std::string doc;
    double scale;
    uint64_t want[3];
  };
  const Case cases[] = {
      {R"({"sc":2,"rot":15,"ol":{"on":true,"w":4},"glow":{"on":true,"r":12,"a":0.6},"dot":{"on":true,"s":16,"shape":"ci"},)"
       R"("arms":{"on":true,"n":8,"len":40,"th":10,"gap":40,"tip":"point"},"ring":{"on":true,"r":60,"th":8,"dash":12},)"
       R"("chev":{"on":true,"s":20,"th":6,"y":40},"brk":{"on":true,"s":50,"len":30,"th":6},)"
       R"("fire":{"on":true,"gap":20,"col":"#ff0000"},"img":{"on":true,"s":128,"a":0.8,"src":")" +
           pic + R"("}})",
       1,
       {0x736c6f998f011890ull, 0xcff4e668e1d1d13ull, 0xb72bfc3181c08ff0ull}},
      {R"({"sc":2,"rot":40,"a":0.9,"ol":{"w":3,"a":0.7,"color":"#2040ff"},"glow":{"on":true,"r":12,"a":1},)"
       R"("arms":{"n":3,"len":20,"th":4,"gap":6},"ring":{"on":true,"r":30,"th":6,"dash":5},"fire":{"gap":10}})",
       1.5,
       {0x4dc96720c6454588ull, 0xfacb27015f4c9df9ull, 0x46129287e2088dbfull}},
      {R"({"sc":1.5,"rot":-73,"glow":{"on":true,"r":5},"arms":{"n":7,"tip":"point","len":14,"th":5},)"
       R"("dot":{"on":true,"shape":"dia","s":7},"chev":{"on":true},"brk":{"on":true},"fire":{"gap":6,"col":"#0000ff"}})",
       3.5,
       {0x5eb286de4a6fa219ull, 0xfb5cd0f3d3a66615ull, 0xcb5cc0599ac56bc2ull}},
      {R"({"glow":{"on":true,"r":8,"a":0.5},"ring":{"on":true,"r":9,"th":2},"img":{"on":true,"s":30,"src":")" + pic +
           R"("}})",
       7,
       {0x53318d0740bbed5dull, 0xc221ece3bbe8abf0ull, 0x83bf6e03beb277f0ull}},
  };
  // The layers are worked out two, four or eight pixels side by side, as the
  // processor allows: every width gives the same bytes.
  const int was = layerLanes(8);
  for (int lanes : {2, 4, 8}) {
    layerLanes(lanes);
    for (const Case& k : cases) {
      XCfg c = cleanJSON(k.doc);
      for (int f = 0; f < 3; f++) {
        uint64_t got = fnv(renderX(c, f / 2.0, k.scale).px);
        EXPECT_EQ(got, k.want[f]) << lanes << " lanes, " << k.scale << " fire " << f / 2.0 << ": 0x" << std::hex
                                  << got;
      }
    }
  }
  layerLanes(was);
}

TEST(Render, IntoKeptMemorySetsEveryByte) {
  // Memory kept from another render (here: every byte 0xAB) comes out byte
  // for byte as a fresh bitmap, for a small crosshair drawn on one thread and
  // a large one spread over several.
  const std::string docs[] = {
      "{}",
      R"({"sc":2,"rot":15,"ol":{"on":true,"w":4},"glow":{"on":true,"r":12},"ring":{"on":true,"r":60,"dash":12},)"
      R"("fire":{"on":true,"gap":20},"img":{"on":true,"s":128,"a":0.8,"src":")" +
          test::gradientPictureURL() + R"("}})"};
  for (const std::string& doc : docs) {
    XCfg c = cleanJSON(doc);
    const XBitmap want = renderX(c, 0.5, 1);
    ASSERT_EQ(sideX(c, 1), want.side);
    std::vector<uint8_t> px(want.px.size(), 0xAB);
    renderXInto(c, 0.5, 1, px.data());
    EXPECT_TRUE(px == want.px) << doc.substr(0, 40);
  }
}

TEST(Render, LargestDocumentSameOnOneThreadAndOnMany) {
  // The largest crosshair the bounds allow: a 256 px picture under every kind
  // of shape, glow 12, outline 4, scale 4. Its rows are spread over threads;
  // on the calling thread alone it must come out byte for byte the same, and
  // as it always has.
  XCfg c = test::largestCrosshair();
  ASSERT_TRUE(c.img.on);
  XBitmap many = renderX(c, 0.5, 1);
  const int was = rowBandThreads(1);
  XBitmap one = renderX(c, 0.5, 1);
  rowBandThreads(was);
  EXPECT_EQ(many.side, 1482);
  EXPECT_TRUE(many.px == one.px);
  EXPECT_EQ(fnv(many.px), 0x468c308fcd312751ull) << "0x" << std::hex << fnv(many.px);
  // The same with the layers two pixels side by side (above: as many as the
  // processor allows), the picture sampled afresh, sampled and kept, then
  // read back.
  const int lanes = layerLanes(2);
  renderX(cleanJSON("{}"), 0, 1);  // another crosshair: nothing kept
  for (int i = 0; i < 3; i++) EXPECT_TRUE(renderX(c, 0.5, 1).px == many.px) << i;
  layerLanes(lanes);

  // A shot: from its second render on, the picture's samples are kept and
  // read back by the renders after. Fully open, read back, it is byte for
  // byte what a render that samples the picture afresh makes.
  renderX(cleanJSON("{}"), 0, 1);  // another crosshair: nothing kept
  XBitmap fresh = renderX(c, 1, 1);
  renderX(c, 0, 1);
  XBitmap kept = renderX(c, 1, 1);
  EXPECT_TRUE(fresh.px == kept.px);
  // Another place: its samples go into the memory of the last ones.
  XCfg turned = c;
  turned.rot += 1;
  XBitmap turnedFresh = renderX(turned, 1, 1);
  renderX(turned, 0, 1);
  EXPECT_TRUE(renderX(turned, 1, 1).px == turnedFresh.px);
  // Kept between renders, as the overlay keeps them on the frame after a
  // crosshair first shows: the shot's renders read them.
  turned.rot += 1;
  const XBitmap half = renderX(turned, 0.5, 1);
  renderX(cleanJSON("{}"), 0, 1);  // another crosshair: nothing kept
  const XBitmap open = renderX(turned, 1, 1);
  renderX(cleanJSON("{}"), 0, 1);
  renderX(turned, 0, 1);
  keepPicture(turned, 1);
  keepPicture(turned, 1);  // kept already: nothing to do
  EXPECT_TRUE(renderX(turned, 0.5, 1).px == half.px);
  EXPECT_TRUE(renderX(turned, 1, 1).px == open.px);
}
