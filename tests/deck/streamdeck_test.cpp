#include <gtest/gtest.h>

#include <chrono>

#include "base/base64.h"
#include "base/png.h"
#include "base/sha2.h"
#include "deck/streamdeck.h"

using namespace om;

namespace {

// A PNG data URL of w x h straight-alpha RGBA pixels made by f(x, y).
template <class F>
std::string picture(int w, int h, F f) {
  std::vector<uint8_t> rgba(size_t(w) * h * 4);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      std::array<uint8_t, 4> p = f(x, y);
      std::copy(p.begin(), p.end(), rgba.begin() + (size_t(y) * w + x) * 4);
    }
  return "data:image/png;base64," + b64encode(encodeRGBA(rgba, w, h));
}

// The key image decoded back (JPEG loses a little: compare with a tolerance).
Image decoded(const std::string& jpeg) {
  Image im;
  EXPECT_TRUE(decodeImage(jpeg, 1024, im));
  return im;
}

std::array<int, 3> at(const Image& im, int x, int y) {
  const uint8_t* p = &im.rgba[(size_t(y) * im.w + x) * 4];
  return {p[0], p[1], p[2]};
}

bool near(std::array<int, 3> a, std::array<int, 3> b, int tol = 3) {
  for (int c = 0; c < 3; c++)
    if (std::abs(a[c] - b[c]) > tol) return false;
  return true;
}

// A test picture with detail everywhere: a colour ramp with a half-transparent band.
std::string rampPicture() {
  return picture(288, 288, [](int x, int y) {
    return std::array<uint8_t, 4>{uint8_t(x * 255 / 287), uint8_t(y * 255 / 287), uint8_t((x ^ y) & 0xFF),
                                  uint8_t(y < 96 ? 128 : 255)};
  });
}

}  // namespace

TEST(StreamDeckModels, SupportedAndUnsupported) {
  struct Case {
    uint16_t id;
    const char* name;
    int cols, rows, px;
    bool flip;
  } supported[] = {{0x006D, "Stream Deck", 5, 3, 72, true},     {0x0080, "Stream Deck MK.2", 5, 3, 72, true},
                   {0x00A5, "Stream Deck MK.2", 5, 3, 72, true}, {0x006C, "Stream Deck XL", 8, 4, 96, true},
                   {0x008F, "Stream Deck XL", 8, 4, 96, true},  {0x009A, "Stream Deck Neo", 4, 2, 96, true},
                   {0x0084, "Stream Deck +", 4, 2, 120, false}};
  for (auto c : supported) {
    const SdModel* m = sdModel(c.id);
    ASSERT_NE(m, nullptr) << c.id;
    EXPECT_EQ(m->name, c.name);
    EXPECT_EQ(std::tie(m->cols, m->rows, m->px, m->flip), std::tie(c.cols, c.rows, c.px, c.flip)) << c.id;
  }
  std::pair<uint16_t, const char*> unsupported[] = {{0x0060, "Stream Deck (first model)"},
                                                    {0x0063, "Stream Deck Mini"},
                                                    {0x0090, "Stream Deck Mini"},
                                                    {0x0086, "Stream Deck Pedal"},
                                                    {0x1234, "Elgato device (id 1234)"},
                                                    {0x00ab, "Elgato device (id 00AB)"}};
  for (auto [id, name] : unsupported) {
    EXPECT_EQ(sdModel(id), nullptr) << id;
    EXPECT_EQ(sdUnsupportedName(id), name);
  }
}

TEST(StreamDeckReports, KeyImageFraming) {
  std::string jpeg(2500, '\0');
  for (size_t i = 0; i < jpeg.size(); i++) jpeg[i] = char(i * 7);
  struct Case {
    int outLen;
    size_t len;
    std::vector<size_t> parts;
  } cases[] = {{0, 1024, {1016, 1016, 468}},  {63, 1024, {1016, 1016, 468}}, {1024, 1024, {1016, 1016, 468}},
               {64, 64, {}},                  {512, 512, {504, 504, 504, 504, 484}}};
  for (const auto& c : cases) {
    auto reps = keyReports(5, jpeg, c.outLen);
    if (c.parts.empty()) {  // 56 bytes a report
      EXPECT_EQ(reps.size(), 45u);
      continue;
    }
    ASSERT_EQ(reps.size(), c.parts.size()) << c.outLen;
    std::string joined;
    for (size_t n = 0; n < reps.size(); n++) {
      const auto& r = reps[n];
      ASSERT_EQ(r.size(), c.len);
      EXPECT_EQ(std::vector<int>(r.begin(), r.begin() + 8),
                (std::vector<int>{2, 7, 5, n + 1 == reps.size(), int(c.parts[n] & 0xFF), int(c.parts[n] >> 8), int(n), 0}));
      joined.append(reinterpret_cast<const char*>(r.data()) + 8, c.parts[n]);
      EXPECT_TRUE(std::all_of(r.begin() + 8 + long(c.parts[n]), r.end(), [](uint8_t b) { return b == 0; }));
    }
    EXPECT_EQ(joined, jpeg);
  }
  // Exactly two reports' worth ends on the second; an empty image is one final report.
  EXPECT_EQ(keyReports(0, std::string(2032, 'x'), 0).size(), 2u);
  auto empty = keyReports(31, "", 0);
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(std::vector<int>(empty[0].begin(), empty[0].begin() + 8), (std::vector<int>{2, 7, 31, 1, 0, 0, 0, 0}));
}

