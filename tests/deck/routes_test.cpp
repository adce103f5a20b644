/*
 * Drives the deck's HTTP routes through a test caller and checks status, body and what ends up on
 * disk. Requests go through one helper that names the deck's route table, and replies are compared
 * either as parsed JSON or as exact text. Each test starts from a fresh deck state, then sets up
 * pages, a fake file-picker answer or pack files before it calls. The pack tests also look in the
 * packs folder, since an upload's reply alone doesn't show what was stored, refused or deleted.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "core/store.h"
#include "deck/decktest.h"
#include "deck/packs.h"
#include "fakeos.h"
#include "routecall.h"
#include "server/routes.h"
#include "tempfiles.h"

using namespace om;
using namespace om::http;
using decktest::btn;

namespace {

Reply call(const std::string& method, const std::string& path, const std::string& query = "",
           const std::string& body = "") {
  return test::callRoute(addDeckRoutes, method, path, query, body);
}

Json body(const Reply& r) {
  Json j;
  parseJson(r.body, j);
  return j;
}

// Setting "icons" to an array up front makes a count of 0 give an empty list instead of leaving
// the field out.
std::string pack(const std::string& name, size_t icons, const std::string& d = "data:image/png;base64,AAAA") {
  Json j = {{"name", name}, {"icons", Json::array()}};
  for (size_t i = 0; i < icons; i++) j["icons"].push_back({{"n", "i" + std::to_string(i)}, {"d", d}});
  return j.dump();
}

unsigned mode(const std::string& p) {
  // Zeroed first, so a path that can't be read gives mode 0 and fails the 0700 and 0600 checks.
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

}  // namespace

TEST(DeckRoutes, PressReadsDecimalIndexes) {
  decktest::fresh();
  decktest::setPages({{btn("page", "next"), btn("page", "7")}, {btn("page", "prev")}});
  struct Case {
    const char* query;
    const char* go;
  } cases[] = {{"page=0&i=0", "page:next"}, {"page=0&i=1", "page:7"}, {"page=1&i=0", "page:prev"},
               {"page=x&i=1", "page:7"},    {"i=1", "page:7"},       {"page=1.0&i=0", "page:next"},
               {"page=2&i=0", ""},           {"page=0&i=99", ""},     {"page=-1&i=0", ""}};
  // A page that is missing or isn't a number reads as 0, so "page=x&i=1" gives page 0's second
  // key, "page:7". "1.0" also reads as 0, not 1: the answer is "page:next", not "page:prev".
  // Indexes out of range still answer 200, with an empty "go".
  for (auto c : cases) {
    Reply r = call("POST", "/api/deck/press", c.query);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(body(r), (Json{{"go", c.go}})) << c.query;
  }
  EXPECT_EQ(findRoute("GET", "/api/deck/press"), nullptr);
}

TEST(DeckRoutes, PickFileSaysWhetherAKeyCanStartIt) {
  decktest::fresh();
  struct Case {
    const char* pick;
    bool ok;
  } cases[] = {{"C:\\Games\\a.exe", true}, {"C:\\Users\\me\\Desktop\\Game.lnk", false},
               {"C:\\x\\site.url", false},  {"", false}};
  for (auto c : cases) {
    {
      // The lock ends with this block, before the route is called: std::mutex can't be locked
      // twice by one thread.
      std::lock_guard<std::mutex> l(fakeos::state().mu);
      fakeos::state().pickAnswer = c.pick;
    }
    EXPECT_EQ(body(call("POST", "/api/deck/pickfile")), (Json{{"ok", c.ok}, {"path", c.pick}})) << c.pick;
  }
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  ASSERT_FALSE(fakeos::state().picks.empty());
  // The filter holds NUL characters between its parts, so the expected string is built with
  // sizeof. That keeps every part and the array's own final NUL, which makes the double NUL ending
  // the list.
  const char filter[] = "Apps and shortcuts (*.exe;*.lnk;*.url)\0*.exe;*.lnk;*.url\0Any file\0*.*\0";
  EXPECT_EQ(fakeos::state().picks[0], std::string(filter, sizeof filter) + "|Pick what this button opens");
}

TEST(DeckRoutes, PackImportLimits) {
  decktest::fresh();
  const std::string unread = R"({"error":"That pack couldn't be read."})";
  const std::string bad = R"({"error":"That pack has a file Ombrel can't use."})";
  std::string png = "data:image/png;base64,";
  // The size limit counts the whole data URL: the prefix is 22 characters, so 399,979 letters make
  // the refused 400,001.
  struct Case {
    std::string body, error;
  } cases[] = {
      {"not json", unread},
      {"[]", unread},
      {pack("", 1), unread},
      {pack("Empty", 0), unread},
      {pack("Many", 5001), unread},
      {R"({"name":"Typed","icons":[{"n":"a","d":5}]})", unread},
      {pack("Gif", 1, "data:image/gif;base64,AAAA"), bad},
      {pack("Big", 1, png + std::string(400001 - png.size(), 'A')), bad},
  };
  for (const auto& c : cases) {
    Reply r = call("POST", "/api/deck/packs", "", c.body);
    EXPECT_EQ(r.status, 400) << c.body.substr(0, 60);
    EXPECT_EQ(r.body, c.error + "\n") << c.body.substr(0, 60);
  }
  std::vector<std::string> left;
  // directory_iterator throws if the folder is missing, so it must exist even though every import
  // was refused.
  for (auto& e : std::filesystem::directory_iterator(packsDir())) left.push_back(e.path().string());
  EXPECT_EQ(left, std::vector<std::string>{});
  EXPECT_EQ(mode(packsDir()), 0700u);
  // The limits themselves pass.
  EXPECT_EQ(call("POST", "/api/deck/packs", "", pack("Edge", 5000)).status, 200);
  EXPECT_EQ(call("POST", "/api/deck/packs", "", pack("Edge", 1, png + std::string(400000 - png.size(), 'A'))).status, 200);
  EXPECT_EQ(call("POST", "/api/deck/packs", "", pack("Svg", 1, "data:image/svg+xml;base64,PHN2Zz4=")).status, 200);
  EXPECT_EQ(call("POST", "/api/deck/packs", "", pack("Jpg", 1, "data:image/jpeg;base64,/9j/")).status, 200);
}

TEST(DeckRoutes, PackRoundTrip) {
  decktest::fresh();
  // The odd spacing and final newline matter: parsing and writing the JSON again would change
  // them, and the byte comparison below would fail.
  std::string text = "{ \"name\": \"Neon\", \"icons\": [{\"n\":\"a\",\"d\":\"data:image/png;base64,AAAA\"},"
                     "{\"n\":\"b\",\"d\":\"data:image/png;base64,BBBB\"}] }\n";
  Json a = body(call("POST", "/api/deck/packs", "", text));
  Json b = body(call("POST", "/api/deck/packs", "", pack("Neon", 1)));
  std::string ida = a["id"], idb = b["id"];
  EXPECT_TRUE(okPackId(ida));
  EXPECT_NE(ida, idb);  // the same name twice gives two packs
  std::string file = packsDir() + "/" + ida + ".json";
  EXPECT_EQ(testfs::get(file), text);  // kept byte for byte
  EXPECT_EQ(mode(file), 0600u);
  Reply one = call("GET", "/api/deck/packs", "id=" + ida);
  EXPECT_EQ(one.body, text);
  EXPECT_EQ(one.headers[0], (std::pair<std::string, std::string>{"Content-Type", "application/json"}));
  // A broken file still lists; other names do not.
  testfs::put(packsDir() + "/000000000000.json", "{broken");
  testfs::put(packsDir() + "/notes.json", pack("Other", 1));
  testfs::put(packsDir() + "/ABCDEF012345.json", pack("Upper", 1));
  Json list = body(call("GET", "/api/deck/packs"))["packs"];
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], (Json{{"id", "000000000000"}, {"name", ""}, {"n", 0}}));
  // Which of the two new ids sorts first isn't fixed, so only their order is checked here and the
  // Neon entry is found by id.
  std::vector<std::string> ids{list[1]["id"], list[2]["id"]};
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  for (const Json& e : list)
    if (e["id"] == ida) {
      EXPECT_EQ(e, (Json{{"id", ida}, {"name", "Neon"}, {"n", 2}}));
    }

  // ABCDEF012345.json does exist, written above, so its 404 comes from the form of the id and not
  // from a missing file.
  for (const char* q : {"id=ABCDEF012345", "id=../settings", "id=123"}) EXPECT_EQ(call("GET", "/api/deck/packs", q).status, 404) << q;
  // Deleting always answers ok; only a valid id removes anything.
  for (std::string q : {"del=" + ida.substr(0, 11), "del=../" + idb, "del=" + ida}) EXPECT_EQ(call("POST", "/api/deck/packs", q).body, "{\"ok\":true}\n");
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(std::filesystem::exists(packsDir() + "/" + idb + ".json"));
  EXPECT_EQ(call("GET", "/api/deck/packs", "id=" + ida).status, 404);
}
