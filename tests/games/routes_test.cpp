/*
 * Drives the game routes through their handlers and compares status, headers and body with exact
 * text. Each test starts from fresh settings, and those that need installed games build the fake
 * PC first. Pictures from the service come from a stub given to setArtFetch, while the file dialog
 * and program starts are answered by fakeos. Both outlive a test, so whatever a test switches on
 * there it has to switch off again before it ends.
 */
#include <gtest/gtest.h>

#include "base/base64.h"
#include "core/store.h"
#include "fakeos.h"
#include "fakepc.h"
#include "games/art.h"
#include "games/library.h"
#include "os/files.h"
#include "routecall.h"
#include "server/routes.h"

using namespace om;
using namespace om::http;

namespace {

// The query is given still percent-encoded, so an id such as steam:10 is written steam%3A10.
Reply call(const std::string& method, const std::string& path, const std::string& query = "",
           const std::string& body = "") {
  return test::callRoute(addPlayRoutes, method, path, query, body);
}

// The name must match in case too, and a missing header gives the same empty text as an empty one.
std::string header(const Reply& r, const std::string& name) {
  for (auto& [k, v] : r.headers)
    if (k == name) return v;
  return "";
}

// The parse result is dropped, so a body that is not JSON shows up only in the fields a test
// compares afterwards.
Json body(const Reply& r) {
  Json j;
  parseJson(r.body, j);
  return j;
}

}  // namespace

TEST(GameRoutes, LibraryArtAndLaunch) {
  std::string root = fakepc::make();
  fakepc::freshSettings();
  // The reply to rescan=1 already says scanning is false, so the count of 13 below belongs to a
  // finished scan.
  Reply lib = call("GET", "/api/library", "rescan=1");
  ASSERT_EQ(lib.status, 200);
  Json j = body(lib);
  EXPECT_EQ(j["scanning"], false);
  ASSERT_EQ(j["games"].size(), 13u);
  EXPECT_EQ(j["games"][0].dump(),
            R"({"id":"steam:10","name":"Counter-Strike","src":"steam","exe":"hl.exe","cover":true,"hero":true,"played":1700000000})");
  EXPECT_EQ(j["games"][1].dump(),
            R"({"id":"reg:)" + gid("Diablo IVDiablo IV") + R"(","name":"Diablo IV","src":"battlenet","exe":"diablo iv.exe","cover":true,"hero":false})");

  Reply art = call("GET", "/api/art", "id=steam%3A10&t=cover");
  EXPECT_EQ(art.status, 200);
  EXPECT_EQ(header(art, "Content-Type"), "image/png");
  EXPECT_EQ(header(art, "Cache-Control"), "private, max-age=600");
  EXPECT_EQ(art.body.substr(0, 4), "\x89PNG");
  EXPECT_EQ(call("GET", "/api/art", "id=steam%3A70&t=logo").status, 404);
  setArtFetch([](const std::string&) { return std::make_pair(404, std::string()); });
  EXPECT_EQ(call("GET", "/api/art/name", "n=Nothing&t=hero").status, 404);
  // This route falls back to cover for a kind it doesn't know, where /api/art refuses it. The
  // decoded name is encoded again for the service. The stub's 2000 bytes only begin like a PNG,
  // which is enough to be sent on as image/png.
  setArtFetch([](const std::string& p) {
    EXPECT_EQ(p, "/api/app/art?t=cover&name=Some%20Game");
    std::string b = "\x89PNG";
    b.resize(2000, 'p');
    return std::make_pair(200, b);
  });
  Reply named = call("GET", "/api/art/name", "n=Some%20Game&t=anything");
  EXPECT_EQ(named.status, 200);
  EXPECT_EQ(header(named, "Content-Type"), "image/png");
  EXPECT_EQ(header(named, "Cache-Control"), "private, max-age=3600");
  setArtFetch(nullptr);

  EXPECT_EQ(call("GET", "/api/launch", "id=steam%3A10").status, 404);  // POST only
  EXPECT_EQ(call("POST", "/api/launch", "id=steam%3A10").body, "{\"ok\":true}\n");
  // A listed game that can't be started and an unknown id both answer 404; a start that Windows
  // refuses is a 400.
  Reply none = call("POST", "/api/launch", "id=xbox%3AMicrosoft.Halo");
  EXPECT_EQ(none.status, 404);
  EXPECT_EQ(body(none)["error"], "Ombrel can't start that one. Open it from its own launcher.");
  EXPECT_EQ(call("POST", "/api/launch", "id=nope").status, 404);
  fakeos::failCall("shellOpen");
  Reply refused = call("POST", "/api/launch", "id=gog%3A1207664643");
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(body(refused)["error"], "Windows didn't start it.");
  // The failure stays on until it is switched off, and would reach later tests.
  fakeos::failCall("shellOpen", false);
}

