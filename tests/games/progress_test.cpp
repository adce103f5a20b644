#include <gtest/gtest.h>

#include "core/store.h"
#include "fakeos.h"
#include "fakepc.h"
#include "games/library.h"
#include "games/play.h"
#include "games/progress.h"
#include "server/routes.h"
#include "server/svc.h"

using namespace om;
using namespace om::http;

namespace {

// The fake PC's library, a fresh data folder, the service at its start.
void freshPC() {
  fakepc::make();
  fakepc::freshSettings();
  scanLibrary();
  svc::reset();
  resetPlayForTest();
  resetSiteAchievements();
  resetSteamMinutes();
}

// How often the service was asked for achievements, and the last query.
int achAsks(std::string* query = nullptr) {
  int n = 0;
  for (const Json& e : svc::log()) {
    std::string p = e["path"].get<std::string>();
    if (p.rfind("/api/app/ach?", 0) != 0) continue;
    n++;
    if (query) *query = p.substr(13);
  }
  return n;
}

Json play(const std::string& query) {
  static bool added = [] {
    addPlayRoutes();
    return true;
  }();
  (void)added;
  Request q;
  q.method = "GET";
  q.path = "/api/play";
  q.query = query;
  Reply r = findRoute("GET", "/api/play")->handler(q);
  EXPECT_EQ(r.status, 200);
  Json j;
  parseJson(r.body, j);
  return j;
}

}  // namespace

TEST(ProgressViews, NeverTrackedAndMarathon) {
  freshPC();
  Json v = play("lib=gog%3A1207664643");
  EXPECT_EQ(v["total"], 0);
  EXPECT_EQ(v["first"], 0);
  EXPECT_EQ(v["days"].dump(), "[0,0,0,0,0,0,0,0,0,0,0,0,0,0]");
  ASSERT_EQ(v["achievements"].size(), 14u);
  for (const Json& a : v["achievements"]) {
    EXPECT_EQ(a["have"], 0) << a.dump();
    EXPECT_EQ(a["at"], 0);
  }
  EXPECT_EQ(v["achievements"][13].dump(),
            R"({"id":"clip10","name":"Director’s cut","desc":"Save 10 clips while playing","need":10,"have":0,"at":0})");
  EXPECT_FALSE(v.contains("steamMin"));

  // Four hours in one session: the marathon shows its goal, never more.
  const int64_t now = 1780000000;
  gPlayNow = [&] { return now; };
  fakepc::put(playFile(), R"({"witcher3.exe":{"total":14400,"sessions":1,"longest":14400,"days":{")" +
                              localDateKey(now, 0) + R"(":14400,")" + localDateKey(now, 13) + R"(":60,")" +
                              localDateKey(now, 14) + R"(":99}}})");
  loadPlay();
  v = play("exe=Witcher3.EXE&lib=gog%3A1207664643");
  EXPECT_EQ(v["total"], 14400);
  EXPECT_EQ(v["days"].dump(), "[60,0,0,0,0,0,0,0,0,0,0,0,0,14400]");
  EXPECT_EQ(v["achievements"][8]["id"], "marathon");
  EXPECT_EQ(v["achievements"][8]["have"], 180);
  EXPECT_EQ(v["achievements"][8]["need"], 180);
  EXPECT_EQ(v["achievements"][3]["have"], 4);  // h10
  EXPECT_EQ(play("")["games"].dump(), R"({"witcher3.exe":{"total":14400,"got":0}})");
  gPlayNow = [] { return int64_t(::time(nullptr)); };
}

TEST(ProgressViews, Achievements) {
  freshPC();
  // A Steam game with achievements on the PC never asks the service.
  Json v = play("exe=hl.exe&lib=steam%3A10");
  EXPECT_EQ(v["steamMin"], 300);
  ASSERT_EQ(v["steamAch"].size(), 6u);
  EXPECT_EQ(v["steamAch"][0].dump(), R"({"name":"Nur Deutsch","desc":"Nur auf Deutsch","hidden":false,"got":true,"at":1700000200})");
  EXPECT_FALSE(v.contains("achFrom"));
  EXPECT_EQ(achAsks(), 0);

  // Without them: the service, with the name and app id.
  std::string q;
  v = play("lib=steam%3A70");
  EXPECT_EQ(achAsks(&q), 1);
  EXPECT_EQ(q, "name=Portal+2&appid=70");
  EXPECT_EQ(v["achFrom"], "list");
  EXPECT_EQ(v["steamAch"].dump(), R"([{"name":"First","desc":"Start","hidden":false,"got":false,"at":0,"pct":50.5}])");
  EXPECT_EQ(v["steamMin"], 0);

  // An Epic game: its name and an empty app id, asked once in two calls.
  play("lib=epic%3AFortnite");
  play("lib=epic%3AFortnite");
  EXPECT_EQ(achAsks(&q), 2);
  EXPECT_EQ(q, "name=Fortnite&appid=");

  // What is kept for 6 hours: a decoded 200 (also empty) and a 404; not a 200
  // that does not decode, nor a failure.
  struct Row {
    const char* name;
    const char* state;
    bool kept;
    std::string list;
  };
  const Row rows[] = {
      {"404", R"({"ach_status":404,"ach_body":{"error":"none"}})", true, ""},
      {"empty list", R"({"ach_status":200,"ach_body":{"list":[]}})", true, ""},
      {"no pct", R"({"ach_status":200,"ach_body":{"list":[{"name":"N","desc":"D"},7]}})", true,
       R"([{"name":"N","desc":"D","hidden":false,"got":false,"at":0}])"},
      {"not JSON", R"({"ach_status":200,"ach_body":"<html>"})", false, ""},
      {"500", R"({"ach_status":500,"ach_body":{"list":[{"name":"N"}]}})", false, ""},
  };
  int64_t now = 1780000000;
  gPlayNow = [&] { return now; };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    svc::reset();
    resetSiteAchievements();
    svc::set(r.state);
    v = play("lib=steam%3A70");
    EXPECT_EQ(v.contains("steamAch") ? v["steamAch"].dump() : "", r.list);
    now += 21599;
    play("lib=steam%3A70");
    EXPECT_EQ(achAsks(), r.kept ? 1 : 2);
    now += 1;
    play("lib=steam%3A70");
    EXPECT_EQ(achAsks(), r.kept ? 2 : 3);
  }
  gPlayNow = [] { return int64_t(::time(nullptr)); };
  EXPECT_TRUE(siteAchievements("", "").empty());
}
