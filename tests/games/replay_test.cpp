#include <gtest/gtest.h>
#include <unistd.h>
#include <utime.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>

#include "base/sha2.h"
#include "core/services.h"
#include "core/store.h"
#include "core/ui.h"
#include "fakeos.h"
#include "fakepc.h"
#include "games/library.h"
#include "games/replay.h"
#include "os/chord_host.h"
#include "os/http.h"
#include "routecall.h"
#include "server/site.h"
#include "server/svc.h"
#include "tempfiles.h"

using namespace om;

namespace {

const char* kShell = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders\\My Video";
const char* kValues[] = {"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\GameDVR\\AppCaptureEnabled",
                         "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\GameDVR\\HistoricalCaptureEnabled",
                         "HKCU\\System\\GameConfigStore\\GameDVR_Enabled"};

void setAge(const std::string& path, int64_t secondsAgo) {
  struct utimbuf t;
  t.actime = t.modtime = std::time(nullptr) - secondsAgo;
  ::utime(path.c_str(), &t);
}

std::string reg(const char* name) {
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  return fakeos::state().reg[name];
}

std::string lastToast() {
  std::lock_guard<std::mutex> l(uiState().mu);
  return uiState().toast.text;
}

// A Videos folder of the test's own, named by the "My Video" value.
struct Replay : ::testing::Test {
  std::string videos;
  void SetUp() override {
    fakeos::reset();
    videos = testfs::tempDir("videos");
    {
      std::lock_guard<std::mutex> l(fakeos::state().mu);
      fakeos::state().reg[kShell] = videos;
    }
    gClipSleep = [](int) {};
    fakepc::freshSettings();
  }
  // Holds the clips' clock at this second for the rest of the test: a second
  // turning over between making a clip and looking for it would make the
  // clip look older than the task, however slow the machine.
  std::function<int64_t()> clockWas;
  void holdClock() {
    clockWas = gClipNow;
    const int64_t now = gClipNow();
    gClipNow = [now] { return now; };
  }
  void TearDown() override {
    if (clockWas) gClipNow = clockWas;
  }
  std::string clip(const std::string& rel, int64_t ageSec, size_t size = 10) {
    std::string p = videos + "/" + rel;
    testfs::put(p, std::string(size, 'v'));
    setAge(p, ageSec);
    return p;
  }
};

}  // namespace

TEST_F(Replay, ScanListsSixtyNewestTwoLevelsOnceEach) {
  for (int i = 0; i < 61; i++) clip("Captures/c" + std::to_string(i) + ".MP4", 100 + i * 60);
  std::string old = clip("Captures/old.mp4", 31 * 86400);
  clip("Captures/Game/Round/deep.mp4", 10);
  std::string sub = clip("Captures/Game/sub.mp4", 5);
  clip("Captures/notes.txt", 5);
  scanClips(false);
  auto [list, busy] = clipList();
  ASSERT_EQ(list.size(), 60u);
  EXPECT_EQ(list[0].Name, "sub.mp4");
  EXPECT_EQ(list[59].Name, "c58.MP4");
  EXPECT_TRUE(clipByID(gid(videos + "/Captures/c60.MP4")));  // beyond the list, still found
  EXPECT_FALSE(clipByID(gid(old)));
  EXPECT_FALSE(clipByID(gid(videos + "/Captures/Game/Round/deep.mp4")));

  // Watching Videos too: its Captures folder is also a sub-folder of it.
  clip("own.mp4", 1);
  scanClips(true);
  std::tie(list, busy) = clipList();
  int subs = 0;
  for (const Clip& c : list) subs += c.Name == "sub.mp4";
  EXPECT_EQ(subs, 1);
  EXPECT_EQ(list[0].Name, "own.mp4");
}

