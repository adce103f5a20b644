#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>

#include "base/base64.h"
#include "base/sha2.h"
#include "allocseen.h"
#include "deck/popdraw.h"
#include "popdecks.h"

using namespace om;
using popdecks::deck;
using popdecks::page;

// The largest single allocation while `watching`, seen through the
// sanitizer's allocator hook (the decoders allocate with malloc).
namespace {
std::atomic<bool> watching{false};
std::atomic<size_t> largest{0};
const bool allocationsSeen = allocseen::watch([](size_t n) {
  if (watching && n > largest) largest = n;
});
}  // namespace

namespace {

struct Shot {
  PopLayout L;
  std::vector<uint8_t> px;
  const uint8_t* at(int x, int y) const { return &px[(size_t(y) * L.W + x) * 4]; }
};

Shot shot(const DeckCfg& d, int pressed = -1) {
  Shot s{popLayout(d), {}};
  s.px.assign(size_t(s.L.W) * s.L.H * 4, 0);
  PopCache cache;
  popDraw(d, pressed, cache, s.px.data());
  return s;
}

// The PNG with its header changed to claim w x h pixels (checksum mended).
std::string claiming(std::string png, uint32_t w, uint32_t h) {
  for (int i = 0; i < 4; i++) png[size_t(16 + i)] = char(w >> (24 - 8 * i)), png[size_t(20 + i)] = char(h >> (24 - 8 * i));
  const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17));
  for (int i = 0; i < 4; i++) png[size_t(29 + i)] = char(crc >> (24 - 8 * i));
  return png;
}

// Pixel (x, y) as B, G, R, A.
std::array<int, 4> bgra(const Shot& s, int x, int y) {
  const uint8_t* p = s.at(x, y);
  return {p[0], p[1], p[2], p[3]};
}

}  // namespace

// The SHA-256 of the BGRA pixels of each deck of the shared table. A change
// here is a change of the picture: look at build/page-shots/deck-*.png.
TEST(PopDraw, GoldenPictures) {
  const std::map<std::string, std::string> golden = {
      {"plain", "8bf60f9da74496137b13bc9167b7ea7f63398929fc709380881fc6f89ed29de0"},
      {"pictures", "0450c0343ff12b5dd1b80e1265ba744a70f126d2041e831b7d01378f21e1ff27"},
      {"hide", "e979346fc4093ba12211f8944e0a4a4186374b0aa5b161c49c6d775a068da8b3"},
      {"glass", "a126115d67075403e72fbb79778fc7f2481908e8edf311f9431a64c970a50fd8"},
      {"skin", "03eb0dc29bbba88bdc404a58e17d031aa518585ec9bb7444118db837a5fef876"},
      {"frame", "97c0f8dad1de9ff4508f98c28381d33176f398ed545d6c269b2bd89df09e6f27"},
      {"round40", "41c366daa4d0117fefc20c9ba6186050b9cce41a0c1befa708ad5801d52218a4"},
      {"pressed", "1d91e423e62096ca4da1ff7359f58a15ad3652f23247a1e8a17449dcf1d5ba2b"},
      {"twopages", "b4a823c562d587996741ee420db104f88d21933cc4997ef57b690030081a43c5"},
      {"groups", "aa03459b8d1189d78068ecd484f0983d860fac52e9491686bb1fddad671d4ec1"},
      {"narrow30", "9887905998591ef7bfa1da7bc6303f99e340ba8c319028229ba0ad08481a3f47"},
      {"narrowgroups", "e992e5129aacff1eef9803725b243add22c05b53c840dbb5bb5836dff970f5b7"},
      {"k40", "d7bb006a116ffc8216a39648198cd9fc196fba535be84800e85f2d29d485bf34"},
      {"k96", "af2c89fa1e74b31becbca568c7a1a193a5d12af98867556491b89b645dd79634"},
      {"k200", "a7cd37153db79d7717da486aae255da2cf76b8a67bbc3083634c846cc80e4491"},
  };
  for (const auto& c : popdecks::table()) {
    Shot s = shot(c.deck, c.pressed);
    std::string h = sha256Hex(std::string_view(reinterpret_cast<const char*>(s.px.data()), s.px.size()));
    auto it = golden.find(c.name);
    if (it == golden.end()) ADD_FAILURE() << "{\"" << c.name << "\", \"" << h << "\"},";
    else EXPECT_EQ(it->second, h) << c.name;
  }
}

