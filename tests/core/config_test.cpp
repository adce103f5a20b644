/*
 * Pins down the default settings document: its values, the JSON it is written as and the crosshair
 * codes it carries. Defaults go through toJson and fromJson and must come out as the same text,
 * and the codes go through decodeCode to show which parts each crosshair switches on. The last
 * test fixes which keys appear in the file as null, as an empty object or not at all.
 */
#include <gtest/gtest.h>

#include "core/config.h"
#include "core/crosshair.h"

using namespace om;

TEST(Config, DefaultDocumentRoundTrips) {
  Config a = defaultConfig();
  std::string text = *toJson(a, JsonStyle{2, true});
  Config b = defaultConfig();
  // The list, keys and profiles are emptied so that their contents can only come from the text; an
  // entry that fromJson did not restore would be missing from the second output.
  b.list.clear();
  b.keys.clear();
  b.display.profiles.clear();
  std::string why;
  ASSERT_TRUE(fromJson(text, b, &why)) << why;
  EXPECT_EQ(*toJson(b, JsonStyle{2, true}), text);
}

// Both documents exist before the first is changed, so a list, map or nested page shared between
// calls would show the edit in b.
TEST(Config, DefaultsAreFreshEachCall) {
  Config a = defaultConfig(), b = defaultConfig();
  a.list[0].name = "changed";
  a.keys["toggle"].vk = 1;
  a.display.profiles[0].gamma = 9;
  a.deck.pages[0].buttons[0].img = "x";
  a.sound.bands[0] = 3;
  EXPECT_EQ(b.list[0].name, "Classic Green");
  EXPECT_EQ(b.keys["toggle"].vk, 119);
  EXPECT_EQ(b.display.profiles[0].gamma, 1.35);
  EXPECT_EQ(b.deck.pages[0].buttons[0].img, "");
  EXPECT_EQ(b.sound.bands[0], 0);
}

TEST(Config, DefaultCrosshairsDecodeToTheirDocuments) {
  Config c = defaultConfig();
  // ASSERT ends the test here on a wrong count, because the loop below indexes three entries.
  ASSERT_EQ(c.list.size(), 3u);
  struct Want {
    const char* name;
    const char* color;
    bool arms, dot, ring;
  } want[] = {
      {"Classic Green", "#00ff66", true, false, false},
      {"Cyan Dot", "#00e5ff", false, true, false},
      {"Pink Circle Cross", "#ff4fd8", true, false, true},
  };
  for (size_t i = 0; i < 3; i++) {
    EXPECT_EQ(c.list[i].name, want[i].name);
    EXPECT_EQ(c.list[i].id, "");
    auto [x, ok] = decodeCode(c.list[i].code);
    ASSERT_TRUE(ok);
    EXPECT_EQ(x.color, want[i].color);
    EXPECT_EQ(x.arms.on, want[i].arms);
    EXPECT_EQ(x.dot.on, want[i].dot);
    EXPECT_EQ(x.ring.on, want[i].ring);
  }
  auto [cyan, ok1] = decodeCode(c.list[1].code);
  EXPECT_EQ(cyan.dot.s, 3);
  EXPECT_EQ(cyan.dot.shape, "ci");
  auto [pink, ok2] = decodeCode(c.list[2].code);
  EXPECT_EQ(pink.arms.len, 5);
  EXPECT_EQ(pink.arms.gap, 9);
  EXPECT_EQ(pink.ring.r, 12);
  EXPECT_EQ(pink.ring.th, 1.5);
  // The codes hold the cleaned document exactly as the page writes it.
  EXPECT_EQ(c.list[0].code, encodeCode(cleanJSON("{}")));
}

TEST(Config, DefaultTables) {
  Config c = defaultConfig();
  EXPECT_EQ(c.v, 5);
  // The count comes before the lookups, since operator[] on a standard map adds a missing key.
  EXPECT_EQ(c.keys.size(), 15u);
  EXPECT_EQ(c.keys["panel"].label, "Ctrl + Shift + O");
  EXPECT_TRUE(c.keys["panel"].ctrl && c.keys["panel"].shift && !c.keys["panel"].alt);
  EXPECT_EQ(c.keys["scope"].vk, 6);
  ASSERT_EQ(c.display.profiles.size(), 11u);
  EXPECT_EQ(c.display.profiles.front().id, "night");
  EXPECT_EQ(c.display.profiles.back().id, "pop");
  EXPECT_EQ(c.display.hotkey, "night");
  EXPECT_EQ(c.deck.pages.size(), 1u);
  EXPECT_EQ(c.deck.pages[0].buttons.size(), 15u);
  EXPECT_EQ(c.deck.popKey, 64);
  EXPECT_TRUE(c.deck.popTop);
  EXPECT_EQ(c.hud.info.corner, "tr");
  EXPECT_EQ(c.hud.keys.corner, "bl");
  EXPECT_EQ(c.hud.notes.corner, "tl");
  EXPECT_EQ(c.sound.bands.size(), 10u);
  EXPECT_EQ(cursorRoles.size(), 17u);
  EXPECT_EQ(c.voice.sens, -80);
  // rfind with start 0 can match only at the very beginning, so this is a prefix test.
  EXPECT_EQ(c.site.rfind("https://", 0), 0u);
}

TEST(Config, FileRulesOfTheDocument) {
  // Absent null-default tables are written as null, empty ones with defaults as {}.
  Config c = defaultConfig();
  std::string text = *toJson(c);
  for (const char* s : {R"("myGames":null)", R"("games":{})", R"("gameExe":{})", R"("trainers":null)",
                        R"("autoBackup":null)", R"("mine":null)", R"("favs":null)", R"("skinLook":null)",
                        R"("bright":1.5)", R"("ringA":0.9)"})
    EXPECT_NE(text.find(s), std::string::npos) << s;
  // The punctuation matters: display.profiles is a list, so only an object under that name would
  // match "profiles":{, and the quotes keep "key" from matching inside popKey or hotkey.
  for (const char* s : {"tokenEnc", "scopeProfiles", "keepExes", "\"profiles\":{", "\"from\"", "\"key\":"})
    EXPECT_EQ(text.find(s), std::string::npos) << s;

  // A game's own lens appears only when present; raw looks keep their text.
  c.games["game.exe"].zoom = "own";
  c.games["game.exe"].scope = defaultScope();
  ASSERT_TRUE(parseJson(R"({"bg":"#112233","n":[1,2.5]})", c.deck.pages[0].buttons[0].look));
  text = *toJson(c);
  // The lens must follow the zoom mode directly, so this checks the order of the members as well
  // as their presence.
  EXPECT_NE(text.find(R"("zoom":"own","scope":{"zoom":2.5)"), std::string::npos);
  EXPECT_NE(text.find(R"("look":{"bg":"#112233","n":[1,2.5]})"), std::string::npos);
}
