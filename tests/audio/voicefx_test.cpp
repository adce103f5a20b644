/*
 * Puts voice settings through their repair and checks what comes out, together with the JSON form
 * of a voice and the built-in preset table. fixVoiceFx works on a single voice, while fixVoice
 * takes the whole section and also repairs and thins out the user's own voices in it. The case
 * tables start from a fresh struct, plant one raw value, run the repair and look at the field
 * concerned. Limits and fallbacks stand here as literals, so changing them in the product code
 * means changing them here too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "audio/voicefx.h"
#include "base/json.h"
#include "core/repair.h"

namespace om {
namespace {

// The repair replaces an amount and does not clamp it: echoMs 801 becomes 220, not 800. The limits
// themselves are accepted, so pitch -12 stays. For target, 0 is kept and so is 50 to 600, but 30
// in the gap between gives 0.
TEST(VoiceFx, AmountsOutsideTheirRangeTakeTheFallback) {
  struct Case {
    const char* key;
    double in, want;
  } cases[] = {
      {"pitch", 13, 0},        {"pitch", -12, -12},     {"pitch", NAN, 0},      {"target", 30, 0},
      {"target", 50, 50},      {"target", 600, 600},    {"target", 601, 0},     {"target", -1, 0},
      {"target", 0, 0},        {"formant", -8.5, 0},    {"formant", 8, 8},      {"tune", 1.01, 0},
      {"mono", 800, 800},      {"mono", 801, 0},        {"ring", 0.5, 0.5},     {"ringHz", 0, 60},
      {"ringHz", 19, 60},      {"ringHz", 800, 800},    {"drive", -0.1, 0},     {"crush", 1, 1},
      {"lowCut", 4001, 0},     {"highCut", 20000, 20000}, {"echo", 2, 0},       {"echoMs", 0, 220},
      {"echoMs", 40, 40},      {"echoMs", 801, 220},    {"reverb", INFINITY, 0}, {"trem", 1, 1},
      {"tremHz", 0, 6},        {"tremHz", 20.5, 6},     {"chorus", 0.3, 0.3},   {"whisper", -INFINITY, 0},
      {"noise", 1, 1},         {"wobble", 1.5, 0},      {"gain", 12, 12},       {"gain", -13, 0},
  };
  for (const auto& c : cases) {
    // Stays null when no row of fxRanges has the key, so a renamed or removed range fails by name
    // at the assertion instead of being dereferenced.
    const FxRange* r = nullptr;
    for (const auto& x : fxRanges)
      if (std::string(x.key) == c.key) r = &x;
    ASSERT_NE(r, nullptr) << c.key;
    VoiceFx v;
    // ptr is a pointer to member, so the row itself selects the field of v. The arrow binds
    // tighter than .*, which is why no parentheses are needed.
    v.*r->ptr = c.in;
    fixVoiceFx(v);
    // Exact comparison is right here: a value is either left untouched or replaced by the
    // fallback, never computed.
    EXPECT_EQ(v.*r->ptr, c.want) << c.key << " " << c.in;
  }
  // No amount stays NaN, so a repaired document can always be written.
  VoiceFx all;
  for (const auto& r : fxRanges) all.*r.ptr = NAN;
  fixVoiceFx(all);
  // NaN is unequal to everything, itself included, so an amount the repair missed fails this
  // comparison.
  for (const auto& r : fxRanges) EXPECT_EQ(all.*r.ptr, r.fallback) << r.key;
  EXPECT_TRUE(toJson(all).has_value());
}

// A picture that breaks a rule is emptied as a whole, since a shortened one would be a different
// name or broken data. Names and categories further down are cut to length instead.
TEST(VoiceFx, NamesAndPictures) {
  struct Case {
    std::string in, want;
  } imgs[] = {
      {"", ""},
      {"headset", "headset"},
      {"e:dad", "e:dad"},
      {std::string(40, 'a'), std::string(40, 'a')},  // an avatar name of 40 bytes
      {std::string(41, 'a'), ""},
      {"data:image/png;base64,iVBORw0KGgo=", "data:image/png;base64,iVBORw0KGgo="},
      {"data:image/webp;base64," + std::string(59977, 'A'), "data:image/webp;base64," + std::string(59977, 'A')},
      {"data:image/webp;base64," + std::string(59978, 'A'), ""},  // 60,001 bytes
      {"data:image/jpeg;base64," + std::string(100, '/') + "=", "data:image/jpeg;base64," + std::string(100, '/') + "="},
      // Names reach markup and addresses: only lower-case letters and digits.
      {"../../x", ""},
      {"Headset", ""},
      {"a\" onerror=\"x", ""},
      {"e:", ""},
      {"data:image/gif;base64,R0lGOD", ""},
      {"data:image/png;base64,", ""},
      {"data:image/png;base64,AAA\"><script>", ""},
      {"http://example.com/a.png", ""},
  };
  // The message shows 60 bytes of the input because some pictures are about 60,000 bytes long.
  for (const auto& c : imgs) {
    VoiceFx v;
    v.img = c.in;
    EXPECT_EQ(fixVoiceFx(v).img, c.want) << c.in.substr(0, 60);
  }

  VoiceFx v;
  v.name = std::string(45, 'n');
  v.cat = std::string(21, 'c');
  fixVoiceFx(v);
  EXPECT_EQ(v.name, std::string(40, 'n'));
  EXPECT_EQ(v.cat, std::string(20, 'c'));
  // A cut never splits a character: "é" is two bytes and would straddle byte 40.
  v.name = std::string(39, 'n') + "\xC3\xA9" + "x";
  fixVoiceFx(v);
  EXPECT_EQ(v.name, std::string(39, 'n'));
  // Here the two bytes of the character are bytes 39 and 40, so it just fits and only the x goes.
  v.name = std::string(38, 'n') + "\xC3\xA9" + "x";
  fixVoiceFx(v);
  EXPECT_EQ(v.name, std::string(38, 'n') + "\xC3\xA9");
}

// Comparing the whole text pins the order of the fields as well as which ones are left out: at
// their defaults, img and the amounts other than pitch and formant do not appear.
TEST(VoiceFx, JsonWritesPitchAndFormantAlways) {
  VoiceFx v{.id = "m1", .name = "A", .cat = "Mine"};
  EXPECT_EQ(*toJson(v), R"({"id":"m1","name":"A","cat":"Mine","pitch":0,"formant":0})");
  v.ring = 0.5, v.gain = -2, v.img = "e:dad";
  EXPECT_EQ(*toJson(v), R"({"id":"m1","name":"A","cat":"Mine","img":"e:dad","pitch":0,"formant":0,"ring":0.5,"gain":-2})");
  VoiceFx back;
  ASSERT_TRUE(fromJson(*toJson(v), back));
  EXPECT_EQ(back.ring, 0.5);
  EXPECT_EQ(back.img, "e:dad");
}

// The fields differ in type, so a case carries a function that sets one and a function that checks
// it, not a pair of values. Device names of 301 bytes are emptied, whereas a list of 25 favourites
// is cut to 24. An unknown preset name is kept; an empty one becomes autotoon.
TEST(VoiceSection, Numbers) {
  struct Case {
    const char* what;
    void (*set)(VoiceCfg&);
    bool (*ok)(const VoiceCfg&);
  } cases[] = {
      {"hearVol 0", [](VoiceCfg& v) { v.hearVol = 0; }, [](const VoiceCfg& v) { return v.hearVol == 0.8; }},
      {"hearVol 1.5", [](VoiceCfg& v) { v.hearVol = 1.5; }, [](const VoiceCfg& v) { return v.hearVol == 1.5; }},
      {"hearVol 1.6", [](VoiceCfg& v) { v.hearVol = 1.6; }, [](const VoiceCfg& v) { return v.hearVol == 0.8; }},
      {"hearVol -1", [](VoiceCfg& v) { v.hearVol = -1; }, [](const VoiceCfg& v) { return v.hearVol == 0.8; }},
      {"hearVol NaN", [](VoiceCfg& v) { v.hearVol = NAN; }, [](const VoiceCfg& v) { return v.hearVol == 0.8; }},
      {"micGain 18", [](VoiceCfg& v) { v.micGain = 18; }, [](const VoiceCfg& v) { return v.micGain == 18; }},
      {"micGain -12.5", [](VoiceCfg& v) { v.micGain = -12.5; }, [](const VoiceCfg& v) { return v.micGain == 0; }},
      {"gate 1", [](VoiceCfg& v) { v.gate = 1; }, [](const VoiceCfg& v) { return v.gate == 1; }},
      {"gate 1.1", [](VoiceCfg& v) { v.gate = 1.1; }, [](const VoiceCfg& v) { return v.gate == 0.2; }},
      {"sens 0", [](VoiceCfg& v) { v.sens = 0; }, [](const VoiceCfg& v) { return v.sens == 0; }},
      {"sens 1", [](VoiceCfg& v) { v.sens = 1; }, [](const VoiceCfg& v) { return v.sens == -80; }},
      {"sens -81", [](VoiceCfg& v) { v.sens = -81; }, [](const VoiceCfg& v) { return v.sens == -80; }},
      {"ns 3", [](VoiceCfg& v) { v.ns = 3; }, [](const VoiceCfg& v) { return v.ns == 3; }},
      {"ns 4", [](VoiceCfg& v) { v.ns = 4; }, [](const VoiceCfg& v) { return v.ns == 0; }},
      {"ns -1", [](VoiceCfg& v) { v.ns = -1; }, [](const VoiceCfg& v) { return v.ns == 0; }},
      {"calib 59", [](VoiceCfg& v) { v.calib = 59; }, [](const VoiceCfg& v) { return v.calib == 0; }},
      {"calib 60", [](VoiceCfg& v) { v.calib = 60; }, [](const VoiceCfg& v) { return v.calib == 60; }},
      {"calib 500", [](VoiceCfg& v) { v.calib = 500; }, [](const VoiceCfg& v) { return v.calib == 500; }},
      {"calib 501", [](VoiceCfg& v) { v.calib = 501; }, [](const VoiceCfg& v) { return v.calib == 0; }},
      {"calib NaN", [](VoiceCfg& v) { v.calib = NAN; }, [](const VoiceCfg& v) { return v.calib == 0; }},
      {"preset empty", [](VoiceCfg& v) { v.preset = ""; }, [](const VoiceCfg& v) { return v.preset == "autotoon"; }},
      {"preset unknown", [](VoiceCfg& v) { v.preset = "nope"; }, [](const VoiceCfg& v) { return v.preset == "nope"; }},
      {"mic 300", [](VoiceCfg& v) { v.mic = std::string(300, 'm'); }, [](const VoiceCfg& v) { return v.mic.size() == 300; }},
      {"mic 301", [](VoiceCfg& v) { v.mic = std::string(301, 'm'); }, [](const VoiceCfg& v) { return v.mic.empty(); }},
      {"out 301", [](VoiceCfg& v) { v.out = std::string(301, 'o'); }, [](const VoiceCfg& v) { return v.out.empty(); }},
      {"hearOn 301", [](VoiceCfg& v) { v.hearOn = std::string(301, 'h'); }, [](const VoiceCfg& v) { return v.hearOn.empty(); }},
      {"favs 25", [](VoiceCfg& v) { v.favs.assign(25, "x"); }, [](const VoiceCfg& v) { return v.favs.size() == 24; }},
      {"switches kept", [](VoiceCfg& v) { v.on = v.route = v.hear = v.sensAuto = v.agc = v.rumble = v.clear = true; },
       [](const VoiceCfg& v) { return v.on && v.route && v.hear && v.sensAuto && v.agc && v.rumble && v.clear; }},
  };
  for (const auto& c : cases) {
    VoiceCfg v;
    // Set before the case's own value, which would otherwise be overwritten. hearVol 1 and preset
    // bot are not the fallbacks, so a case expecting 0.8 or autotoon passes only if the repair put
    // it there.
    v.hearVol = 1, v.sens = -80, v.preset = "bot";
    c.set(v);
    fixVoice(v);
    EXPECT_TRUE(c.ok(v)) << c.what;
  }
}

TEST(VoiceSection, DefaultDocumentRepairs) {
  Config c = defaultConfig();
  fixVoice(c.voice);
  EXPECT_EQ(c.voice.hearVol, 0.8);
  EXPECT_EQ(c.voice.preset, "autotoon");
  EXPECT_EQ(c.voice.sens, -80);
  // An out-of-range gate such as 1.1 falls back to 0.2, but 0 lies within the range and is left
  // alone.
  EXPECT_EQ(c.voice.gate, 0);
}

VoiceFx own(const std::string& id, const std::string& img = "") {
  VoiceFx v;
  v.id = id, v.img = img;
  return v;
}

// Keeps the order of the list, so comparing the result checks the sequence as well as which voices
// survived.
std::vector<std::string> ids(const VoiceCfg& v) {
  std::vector<std::string> out;
  for (const auto& f : v.mine) out.push_back(f.id);
  return out;
}

TEST(VoiceSection, OwnVoices) {
  VoiceCfg v;
  // Of these six, the empty id, the 41-byte id and the second "a" are dropped. The 40-byte id is
  // just short enough.
  v.mine = {own("a"), own(""), own(std::string(41, 'x')), own(std::string(40, 'y')), own("a"), own("b")};
  v.mine[4].name = "second a";
  // This voice moves from index 5 to index 2 once three others are gone, which is where its pitch
  // is checked below.
  v.mine[5].pitch = 13;
  fixVoice(v);
  EXPECT_EQ(ids(v), (std::vector<std::string>{"a", std::string(40, 'y'), "b"}));
  EXPECT_EQ(v.mine[0].name, "");  // of two with the same id the first stays
  EXPECT_EQ(v.mine[2].pitch, 0);  // each is repaired

  // The 61st is dropped even when duplicates among the first 60 are dropped too.
  VoiceCfg w;
  // Ten voices share the id dup and the rest are v10 to v60. The limit counts positions before
  // duplicates go: the first 60 leave 1 + 50 = 51 voices, and v60 is not let in to fill the space.
  for (int i = 0; i < 61; i++) w.mine.push_back(own(i < 10 ? "dup" : "v" + std::to_string(i)));
  fixVoice(w);
  EXPECT_EQ(w.mine.size(), 51u);
  EXPECT_EQ(w.mine.back().id, "v59");
}

TEST(VoiceSection, PictureBudget) {
  VoiceCfg v;
  // The prefix has 22 bytes, and 22 + 58,978 = 59,000. That is below the limit for a single
  // picture, so only the shared budget can empty it.
  std::string pic = "data:image/png;base64," + std::string(58978, 'A');  // 59,000 bytes
  for (int i = 0; i < 40; i++) v.mine.push_back(own("v" + std::to_string(i), pic));
  v.mine[20].img = "";
  v.mine.push_back(own("named", "e:dad"));
  v.mine.push_back(own("plain"));
  fixVoice(v);
  // Voices over the budget lose their picture but stay in the list. Stopping here on a wrong size
  // protects the indexing below.
  ASSERT_EQ(v.mine.size(), 42u);
  // 35 pictures of 59,000 bytes fit into 2 MiB (one voice has none); the 36th and every later one are emptied.
  int kept = 0;
  for (int i = 0; i < 40; i++) kept += !v.mine[i].img.empty();
  EXPECT_EQ(kept, 35);
  // 35 x 59,000 = 2,065,000 bytes fit into 2,097,152, and a 36th picture would make 2,124,000.
  // With index 20 empty, the 35th picture sits at index 35.
  EXPECT_FALSE(v.mine[35].img.empty());
  EXPECT_TRUE(v.mine[36].img.empty());
  // The five bytes of "e:dad" would fit into what the kept pictures leave free, but a picture that
  // was refused still counts towards the total.
  EXPECT_TRUE(v.mine[40].img.empty());  // the total stays exceeded
}

TEST(VoicePresets, TableIsWhole) {
  ASSERT_EQ(voicePresets.size(), 47u);
  EXPECT_EQ(voicePresets.front().id, "headset");
  std::set<std::string> seen, avatars;
  std::vector<std::string> cats;
  bool autotoon = false;
  for (const auto& v : voicePresets) {
    EXPECT_TRUE(seen.insert(v.id).second) << v.id;
    // Adds a category only where it changes from the row before. A category split into two groups
    // would therefore appear twice and fail the comparison below.
    if (cats.empty() || cats.back() != v.cat) cats.push_back(v.cat);
    // rfind with position 0 tests for the prefix alone. The set counts distinct avatar names,
    // however many presets share one.
    if (v.img.rfind("e:", 0) != 0) avatars.insert(v.img);
    autotoon |= v.id == "autotoon";
    // Valid as it stands, apart from the rates the effects stage fills in.
    VoiceFx f = v;
    fixVoiceFx(f);
    // The repair turns a zero rate into its fallback, for example ringHz 0 into 60. Zeros the
    // table holds on purpose are put back so that they do not count as a difference.
    if (v.ringHz == 0) f.ringHz = 0;
    if (v.echoMs == 0) f.echoMs = 0;
    if (v.tremHz == 0) f.tremHz = 0;
    EXPECT_EQ(*toJson(f), *toJson(v)) << v.id;
  }
  EXPECT_TRUE(autotoon);
  EXPECT_EQ(cats, (std::vector<std::string>{"People", "Older", "Characters", "Robots", "Music", "Radio & places"}));
  EXPECT_EQ(avatars.size(), 27u);
}

}  // namespace
}  // namespace om
