#include <gtest/gtest.h>

#include "core/services.h"
#include "fakeos.h"
#include "games/keep.h"
#include "os/fake_sys_host.h"
#include "os/winmsg_host.h"

using namespace om;

namespace {

// Windows 1..4: a game, a second window of it, a browser, this program.
struct KeepDesk : ::testing::Test {
  void SetUp() override {
    fakeos::reset();
    fakewin::reset();
    fakeos::desk([](fakeos::Desktop& d) {
      d.processes = {{10, "C:\\Games\\hl.exe"}, {20, "C:\\Apps\\msedge.exe"}, {4242, "C:\\Ombrel\\ombrel.exe"}};
    });
    {
      std::lock_guard<std::mutex> s(fakeos::sysFake().mu);
      fakeos::sysFake().ownPid = 4242;
    }
    std::lock_guard<std::mutex> l(fakewin::state().mu);
    fakewin::state().windows = {{1, 10}, {2, 10}, {3, 20}, {4, 4242}};
    for (const auto& k : keepList()) unkeep(k.exe);
  }
  std::vector<fakewin::Posted> takePosted() {
    std::lock_guard<std::mutex> l(fakewin::state().mu);
    return std::exchange(fakewin::state().posted, {});
  }
};

}  // namespace

TEST_F(KeepDesk, ToggleRefusesBrowsersAndItselfAndFlipsAGame) {
  struct {
    uintptr_t wnd;
    bool ok, on;
    const char* exe;
  } steps[] = {
      {3, false, false, "msedge.exe"}, {4, false, false, ""}, {0, false, false, ""},
      {1, true, true, "hl.exe"},       {1, true, false, "hl.exe"},
  };
  for (const auto& s : steps) {
    KeepToggle t = toggleKeepOf(s.wnd);
    EXPECT_EQ(t.ok, s.ok) << s.wnd;
    EXPECT_EQ(t.on, s.on) << s.wnd;
    EXPECT_EQ(t.exe, s.exe) << s.wnd;
  }
  EXPECT_TRUE(keepList().empty());
}

TEST_F(KeepDesk, KeptGameGetsTheMessagesOnlyWhileNotInFront) {
  std::vector<std::string> names = {"hl.exe"};
  keepTick(1, names);  // the game comes in front: kept, no messages
  EXPECT_TRUE(takePosted().empty());
  ASSERT_EQ(keepList().size(), 1u);

  keepTick(3, names);  // the browser in front
  auto p = takePosted();
  ASSERT_EQ(p.size(), 3u);
  unsigned order[] = {0x1C, 0x86, 0x06};
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(p[i].h, 1u);
    EXPECT_EQ(p[i].msg, order[i]);
    EXPECT_EQ(p[i].w, 1u);
    EXPECT_EQ(p[i].l, 0);
  }

  keepTick(2, names);  // its second window in front: both kept, the first told
  EXPECT_EQ(keepList().size(), 2u);
  EXPECT_EQ(takePosted().size(), 3u);

  {
    std::lock_guard<std::mutex> l(fakewin::state().mu);
    fakewin::state().windows.erase(1);  // closed
  }
  EXPECT_EQ(keepList().size(), 1u);
  unkeep("hl.exe");  // the panel removes the program: all its windows go
  EXPECT_TRUE(keepList().empty());
  keepTick(3, {});
  EXPECT_TRUE(takePosted().empty());
}
