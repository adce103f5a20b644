#include <gtest/gtest.h>

#include "core/store.h"
#include "fakeos.h"
#include "fakepc.h"
#include "games/library.h"

using namespace om;

TEST(Learn, DeepestGameFolderWinsAndIsRemembered) {
  std::string root = fakepc::make();
  fakepc::freshSettings();
  fakepc::put(root + "/Games/hub.exe", "x");
  // A game whose folder holds every other game's, listed before them by name.
  update([&](Config& c) { c.myGames = {{"Games Hub", root + "/Games/hub.exe"}}; });
  scanLibrary();
  auto before = libList().first;
  const std::string witcher = "gog:1207664643";
  ASSERT_EQ(libGame(witcher)->Exe, "witcher3.exe");
  {
    auto& s = fakeos::state();
    std::lock_guard<std::mutex> l(s.mu);
    s.desk.processes[42] = root + "/Games/Witcher3/bin/x64_dx12/Witcher3_DX12.exe";
    s.desk.processes[43] = "/elsewhere/other.exe";
    s.desk.processes[44] = root + "/Games/Witcher3/bin/CrashReporter.exe";
  }
  learnRunning(42, "witcher3_dx12.exe");
  EXPECT_EQ(libGame(witcher)->Exe, "witcher3_dx12.exe");
  EXPECT_EQ(snapshot()->gameExe.at(witcher), "witcher3_dx12.exe");
  EXPECT_EQ(exePathOf("witcher3_dx12.exe"), root + "/Games/Witcher3/bin/x64_dx12/Witcher3_DX12.exe");
  EXPECT_EQ(libGame("my:" + gid(root + "/Games/hub.exe"))->Exe, "hub.exe");
  // A reader's earlier list is left as it was; the new list carries the change.
  for (const GamePtr& g : *before) {
    if (g->ID == witcher) {
      EXPECT_EQ(g->Exe, "witcher3.exe");
    }
  }
  bool seen = false;
  for (const GamePtr& g : *libList().first)
    if (g->ID == witcher) seen = g->Exe == "witcher3_dx12.exe";
  EXPECT_TRUE(seen);

  uint64_t ver = snapshot().ver;
  learnRunning(43, "other.exe");  // outside every game folder: marked, nothing changes
  learnRunning(44, "crashreporter.exe");  // a helper program is never a game's
  EXPECT_EQ(snapshot().ver, ver);
  EXPECT_EQ(exePathOf("other.exe"), "/elsewhere/other.exe");
  {
    std::lock_guard<std::mutex> l(fakeos::state().mu);
    fakeos::state().desk.processes[43] = root + "/Games/Witcher3/bin/other.exe";
  }
  learnRunning(43, "other.exe");  // already examined: returns at once
  EXPECT_EQ(exePathOf("other.exe"), "/elsewhere/other.exe");
  EXPECT_EQ(libGame(witcher)->Exe, "witcher3_dx12.exe");

  // The learned program outlives a rescan.
  scanLibrary();
  EXPECT_EQ(libGame(witcher)->Exe, "witcher3_dx12.exe");
  learnRunning(45, "");  // no name, nothing to learn
}

TEST(Learn, PickAndBoost) {
  fakeos::reset();
  std::string filter("Games (*.exe)\0*.exe\0\0", 21);
  EXPECT_EQ(pickFileOf(filter, "Pick the game's .exe"), "");  // cancelled
  {
    std::lock_guard<std::mutex> l(fakeos::state().mu);
    fakeos::state().pickAnswer = "C:\\Games\\x.exe";
  }
  EXPECT_EQ(pickFileOf(filter, "Pick the game's .exe"), "C:\\Games\\x.exe");
  boostPid(0);
  boostPid(7);
  boostPid(7);
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  ASSERT_EQ(fakeos::state().picks.size(), 2u);
  EXPECT_EQ(fakeos::state().picks[0], filter + "|Pick the game's .exe");
  EXPECT_EQ(fakeos::state().raised, std::vector<unsigned>{7});
}
