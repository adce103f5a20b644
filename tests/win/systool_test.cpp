// Programs of the system folder run hidden, with their output read back from
// the console code page (cmd.exe stands in for powercfg, which Wine lacks).
#include <gtest/gtest.h>

#include "os/systool.h"

using om::os::runSystemTool;

TEST(SysTool, OutputExitCodeAndRefusals) {
  // "café": a letter outside ASCII comes back as UTF-8 whatever code page
  // the program wrote it in.
  auto r = runSystemTool("cmd.exe", {"/c", "echo caf\xC3\xA9 au lait"}, 20000);
  EXPECT_TRUE(r.ran);
  EXPECT_EQ(r.code, 0u);
  EXPECT_EQ(r.out, "caf\xC3\xA9 au lait\r\n");

  r = runSystemTool("cmd.exe", {"/c", "exit 3"}, 20000);
  EXPECT_TRUE(r.ran);
  EXPECT_EQ(r.code, 3u);

  EXPECT_FALSE(runSystemTool("no-such-tool.exe", {}, 20000).ran);
  EXPECT_FALSE(runSystemTool("..\\system32\\cmd.exe", {"/c", "exit 0"}, 20000).ran) << "a path is not a name";
}

TEST(SysTool, ProgramPastItsTimeIsEndedAndNotCounted) {
  // cmd counting to a hundred million takes far longer than half a second.
  auto r = runSystemTool("cmd.exe", {"/c", "for /l %i in (1,1,100000000) do @rem"}, 500);
  EXPECT_FALSE(r.ran);
}
