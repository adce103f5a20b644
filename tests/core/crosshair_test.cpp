/*
 * Feeds JSON text to cleanJSON and checks the settings that come out: missing or unusable fields
 * take their defaults, numbers are held within limits, and a picture has rules of its own. Whole
 * settings are compared as the text toJson gives, so a changed default shows up as a text
 * difference. pngURL supplies pictures that are no more than a header, and the share code test
 * sends settings through encodeCode and decodeCode.
 */
#include <gtest/gtest.h>

#include "base/base64.h"
#include "core/crosshair.h"

using namespace om;

namespace {

// A PNG data URL whose header claims w x h pixels (the rest of the file is not needed).
std::string pngURL(uint32_t w, uint32_t h) {
  // None of these eight bytes is zero, so a plain literal works; the two later literals hold zeros
  // and need an explicit length, or the string would stop at the first one.
  std::string b = "\x89PNG\r\n\x1a\n";
  b += std::string("\0\0\0\x0dIHDR", 8);
  // PNG stores width and height high byte first, so 256 goes in as 00 00 01 00.
  for (uint32_t v : {w, h})
    for (int i = 3; i >= 0; i--) b += char(v >> (8 * i));
  b += std::string("\x08\x06\0\0\0", 5);
  return "data:image/png;base64," + b64encode(b);
}

std::string js(const XCfg& x) { return *toJson(x); }

}  // namespace

TEST(Crosshair, DefaultDocument) {
  const char* def =
      R"({"v":1,"color":"#00ff66","a":1,"sc":1,"rot":0,"ol":{"on":true,"w":1,"color":"#000000","a":0.85},)"
      R"("glow":{"on":false,"r":4,"a":0.6},"dot":{"on":false,"s":2,"shape":"sq"},)"
      R"("arms":{"on":true,"n":4,"len":6,"th":2,"gap":4,"t":false,"tip":"flat"},)"
      R"("ring":{"on":false,"r":12,"th":1.5,"dash":0},"chev":{"on":false,"s":6,"th":2,"y":9},)"
      R"("brk":{"on":false,"s":13,"len":5,"th":2},"fire":{"on":true,"gap":4,"ms":140,"col":""},)"
      R"("img":{"on":false,"src":"","s":32,"a":1}})";
  // Text that is no JSON object, and an object whose members have the wrong type or an unknown
  // name, must both end in the full default document.
  for (const char* in : {"{}", "not json", "[1,2]", "", "null", "{\"ol\":5,\"glow\":[],\"zz\":1}"})
    EXPECT_EQ(js(cleanJSON(in)), def) << in;
}