// The window keeps one cache for its life: drawn through it, the decks of the
// table one after another (and back) come out as each does on its own.
TEST(PopDraw, OneCacheDrawsLikeAFreshOne) {
  auto table = popdecks::table();
  DeckCfg otherSkin = table[4].deck;  // another picture behind the same keys
  otherSkin.skin = popdecks::png(40, 30, [](int x, int y, uint8_t* p) { p[0] = uint8_t(x * 6), p[2] = uint8_t(y * 8), p[3] = 255; });
  table.insert(table.begin() + 5, {"other skin", otherSkin});
  const size_t n = table.size();
  for (size_t i = n - 1; i-- > 0;) table.push_back(table[i]);
  PopCache kept;
  for (const auto& c : table) {
    const PopLayout L = popLayout(c.deck);
    std::vector<uint8_t> px(size_t(L.W) * L.H * 4, 0);
    popDraw(c.deck, c.pressed, kept, px.data());
    EXPECT_TRUE(px == shot(c.deck, c.pressed).px) << c.name;
  }
}

// Pixels that follow straight from the drawing rules.
TEST(PopDraw, ExactPixels) {
  auto byName = [](const std::string& n) {
    for (auto& c : popdecks::table())
      if (c.name == n) return c;
    return popdecks::Case{};
  };
  Shot plain = shot(byName("plain").deck);
  ASSERT_EQ(plain.L.W, 384);
  ASSERT_EQ(plain.L.H, 280);
  // The default edge (52, 62, 78) at alpha 245; a pixel inside the gradient.
  EXPECT_EQ(bgra(plain, 100, 0), (std::array<int, 4>{74, 59, 49, 245}));
  EXPECT_EQ(bgra(plain, 0, 100), (std::array<int, 4>{74, 59, 49, 245}));
  const double t = 1 - 0.35 * 100 / 280;
  EXPECT_EQ(bgra(plain, 5, 100), (std::array<int, 4>{int(40 * t * 245 / 255), int(30 * t * 245 / 255),
                                                     int(24 * t * 245 / 255), 245}));
  // Without a frame only a one-pixel line: the second column is pad.
  EXPECT_EQ(bgra(plain, 1, 100), bgra(plain, 5, 100));
  // The grip.
  EXPECT_EQ(bgra(plain, 384 - 5, 280 - 11), (std::array<int, 4>{140, 120, 100, 245}));
  // A red frame four pixels wide.
  Shot red = shot(byName("frame").deck);
  for (int x : {0, 3}) EXPECT_EQ(bgra(red, x, 100), (std::array<int, 4>{0, 0, 245, 245})) << x;
  EXPECT_NE(bgra(red, 4, 100)[2], 245);
  // The current page's dot: bar centre 280 - 6 - 24, two dots of 16 centred.
  Shot two = shot(byName("twopages").deck);
  EXPECT_EQ(bgra(two, (384 - 38) / 2 + 8, 250), (std::array<int, 4>{255, 229, 0, 245}));
  // A pressed key: 2 pixels lower at 60 %.
  Shot up = shot(byName("pictures").deck), down = shot(byName("pressed").deck, byName("pressed").pressed);
  const int kx = 12 + 2 * 74 + 40, ky = 12 + 40;
  for (int c = 0; c < 3; c++) EXPECT_EQ(int(down.at(kx, ky + 2)[c]), int(up.at(kx, ky)[c] * 0.6)) << c;
  EXPECT_EQ(bgra(up, kx, ky), bgra(shot(byName("pressed").deck, -1), kx, ky));
  // Key 1 has no picture: "hide" shows the pad, "glass" the dark tile at 35 %.
  Shot hide = shot(byName("hide").deck), glass = shot(byName("glass").deck);
  const int ex = 12 + 74 + 32, ey = 12 + 32;
  const double te = 1 - 0.35 * ey / 280;
  const int pad[3] = {int(40 * te * 245 / 255), int(30 * te * 245 / 255), int(24 * te * 245 / 255)};
  EXPECT_EQ(bgra(hide, ex, ey), (std::array<int, 4>{pad[0], pad[1], pad[2], 245}));
  const int a = int(255 * 0.35), dark[3] = {18, 12, 9};
  for (int c = 0; c < 3; c++) EXPECT_EQ(int(glass.at(ex, ey)[c]), int(pad[c] * (1 - a / 255.0) + dark[c])) << c;
}

