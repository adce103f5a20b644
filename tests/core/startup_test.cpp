/*
 * Runs the program's start-up decisions against a simulated operating system: how switches are
 * parsed, which kind of run runMain reports, and how the panel window is opened. Tests that need
 * files build a TempHome, which points APPDATA at a fresh folder and clears the fake system. They
 * then plant a panel address, an Edge file or a held mutex name, call runMain or openWin, and read
 * the outcome from fakeos::state(). Because TempHome's constructor resets that shared state, it
 * has to come before anything is planted there.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/startup.h"
#include "core/store.h"
#include "fakeos.h"
#include "os/files.h"

using namespace om;
namespace fs = std::filesystem;

namespace {

// A temporary APPDATA and program folders for one test.
struct TempHome {
  fs::path root;
  TempHome() {
    root = fs::temp_directory_path() / ("ombrel-startup-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by an aborted run with the same process id and test name would otherwise lend
    // its files to this one.
    fs::remove_all(root);
    fs::create_directories(root / "appdata");
    setenv("APPDATA", (root / "appdata").c_str(), 1);
    // With these unset, an Edge installed on the machine that runs the tests cannot be found;
    // edgeUnder sets back just the one it needs.
    for (const char* v : {"ProgramFiles(x86)", "ProgramFiles", "LOCALAPPDATA"}) unsetenv(v);
    fakeos::reset();
  }
  ~TempHome() {
    fs::remove_all(root);
    fakeos::reset();
  }
  // dataDir() also creates the folder, so the stream has somewhere to write.
  void panelURL(const std::string& text) {
    std::ofstream(fs::path(dataDir()) / "panel.url") << text;
  }
  // Makes an Edge program file under the folder named by an environment variable.
  std::string edgeUnder(const char* var) {
    fs::path dir = root / var / "Microsoft" / "Edge" / "Application";
    fs::create_directories(dir);
    std::ofstream(dir / "msedge.exe") << "x";
    setenv(var, (root / var).c_str(), 1);
    return (dir / "msedge.exe").string();
  }
};

}  // namespace

TEST(Startup, SwitchesAreExactWords) {
  // Near misses must leave the flags false: another case, a value after "=", a single dash or a
  // bare word. Unknown words such as "x" are skipped.
  struct Case {
    std::vector<std::string> args;
    bool tray, updated, eq, gamma;
  } cases[] = {
      {{}, false, false, false, false},
      {{"--tray"}, true, false, false, false},
      {{"--Tray"}, false, false, false, false},
      {{"x", "--updated", "--tray"}, true, true, false, false},
      {{"--eq", "--gamma"}, false, false, true, true},
      {{"--tray=1", "-tray", "tray"}, false, false, false, false},
  };
  for (const auto& c : cases) {
    StartArgs a = parseArgs(c.args);
    EXPECT_EQ(a.tray, c.tray);
    EXPECT_EQ(a.updated, c.updated);
    EXPECT_EQ(a.eq, c.eq);
    EXPECT_EQ(a.gamma, c.gamma);
  }
}

TEST(Startup, OneShotsEndBeforeTheMutex) {
  TempHome home;
  // With both switches given, eq wins over gamma.
  EXPECT_EQ(runMain({"--eq", "--gamma"}), RunKind::OneShotEq);
  EXPECT_EQ(runMain({"--gamma"}), RunKind::OneShotGamma);
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  EXPECT_TRUE(fakeos::state().mutexes.empty());
}

TEST(Startup, SecondInstanceOpensTheRunningPanel) {
  TempHome home;
  std::string edge = home.edgeUnder("ProgramFiles");
  home.panelURL("http://127.0.0.1:5000/?k=abc\n");
  // Planting the name stands in for a first instance that already holds the mutex.
  fakeos::state().mutexes.insert("Local\\TALMERIC-Ombrel");

  // An address and an Edge are both at hand here, so the switch alone keeps the window closed.
  EXPECT_EQ(runMain({"--tray"}), RunKind::SecondInstance);
  EXPECT_TRUE(fakeos::state().started.empty());
  EXPECT_TRUE(fakeos::state().opened.empty());

  EXPECT_EQ(runMain({"--Tray"}), RunKind::SecondInstance);  // no switch: the window opens
  ASSERT_EQ(fakeos::state().started.size(), 1u);
  const auto& s = fakeos::state().started[0];
  EXPECT_EQ(s.path, edge);
  EXPECT_EQ(s.args, (std::vector<std::string>{"--app=http://127.0.0.1:5000/?k=abc", "--window-size=1280,860"}));
  EXPECT_TRUE(s.hidden);
  // The second instance leaves the running instance's mutex alone.
  EXPECT_EQ(fakeos::state().mutexes.count("Local\\TALMERIC-Ombrel"), 1u);
}

TEST(Startup, SecondInstanceWithoutAddressOpensNothing) {
  TempHome home;
  home.edgeUnder("ProgramFiles");
  // Edge is present but panel.url is not, so the missing address is what stops the opening.
  fakeos::state().mutexes.insert("Local\\TALMERIC-Ombrel");
  EXPECT_EQ(runMain({}), RunKind::SecondInstance);
  EXPECT_TRUE(fakeos::state().started.empty());
  EXPECT_TRUE(fakeos::state().opened.empty());
}

TEST(Startup, UpdatedStartGivesUpAfterTheRetries) {
  TempHome home;
  fakeos::state().mutexes.insert("Local\\TALMERIC-Ombrel");
  home.panelURL("http://127.0.0.1:5000/?k=abc");
  int saved = gMutexRetryMs;
  // The pause between retries is a global, so it is put back below for the tests that follow.
  gMutexRetryMs = 1;
  EXPECT_EQ(runMain({"--updated", "--tray"}), RunKind::SecondInstance);
  gMutexRetryMs = saved;
  EXPECT_TRUE(fakeos::state().opened.empty());
}

TEST(Startup, OpenWinPrefersEdgeInOrderThenTheBrowser) {
  TempHome home;
  openWin("http://127.0.0.1:1/?k=x", "760,520");
  ASSERT_EQ(fakeos::state().opened.size(), 1u);  // no Edge anywhere: the default browser
  EXPECT_EQ(fakeos::state().opened[0], "http://127.0.0.1:1/?k=x");

  std::string local = home.edgeUnder("LOCALAPPDATA");
  // Planted second, yet it must win over LOCALAPPDATA: the lookup order decides, not the age of
  // the files.
  std::string x86 = home.edgeUnder("ProgramFiles(x86)");
  openWin("http://a/", "1,2");
  ASSERT_EQ(fakeos::state().started.size(), 1u);
  EXPECT_EQ(fakeos::state().started[0].path, x86);

  fakeos::failCall("startProgram");  // Edge that fails to start falls through to the browser
  openWin("http://b/", "1,2");
  EXPECT_EQ(fakeos::state().opened.back(), "http://b/");
  (void)local;
}
