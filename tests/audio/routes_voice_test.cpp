/*
 * Calls the voice routes in-process and compares their JSON with the voice engine's shared state
 * and the stored settings. The engine's clock, voiceNow, is replaced by one that returns routeNow,
 * so a timed step such as calibration ends when a test moves that variable and nobody has to wait.
 * Tests only move it forward, since the engine state lives on from one test to the next.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "audio/voiceengine.h"
#include "core/store.h"
#include "fakeaudio_util.h"
#include "routecall.h"
#include "server/routes.h"

using namespace om;
using namespace om::http;

namespace {

// Starts ten hours in, well clear of the zero time point.
VoiceTime routeNow = VoiceTime{} + std::chrono::hours(10);

Reply call(const std::string& method, const std::string& path, const std::string& body = "") {
  return test::callRoute(addVoiceRoutes, method, path, "", body);
}

Json body(const Reply& r) {
  Json j;
  parseJson(r.body, j);
  return j;
}

// mkdtemp writes the final name into dir itself, and APPDATA must point there before loadConfig
// runs so that the settings come from an empty folder. A failed ASSERT here leaves only this
// helper, not the test that called it.
void freshSettings() {
  std::string dir = (std::filesystem::temp_directory_path() / "ombrel-voice-XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  ::setenv("APPDATA", dir.c_str(), 1);
  loadConfig();
}

}  // namespace

TEST(VoiceRoutes, TestWindowTakesOnlyZeroTo120) {
  // The lambda captures nothing and reads the variable at each call, so later changes to routeNow
  // take effect without setting the clock again.
  voiceNow = [] { return routeNow; };
  struct Case {
    const char* body;
    bool testing;
  } cases[] = {{R"({"sec":10})", true}, {R"({"sec":121})", false}, {R"({"sec":120})", true},
               {R"({"sec":-5})", false}, {R"({"sec":"x"})", false}, {"not json", false}, {R"({"sec":0})", false}};
  for (auto c : cases) {
    voiceTest(60);  // a running test that a bad value must end
    Reply r = call("POST", "/api/voice/test", c.body);
    EXPECT_EQ(r.body, "{\"ok\":true}\n") << c.body;
    // 120 is still accepted and 121 is not; 0, a negative number, a string and a body that is not
    // JSON all end the running test.
    EXPECT_EQ(body(call("GET", "/api/voice/state"))["testing"], c.testing) << c.body;
  }
  EXPECT_EQ(findRoute("GET", "/api/voice/test"), nullptr);
}

TEST(VoiceRoutes, CalibrationStoresItsResult) {
  freshSettings();
  voiceNow = [] { return routeNow; };
  EXPECT_EQ(call("POST", "/api/voice/calib").body, "{\"ok\":true}\n");
  EXPECT_EQ(body(call("GET", "/api/voice/calib"))["done"], false);
  EXPECT_EQ(body(call("GET", "/api/voice/state"))["calibrating"], true);
  {
    std::lock_guard<std::mutex> l(voiceLive().mu);
    // 21 values from 100 to 120, whose middle is 110, the pitch expected below. The lock is needed
    // because this list belongs to the shared engine state.
    for (int i = 0; i < 21; i++) voiceLive().calib.push_back(100 + i);
  }
  // Jumps past the measuring time; the next GET reports the result, and by then it is in the
  // settings snapshot too.
  routeNow += std::chrono::seconds(5);
  Json j = body(call("GET", "/api/voice/calib"));
  EXPECT_EQ(j["done"], true);
  EXPECT_EQ(j["hz"], 110);
  EXPECT_EQ(snapshot()->voice.calib, 110);
}

TEST(VoiceRoutes, OverviewListsPresetsDevicesAndState) {
  fakedesk::make();
  routeNow += std::chrono::seconds(60);  // past any cached list
  voiceNow = [] { return routeNow; };
  Json j = body(call("GET", "/api/voice"));
  EXPECT_EQ(j["presets"].size(), 47u);
  EXPECT_EQ(j["presets"][0]["id"], "headset");
  ASSERT_EQ(j["outs"].size(), 2u);
  // The x delimiter is needed because the device name ends in a parenthesis followed by a quote,
  // which would close a plain raw string.
  const char* cab = R"x({"id":"cab","name":"CABLE Input (VB-Audio Virtual Cable)","cable":true})x";
  EXPECT_EQ(j["outs"][0].dump(), cab);
  EXPECT_EQ(j["ins"][0]["name"], "Microphone");
  EXPECT_EQ(j["cable"], true);
  EXPECT_EQ(j["state"]["status"], "off");
}
