/*
 * Posts settings, cursor and equaliser JSON to their routes through http::serve and checks what
 * ends up in the stored document. Each test seeds the shared store with update, sends a request
 * and reads the result back through snapshot. The store carries over from one request to the next,
 * so a test must write the values it depends on before it posts.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/repair.h"
#include "core/ui.h"
#include "server_util.h"

using namespace om;
using namespace om::testing;

namespace {

// The stored document before each row: an account, an applied cursor, a game
// the user added by hand and a HUD of its own.
void storeKnownDocument() {
  // Starts from defaultConfig so that nothing an earlier row stored survives. The values differ
  // from those the rows post (offX 5 against 12, hotX 3 against 30), so a kept value can be told
  // from a replaced one.
  update([](Config& c) {
    c = defaultConfig();
    c.username = "ana";
    c.tokenEnc = "secret-token";
    c.cursor.on = true;
    c.cursor.png = "data:image/png;base64,AAAA";
    c.cursor.hotX = 3;
    c.cursor.hotY = 4;
    c.cursor.name = "Old";
    c.cursor.keep = false;
    c.myGames = {{"Mine", "C:\\Games\\mine.exe"}};
    c.hud.pingHost = "9.9.9.9";
    c.offX = 5;
  });
}

// The stored document as the page would post it back, edited by `edit`.
std::string postedFrom(const std::function<void(Json&)>& edit) {
  // Serialises the whole snapshot, token included, so a row changes just the keys its edit touches
  // and the rest go back at their stored values.
  Json j;
  parseJson(*toJson(*snapshot()), j);
  edit(j);
  return dumpJson(j);
}

}  // namespace

TEST(ConfigRoute, ReplacesTheDocumentButKeepsWhatOnlyOtherRoutesChange) {
  serverSetUp();
  struct Case {
    const char* what;
    std::function<void(Json&)> edit;
    std::function<void(const Config&)> expect;
  } cases[] = {
      {"another account in the post keeps the stored one",
       [](Json& j) {
         j["username"] = "eve";
         j["tokenEnc"] = "forged";
       },
       [](const Config& c) {
         EXPECT_EQ(c.username, "ana");
         EXPECT_EQ(c.tokenEnc, "secret-token");
       }},
      {"no account in the post keeps the stored one",
       [](Json& j) {
         j.erase("username");
         j.erase("tokenEnc");
       },
       [](const Config& c) {
         EXPECT_EQ(c.username, "ana");
         EXPECT_EQ(c.tokenEnc, "secret-token");
       }},
      {"the applied cursor stays while its name and keep are taken",
       [](Json& j) {
         // All six keys change here, but just name and keep may reach the store: the merge works
         // field by field inside the cursor section, not on the section as a whole.
         j["cursor"]["on"] = false;
         j["cursor"]["png"] = "data:image/png;base64,BBBB";
         j["cursor"]["hotX"] = 30;
         j["cursor"]["hotY"] = 40;
         j["cursor"]["name"] = "New";
         j["cursor"]["keep"] = true;
       },
       [](const Config& c) {
         EXPECT_TRUE(c.cursor.on);
         EXPECT_EQ(c.cursor.png, "data:image/png;base64,AAAA");
         EXPECT_EQ(c.cursor.hotX, 3);
         EXPECT_EQ(c.cursor.hotY, 4);
         EXPECT_EQ(c.cursor.name, "New");
         EXPECT_TRUE(c.cursor.keep);
       }},
      {"an empty myGames keeps the user's games",
       [](Json& j) { j["myGames"] = Json::array(); },
       [](const Config& c) {
         ASSERT_EQ(c.myGames.size(), 1u);
         EXPECT_EQ(c.myGames[0].name, "Mine");
       }},
      {"a section left out keeps its stored value",
       [](Json& j) {
         // Covers a nested section and a plain number, since a missing key must mean "unchanged"
         // for both.
         j.erase("hud");
         j.erase("offX");
       },
       [](const Config& c) {
         EXPECT_EQ(c.hud.pingHost, "9.9.9.9");
         EXPECT_EQ(c.offX, 5);
       }},
      {"a section posted as null gets its repaired empty value",
       [](Json& j) { j["hud"] = nullptr; },
       [](const Config& c) {
         Config empty;
         fixConfig(empty);
         EXPECT_EQ(*toJson(c.hud), *toJson(empty.hud));
       }},
      {"an ordinary key is replaced",
       [](Json& j) { j["offX"] = 12; },
       [](const Config& c) { EXPECT_EQ(c.offX, 12); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Must come before postedFrom, which builds the body from the current snapshot.
    storeKnownDocument();
    http::Reply r = http::serve(req("POST", "/api/config", postedFrom(c.edit)));
    ASSERT_EQ(r.status, 200) << r.body;
    c.expect(*snapshot());
    Json reply = bodyJson(r);
    EXPECT_EQ(reply["ok"], true);
    EXPECT_EQ(reply["cfg"]["username"], "ana") << "the reply carries the account name";
    EXPECT_FALSE(reply["cfg"].contains("tokenEnc")) << "the reply never carries the token";
  }
}

TEST(ConfigRoute, ABodyThatDoesNotDecodeChangesNothing) {
  serverSetUp();
  storeKnownDocument();
  // Taken after the seeding, which is itself an update. An equal version at the end shows that
  // none of the bodies led to a store, not even of identical content.
  uint64_t ver = snapshot().ver;
  std::string full = *toJson(*snapshot());
  // The bodies fail in different ways: no JSON at all, a bare null that parses but is no settings
  // object, a wrong type under a known key, a document cut in half, and nothing.
  for (const std::string& body : {std::string("not json"), std::string("null"), std::string(R"({"offX":"twelve"})"),
                                  full.substr(0, full.size() / 2), std::string()}) {
    http::Request rq = req("POST", "/api/config", body);
    http::Reply r = http::serve(rq);
    EXPECT_EQ(r.status, 400) << body.substr(0, 40);
    EXPECT_EQ(r.body, "{\"error\":\"Bad settings.\"}\n");
  }
  EXPECT_EQ(snapshot().ver, ver);
}

TEST(CoreRoutes, CursorKeepsTheSavedListAndAsksForReapply) {
  serverSetUp();
  update([](Config& c) { c.cursor.list = {{"1", "Saved", "code"}}; });
  http::Reply r = http::serve(req("POST", "/api/cursor", R"({"on":true,"name":"Arrow","list":[]})"));
  EXPECT_EQ(r.body, "{\"ok\":true}\n");
  Snapshot s = snapshot();
  EXPECT_TRUE(s->cursor.on);
  EXPECT_EQ(s->cursor.name, "Arrow");
  ASSERT_EQ(s->cursor.list.size(), 1u);
  {
    // The flag is shared with other threads' code through uiState, so it is read under its mutex,
    // and cleared so that a later test does not find it set.
    std::lock_guard<std::mutex> l(uiState().mu);
    EXPECT_TRUE(uiState().cursorReapply);
    uiState().cursorReapply = false;
  }
  EXPECT_EQ(http::serve(req("POST", "/api/cursor", "[1,")).body, "{\"error\":\"Bad cursor.\"}\n");
}

TEST(CoreRoutes, EqualiserBodyCutAtItsLimitGoesOnEmpty) {
  serverSetUp();
  update([](Config& c) { c.sound.preset = "bass"; });
  // The body is 70013 bytes and the limit 65536, so the cut falls inside the preset string and the
  // JSON never closes. Unlike /api/config, this route carries on with an empty record, and the
  // stored "bass" gives way to the repaired default.
  http::Request r = req("POST", "/api/eq", "{\"preset\":\"" + std::string(70000, 'x') + "\"}");
  r.body.resize(http::bodyLimitFor(r));  // what the server reads of it
  r.bodyCut = true;
  int status = http::serve(r).status;  // 400 when no equaliser is installed to write to
  EXPECT_TRUE(status == 200 || status == 400) << status;
  Config empty;
  fixConfig(empty);
  EXPECT_EQ(snapshot()->sound.preset, empty.sound.preset);
}