TEST(GameRoutes, ArtKindsOtherThanTheFourAreRefused) {
  // A named program entry whose pictures come from the service: the kind
  // goes into the service's query and the cache file's name.
  fakepc::freshSettings();
  update([](Config& c) { c.games["game.exe"].name = "Some Game"; });
  std::vector<std::string> asked;
  setArtFetch([&](const std::string& p) {
    asked.push_back(p);
    return std::make_pair(404, std::string());
  });
  auto webFiles = [] {
    std::vector<os::DirEntry> list;
    os::listDir(artDir(), list);
    return list.size();
  };
  size_t before = webFiles();
  // Decoded, cover%26name%3Dx is "cover&name=x", which would put a second name into the service's
  // query, and ../../x would lead out of the picture folder. Case and a trailing space count as
  // well. gameArt is called directly too, so the check can't live in the route alone.
  for (const char* t : {"", "thumb", "Cover", "cover%26name%3Dx", "hero%26x%3D1", "../../x", "icon "}) {
    Reply r = call("GET", "/api/art", "id=exe%3Agame.exe&t=" + std::string(t));
    EXPECT_EQ(r.status, 400) << t;
    EXPECT_EQ(body(r)["error"], "Pictures come as a cover, hero, logo or icon.") << t;
    EXPECT_TRUE(gameArt("exe:game.exe", t).bytes.empty()) << t;
  }
  // The message is built only when the check fails, so front() is never called on an empty list.
  EXPECT_TRUE(asked.empty()) << asked.front();
  EXPECT_EQ(webFiles(), before);
  // A valid kind does reach the stub, which shows that the silence above came from the refusal.
  EXPECT_EQ(call("GET", "/api/art", "id=exe%3Agame.exe&t=hero").status, 404);
  EXPECT_EQ(asked, (std::vector<std::string>{"/api/app/art?t=hero&name=Some%20Game"}));
  // The stub refers to the local list, so it must be gone before the test returns.
  setArtFetch(nullptr);
}

TEST(GameRoutes, OwnPicture) {
  fakepc::freshSettings();
  auto post = [](const std::string& id, const std::string& data) {
    Json b = Json::object();
    b["id"] = id;
    b["data"] = data;
    return call("POST", "/api/art/set", "", b.dump());
  };
  EXPECT_EQ(body(post("", "x"))["error"], "Which game?");
  // The id is judged before the data: empty data with a usable id would remove the picture
  // instead.
  EXPECT_EQ(body(post(std::string(201, 'a'), ""))["error"], "Which game?");
  EXPECT_EQ(body(call("POST", "/api/art/set", "", "not json"))["error"], "Which game?");
  EXPECT_EQ(body(post("steam:1", "data:image/png,abcd"))["error"], "That isn't a picture.");
  EXPECT_EQ(body(post("steam:1", "data:text/plain;base64,aGk="))["error"], "That isn't a picture.");
  EXPECT_EQ(body(post("steam:1", "data:image/png;base64,***"))["error"], "That isn't a picture.");
  // A real PNG of 20 by 20 is refused and one of 64 by 64 is taken.
  Reply small = post("steam:1", "data:image/png;base64," + b64encode(fakepc::png(20, 20)));
  EXPECT_EQ(small.status, 400);
  EXPECT_EQ(body(small)["error"], "That isn't a picture Ombrel can use (PNG or JPG).");
  EXPECT_EQ(post("steam:1", "data:image/png;base64," + b64encode(fakepc::png(64, 64))).body, "{\"ok\":true}\n");
  EXPECT_NE(artCustom("steam:1"), "");
  EXPECT_EQ(post("steam:1", "").status, 200);
  EXPECT_EQ(artCustom("steam:1"), "");
  waitLibraryIdle();  // each stored picture started a scan of its own
}

TEST(GameRoutes, PickAGame) {
  std::string root = fakepc::make();
  fakepc::freshSettings();
  Reply cancelled = call("POST", "/api/games/pick");
  EXPECT_EQ(cancelled.body, "{\"ok\":false}\n");
  std::string path = root + "/Mine/mygame.exe";
  {
    std::lock_guard<std::mutex> l(fakeos::state().mu);
    fakeos::state().pickAnswer = path;
  }
  Reply picked = call("POST", "/api/games/pick");
  EXPECT_EQ(picked.body, "{\"ok\":true,\"id\":\"my:" + gid(path) + "\",\"exe\":\"mygame.exe\",\"name\":\"mygame\"}\n");
  ASSERT_NE(libGame("my:" + gid(path)), nullptr);
  EXPECT_EQ(libGame("my:" + gid(path))->Name, "mygame");
  {
    std::lock_guard<std::mutex> l(fakeos::state().mu);
    fakeos::state().pickAnswer = root + "/MINE/MyGame.EXE";
    // The filter text holds NUL characters, so its length is given: 21 for the filter with its
    // closing NULs, 1 for the bar and 20 for the title, 42 in all.
    EXPECT_EQ(fakeos::state().picks.back(), std::string("Games (*.exe)\0*.exe\0\0|Pick the game's .exe", 42));
  }
  call("POST", "/api/games/pick");
  EXPECT_EQ(snapshot()->myGames.size(), 1u);  // the same program in another case is added once
}
