/*
 * Checks the rules that decide which program paths are accepted and how fixDeck repairs a deck in
 * place. The repair rules run from a table: each row damages a fresh default deck, fixDeck repairs
 * it, and the row's check reads the result. The rows show three kinds of outcome, so keep them
 * apart when changing a limit: a value is cut to fit, replaced by its default, or dropped with
 * what belongs to it. A last test fills two pages with large pictures to reach the limit for the
 * deck as a whole.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/deckfix.h"

using namespace om;

namespace {

// The size is that of the whole URL, prefix included, so limits can be hit to the byte. The filler
// is not a real image; the repair is expected to keep it all the same.
std::string png(size_t size) {
  std::string s = "data:image/png;base64,";
  s.resize(size, 'A');
  return s;
}

DeckBtn button(std::string type, std::string value, std::optional<Key> key = std::nullopt) {
  DeckBtn b;
  b.act = {std::move(type), std::move(value), key};
  return b;
}

// The first flag is for okAppPath, the second for okTrainer. In this table the second holds only
// for accepted paths that end in .exe, in either case, so a folder or a text file passes the first
// check alone. The two long rows sit on either side of the limit: 3 + 393 + 4 is 400 bytes, and
// one more is refused.
TEST(AppPath, OnlyProgramsOnADrive) {
  struct Case {
    std::string path;
    bool app, trainer;
  } cases[] = {
      {"C:\\Games\\Game.EXE", true, true},
      {"d:/tools/run.exe", true, true},
      {"C:\\Tools\\launcher", true, false},  // no extension
      {"C:\\Games\\", true, false},
      {"C:\\Docs\\notes.txt", true, false},
      {"game.exe", false, false},  // not absolute
      {"\\Games\\game.exe", false, false},
      {"C:game.exe", false, false},
      {"C:\\Tools\\Run.BaT", false, false},
      {"C:\\Tools\\x.ps1", false, false},
      {"C:\\Tools\\x.vbs", false, false},
      {"C:\\Tools\\x.msi", false, false},
      {"C:\\a.exe\"", false, false},
      {"C:\\a<b.exe", false, false},
      {"C:\\a?.exe", false, false},
      {"C:\\a.exe\r\n", false, false},
      {"C:\\", false, false},  // too short
      {"C:\\" + std::string(393, 'x') + ".exe", true, true},  // 400 bytes
      {"C:\\" + std::string(394, 'x') + ".exe", false, false},
      // the shell follows or runs these too
      {"\\\\server\\share\\game.exe", false, false},
      {"\\\\?\\C:\\game.exe", false, false},
      {"//server/share/game.exe", false, false},
      {"C:\\Users\\me\\Desktop\\Game.lnk", false, false},
      {"C:\\Users\\me\\Desktop\\Site.url", false, false},
      {"C:\\x\\app.appref-ms", false, false},
      {"C:\\x\\t.scf", false, false},
      {"C:\\x\\s.jar", false, false},
      {"C:\\x\\s.py", false, false},
      {"C:\\x\\x.SettingContent-ms", false, false},
      // Windows drops a name's trailing dots and spaces, and reads a second
      // colon as a stream of the file
      {"C:\\Tools\\run.bat.", false, false},
      {"C:\\Tools\\run.bat ", false, false},
      {"C:\\Tools\\run.bat. .", false, false},
      {"C:\\Tools\\run.bat\\.", false, false},
      {"C:\\Tools\\run.bat\\", false, false},
      {"C:\\Tools\\run.bat::$DATA", false, false},
      {"C:\\Tools\\game.exe:x.bat", false, false},
      {"C:\\Tools\\run.bat\tx", false, false},
      {std::string("C:\\Tools\\run.bat\0.exe", 22), false, false},
      {"1:\\x.exe", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(okAppPath(c.path), c.app) << c.path;
    EXPECT_EQ(okTrainer(c.path), c.trainer) << c.path;
  }
}

// One repair rule: change damages a default deck before fixDeck runs, and check reads the repaired
// deck.
struct Case {
  const char* what;
  std::function<void(DeckCfg&)> change;
  std::function<void(const DeckCfg&)> check;
};

TEST(DeckRepair, Rules) {
  const Case cases[] = {
      {"no pages: the default deck, skin and frame lost",
       [](DeckCfg& d) {
         // The other fields are set as well to show that the whole deck is replaced: adding a page
         // alone would leave the skin, the frame and hw as they are here.
         d.pages.clear();
         d.skin = png(100);
         d.frame = "#112233";
         d.hw = true;
       },
       [](const DeckCfg& d) {
         // The page is read by index below, so a wrong count has to end the check here. ASSERT
         // leaves only this lambda, which must return void for it.
         ASSERT_EQ(d.pages.size(), 1u);
         EXPECT_EQ(d.pages[0].name, "Main");
         EXPECT_EQ(d.pages[0].buttons.size(), 15u);
         EXPECT_EQ(d.skin, "");
         EXPECT_EQ(d.frame, "");
         EXPECT_FALSE(d.hw);
         EXPECT_EQ(d.popKey, 64);
         EXPECT_TRUE(d.popTop);
         EXPECT_EQ(d.hwBright, 70);
       }},
      {"page sizes",
       [](DeckCfg& d) {
         // Nine columns and no rows are both out of range and go back to 5 and 3, not to the
         // nearest limit.
         d.pages[0].cols = 9;
         d.pages[0].rows = 0;
         // The button list must match the grid: six buttons on a 2 x 1 page are cut to two, and
         // the empty 8 x 6 page below is filled up to 48.
         d.pages.push_back({"Two", 2, 1, std::vector<DeckBtn>(6, button("text", "hi")), ""});
         d.pages.push_back({std::string(40, 'n'), 8, 6, {}, std::string(41, 'f')});
       },
       [](const DeckCfg& d) {
         EXPECT_EQ(d.pages[0].cols, 5);
         EXPECT_EQ(d.pages[0].rows, 3);
         EXPECT_EQ(d.pages[0].buttons.size(), 15u);
         EXPECT_EQ(d.pages[1].buttons.size(), 2u);
         EXPECT_EQ(d.pages[1].buttons[1].act.value, "hi");
         EXPECT_EQ(d.pages[2].buttons.size(), 48u);
         // A name of 40 bytes is cut to 30, but a "from" of 41 bytes is dropped whole.
         EXPECT_EQ(d.pages[2].name.size(), 30u);
         EXPECT_EQ(d.pages[2].from, "");
       }},
      {"21 pages and page numbers",
       [](DeckCfg& d) {
         d.pages.resize(21, d.pages[0]);
         // Index 20 is the page that gets cut off, so hwPage falls back to 0, while 19 is the last
         // page kept and stays.
         d.hwPage = 20;
         d.popPage = 19;
       },
       [](const DeckCfg& d) {
         EXPECT_EQ(d.pages.size(), 20u);
         EXPECT_EQ(d.hwPage, 0);
         EXPECT_EQ(d.popPage, 19);
       }},
      {"an old document without popKey",
       [](DeckCfg& d) {
         // Zero stands for a missing popKey, and then popTop takes its default too. The next row
         // has a popKey that is present but out of range, which leaves popTop alone.
         d.popKey = 0;
         d.popTop = false;
       },
       [](const DeckCfg& d) {
         EXPECT_EQ(d.popKey, 64);
         EXPECT_TRUE(d.popTop);
       }},
      {"popKey out of range keeps popTop",
       [](DeckCfg& d) {
         d.popKey = 201;
         d.popTop = false;
         d.hwBright = 4;
       },
       [](const DeckCfg& d) {
         EXPECT_EQ(d.popKey, 64);
         EXPECT_FALSE(d.popTop);
         EXPECT_EQ(d.hwBright, 70);
       }},
      {"look and skin",
       [](DeckCfg& d) {
         d.skin = "data:image/gif;base64,AAAA";
         d.skinLook = Json::parse(R"({"bg":"#000"})");
         d.frame = "112233";
         d.frameW = 15;
         d.round = 40;
         d.empty = "Hide";
         // One step past the limit gives 0, not the limit itself; 20000 just below is still in
         // range and is kept.
         d.popX = -20001;
         d.popY = 20000;
       },
       [](const DeckCfg& d) {
         EXPECT_EQ(d.skin, "");
         // The look outlives the skin: dropping the GIF does not clear it.
         EXPECT_EQ(d.skinLook, Json::parse(R"({"bg":"#000"})"));
         EXPECT_EQ(d.frame, "");
         EXPECT_EQ(d.frameW, 0);
         EXPECT_EQ(d.round, 40);
         EXPECT_EQ(d.empty, "");
         EXPECT_EQ(d.popX, 0);
         EXPECT_EQ(d.popY, 20000);
       }},
      {"skin and look sizes",
       [](DeckCfg& d) {
         // The JPEG prefix is 23 bytes long, so this skin is exactly 900000 bytes and must
         // survive.
         d.skin = "data:image/jpeg;base64," + std::string(900000 - 23, 'A');
         // The JSON around the text adds 8 bytes, so the written sizes are 4008 here and 7998 and
         // 8008 for the two buttons below. Only the 7998 one is kept, which shows that the skin's
         // look has a tighter limit than a button's.
         d.skinLook = Json{{"t", std::string(4000, 'x')}};
         d.pages[0].buttons[0].look = Json{{"t", std::string(7990, 'x')}};
         d.pages[0].buttons[1].look = Json{{"t", std::string(8000, 'x')}};
         d.pages[0].buttons[2].look = Json::array({1, 2});
         d.pages[0].buttons[3].img = png(500001);
         // JPEG is accepted for the skin above but not for a button's picture.
         d.pages[0].buttons[4].img = "data:image/jpeg;base64,AAAA";
         d.pages[0].buttons[5].img = png(500000);
       },
       [](const DeckCfg& d) {
         EXPECT_EQ(d.skin.size(), 900000u);
         EXPECT_TRUE(d.skinLook.is_null());
         EXPECT_FALSE(d.pages[0].buttons[0].look.is_null());
         EXPECT_TRUE(d.pages[0].buttons[1].look.is_null());
         EXPECT_EQ(d.pages[0].buttons[2].look, Json::array({1, 2}));
         EXPECT_EQ(d.pages[0].buttons[3].img, "");
         EXPECT_EQ(d.pages[0].buttons[4].img, "");
         EXPECT_EQ(d.pages[0].buttons[5].img.size(), 500000u);
       }},
      {"a look that cannot be written", [](DeckCfg& d) { d.pages[0].buttons[0].look = Json{{"a", NAN}}; },
       [](const DeckCfg& d) { EXPECT_TRUE(d.pages[0].buttons[0].look.is_null()); }},

      {"actions",
       [](DeckCfg& d) {
         auto& b = d.pages[0].buttons;
         b[0] = button("url", "javascript:alert(1)");
         b[1] = button("url", "https://example.com/a b");
         b[2] = button("url", "https://example.com/?q=1");
         // App actions need a full path: the bare name is dropped, the same program with its drive
         // is kept, and the batch file goes in spite of its mixed case.
         b[3] = button("app", "notepad.exe");
         b[4] = button("app", "C:\\Windows\\Notepad.EXE");
         b[5] = button("app", "C:\\x\\Run.Bat");
         b[6] = button("app", "C:\\Tools\\launcher");
         // Key codes 0 and 255 are both refused, which leaves a keys action with nothing to press.
         b[7] = button("keys", "", Key{0});
         b[8] = button("keys", "", Key{255});
         b[9] = button("keys", "x", Key{65, true});
         b[10] = button("text", "hello", Key{65});
         b[11] = button("ombrel", "Mic");
         b[12] = button("ombrel", "mic", Key{65});
         b[13] = button("script", "x");
         b[14] = button("url", "ftp://example.com");
       },
       [](const DeckCfg& d) {
         const auto& b = d.pages[0].buttons;
         // Entry i is the expected fate of button i above, so the two lists must be changed
         // together.
         const bool kept[] = {false, false, true, false, true, false, true, false,
                              false, true,  true, false, true, false, false};
         for (size_t i = 0; i < 15; i++) {
           EXPECT_EQ(!b[i].act.type.empty(), kept[i]) << "button " << i;
           if (!kept[i]) {
             // A dropped action must be emptied fully, with no value or key left behind under an
             // empty type.
             EXPECT_TRUE(b[i].act.value.empty() && !b[i].act.key) << "button " << i;
           }
         }
         EXPECT_EQ(b[9].act.key->vk, 65);
         EXPECT_FALSE(b[10].act.key);  // the key goes, the text stays
         EXPECT_EQ(b[10].act.value, "hello");
         EXPECT_FALSE(b[12].act.key);
       }},
      {"value lists",
       [](DeckCfg& d) {
         auto& b = d.pages[0].buttons;
         b[0] = button("sys", "calc");
         b[1] = button("sys", "cmd");
         b[2] = button("media", "volup");
         b[3] = button("media", "Play");
         b[4] = button("sfx", "clip01");
         b[5] = button("sfx", "Clip01");
         // Twenty letters are too long for a clip id, and the row above shows that capitals are
         // refused as well.
         b[6] = button("sfx", std::string(20, 'a'));
         b[7] = button("voice", "deep-robot_2");
         b[8] = button("voice", "a b");
         b[9] = button("voice", "");
         b[10] = button("launch", "steam:570");
         b[11] = button("page", "2");
         // An empty value is fine for "none", though it costs the voice and sfx buttons their
         // action.
         b[12] = button("none", "");
         b[13] = button("text", std::string(600, 't'));
         b[14] = button("sfx", "");
       },
       [](const DeckCfg& d) {
         const auto& b = d.pages[0].buttons;
         const bool kept[] = {true, false, true, false, true, false, false, true,
                              false, false, true, true, true, true, false};
         for (size_t i = 0; i < 15; i++) EXPECT_EQ(!b[i].act.type.empty(), kept[i]) << "button " << i;
         // Long text is cut to 500 bytes and the action stays, unlike the ids above, which are
         // dropped.
         EXPECT_EQ(b[13].act.value.size(), 500u);
       }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // Each row starts from a new default deck, whose first page must already have 15 buttons
    // because the rows write to them by index before the repair.
    DeckCfg d = defaultDeck();
    k.change(d);
    fixDeck(d);
    k.check(d);
  }
}

// Once the pictures and looks of the whole deck pass 24 MiB, every later key
// loses its picture and look, on every later page.
TEST(DeckRepair, PictureBudget) {
  DeckCfg d = defaultDeck();
  // Two full 8 x 6 pages give 96 buttons of 500000 bytes each, far more than the budget holds.
  d.pages.assign(2, DeckPage{"P", 8, 6, {}, ""});
  for (auto& p : d.pages) {
    p.buttons.resize(48);
    for (auto& b : p.buttons) b.img = png(500000);
  }
  // This picture is small enough for the space left over, yet it must go: the limit was passed
  // earlier, and nothing after that point is kept.
  d.pages[1].buttons[47].img = png(30);
  d.pages[1].buttons[47].look = Json{{"c", "#fff"}};
  fixDeck(d);
  size_t kept = 0, bytes = 0;
  for (const auto& p : d.pages)
    for (const auto& b : p.buttons) {
      kept += !b.img.empty();
      bytes += b.img.size();
    }
  // 24 MiB is 25165824 bytes, which holds 50 pictures of 500000: all 48 of the first page and two
  // of the second. Button 2 of the second page is therefore the first to lose its picture.
  EXPECT_EQ(kept, kDeckPictureBudget / 500000);
  EXPECT_LE(bytes, kDeckPictureBudget);
  EXPECT_FALSE(d.pages[0].buttons[47].img.empty());
  EXPECT_TRUE(d.pages[1].buttons[2].img.empty());
  EXPECT_TRUE(d.pages[1].buttons[47].img.empty());
  EXPECT_TRUE(d.pages[1].buttons[47].look.is_null());
}

}  // namespace
