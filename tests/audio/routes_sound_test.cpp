/*
 * Calls the soundboard and equalizer routes in-process and checks three things: the status, the
 * reply body and what the call left behind in clips, player or opened programs. Requests go
 * through callRoute with addSoundRoutes, so no server or socket takes part. The soundboard's state
 * outlives a single test, which is why each sound test begins with sfxtest::fresh() and then
 * plants clips with putClip or sound with sfxPush. The equalizer test works on the fake operating
 * system instead and resets that.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "audio/soundboard.h"
#include "core/services.h"
#include "fakeos.h"
#include "os/files.h"
#include "routecall.h"
#include "server/routes.h"
#include "sfx_util.h"
#include "tempfiles.h"

using namespace om;
using namespace om::http;

namespace {

// The body comes before the query here, while callRoute takes the query first; a GET with a query
// therefore passes an empty body on the way.
Reply call(const std::string& method, const std::string& path, const std::string& body = "",
           const std::string& query = "") {
  return test::callRoute(addSoundRoutes, method, path, query, body);
}

Json body(const Reply& r) {
  Json j;
  parseJson(r.body, j);
  return j;
}

// Names are matched exactly, case included, and the first match wins; a header that is absent
// reads as an empty string.
std::string header(const Reply& r, const std::string& name) {
  for (auto& [k, v] : r.headers)
    if (k == name) return v;
  return "";
}

}  // namespace

TEST(SoundRoutes, ListAndFiles) {
  sfxtest::fresh();
  // 4800 samples at 48 kHz last a tenth of a second, which is the 0.1 expected in sec below.
  sfxtest::putClip("k1", sfxtest::tone(4800), 50, "One");
  Json j = body(call("GET", "/api/sfx"));
  ASSERT_EQ(j["clips"].size(), 1u);
  // Comparing the dumped text also pins the key order and shows that a clip without boards or a
  // picture carries no sets or img key.
  EXPECT_EQ(j["clips"][0].dump(), R"({"id":"k1","name":"One","sec":0.1,"at":50})");
  EXPECT_EQ(j["state"]["playing"], "");

  Reply f = call("GET", "/api/sfx/file", "", "id=k1");
  EXPECT_EQ(f.status, 200);
  EXPECT_EQ(header(f, "Content-Type"), "audio/wav");
  EXPECT_TRUE(f.body == testfs::get(sfxDir() + "/k1.wav"));
  // A real file one level above the clip folder gives the ..%2Fx case something to reach if ids
  // were not held to their form.
  testfs::put(sfxDir() + "/../x.wav", "RIFF");
  // Upper case, an empty id, a path, an overlong id and a well-formed id without a file must all
  // get the same 404, so the reply does not tell a refused id from a missing clip.
  for (const char* q : {"id=K1", "id=ABC", "id=", "id=..%2Fx", "id=aaaaaaaaaaaaaaaaaaaa", "id=nofile"}) {
    Reply r = call("GET", "/api/sfx/file", "", q);
    EXPECT_EQ(r.status, 404) << q;
    EXPECT_EQ(r.body, "404 page not found\n") << q;
  }
}

TEST(SoundRoutes, ActionsAndTheirErrors) {
  sfxtest::fresh();
  sfxtest::putClip("k1", sfxtest::tone(48000), 50, "One");
  EXPECT_EQ(call("POST", "/api/sfx/nope", "{}").status, 404);
  EXPECT_EQ(call("POST", "/api/sfx/", "{}").status, 404);
  // Playing changes state, so the path exists for POST only and the lookup for GET finds no route
  // at all.
  EXPECT_EQ(findRoute("GET", "/api/sfx/play"), nullptr);

  EXPECT_EQ(call("POST", "/api/sfx/play", R"({"id":"k1","loop":true})").body, "{\"ok\":true}\n");
  EXPECT_EQ(body(call("GET", "/api/sfx"))["state"]["playing"], "k1");
  // An empty id is the stop command, not an error.
  EXPECT_EQ(call("POST", "/api/sfx/play", R"({"id":""})").body, "{\"ok\":true}\n");
  EXPECT_FALSE(sfxPlaying());
  // k9 has a valid form but no clip, which answers 400 with a message for the user, unlike the
  // plain 404 of the file route.
  Reply gone = call("POST", "/api/sfx/play", R"({"id":"k9"})");
  EXPECT_EQ(gone.status, 400);
  EXPECT_EQ(body(gone)["error"], "That clip is gone.");

  // An edit that leaves out img (or sends null) keeps the picture.
  std::string png = "data:image/png;base64,iVBORw0KGgo=";
  EXPECT_EQ(call("POST", "/api/sfx/edit", R"({"id":"k1","img":")" + png + R"("})").status, 200);
  EXPECT_EQ(call("POST", "/api/sfx/edit", R"({"id":"k1","sets":["Memes"]})").status, 200);
  EXPECT_EQ(call("POST", "/api/sfx/edit", R"({"id":"k1","sets":null,"img":null})").status, 200);
  Json c = body(call("GET", "/api/sfx"))["clips"][0];
  EXPECT_EQ(c["img"], png);
  EXPECT_EQ(c["sets"], Json::array({"Memes"}));
  // An id in upper case fails the form check, so the error is "not found" and not "That clip is
  // gone."
  EXPECT_EQ(body(call("POST", "/api/sfx/edit", R"({"id":"ZZ"})"))["error"], "not found");

  // The clip is 1 s long; keeping 0.2 to 0.5 leaves 14400 samples, or 0.3 s.
  Reply t = call("POST", "/api/sfx/trim", R"({"id":"k1","name":"Short","start":0.2,"end":0.5})");
  EXPECT_EQ(t.status, 200);
  EXPECT_EQ(body(t)["name"], "Short");
  EXPECT_EQ(body(t)["sec"], 0.3);
  // Here 0.02 s would remain, too little to keep, so the trim is refused.
  EXPECT_EQ(body(call("POST", "/api/sfx/trim", R"({"id":"k1","start":0.2,"end":0.22})"))["error"],
            "Keep at least a moment of it.");

  EXPECT_EQ(call("POST", "/api/sfx/del", R"({"id":"k1"})").body, "{\"ok\":true}\n");
  // A body that does not parse names no clip, and delete still answers ok.
  EXPECT_EQ(call("POST", "/api/sfx/del", "not json").body, "{\"ok\":true}\n");
  EXPECT_TRUE(body(call("GET", "/api/sfx"))["clips"].empty());
}

// Both ends of the range count as inside: 1 and 15 are used as given, while 0.5, 16, a missing sec
// and a body that is not JSON fall back to 10.
TEST(SoundRoutes, ClipSecondsOutsideOneToFifteenClipTen) {
  struct Case {
    const char* body;
    double sec;
  } cases[] = {{R"({"sec":0.5})", 10}, {R"({"sec":16})", 10}, {"{}", 10}, {R"({"sec":15})", 15},
               {R"({"sec":1})", 1}, {"junk", 10}};
  for (auto& c : cases) {
    sfxtest::fresh();
    // Overfilling the ring lets even the 15 s request be met in full, and a constant 0.5 has no
    // silence to cut away, so the clip's length equals the seconds asked for.
    auto loud = std::vector<float>(kSfxRing + 1000, 0.5f);
    sfxPush(loud.data(), loud.size());
    Reply r = call("POST", "/api/sfx/clip", c.body);
    ASSERT_EQ(r.status, 200) << c.body;
    EXPECT_EQ(body(r)["sec"], c.sec) << c.body;
  }
  sfxtest::fresh();
  Reply r = call("POST", "/api/sfx/clip", "{}");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(body(r)["error"], "Nothing to clip yet: play something (or talk) first.");
}

TEST(SoundRoutes, EqualizerProgramsStartFromTheirFolder) {
  fakeos::reset();
  std::string pf = testfs::tempDir("eqpf");
  ::setenv("ProgramFiles", pf.c_str(), 1);
  // The program folder does not exist yet: the reply is still ok but reports installed as false,
  // and the list checked at the end shows that nothing was opened.
  Reply none = call("POST", "/api/eq/setup", "", "do=configurator");
  EXPECT_EQ(body(none)["info"]["installed"], false);
  EXPECT_EQ(body(none)["ok"], true);
  std::filesystem::create_directories(pf + "/EqualizerAPO/config");
  call("POST", "/api/eq/setup", "", "do=configurator");
  call("POST", "/api/eq/setup", "", "do=editor");
  // Adds no entry to the opened list, unlike the configurator and the editor.
  call("POST", "/api/eq/setup", "", "do=calc");
  std::string prog = pf + "/EqualizerAPO";
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  // Each entry is the program's path, a tab, an @ and the folder it is started from. The exact
  // comparison also fixes the order and rules out extra starts.
  EXPECT_EQ(fakeos::state().opened,
            (std::vector<std::string>{prog + "/Configurator.exe\t@" + prog, prog + "/Editor.exe\t@" + prog}));
}