TEST(PopDraw, LayoutTable) {
  struct Row {
    int key, cols, rows, popPage, k, m, W, H;
  } rows[] = {
      {64, 5, 3, 0, 64, 12, 384, 280}, {39, 5, 3, 0, 64, 12, 384, 280}, {201, 5, 3, 0, 64, 12, 384, 280},
      {40, 5, 3, 0, 40, 12, 264, 208}, {96, 5, 3, 0, 96, 16, 552, 384}, {200, 5, 3, 0, 200, 33, 1106, 730},
      {40, 2, 2, 0, 40, 12, 114, 158}, {64, 5, 3, 7, 64, 12, 384, 280},
  };
  for (const Row& r : rows) {
    DeckCfg d = deck({page("Main", r.cols, r.rows), page("Two", 8, 6)}, r.key);
    d.popPage = r.popPage;
    PopLayout L = popLayout(d);
    EXPECT_EQ((std::array<int, 5>{L.k, L.m, L.W, L.H, L.page}), (std::array<int, 5>{r.k, r.m, r.W, r.H, 0}))
        << r.key << " " << r.cols << "x" << r.rows;
  }
}

TEST(PopDraw, PageBar) {
  auto pages = [](std::vector<std::string> names) {
    std::vector<DeckPage> v;
    for (auto& n : names) v.push_back(page(n, 5, 3));
    return v;
  };
  auto text = [](const std::vector<PopHit>& hits) {
    std::string s;
    for (const PopHit& h : hits) s += (h.tab ? h.label : "o") + std::to_string(h.page) + (h.on ? "*" : "") + " ";
    return s;
  };
  EXPECT_EQ(text(popBar(384, pages({"Main"}), 0)), "");
  EXPECT_EQ(text(popBar(384, pages({"Main", "Games"}), 1)), "o0 o1* ");
  EXPECT_EQ(text(popBar(384, pages({"Main", "Voices 1", "Sounds"}), 0)), "Deck0* Voices1 Sounds2 ");
  // Groups in the order Deck, Voices, Sounds, whatever the pages' order.
  EXPECT_EQ(text(popBar(600, pages({"Sounds A", "Voices", "Main", "Sounds B"}), 3)),
            "Deck2 Voices1 Sounds0* o0 o3* ");
  // Out of range counts as the first page.
  EXPECT_EQ(text(popBar(384, pages({"Main", "Games"}), 9)), "o0* o1 ");
  // Positions: centred, 6 between items.
  auto two = popBar(384, pages({"Main", "Games"}), 0);
  EXPECT_EQ(two[0].x, (384 - 38) / 2);
  EXPECT_EQ(two[1].x, two[0].x + 22);
  // 30 pages on a narrow pad: the farthest dots go first, the current stays.
  std::vector<std::string> many;
  for (int i = 0; i < 30; i++) many.push_back("Page " + std::to_string(i));
  auto hits = popBar(166, pages(many), 12);
  ASSERT_FALSE(hits.empty());
  int total = 0;
  for (auto& h : hits) total += h.w + 6;
  EXPECT_LE(total - 6, 166 - 16);
  EXPECT_TRUE(std::any_of(hits.begin(), hits.end(), [](auto& h) { return h.on && h.page == 12; }));
  for (auto& h : hits) EXPECT_LE(std::abs(h.page - 12), 4) << h.page;
  // Tabs wider than the window start left of it; drawing clips every pixel.
  auto wide = popBar(114, pages({"Main", "Voices", "Sounds"}), 0);
  EXPECT_LT(wide[0].x, 0);
  std::vector<uint8_t> px(114 * 60 * 4, 0);
  popDrawBar(px.data(), 114, 60, 2, pages({"Main", "Voices", "Sounds", "Main 2"}), 0);
  popDrawBar(px.data(), 114, 60, 58, pages({"Main", "Main 2"}), 0);
}