TEST(StreamDeckReports, BrightnessAndKeyStates) {
  auto b = brightnessReport(40);
  std::array<uint8_t, 32> want{0x03, 0x08, 40};
  EXPECT_EQ(b, want);

  struct Case {
    std::vector<uint8_t> r;
    int keys;
    bool ok;
    std::vector<bool> down;
  } cases[] = {
      {{1, 0, 0, 0}, 15, false, {}},                       // 4 bytes
      {{2, 0, 0, 0, 1, 1}, 15, false, {}},                 // not report 1
      {{1, 1, 0, 0, 1, 1}, 15, false, {}},                 // second byte not 0
      {{1, 0, 0, 0, 1}, 15, true, {true}},                 // as many keys as bytes
      {{1, 0, 9, 9, 0, 7, 0, 255}, 15, true, {false, true, false, true}},
      {{1, 0, 0, 0, 1, 1, 1, 1}, 2, true, {true, true}},  // no more than the model's keys
  };
  for (const auto& c : cases) {
    std::vector<bool> down;
    EXPECT_EQ(keyStates(c.r.data(), int(c.r.size()), c.keys, down), c.ok);
    EXPECT_EQ(down, c.down);
  }
}

TEST(StreamDeckJpeg, BoxMeansOnBlackAndFlip) {
  // 4 x 4 boxes on a 72-pixel model: the top-left box is red, one column of
  // it (a quarter) half transparent white, so the box mean is
  // (3 x 255 + 128) / 4 red and 128 / 4 green and blue.
  std::string pic = picture(288, 288, [](int x, int y) {
    if (x < 4 && y < 4) return x == 0 ? std::array<uint8_t, 4>{255, 255, 255, 128} : std::array<uint8_t, 4>{255, 0, 0, 255};
    return std::array<uint8_t, 4>{0, 0, 255, 255};
  });
  Image plain = decoded(keyJPEG(pic, 72, false));
  ASSERT_EQ(plain.w, 72);
  EXPECT_TRUE(near(at(plain, 0, 0), {(3 * 255 + 128) / 4, 32, 32}, 12)) << at(plain, 0, 0)[0];
  EXPECT_TRUE(near(at(plain, 40, 40), {0, 0, 255}));
  Image flipped = decoded(keyJPEG(pic, 72, true));
  EXPECT_TRUE(near(at(flipped, 71, 71), at(plain, 0, 0), 12));
  EXPECT_TRUE(near(at(flipped, 0, 0), {0, 0, 255}));

  // Fully transparent, not base64, not a PNG, or a header claiming gigapixels: black.
  std::string huge = encodeRGBA(std::vector<uint8_t>(4, 255), 1, 1);
  huge[16] = 0x7F;  // IHDR width: 2 billion
  for (const std::string& bad : {picture(288, 288, [](int, int) { return std::array<uint8_t, 4>{255, 255, 255, 0}; }),
                                 std::string("data:image/png;base64,!!!!"), std::string(""),
                                 "data:image/png;base64," + b64encode(std::string("\xFF\xD8\xFF", 3)),
                                 "data:image/png;base64," + b64encode(huge)}) {
    auto t0 = std::chrono::steady_clock::now();
    Image im = decoded(keyJPEG(bad, 96, true));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    ASSERT_EQ(im.w, 96);
    EXPECT_TRUE(near(at(im, 10, 10), {0, 0, 0})) << bad.substr(0, 40);
  }
}

TEST(StreamDeckJpeg, GoldenReportStreams) {
  // The whole report stream of one picture per key size: a change in the
  // averaging, the flip, the encoder or the framing shows here.
  std::string pic = rampPicture();
  struct Case {
    int px;
    bool flip;
    const char* sha;
  } cases[] = {{72, true, "05f7fee1ec0c18275e3b16097b75224cf103f58f5b46ab420ea223b4e336840f"},
               {96, true, "0eade9e522cc62b1574e91dbdb4da6a333e704c35619df527c2b329ac8a79918"},
               {120, false, "12f9d5215f74c382e689a5a7918346a913ec58642d3a5d1cb36a7e756ab401df"}};
  for (auto c : cases) {
    std::string stream;
    for (const auto& r : keyReports(3, keyJPEG(pic, c.px, c.flip), 1024)) stream.append(r.begin(), r.end());
    EXPECT_EQ(sha256Hex(stream), c.sha) << c.px;
  }
}
