/*
 * Checks the power plan, timer and temp folder functions, and the /api/perf route that reaches
 * them, without touching the real system. A fake powercfg answers from a record that the test
 * shares, so a test can set what is listed, see which plan became active and read the arguments of
 * each run. The temp tests work on real files in a folder of their own, with their times set back
 * by age(). The fakes keep their state between tests, so a test sets or resets the ones it relies
 * on.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <thread>

#include "core/services.h"
#include "fakeos.h"
#include "fakepc.h"
#include "games/perf.h"
#include "os/systool_host.h"
#include "os/tempdir_host.h"
#include "routecall.h"
#include "server/routes.h"
#include "tempfiles.h"

using namespace om;

namespace {

// Has neither an ultimate plan nor a copy of one, so a test that wants one appends its line. The
// star marks the active plan.
const std::string kEnglish =
    "Existing Power Schemes (* Active)\r\n-----------------------------------\r\n"
    "Power Scheme GUID: 381b4222-f694-41f0-9685-ff5bb260df2e  (Balanced) *\r\n"
    "Power Scheme GUID: 8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c  (High performance)\r\n";

// Held by shared_ptr because the installed tool keeps its own reference, so the test can change
// the record between calls and the next run sees it.
struct FakePowercfg {
  std::string list;
  std::string active = kPlanBalanced;
  // When false, /setactive exits with code 1 and leaves active as it was.
  bool setOK = true;
  std::string duplicateOut;  // what -duplicatescheme prints
};

// powercfg answering from the record; /setactive changes the active plan.
void install(std::shared_ptr<FakePowercfg> p) {
  // Also clears the recorded runs. Without this, argsOf would find the -duplicatescheme of an
  // earlier case and take it for one of the current case.
  faketool::reset();
  faketool::setTool("powercfg.exe", [p](const std::vector<std::string>& a) {
    os::ToolRun r{true, 0, ""};
    if (a.at(0) == "/list") r.out = p->list;
    // The name is a plain "x" on purpose: a test that expects a real plan name can only get it
    // from the /list output.
    if (a.at(0) == "/getactivescheme") r.out = "Power Scheme GUID: " + p->active + "  (x)\r\n";
    if (a.at(0) == "-duplicatescheme") r.out = p->duplicateOut;
    if (a.at(0) == "/setactive") {
      if (!p->setOK) r.code = 1;
      else p->active = a.at(1);
    }
    return r;
  });
}

// Gives the arguments of the first run that began with this word, or an empty list if there was
// none, which the tests read as "was not called".
std::vector<std::string> argsOf(const std::string& first) {
  for (const auto& r : faketool::runs())
    if (r.args.at(0) == first) return r.args;
  return {};
}

void age(const std::string& path, int hours) {
  struct utimbuf t;
  // Both times are set the same, so the file's age doesn't depend on which of them is read.
  t.actime = t.modtime = std::time(nullptr) - hours * 3600;
  ::utime(path.c_str(), &t);
}

}  // namespace

// setPlan("ultimate") must use a plan that is already there and make a copy only if none is found.
// A copy is known by its GUID, since its name is in the language of Windows; the English name
// serves for copies with other GUIDs. The upper-case GUID in the third case comes back
// lower-cased.
TEST(Perf, UltimatePlanIsFoundByGuidInAnyLanguage) {
  const std::string copyLine = std::string("Power Scheme GUID: ") + kPlanUltimateCopy + "  (Ultimate Performance)\r\n";
  struct Case {
    const char* what;
    std::string list;
    std::string wantActive;
    bool duplicates;
  } cases[] = {
      {"none yet: one copy under our own GUID", kEnglish, kPlanUltimateCopy, true},
      {"German copy made earlier: no new plan",
       kEnglish + "Energieschema-GUID: " + kPlanUltimateCopy + "  (Ultimative Leistung)\r\n", kPlanUltimateCopy,
       false},
      {"two English ultimates: the last one",
       kEnglish + "Power Scheme GUID: 11111111-2222-3333-4444-555555555555  (Ultimate Performance)\r\n" +
           "Power Scheme GUID: 66666666-7777-8888-9999-AAAAAAAAAAAA  (Ultimate Performance)\r\n",
       "66666666-7777-8888-9999-aaaaaaaaaaaa", false},
      {"the template itself listed",
       kEnglish + "Power Scheme GUID: " + kPlanUltimate + "  (Ultimate Performance)\r\n", kPlanUltimate, false},
  };
  for (const auto& c : cases) {
    auto p = std::make_shared<FakePowercfg>();
    p->list = c.list;
    p->duplicateOut = copyLine;
    install(p);
    EXPECT_EQ(setPlan("ultimate"), "") << c.what;
    EXPECT_EQ(p->active, c.wantActive) << c.what;
    auto dup = argsOf("-duplicatescheme");
    EXPECT_EQ(!dup.empty(), c.duplicates) << c.what;
    if (c.duplicates) {
      // The third argument names the GUID of the new copy. That fixed GUID is what lets the second
      // case recognise an earlier copy under a German name.
      EXPECT_EQ(dup, (std::vector<std::string>{"-duplicatescheme", kPlanUltimate, kPlanUltimateCopy})) << c.what;
    }
  }
  // The state calls our copy "ultimate" whatever its name says; the name is
  // the plan list's, lower-cased.
  auto p = std::make_shared<FakePowercfg>();
  p->list = kEnglish + "Energieschema-GUID: " + kPlanUltimateCopy + "  (Ultimative Leistung) *\r\n";
  p->active = kPlanUltimateCopy;
  install(p);
  nlohmann::json st = perfState();
  EXPECT_EQ(st["plan"], "ultimate");
  EXPECT_EQ(st["planName"], "ultimative leistung");
}

TEST(Perf, PowercfgRunsFromTheSystemFolderAndFailuresAreReported) {
  auto p = std::make_shared<FakePowercfg>();
  p->list = "Power Scheme GUID: 381b4222-f694-41f0-9685-ff5bb260df2e  (Balanced) *\r\n";
  install(p);
  // kEnglish is not used here: the list lacks the high plan, so setPlan must first restore it from
  // its template. No target GUID is passed, and as the fake prints none either, the plan made
  // active is kPlanHigh itself.
  EXPECT_EQ(setPlan("high"), "");
  EXPECT_EQ(p->active, kPlanHigh);
  EXPECT_EQ(argsOf("-duplicatescheme"), (std::vector<std::string>{"-duplicatescheme", kPlanHigh}));
  for (const auto& r : faketool::runs()) EXPECT_EQ(r.path, "/fake/windows/system32/powercfg.exe");

  p->setOK = false;
  EXPECT_EQ(setPlan("balanced"), kPlanFailed);
  EXPECT_EQ(setPlan("turbo"), "");  // an unknown name does nothing
  // With no tool to ask, the active plan is empty, and perfState reports it as "other" instead of
  // failing.
  faketool::reset();                 // no powercfg at all (as under Wine)
  EXPECT_EQ(setPlan("high"), kPlanFailed);
  EXPECT_EQ(activePlan(), "");
  EXPECT_EQ(perfState()["plan"], "other");
}

TEST(Perf, GamePlanIsRestoredWhenTheGameLeavesAndAtQuit) {
  auto p = std::make_shared<FakePowercfg>();
  p->list = kEnglish;
  install(p);
  auto waitFor = [&](const std::string& g) {
    // The switch may come after gamePlanStart or gamePlanEnd has returned, so this polls for up to
    // 200 times 5 ms, one second, before giving up.
    for (int i = 0; i < 200 && p->active != g; i++) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return p->active == g;
  };
  gamePlanStart("high");
  ASSERT_TRUE(waitFor(kPlanHigh));
  // High is active by now. Saving again here would store high as the plan to go back to, and the
  // end of the game would then leave the PC on it.
  gamePlanStart("high");  // a second game keeps the first saved plan
  gamePlanEnd();
  EXPECT_TRUE(waitFor(kPlanBalanced));

  gamePlanStart("high");
  ASSERT_TRUE(waitFor(kPlanHigh));
  // Checked without waiting: at quit the plan must be back before the call returns, as the program
  // may be gone right after.
  restoreGamePlan();  // quitting with the game still in front
  EXPECT_EQ(p->active, kPlanBalanced);
  restoreGamePlan();  // nothing saved any more
  EXPECT_EQ(p->active, kPlanBalanced);
}

TEST(Perf, TimerIsBegunOnceAndEnded) {
  int periods = 0;
  auto count = [&] { fakeos::desk([&](fakeos::Desktop& d) { periods = d.timerPeriods; }); return periods; };
  // Counts are compared with this base and not with zero, so periods begun elsewhere don't matter.
  // Two calls with true add one period, and two with false take back just that one.
  int base = count();
  setTimer(true);
  setTimer(true);
  EXPECT_EQ(count(), base + 1);
  EXPECT_TRUE(timerHeld());
  setTimer(false);
  setTimer(false);
  EXPECT_EQ(count(), base);
}

// Templeton shows that a name merely starting with "Temp" is not enough, and link/Temp that a
// right name is refused when it is a link leading elsewhere. A folder that doesn't exist is
// refused too.
TEST(Perf, TempGuardTakesOnlyTheRealTempFolder) {
  std::string root = testfs::tempDir("perfguard");
  std::filesystem::create_directories(root + "/Temp");
  std::filesystem::create_directories(root + "/Templeton");
  std::filesystem::create_directories(root + "/elsewhere");
  std::filesystem::create_directories(root + "/link");
  std::filesystem::create_directory_symlink(root + "/elsewhere", root + "/link/Temp");
  struct {
    std::string dir;
    bool ok;
  } cases[] = {
      {root + "/Temp", true},         {root + "/Templeton", false}, {root + "/link/Temp", false},
      {"C:\\Temp", false},            {"/fake/windows", false},     {root + "/missing/Temp", false},
  };
  for (const auto& c : cases) EXPECT_EQ(cleanableTemp(c.dir), c.ok) << c.dir;
}

// The ages of 25 and 23 hours lie on both sides of the limit. Empty folders go whatever their age,
// the inner one first so that emptynew becomes empty as well, while /deep stays because the link
// in it stays. precious.doc is 100 hours old, so its age alone would not save it.
TEST(Perf, CleanTempRemovesOldFilesAndEmptyFoldersButNeverFollowsLinks) {
  std::string root = testfs::tempDir("perfclean");
  std::string tmp = root + "/Temp";
  testfs::put(tmp + "/old.log", std::string(2 << 20, 'x'));
  age(tmp + "/old.log", 25);
  testfs::put(tmp + "/recent.log", "keep");
  age(tmp + "/recent.log", 23);
  std::filesystem::create_directories(tmp + "/emptynew/inner");
  testfs::put(root + "/outside/precious.doc", "mine");
  age(root + "/outside/precious.doc", 100);
  std::filesystem::create_directories(tmp + "/deep");
  std::filesystem::create_directory_symlink(root + "/outside", tmp + "/deep/link");
  faketemp::setTempDir(tmp);

  int64_t before = tempSize();
  // Sizes are in whole MiB: 2 MiB and the four bytes of recent.log give 2. After the clean-up, the
  // 3 MiB of more.bin and those four bytes give 3.
  EXPECT_EQ(before, 2);
  testfs::put(tmp + "/more.bin", std::string(3 << 20, 'y'));
  EXPECT_EQ(tempSize(), before);  // measured once a minute

  TempClean c = cleanTemp();
  // Only files are counted, so the two removed folders don't show here.
  EXPECT_EQ(c.files, 1);
  EXPECT_EQ(c.mib, 2);
  EXPECT_FALSE(std::filesystem::exists(tmp + "/old.log"));
  EXPECT_TRUE(std::filesystem::exists(tmp + "/recent.log"));
  EXPECT_FALSE(std::filesystem::exists(tmp + "/emptynew"));
  EXPECT_TRUE(std::filesystem::is_symlink(tmp + "/deep/link"));
  EXPECT_TRUE(std::filesystem::exists(root + "/outside/precious.doc"));
  EXPECT_EQ(tempSize(), 3);  // measured again after the clean-up

  faketemp::setTempDir(root + "/outside");  // not a temp folder: never cleaned
  EXPECT_EQ(cleanTemp().files, 0);
  EXPECT_TRUE(std::filesystem::exists(root + "/outside/precious.doc"));
}

TEST(Perf, RouteActsOnPostOnly) {
  fakepc::freshSettings();
  fakeos::reset();
  faketool::reset();
  auto call = [](const std::string& m, const std::string& q) {
    return test::callRoute(http::addPlayRoutes, m, "/api/perf", q);
  };
  // The reset above left no powercfg, so setPlan fails, and the route must pass that on as status
  // 400 with a message to show.
  http::Reply r = call("POST", "do=plan&v=high");
  EXPECT_EQ(r.status, 400);
  EXPECT_NE(r.body.find("Windows didn't switch the power plan."), std::string::npos);

  r = call("POST", "do=gamemode&v=0");
  EXPECT_EQ(r.status, 200);
  EXPECT_NE(r.body.find("\"gameMode\":false"), std::string::npos);
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  EXPECT_EQ(fakeos::state().reg["HKCU\\Software\\Microsoft\\GameBar\\AllowAutoGameMode"], "dword:0");
}

TEST(Perf, RouteCleansTempOnlyOnPost) {
  // The folder has to be called Temp, or cleanableTemp would refuse it and the POST below would
  // remove nothing.
  std::string tmp = testfs::tempDir("perfroute") + "/Temp";
  testfs::put(tmp + "/old.log", "x");
  age(tmp + "/old.log", 30);
  faketemp::setTempDir(tmp);
  // The file is 30 hours old and would be taken, so its survival shows that a GET with do=temp
  // doesn't clean.
  http::Reply r = test::callRoute(http::addPlayRoutes, "GET", "/api/perf", "do=temp");
  EXPECT_EQ(r.body.find("\"files\""), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(tmp + "/old.log"));
  r = test::callRoute(http::addPlayRoutes, "POST", "/api/perf", "do=temp");
  EXPECT_NE(r.body.find("\"files\":1"), std::string::npos) << r.body;
  EXPECT_FALSE(std::filesystem::exists(tmp + "/old.log"));
}