// Pictures that lie about their size, or do not decode, cost nothing.
TEST(PopDraw, BadPictures) {
  std::string good = popdecks::keyPicture(1);
  auto bytes = *b64decode(good.substr(22));
  std::string huge = bytes;
  for (int i : {16, 20}) huge[size_t(i)] = 0, huge[size_t(i) + 1] = 1, huge[size_t(i) + 2] = char(0x86),
                         huge[size_t(i) + 3] = char(0xA0);  // 100000 x 100000
  const std::string bad[] = {"data:image/png;base64," + b64encode(huge), good.substr(0, good.size() / 2 + 1),
                             "data:image/png;base64,!!!!", "short"};
  for (const std::string& pic : bad) {
    auto tile = popKeyImg(pic, 64);
    const uint8_t* c = &tile[(32 * 64 + 32) * 4];
    EXPECT_EQ((std::array<int, 4>{c[0], c[1], c[2], c[3]}), (std::array<int, 4>{9, 12, 18, 255})) << pic.size();
    EXPECT_EQ(tile[3], 0);  // rounded corner
  }
  // A skin over 4000 pixels a side is never decoded; 4000 is.
  PopSkinCache cache;
  auto strip = [](int w) { return popdecks::png(w, 1, [](int, int, uint8_t* p) { p[0] = 200, p[3] = 255; }); };
  EXPECT_EQ(popSkin(cache, strip(4001)), nullptr);
  EXPECT_EQ(popSkin(cache, "data:image/png;base64," + b64encode(huge)), nullptr);
  EXPECT_EQ(popSkin(cache, "data:image/jpeg;base64,AAAA"), nullptr);
  EXPECT_EQ(popSkin(cache, "nocomma"), nullptr);
  EXPECT_EQ(popSkin(cache, ""), nullptr);
  const Image* ok = popSkin(cache, strip(4000));
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->w, 4000);
  EXPECT_EQ(popSkin(cache, strip(4000)), ok);  // the same text reuses the picture
  // A bad skin draws the gradient pad.
  DeckCfg d = deck({page("Main", 5, 3)});
  Shot plain = shot(d);
  d.skin = "data:image/png;base64," + b64encode(huge);
  EXPECT_EQ(shot(d).px, plain.px);

  // A skin of 5000 x 3000 and a key picture of 100000 pixels a side draw the
  // plain pad and the dark tile, and neither is ever decoded: no allocation
  // comes near their size.
  DeckCfg big = deck({page("Main", 5, 3)});
  big.skin = "data:image/png;base64," + b64encode(claiming(*b64decode(strip(4000).substr(22)), 5000, 3000));
  big.pages[0].buttons[0].img = bad[0];
  largest = 0, watching = true;
  Shot drawn = shot(big);
  watching = false;
  EXPECT_EQ(drawn.px, plain.px);
  if (!allocationsSeen) GTEST_SKIP() << "allocations are seen only under the address sanitizer";
  EXPECT_LT(largest.load(), size_t(4) << 20) << "the largest allocation while drawing";
}

// The paint hash sees everything drawn, each part apart from the next.
TEST(PopDraw, HashSeesEverythingDrawn) {
  DeckCfg base = deck({page("Main", 5, 3), page("Games", 5, 3)});
  base.pages[0].buttons[0].img = "ab";
  base.pages[0].buttons[1].img = "c";
  const uint64_t h = popHash(base, -1);
  EXPECT_EQ(popHash(base, -1), h);
  std::vector<std::function<void(DeckCfg&)>> changes = {
      [](DeckCfg& d) { d.pages[0].buttons[0].img = "a", d.pages[0].buttons[1].img = "bc"; },
      [](DeckCfg& d) { d.pages[1].name = "Voices"; },
      [](DeckCfg& d) { d.pages.push_back(page("Three", 5, 3)); },
      [](DeckCfg& d) { d.pages[0].cols = 3, d.pages[0].rows = 5; },
      [](DeckCfg& d) { d.frame = "#ff0000"; },
      [](DeckCfg& d) { d.frameW = 1; },
      [](DeckCfg& d) { d.round = 1; },
      [](DeckCfg& d) { d.empty = "1"; },
      [](DeckCfg& d) { d.popKey = 70; },
      [](DeckCfg& d) { d.popPage = 1; },
  };
  for (size_t i = 0; i < changes.size(); i++) {
    DeckCfg d = base;
    changes[i](d);
    EXPECT_NE(popHash(d, -1), h) << i;
  }
  EXPECT_NE(popHash(base, 0), h);
}
