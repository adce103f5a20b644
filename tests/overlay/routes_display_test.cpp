// The display routes: test, reset and allow.
#include <gtest/gtest.h>

#include "core/services.h"
#include "core/store.h"
#include "core/ui.h"
#include "fakeos.h"
#include "overlay/display.h"
#include "overlay/fresh.h"
#include "routecall.h"

namespace om {
namespace {

using fakeos::FakeDisplay;

// Gives each test one fake screen and an empty record of what was tried, so leftovers of an
// earlier test cannot satisfy a check.
struct DisplayRoutes : ::testing::Test {
  void SetUp() override {
    test::freshDisplay();
    fakeos::addScreen("\\\\.\\DISPLAY1");
    std::lock_guard<std::mutex> l(uiState().mu);
    uiState().dispManual.clear();
    uiState().dispPreview.reset();
  }
  void TearDown() override { resetDisplayForTests(); }
  static Json post(const std::string& path, const std::string& body = "", const std::string& query = "",
                   int* status = nullptr) {
    http::Reply r = test::callRoute(http::addDisplayRoutes, "POST", path, query, body);
    if (status) *status = r.status;
    Json j;
    // EXPECT lets the helper go on and return a value, whereas ASSERT works only in functions
    // returning void. A body that does not parse still fails the test.
    EXPECT_TRUE(parseJson(r.body, j)) << r.body;
    return j;
  }
  static std::pair<std::string, std::string> manualAndPreview() {
    std::lock_guard<std::mutex> l(uiState().mu);
    // Both values are copied under one lock, so they belong to the same moment. The dash means no
    // preview, which keeps that apart from an empty id.
    return {uiState().dispManual, uiState().dispPreview ? uiState().dispPreview->id : "-"};
  }
};

// With temp and vibrance at 0 this profile needs just the gamma ramp, so a screen that refuses
// ramps makes it fail outright.
const char* kNight = R"({"id":"night","name":"Night vision","bright":0,"contrast":1,"gamma":1.35,"shadows":0.55,"temp":0,"vibrance":0})";

TEST_F(DisplayRoutes, TestSwitchesAndRecordsWhatThePanelTried) {
  struct Row {
    const char* what;
    std::string body, query;
    std::string on, manual, preview;
  } rows[] = {
      {"a saved profile", kNight, "", "night", "night", "-"},
      {"an unsaved profile: repaired, then previewed",
       R"({"id":"try","gamma":9,"shadows":0.3,"contrast":1.1,"vibrance":30})", "", "try", "try", "try"},
      {"off=1 whatever the body", kNight, "off=1", "", "", "-"},
      {"off=true is not off", kNight, "off=true", "night", "night", "-"},
      {"a body that is not JSON", "{nope", "", "", "", "-"},
      {"a profile the repair drops", R"({"id":"a<b","gamma":2})", "", "", "", "-"},
      {"a body past 8,192 bytes is cut", std::string(kNight).substr(0, 40) + std::string(9000, ' '), "", "", "",
       "-"},
  };
  for (const auto& row : rows) {
    DispProf night = defaultDisplay().profiles[0];
    // With a profile already on, the rows expecting an empty id prove that the route switched it
    // off. The manual and preview records are not cleared between rows, so the row after "try"
    // also proves that an old preview goes away.
    setDisplay(&night);  // something on before each row
    Json j = post("/api/display/test", row.body, row.query);
    EXPECT_EQ(displayOn(), row.on) << row.what;
    auto [manual, preview] = manualAndPreview();
    EXPECT_EQ(manual, row.manual) << row.what;
    EXPECT_EQ(preview, row.preview) << row.what;
    EXPECT_TRUE(j["ok"].get<bool>()) << row.what;
    EXPECT_TRUE(j["info"].is_object()) << row.what;
  }
  // The preview is the repaired profile.
  post("/api/display/test", R"({"id":"try","gamma":9,"shadows":0.3})");
  std::lock_guard<std::mutex> l(uiState().mu);
  ASSERT_TRUE(uiState().dispPreview);
  // The posted gamma of 9 has been replaced by 1, so the record does not hold the profile as it
  // was sent.
  EXPECT_EQ(uiState().dispPreview->gamma, 1);
}

TEST_F(DisplayRoutes, TestAnswersWhatReachedTheScreen) {
  // Ramps refused everywhere: a ramp profile fails, its status says so.
  fakeos::disp([](FakeDisplay& d) { d.screens[0].refuse = true; });
  Json j = post("/api/display/test", kNight);
  EXPECT_FALSE(j["ok"].get<bool>());
  EXPECT_TRUE(j["failed"].get<bool>());
  EXPECT_EQ(j["info"]["partial"], 0);
  EXPECT_EQ(j["info"]["screens"], 1);
  EXPECT_FALSE(j["info"]["filter"].get<bool>());  // nothing for the matrix to do
  EXPECT_EQ(j.dump().find("\"failed\""), 1u);  // keys in sorted order: failed, info, ok

  // A matrix-only profile whose matrix was refused changed nothing either;
  // "failed" stays the ramps' word.
  fakeos::disp([](FakeDisplay& d) {
    // Ramps work again, which leaves the refused matrix as the one possible cause of the next
    // failure.
    d.screens[0].refuse = false;
    d.magRefuse = true;
  });
  j = post("/api/display/test", R"({"id":"warm","name":"Warm evening","contrast":1,"gamma":1,"temp":-0.55})");
  EXPECT_FALSE(j["ok"].get<bool>());
  EXPECT_FALSE(j["failed"].get<bool>());
  EXPECT_FALSE(j["info"]["filter"].get<bool>());
  // The magnifier takes it: ok.
  fakeos::disp([](FakeDisplay& d) { d.magRefuse = false; });
  j = post("/api/display/test", R"({"id":"cinema","contrast":1.12,"gamma":1,"temp":-0.15})");
  EXPECT_TRUE(j["ok"].get<bool>());
  EXPECT_TRUE(j["info"]["filter"].get<bool>());
}

TEST_F(DisplayRoutes, ResetPutsEverythingBack) {
  post("/api/display/test", kNight);
  {
    // The inner block releases the lock before the post. The route changes this same state, and
    // one thread cannot take a std::mutex twice.
    std::lock_guard<std::mutex> l(uiState().mu);
    uiState().bright = true;
  }
  Json j = post("/api/display/reset");
  EXPECT_TRUE(j["ok"].get<bool>());
  EXPECT_EQ(displayOn(), "");
  // This helper takes the state's lock itself, so it has to run before the lock further down is
  // held, or the test would hang.
  EXPECT_EQ(manualAndPreview().first, "");
  fakeos::disp([](FakeDisplay& d) { EXPECT_EQ(d.screens[0].ramp, fakeos::identityRamp()); });
  std::lock_guard<std::mutex> l(uiState().mu);
  EXPECT_FALSE(uiState().bright);
}

TEST_F(DisplayRoutes, AllowIsOkOnlyWhenTheFullRangeIsThen) {
  struct Row {
    const char* what;
    int result;
    // Kept apart from the result because a run can end with 0 and still have written nothing. The
    // route must then answer with an error, so the exit result alone does not decide.
    bool writes;
    bool ok;
  } rows[] = {
      {"the elevated run wrote the value", 0, true, true},
      {"it ended without writing", 0, false, false},
      {"the user said no", 1, false, false},
      {"still waiting for the user", 2, false, false},
  };
  for (const auto& row : rows) {
    // Without a reset, the value written in the first row could make the later ones succeed, and
    // the list of started programs would grow past one.
    fakeos::reset();
    fakeos::disp([&](FakeDisplay& d) {
      d.elevatedResult = row.result;
      // The plus turns the lambda into a plain function pointer. Without it the two branches of
      // the conditional have no common type and do not compile.
      d.elevatedRun = row.writes ? +[] { writeGammaRange(); } : nullptr;
    });
    int status = 0;
    Json j = post("/api/display/allow", "", "", &status);
    if (row.ok) {
      EXPECT_EQ(status, 200) << row.what;
      EXPECT_TRUE(j["ok"].get<bool>()) << row.what;
    } else {
      EXPECT_EQ(status, 400) << row.what;
      EXPECT_FALSE(j["error"].get<std::string>().empty()) << row.what;
    }
    std::lock_guard<std::mutex> l(fakeos::state().mu);
    // One start is expected even where the route answers 400, since the refusal comes from how
    // that run ended. Stopping here also protects the access to the first element below.
    ASSERT_EQ(fakeos::state().started.size(), 1u) << row.what;
    EXPECT_EQ(fakeos::state().started[0].args, std::vector<std::string>{"--gamma"}) << row.what;
  }
}

}  // namespace
}  // namespace om