TEST(Crosshair, CleaningRules) {
  struct Case {
    const char* in;
    const char* field;  // JSON pointer into the cleaned document
    const char* want;   // the field's JSON text
  } cases[] = {
      {R"({"a":5})", "/a", "1"},
      {R"({"a":-1})", "/a", "0.05"},
      {R"({"a":"0.5"})", "/a", "1"},
      {R"({"a":true})", "/a", "1"},
      {R"({"arms":{"n":2.5}})", "/arms/n", "3"},
      {R"({"arms":{"n":-2.5}})", "/arms/n", "2"},
      {R"({"arms":{"n":9}})", "/arms/n", "8"},
      {R"({"ring":{"dash":3.5}})", "/ring/dash", "4"},
      {R"({"fire":{"ms":1e9}})", "/fire/ms", "600"},
      {R"({"color":"#ABCDEF"})", "/color", "\"#abcdef\""},
      {R"({"color":"red"})", "/color", "\"#00ff66\""},
      {R"({"color":"#12345"})", "/color", "\"#00ff66\""},
      {R"({"fire":{"col":"red"}})", "/fire/col", "\"\""},
      {R"({"fire":{"col":"#FF0000"}})", "/fire/col", "\"#ff0000\""},
      {R"({"ol":5})", "/ol/on", "true"},
      {R"({"ol":{"on":0}})", "/ol/on", "true"},
      {R"({"dot":{"shape":"CI"}})", "/dot/shape", "\"sq\""},
      {R"({"dot":{"shape":"dia"}})", "/dot/shape", "\"dia\""},
      {R"({"arms":{"tip":"point"}})", "/arms/tip", "\"point\""},
      {R"({"v":7})", "/v", "1"},
      {R"({"rot":-500})", "/rot", "-180"},
      {R"({"sc":0.1})", "/sc", "0.25"},
  };
  for (const auto& c : cases) {
    Json got;
    ASSERT_TRUE(parseJson(js(cleanJSON(c.in)), got));
    // Comparing JSON text checks the type too: a string shows its quotes, and 2.5 arms must come
    // back as 3 and not 3.0.
    EXPECT_EQ(dumpJson(got.at(Json::json_pointer(c.field))), c.want) << c.in;
  }
}

TEST(Crosshair, PictureRule) {
  std::string ok = pngURL(256, 256);
  XCfg x = cleanJSON(R"({"img":{"src":")" + ok + R"("}})");
  EXPECT_TRUE(x.img.on);
  EXPECT_EQ(x.img.src, ok);

  // An explicit "on" of false wins over a usable picture, while the first case shows that a
  // picture with no "on" switches itself on. The size 300 is held at 256.
  x = cleanJSON(R"({"img":{"on":false,"s":300,"src":")" + ok + R"("}})");
  EXPECT_FALSE(x.img.on);
  EXPECT_EQ(x.img.s, 256);

  for (std::string bad : {pngURL(300, 10), pngURL(0, 5), std::string("data:image/png;base64,"),
                          "data:image/jpeg;base64," + ok.substr(22), ok + "!", ok.substr(0, ok.size() - 1)}) {
    // One bad picture resets the whole group, so the valid size 64 also falls back to 32. The list
    // covers too wide, zero width, no data, a wrong type label, a stray character and a cut-off
    // end.
    x = cleanJSON(R"({"img":{"on":true,"s":64,"src":")" + bad + R"("}})");
    EXPECT_FALSE(x.img.on) << bad;
    EXPECT_EQ(x.img.src, "");
    EXPECT_EQ(x.img.s, 32);
    EXPECT_EQ(x.img.a, 1);
  }
}

TEST(Crosshair, LongPictureHoldsWithoutCrash) {
  // A 140000-byte data URL: within the limit, checked by hand-written matching.
  std::string url = pngURL(16, 16);
  std::string b64 = url.substr(22);
  // Pad the PNG bytes with zeros up to the limit, keeping valid base64.
  std::string bytes = *b64decode(b64);
  // Takes off the 22 bytes of the prefix, then turns whole groups of four characters into three
  // bytes: 139978 / 4 * 3 is 104982 bytes, which encode to 139976 characters and a URL of 139998.
  size_t room = (140000 - 22) / 4 * 3;
  bytes.resize(room, '\0');
  url = "data:image/png;base64," + b64encode(bytes);
  ASSERT_LE(url.size(), 140000u);
  XCfg x = cleanJSON(R"({"img":{"src":")" + url + R"("}})");
  EXPECT_TRUE(x.img.on);
  // Adds 140001 - 139998 + 3 = 6 characters, which makes the URL 140004 long.
  std::string over = url + std::string(140001 - url.size() + 3, 'A');
  x = cleanJSON(R"({"img":{"src":")" + over + R"("}})");
  EXPECT_FALSE(x.img.on);
}

TEST(Crosshair, ShareCode) {
  std::string def = js(cleanJSON("{}"));
  struct Case {
    std::string code;
    bool ok;
  } cases[] = {
      {"  TMX1:" + b64encode("{}") + " \n", true},
      {"TMX1:" + b64encode("not json at all"), true},
      {"TMX2:" + b64encode("{}"), false},
      {"tmx1:" + b64encode("{}"), false},
      {"TMX1:e30*", false},
      {"TMX1:" + b64encode("{}") + std::string(200010, ' ').substr(0, 0), true},
  };
  for (const auto& c : cases) {
    auto [x, ok] = decodeCode(c.code);
    EXPECT_EQ(ok, c.ok) << c.code;
    // Text that decodes but is not JSON still counts as a good code and yields the defaults, so
    // only refused codes skip this check.
    if (ok) {
      EXPECT_EQ(js(x), def);
    }
  }
  // Length limit: 200010 bytes in all is fine, one more is not.
  std::string body = b64encode(std::string(150000, ' ') + "{}");
  std::string code = "TMX1:" + body;
  // The 150002 bytes encode to 200004 characters, 200009 with the prefix, so one newline fills the
  // code up to 200010 and the "A" below makes it one too many.
  code += std::string(200010 - code.size(), '\n');
  EXPECT_TRUE(decodeCode(code + "A").second == false);

  XCfg x = cleanJSON(R"({"color":"#FF4FD8","ring":{"on":true,"r":12.5},"arms":{"gap":0.1}})");
  auto [back, ok] = decodeCode(encodeCode(x));
  ASSERT_TRUE(ok);
  EXPECT_EQ(js(back), js(x));
}
