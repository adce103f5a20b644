/*
 * Checks the import of Elgato Stream Deck profiles and icon packs, from single positions and
 * actions up to whole pages and the HTTP route. The fixture makes a new data folder and writes the
 * sample tree into it, and the tests then list profiles, open one by its id and compare names,
 * grids, pictures and actions. Much of the tree is there to be refused: broken manifests, links,
 * and paths that climb out of the Elgato folder. Packs are also copied into the app's own store,
 * where a second run must change nothing.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "base/base64.h"
#include "deck/decktest.h"
#include "deck/elfixture.h"
#include "deck/elgato.h"
#include "deck/packs.h"
#include "fakeos.h"
#include "games/library.h"
#include "routecall.h"
#include "server/routes.h"
#include "tempfiles.h"

using namespace om;
using namespace om::http;
namespace fs = std::filesystem;

namespace {

// The method and path stay together here, so tests vary only the method and the query, such as
// "profile=ID" or "do=packs".
Reply call(const std::string& method, const std::string& query = "") {
  return test::callRoute(addDeckRoutes, method, "/api/deck/elgato", query, "");
}

// Comparing parsed JSON keeps member order and spacing out of the tests.
Json body(const Reply& r) {
  Json j;
  parseJson(r.body, j);
  return j;
}

// Builds the expected picture text: the type image/png with the bytes PNG gives
// "data:image/png;base64,UE5H".
std::string url(const char* type, const std::string& bytes) { return std::string("data:") + type + ";base64," + b64encode(bytes); }

// Goes through the app's own writer, so the tests compare an action as it would be stored,
// including whether a "key" member is written. If the writer gives nothing, the empty text does
// not parse and the comparison fails.
Json actJson(const DeckAct& a) {
  auto t = toJson(a);
  Json j;
  parseJson(t.value_or(""), j);
  return j;
}

struct Elgato : ::testing::Test {
  elfix::Tree t;
  void SetUp() override {
    // Must run before make(), which writes into the APPDATA folder that fresh() sets.
    decktest::fresh();
    t = elfix::make();
  }
  // The result points into the caller's vector, so that vector must outlive it. Given a temporary
  // list, it holds only to the end of the full expression.
  const ElProfile* profile(const std::vector<ElProfile>& all, const std::string& name) {
    for (const ElProfile& p : all)
      if (p.name == name) return &p;
    return nullptr;
  }
};

}  // namespace

// One leading plus is accepted, but not "++1" or "+-1". Spaces, decimals, missing or extra parts
// and numbers too big for an int are refused too.
TEST(ElgatoRead, PositionsAreTwoWholeNumbersNotBelowZero) {
  struct Case {
    const char* text;
    bool ok;
    int col, row;
  } cases[] = {{"3,1", true, 3, 1},  {"0,0", true, 0, 0},   {"+2,1", true, 2, 1},         {"-1,0", false, 0, 0},
               {"1", false, 0, 0},   {"1,2,3", false, 0, 0}, {" 1,2", false, 0, 0},        {"1,2 ", false, 0, 0},
               {"a,1", false, 0, 0}, {"", false, 0, 0},      {"99999999999,1", false, 0, 0}, {"1.0,2", false, 0, 0},
               {",1", false, 0, 0},  {"++1,1", false, 0, 0}, {"+-1,1", false, 0, 0}};
  for (auto c : cases) {
    ElPos p = elPos(c.text);
    EXPECT_EQ(p.ok, c.ok) << c.text;
    // Column and row are compared only for accepted text; their values after a refusal are not
    // part of the contract.
    if (c.ok) {
      EXPECT_EQ(std::make_pair(p.col, p.row), std::make_pair(c.col, c.row)) << c.text;
    }
  }
}

TEST(ElgatoRead, ActionsMapByIdentifierAndSettingTypes) {
  decktest::fresh();
  // A Steam game in the library: a program inside its folder launches it.
  std::string steam = testfs::tempDir("elsteam");
  // The smallest Steam library the scan can use: a manifest that names the game and its folder,
  // with a program inside that folder.
  testfs::put(steam + "/steamapps/appmanifest_70.acf",
              "\"AppState\"\n{\n\t\"appid\"\t\t\"70\"\n\t\"name\"\t\t\"Half\"\n\t\"installdir\"\t\t\"Half\"\n}\n");
  testfs::put(steam + "/steamapps/common/Half/hl.exe", "MZ");
  {
    std::lock_guard<std::mutex> l(fakeos::state().mu);
    // The scan finds Steam through this registry value, so it is set before rescanLibrary(). The
    // lock ends with the block and is not held during the scan.
    fakeos::state().reg["HKCU\\Software\\Valve\\Steam\\SteamPath"] = steam;
  }
  rescanLibrary();
  std::string gameId;
  for (const GamePtr& g : *libList().first)
    if (g->Name == "Half") gameId = g->ID;
  // The id is built into an expected result below; an empty one would make that case meaningless.
  ASSERT_FALSE(gameId.empty());
  // The folder is spelled HALF and the bin subfolder was never made, so a match must rest on the
  // game's folder, ignoring case, and not on the program being there. dump() adds the quotes and
  // escapes needed to paste the path into the settings text.
  std::string inGame = Json(steam + "/steamapps/common/HALF/bin/hl.exe").dump();

  const std::string site = "com.elgato.streamdeck.system.website", hot = "com.elgato.streamdeck.system.hotkey",
                    media = "com.elgato.streamdeck.system.multimedia", open = "com.elgato.streamdeck.system.open";
  // Each row gives an identifier, its settings and the action expected, where an empty type means
  // nothing usable was found. Identifiers and member names match in any case. Numbers lose their
  // fraction, so key 112.9 becomes 112 while 0.5 becomes 0 and is refused, and page 1e300 is
  // capped at 1000000000. Values of the wrong type are not converted: "65" is no key code, and
  // "yes" leaves Shift off.
  struct Case {
    std::string uuid, settings, want;
  } cases[] = {
      {site, R"({"path":"example.com"})", R"({"type":"url","value":"https://example.com"})"},
      {site, R"({"path":"http://x.example/a"})", R"({"type":"url","value":"http://x.example/a"})"},
      {site, R"({"PATH":"https://z.example"})", R"({"type":"url","value":"https://z.example"})"},
      {site, R"({"path":"mailto:me@x"})", R"({"type":"","value":""})"},
      {site, R"({"path":""})", R"({"type":"","value":""})"},
      {site, R"({"path":5})", R"({"type":"","value":""})"},
      {site, R"("path")", R"({"type":"","value":""})"},
      {"COM.ELGATO.STREAMDECK.SYSTEM.TEXT", R"({"pastedText":"hi"})", R"({"type":"text","value":"hi"})"},
      {"com.elgato.streamdeck.system.text", R"({"pastedText":""})", R"({"type":"","value":""})"},
      {hot, R"({"Hotkeys":[{"VKeyCode":65,"KeyOption":true}]})",
       R"({"type":"keys","value":"","key":{"vk":65,"ctrl":false,"shift":false,"alt":true,"label":""}})"},
      {hot, R"({"hotkeys":[{"vkeycode":112.9,"KeyCtrl":true,"KeyShift":"yes"}]})",
       R"({"type":"keys","value":"","key":{"vk":112,"ctrl":true,"shift":false,"alt":false,"label":""}})"},
      {hot, R"({"Hotkeys":[{"VKeyCode":255}]})", R"({"type":"","value":""})"},
      {hot, R"({"Hotkeys":[{"VKeyCode":0.5}]})", R"({"type":"","value":""})"},
      {hot, R"({"Hotkeys":[{"VKeyCode":"65"}]})", R"({"type":"","value":""})"},
      {hot, R"({"Hotkeys":{"VKeyCode":65}})", R"({"type":"","value":""})"},
      {"com.elgato.streamdeck.page.goto", R"({"PageIndex":2})", R"({"type":"page","value":"2"})"},
      {"com.elgato.streamdeck.page.goto", R"({"PageIndex":2.7})", R"({"type":"page","value":"2"})"},
      {"com.elgato.streamdeck.page.goto", R"({"PageIndex":1e300})", R"({"type":"page","value":"1000000000"})"},
      {"com.elgato.streamdeck.page.goto", R"({"PageIndex":"2"})", R"({"type":"","value":""})"},
      {"com.elgato.streamdeck.page.next", R"({"PageIndex":2})", R"({"type":"","value":""})"},
      {"com.elgato.streamdeck.profile.openchild", "{}", R"({"type":"","value":""})"},
      {media, R"({"actionIdx":3})", R"({"type":"media","value":"volup"})"},
      {media, R"({"actionIdx":0})", R"({"type":"media","value":"play"})"},
      {media, R"({"actionIdx":5})", R"({"type":"media","value":"mute"})"},
      {media, R"({"actionIdx":6})", R"({"type":"","value":""})"},
      {media, R"({"actionIdx":-1})", R"({"type":"","value":""})"},
      {media, R"({"actionIdx":true})", R"({"type":"","value":""})"},
      {open, R"({"path":"\"C:\\Tools\\run.exe\""})", R"({"type":"app","value":"C:\\Tools\\run.exe"})"},
      {open, R"({"path":"C:\\Tools\\evil.bat"})", R"({"type":"","value":""})"},
      {open, R"({"path":"\\\\server\\x.exe"})", R"({"type":"","value":""})"},
      {open, R"({"path":)" + inGame + "}", R"({"type":"launch","value":")" + gameId + R"("})"},
      {"com.obs.scene", R"({"path":"https://x"})", R"({"type":"","value":""})"},
  };
  for (const Case& c : cases) {
    Json settings;
    // Settings may be any JSON value, even a plain string, but a typing slip in the table should
    // stop the test here.
    ASSERT_TRUE(parseJson(c.settings, settings)) << c.settings;
    EXPECT_EQ(actJson(elAct(c.uuid, settings, nullptr, nullptr)), Json::parse(c.want)) << c.uuid << " " << c.settings;
  }
}

TEST_F(Elgato, FilesStayInsideTheElgatoFolder) {
  std::string x1 = t.root + "/ProfilesV3/XL.sdProfile/Profiles/X1";
  // Backslashes count as separators and dots are resolved before the check, so a path may leave
  // the folder and come back: from root/x, "..\..\StreamDeck\.\y.png" ends at root/y.png.
  // StreamDeckX only shares the folder's first letters, so comparing plain prefixes would wrongly
  // let it in. Any colon is refused, whether it follows a drive letter or names a stream.
  struct Case {
    std::string base, rel, want;
  } cases[] = {
      {t.root + "/ProfilesV3", "XL.sdProfile/manifest.json", t.root + "/ProfilesV3/XL.sdProfile/manifest.json"},
      {t.root, "a\\..\\b.png", t.root + "/b.png"},
      {t.root + "/x", "..\\..\\StreamDeck\\.\\y.png", t.root + "/y.png"},
      {t.appdata + "/ELGATO/STREAMDECK", "a.png", t.root + "/a.png"},
      {t.root + "/IconPacks", "../../other.png", ""},
      {t.root, "..\\StreamDeckX\\a.png", ""},
      {t.root, "..", ""},
      {t.root, "C:/x.png", ""},
      {t.root, "a.png:stream", ""},
      {t.root, "", ""},
      {x1, "Images/link.png", ""},
      {x1, "Images/key.png", x1 + "/Images/key.png"},
  };
  // A base in capitals still comes back in the spelling of the real root, so callers get one form
  // of each path.
  for (const Case& c : cases) EXPECT_EQ(elgatoFile(c.base, c.rel), c.want) << c.base << " + " << c.rel;

  ::setenv("APPDATA", "", 1);
  // Without APPDATA there is no Elgato folder, and a relative base that looks like it must not
  // pass either. The route still gives a normal answer with empty lists. fresh() sets the variable
  // again for the next test.
  EXPECT_EQ(elgatoDir(), "");
  EXPECT_EQ(elgatoFile("Elgato/StreamDeck", "a.png"), "");
  EXPECT_TRUE(elgatoProfiles().empty());
  EXPECT_EQ(body(call("GET")), Json::parse(R"({"found":false,"profiles":[],"packs":[]})"));
}

TEST_F(Elgato, DataURLsByTypeAndSize) {
  std::string d = t.appdata + "/pics/";
  testfs::put(d + "a.png", "PNG");
  testfs::put(d + "b.JPG", "JPG");
  testfs::put(d + "c.jpeg", "JPEG");
  testfs::put(d + "d.svg", "<svg/>");
  testfs::put(d + "e.gif", "GIF");
  testfs::put(d + "f.txt", "TXT");
  testfs::put(d + "g.png", "");
  testfs::put(d + "h.png", "1234567");
  testfs::put(d + "noext", "PNG");
  // A folder with a picture's name must be refused like a missing file.
  fs::create_directories(d + "dir.png");
  struct Case {
    std::string file, want;
  } cases[] = {{"a.png", url("image/png", "PNG")},      {"b.JPG", url("image/jpeg", "JPG")},
               {"c.jpeg", url("image/jpeg", "JPEG")},   {"d.svg", url("image/svg+xml", "<svg/>")},
               {"e.gif", url("image/gif", "GIF")},      {"f.txt", ""},
               {"g.png", ""},                           {"h.png", ""},
               {"noext", ""},                           {"dir.png", ""},
               {"missing.png", ""}};
  // The limit of 6 bytes is inclusive: "<svg/>" is exactly 6 long and passes, while the 7 bytes of
  // h.png do not. The type follows the extension in any case, and an empty file gives nothing.
  for (const Case& c : cases) EXPECT_EQ(dataURLOf(d + c.file, 6), c.want) << c.file;
  // The same file passes once the limit equals its size, so only its length kept it out above.
  EXPECT_EQ(dataURLOf(d + "h.png", 7), url("image/png", "1234567"));
}

TEST_F(Elgato, ProfilesAreListedByNameWithModelsAndPages) {
  std::vector<ElProfile> all = elgatoProfiles();
  // Starts as an array so that an empty list would compare as [] and not as null.
  Json got = Json::array();
  for (const ElProfile& p : all) {
    got.push_back({p.name, p.model, p.pages});
    // The id is derived from the profile's folder, so a later request can name a profile without
    // sending a path.
    EXPECT_EQ(p.id, gid(p.dir)) << p.name;
  }
  // Broken, oversized and linked profiles are left out; 25 pages list as 20.
  EXPECT_EQ(got, Json::parse(R"([["Aged","20G",1],["Big XL","Stream Deck XL",3],["Many pages","Stream Deck MK.2",20],
    ["Mini keys","Stream Deck Mini",2],["Odd one","ABCDE77",1],["Profile","",1]])"));

  // The default page first, then the listed order; an unlisted folder is left out.
  std::string mini = profile(all, "Mini keys")->dir;
  // BBBB comes before AAAA, so the order is taken from the profile and not from the folder names.
  EXPECT_EQ(elPageManifests(mini), (std::vector<std::string>{mini + "/Profiles/BBBB/manifest.json", mini + "/Profiles/AAAA/manifest.json"}));
  std::vector<std::string> many = elPageManifests(profile(all, "Many pages")->dir);
  // Checked with ASSERT because the lines below index up to 19. Of the 25 pages the first twenty
  // are kept, P101 to P120.
  ASSERT_EQ(many.size(), 20u);
  EXPECT_NE(many[0].find("P101"), std::string::npos);
  EXPECT_NE(many[19].find("P120"), std::string::npos);
  std::string old = profile(all, "Aged")->dir;
  // The old format has no Profiles folder; the profile's own manifest is its single page.
  EXPECT_EQ(elPageManifests(old), std::vector<std::string>{old + "/manifest.json"});
}

TEST_F(Elgato, MiniGridWidensForKeysPastItsEdge) {
  // The temporary list lives until the whole statement ends, so the id is still valid during the
  // call.
  auto pages = elgatoProfile(profile(elgatoProfiles(), "Mini keys")->id);
  ASSERT_TRUE(pages);
  ASSERT_EQ(pages->size(), 2u);
  const ElPage& first = (*pages)[0];
  EXPECT_EQ(first.name, "Mini keys 1");
  // A Mini has 3 x 2 keys, so index 5 is the last. The position in "at" counts from 1, and the
  // page's name here is the profile's name with that number.
  EXPECT_EQ(std::make_tuple(first.cols, first.rows, first.at, first.buttons.size()), std::make_tuple(3, 2, 1, size_t(6)));
  EXPECT_EQ(first.buttons[5].title, "Obs");
  // An action with no counterpart keeps its title, and its identifier is kept in "was".
  EXPECT_EQ(first.buttons[5].was, "com.obs.scene");
  const ElPage& second = (*pages)[1];
  EXPECT_EQ(second.name, "Second");
  // Eight buttons are needed for index 7, which a 3 x 2 grid cannot hold, so this page alone
  // becomes 4 wide.
  EXPECT_EQ(std::make_tuple(second.cols, second.rows, second.at), std::make_tuple(4, 2, 2));
  EXPECT_EQ(second.buttons[6].act.value, "hi");
  EXPECT_EQ(second.buttons[7].act.value, "https://example.com");
}

TEST_F(Elgato, XLPageTakesPicturesTitlesAndActions) {
  std::vector<ElProfile> all = elgatoProfiles();
  auto pages = elgatoProfile(profile(all, "Big XL")->id);
  ASSERT_TRUE(pages);
  // The oversized page and the empty one are skipped.
  ASSERT_EQ(pages->size(), 1u);
  const ElPage& p = (*pages)[0];
  // The full 8 x 4 grid is returned, with empty buttons between the keys that are set.
  EXPECT_EQ(std::make_tuple(p.name, p.cols, p.rows, p.at, p.buttons.size()), std::make_tuple(std::string("Main"), 8, 4, 1, size_t(32)));
  // Picture and action are taken independently: a refused picture leaves key 3 its media action
  // and key 5 its program. Titles are cut to 24 characters, so the long one ends in "title tha".
  struct Want {
    int i;
    std::string img, title, type, value;
  } wants[] = {
      {0, url("image/png", "PNG-key"), "Web", "url", "https://a.example"},
      {1, url("image/png", "PNG-state1"), std::string("A second state title that runs long").substr(0, 24), "text", "t"},
      {2, url("image/png", "PNG-hotkey"), "", "keys", ""},
      {3, "", "", "media", "volup"},  // ../../../../../other.png climbs out: never read
      {4, url("image/svg+xml", "<svg/>"), "", "page", "2"},  // found in an icon pack by its stem
      {5, "", "", "app", "C:\\Tools\\run.exe"},  // the picture is a link to outside
      {6, "", "", "", ""},                       // ../../other.png from the pack folder climbs out
      {31, "", "Rec", "", ""},
  };
  for (const Want& w : wants) {
    const ElButton& b = p.buttons[size_t(w.i)];
    EXPECT_EQ(b.img, w.img) << w.i;
    EXPECT_EQ(b.title, w.title) << w.i;
    EXPECT_EQ(b.act.type, w.type) << w.i;
    EXPECT_EQ(b.act.value, w.value) << w.i;
  }
  // The table sees only an empty value for a chord, so the Alt flag is checked here.
  EXPECT_EQ(p.buttons[2].act.key->alt, true);
  EXPECT_EQ(p.buttons[31].was, "com.obs.record");
  // The table covers eight keys; this looks through all 32 for the encoded text of the forbidden
  // picture.
  for (const ElButton& b : p.buttons) EXPECT_EQ(b.img.find(b64encode("SECRET-PICTURE")), std::string::npos);

  // 25 pages come over as 20; a profile of only broken types gives none.
  EXPECT_EQ(elgatoProfile(profile(all, "Many pages")->id)->size(), 20u);
  // A known profile without usable pages gives an empty list, while an unknown id gives no value
  // at all. The route needs that difference for its 404.
  EXPECT_EQ(elgatoProfile(profile(all, "Profile")->id)->size(), 0u);
  EXPECT_EQ(elgatoProfile(profile(all, "Aged")->id)->at(0).buttons[0].act.value, "old");
  EXPECT_FALSE(elgatoProfile("000000000000"));
}

TEST_F(Elgato, PacksAreListedSearchedAndBroughtOverOnce) {
  Json listed = Json::array();
  for (const ElPack& p : elgatoPacks()) listed.push_back({p.name, p.n});
  // The empty pack and the linked one are left out; a linked icon is not counted.
  EXPECT_EQ(listed, Json::parse(R"([["Neon Set",5],["Plain",1]])"));
  // The lookup uses only the last part of the path without its extension and ignores case, so a
  // request for NEON.png can be met by an SVG.
  EXPECT_EQ(elPackIcon("C:\\x\\NEON.png"), url("image/svg+xml", "<svg/>"));
  EXPECT_EQ(elPackIcon("a.png"), url("image/png", "PNG-a"));
  EXPECT_EQ(elPackIcon("leak.png"), "");
  // A path that leaves no file name must find nothing instead of matching some icon.
  EXPECT_EQ(elPackIcon("."), "");
  EXPECT_EQ(elPackIcon("dir/"), "");

  // A pack of the same name stored by the page is never copied over.
  std::string store = packsDir();
  // The file name has nothing to do with the pack, so the clash has to be found by the name stored
  // inside.
  testfs::put(store + "/aaaaaaaaaaaa.json", R"({"name":"Plain","icons":[{"n":"q","d":"data:image/png;base64,AAAA"}]})");
  testfs::put(store + "/bbbbbbbbbbbb.json", "{broken");
  // Plain is skipped because of the stored pack, and the broken file beside it does not stop the
  // copy. Neon Set brings 3 icons although the listing counts 5.
  EXPECT_EQ(body(call("POST", "do=packs")), Json::parse(R"({"icons":3,"packs":1})"));
  // The file name is derived from the pack's name, which leads a repeated copy to the same file.
  std::string file = store + "/" + gid("elgato:Neon Set") + ".json";
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask drops the file type bits; only the owner may read or write the stored pack.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(Json::parse(testfs::get(file)),
            (Json{{"from", "elgato"},
                  {"icons", Json::array({Json{{"n", "Alpha"}, {"d", url("image/png", "PNG-a")}},
                                         Json{{"n", "Neon"}, {"d", url("image/svg+xml", "<svg/>")}},
                                         Json{{"n", "z"}, {"d", url("image/gif", "GIF8")}}})},
                  {"name", "Neon Set"}}));
  // Time and file count are noted after the first copy, so the second must neither rewrite this
  // pack nor add another file.
  auto before = fs::last_write_time(file);
  size_t files = std::distance(fs::directory_iterator(store), fs::directory_iterator());
  EXPECT_EQ(body(call("POST", "do=packs")), Json::parse(R"({"icons":0,"packs":0})"));
  EXPECT_EQ(fs::last_write_time(file), before);
  EXPECT_EQ(size_t(std::distance(fs::directory_iterator(store), fs::directory_iterator())), files);
}

TEST_F(Elgato, RouteListsProfilesAndAnswersPages) {
  Json list = body(call("GET"));
  EXPECT_EQ(list["found"], true);
  // Indexes 1 and 3 are used below, so the length must hold first. Profiles are sorted by name,
  // which puts Big XL at 1 and Mini keys at 3.
  ASSERT_EQ(list["profiles"].size(), 6u);
  EXPECT_EQ(list["profiles"][1], (Json{{"id", profile(elgatoProfiles(), "Big XL")->id}, {"name", "Big XL"}, {"model", "Stream Deck XL"}, {"pages", 3}}));
  EXPECT_EQ(list["packs"], Json::parse(R"([{"name":"Neon Set","n":5},{"name":"Plain","n":1}])"));

  // Uses the id just listed, the way a page would: list first, then ask for one profile.
  Json pages = body(call("GET", "profile=" + list["profiles"][3]["id"].get<std::string>()));
  ASSERT_EQ(pages["pages"].size(), 2u);
  // The whole object is compared, so an added or missing member would fail too. "was" is filled in
  // even though this action was mapped.
  EXPECT_EQ(pages["pages"][1]["buttons"][7], Json::parse(R"({"img":"","title":"","act":{"type":"url","value":"https://example.com"},"was":"com.elgato.streamdeck.system.website"})"));
  EXPECT_EQ(pages["pages"][1]["at"], 2);

  // A well-formed id that matches no folder gets a 404 with a message to show, not an empty list
  // of pages.
  Reply gone = call("GET", "profile=abcdefabcdef");
  EXPECT_EQ(gone.status, 404);
  EXPECT_EQ(body(gone), Json::parse(R"({"error":"That profile is gone."})"));
  // An unknown "do" is refused with 404 as well.
  EXPECT_EQ(call("POST", "do=other").status, 404);
}
