// Runs under Wine: the lazily bound procedure table.
#include <gtest/gtest.h>

#include <string>

#include "os/procs_win.h"

using namespace om::os::win;

TEST(Procs, EveryNameResolvesExceptTheAbsentLibraries) {
  int missing = 0;
  for (int i = 0; i < kProcCount; i++) {
    const ProcInfo& p = procInfo(i);
    std::string dll = p.dll;
    void* addr = procAddress(i);
    if (dll == "magnification.dll") {
      // Wine has no magnification library: the call fails, nothing else does.
      if (!addr) missing++;
      continue;
    }
    EXPECT_NE(addr, nullptr) << p.dll << " " << p.name;
  }
  EXPECT_EQ(kProcCount, 114);
  (void)missing;
}

TEST(Procs, MissingLibraryFailsOnlyItsCall) {
  EXPECT_EQ(systemProc(L"nvapi64.dll", "nvapi_QueryInterface"), nullptr);
  EXPECT_EQ(systemProc(L"user32.dll", "NoSuchProcedure"), nullptr);
  EXPECT_NE(WINPROC(GetCurrentProcessId), nullptr);
  EXPECT_EQ(WINPROC(GetCurrentProcessId)(), GetCurrentProcessId());
}