// The cut-off is 30 calendar days back in local time: across the change to
// summer time that is an hour less than 30 times 24 hours.
TEST_F(Replay, CutOffCountsCalendarDays) {
  const char* tz = std::getenv("TZ");
  std::string tzWas = tz ? tz : "";
  ::setenv("TZ", "Europe/Berlin", 1);
  ::tzset();
  auto nowWas = gClipNow;
  const int64_t now = 1776247200;  // 2026-04-15 12:00 summer time
  gClipNow = [now] { return now; };
  // 2026-03-16 11:30 and 12:01 winter time.
  const int64_t early = now - 30 * 86400 + 1800, late = now - 30 * 86400 + 3660;
  for (auto [name, at] : {std::pair<const char*, int64_t>{"early.mp4", early}, {"late.mp4", late}}) {
    std::string p = clip(std::string("Captures/") + name, 0);
    struct utimbuf t{time_t(at), time_t(at)};
    ::utime(p.c_str(), &t);
  }
  scanClips(false);
  auto [list, busy] = clipList();
  gClipNow = nowWas;
  if (tz) ::setenv("TZ", tzWas.c_str(), 1);
  else ::unsetenv("TZ");
  ::tzset();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].Name, "late.mp4");
}

TEST_F(Replay, AfterClipReportsTheWhyOfNoClip) {
  for (const char* v : kValues) {
    std::lock_guard<std::mutex> l(fakeos::state().mu);
    fakeos::state().reg[v] = "dword:0";
  }
  afterClip();
  EXPECT_EQ(clipFail(), kClipOffMsg);
  for (const char* v : kValues) EXPECT_EQ(reg(v), "dword:1") << v;
  EXPECT_TRUE(replayEnabled());

  // Recording on, but a clip that keeps growing never counts as saved.
  std::string growing = clip("Captures/live.mp4", 0);
  gClipSleep = [&](int ms) {
    if (ms == 2000) testfs::put(growing, testfs::get(growing) + "more");
  };
  afterClip();
  EXPECT_EQ(clipFail(), kClipNoneMsg);
}

TEST_F(Replay, TwoClipTasksReportOneClipOnce) {
  holdClock();  // every chord's task starts at the same second
  clip("Captures/new.mp4", 1);
  afterClip();
  EXPECT_EQ(clipFail(), "");
  EXPECT_EQ(lastToast(), "Clip saved");
  afterClip();  // the second chord's task finds only the clip already reported: quiet
  EXPECT_EQ(clipFail(), "");
  EXPECT_EQ(lastToast(), "Saving the last moments\xE2\x80\xA6");
  // A chord whose own clip comes a little after the reported one still gets it.
  int polls = 0;
  gClipSleep = [&](int ms) {
    if (ms == 1500 && ++polls == 3) clip("Captures/new2.mp4", 0);
  };
  afterClip();
  EXPECT_EQ(lastToast(), "Clip saved");
  EXPECT_EQ(clipFail(), "");
}

