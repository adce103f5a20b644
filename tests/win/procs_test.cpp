// Runs under Wine: the lazily bound procedure table.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "os/procs_win.h"

using namespace om::os::win;

// Walks the whole procedure table by index, checking that no library and name pair appears twice
// and that each entry resolves, with one library excused. The second test looks up procedures
// directly and calls one through the WINPROC macro.
TEST(Procs, EveryNameResolvesExceptTheAbsentLibraries) {
  int missing = 0;
  std::set<std::string> seen;
  for (int i = 0; i < kProcCount; i++) {
    const ProcInfo& p = procInfo(i);
    std::string dll = p.dll;
    EXPECT_TRUE(seen.insert(dll + "!" + p.name).second) << "listed twice: " << p.dll << " " << p.name;
    void* addr = procAddress(i);
    if (dll == "magnification.dll") {
      // Wine has no magnification library: the call fails, nothing else does.
      if (!addr) missing++;
      continue;
    }
    EXPECT_NE(addr, nullptr) << p.dll << " " << p.name;
  }
  EXPECT_GT(kProcCount, 100);
  (void)missing;
}

TEST(Procs, MissingLibraryFailsOnlyItsCall) {
  EXPECT_EQ(systemProc(L"nvapi64.dll", "nvapi_QueryInterface"), nullptr);
  // Here the library exists and only the name is unknown; the result is null as well.
  EXPECT_EQ(systemProc(L"user32.dll", "NoSuchProcedure"), nullptr);
  EXPECT_NE(WINPROC(GetCurrentProcessId), nullptr);
  EXPECT_EQ(WINPROC(GetCurrentProcessId)(), GetCurrentProcessId());
}