TEST_F(Replay, UploadSentencesAndTheStream) {
  svc::reset();
  std::string p = clip("Captures/up load.mp4", 0, 300000);
  scanClips(false);
  Clip c = *clipByID(gid(p));
  EXPECT_EQ(uploadClip(c).second, "Link your account first.");

  setToken("tok-SECRET-123", "ace");
  auto [link, err] = uploadClip(c);
  ASSERT_EQ(err, "");
  os::HttpRequest q;
  q.url = svc::base() + "/_test/uploads";
  Json ups;
  parseJson(os::httpDo(q).body, ups);
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(ups[0]["sha256"], sha256Hex(testfs::get(p)));
  EXPECT_EQ(ups[0]["name"], "up load.mp4");
  EXPECT_EQ(ups[0]["auth"], "Bearer tok-SECRET-123");
  EXPECT_EQ(link, "https://example.test/clip/" + ups[0]["sha256"].get<std::string>().substr(0, 12));
  EXPECT_EQ(clipByID(c.ID)->Up, link);

  struct {
    const char* reply;
    int status;
    const char* want;
  } replies[] = {
      {R"({"ERROR":"Your storage is full."})", 200, "Your storage is full."},
      {R"({})", 200, "The upload didn't work."},
      {R"({"url":"https://x.test/a","error":"Too big."})", 413, "Too big."},
  };
  for (const auto& r : replies) {
    svc::set(std::string(R"({"upload_status":)") + std::to_string(r.status) + R"(,"upload_reply":)" + r.reply + "}");
    EXPECT_EQ(uploadClip(c).second, r.want) << r.reply;
  }

  // One at a time.
  svc::set(R"({"upload_reply":null,"upload_delay_ms":800})");
  std::thread first([&] { uploadClip(c); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(uploadClip(c).second, "Another clip is uploading.");
  first.join();

  Clip gone = c;
  gone.path += ".missing";
  EXPECT_EQ(uploadClip(gone).second, "Couldn't open the clip.");
  std::string big = videos + "/big.mp4";
  testfs::put(big, "");
  std::filesystem::resize_file(big, 524288001);  // sparse
  Clip huge = c;
  huge.path = big;
  EXPECT_EQ(uploadClip(huge).second, "That clip is bigger than 500 MB.");

  update([](Config& cf) { cf.site = "http://127.0.0.1:1"; });  // nothing listens there
  EXPECT_EQ(uploadClip(c).second, "Couldn't reach the site.");

  // The token never goes to a look-alike of the service.
  svc::reset();
  setToken("tok-SECRET-123", "ace");
  update([](Config& cf) { cf.site = "https://api.talmeric.com.example.net"; });
  EXPECT_EQ(uploadClip(c).second, "Uploads go only to the TALMERIC site.");
}

TEST_F(Replay, AfterClipUploadsWhenAskedAndSaysHowItWent) {
  holdClock();
  svc::reset();
  update([](Config& cf) { cf.replay.upload = true; });
  clip("Captures/first.mp4", 1);
  afterClip();
  EXPECT_EQ(lastToast(), "Clip upload: Link your account first.");
  setToken("tok-SECRET-123", "ace");
  clip("Captures/second.mp4", 0);
  afterClip();
  EXPECT_EQ(lastToast(), "Clip uploaded to TALMERIC");
}

// The replay route acts only on POST and answers the list to every method;
// the clip routes know only listed clips.
TEST_F(Replay, RoutesActOnPostOnlyAndAnswerTheList) {
  for (const char* v : kValues) {
    std::lock_guard<std::mutex> l(fakeos::state().mu);
    fakeos::state().reg[v] = "dword:0";
  }
  std::string p = clip("Captures/r.mp4", 5);
  auto call = [](const char* m, const char* path, const std::string& q) {
    return test::callRoute(http::addPlayRoutes, m, path, q);
  };
  size_t chords = fakechord::pressed().size();
  for (const char* q : {"do=clip", "do=enable&v=1"}) {
    Json j;
    ASSERT_TRUE(parseJson(call("GET", "/api/replay", q).body, j)) << q;
    EXPECT_EQ(j["enabled"], false) << q;
    ASSERT_EQ(j["clips"].size(), 1u) << q;
    EXPECT_EQ(j["clips"][0]["name"], "r.mp4");
    EXPECT_FALSE(j["clips"][0].contains("up"));
    EXPECT_EQ(j["busy"], "");
    EXPECT_EQ(j["folder"], capturesDir());
  }
  EXPECT_EQ(fakechord::pressed().size(), chords) << "a GET pressed the chord";
  Json j;
  ASSERT_TRUE(parseJson(call("POST", "/api/replay", "do=enable&v=1").body, j));
  EXPECT_EQ(j["enabled"], true);

  http::Reply f = call("GET", "/api/clip", "id=" + gid(p));
  EXPECT_EQ(f.file, p);
  EXPECT_EQ(f.headers, (std::vector<std::pair<std::string, std::string>>{{"Content-Type", "video/mp4"}}));
  EXPECT_EQ(call("GET", "/api/clip", "id=nope").status, 404);
  http::Reply up = call("POST", "/api/clip/upload", "id=nope");
  EXPECT_EQ(up.status, 404);
  EXPECT_NE(up.body.find("That clip is gone."), std::string::npos);
}
