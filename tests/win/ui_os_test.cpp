// Runs under Wine: the platform side of the UI thread and the shared helpers.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "core/frame.h"
#include "core/tray.h"
#include "os/crypto.h"
#include "os/display.h"
#include "os/process.h"
#include "os/proclist.h"
#include "os/shell.h"
#include "os/window.h"

using namespace om;

// Exercises the Win32-backed helpers for windows, bitmaps, a frame timer, monitors, process names,
// data protection, random bytes and icons, and checks them against what Windows itself reports or
// against a round trip. The tests share no state, so their order does not matter, and the handles
// they open are released at the end of the same test. ASSERT guards a result that later lines
// depend on; EXPECT lets the test go on.
TEST(WinUi, OverlayWindowHasTheOverlayStyleAndTakesABitmap) {
  os::Window w = os::newOverlayWindow("TMX_TestOverlay");
  ASSERT_NE(w, nullptr);
  // The expected bits are WS_EX_NOACTIVATE, LAYERED, TOOLWINDOW, TRANSPARENT and TOPMOST together:
  // 0x08000000 + 0x80000 + 0x80 + 0x20 + 0x8. The mask drops the upper half of the 64-bit value.
  EXPECT_EQ(GetWindowLongPtrW(HWND(w), GWL_EXSTYLE) & 0xffffffff, 0x080800A8);
  EXPECT_EQ(GetWindowLongPtrW(HWND(w), GWL_STYLE) & WS_POPUP, WS_POPUP);
  // A second window of the same class: the failed re-registration does no harm.
  os::Window w2 = os::newOverlayWindow("TMX_TestOverlay");
  EXPECT_NE(w2, nullptr);

  os::Dib d = os::newDIB(64, 48);
  ASSERT_NE(d.bits, nullptr);
  std::memset(d.bits, 0x80, 64 * 48 * 4);
  os::present(w, d, 10, 20);
  os::show(w, true);
  EXPECT_TRUE(IsWindowVisible(HWND(w)));
  RECT r{};
  GetWindowRect(HWND(w), &r);
  // The position comes from the arguments of present, the width from the 64-pixel bitmap.
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.right - r.left, 64);
  os::show(w, false);
  EXPECT_FALSE(IsWindowVisible(HWND(w)));
  os::freeDIB(d);
  EXPECT_EQ(d.bits, nullptr);
  os::freeDIB(d);  // an empty record is fine
  // Calls on an absent window do nothing.
  os::present(nullptr, d, 0, 0);
  os::show(nullptr, true);
  os::raiseTopmost(nullptr);
  DestroyWindow(HWND(w));
  DestroyWindow(HWND(w2));
}

TEST(WinUi, FrameTimerRepeatsAndIsSetAgainOnlyForANewInterval) {
  os::FrameTimer t = os::openFrameTimer();
  ASSERT_NE(t.handle, nullptr);
  for (int i = 0; i < 3; i++) os::frameWait(t, 8);
  EXPECT_EQ(t.every, 8);  // the system took a repeating timer
  os::frameWait(t, 4);
  EXPECT_EQ(t.every, 4);
  os::closeFrameTimer(t);
  EXPECT_EQ(t.handle, nullptr);
  // Closing must reset the interval as well as the handle, or a reopened record would look as if
  // it were already set.
  EXPECT_EQ(t.every, 0);
}

TEST(WinUi, MonitorsArePrimaryFirst) {
  std::vector<Monitor> m = monitors();
  ASSERT_FALSE(m.empty());
  EXPECT_TRUE(m[0].Primary);
  EXPECT_GT(m[0].W, 0);
  EXPECT_GT(m[0].H, 0);
}

TEST(WinUi, ProcessNames) {
  std::string self = os::exeOfPid(GetCurrentProcessId());
  EXPECT_EQ(self, "ombrel_wintests.exe");
  EXPECT_EQ(os::exeOfPid(0xfffffff0u), "");
  auto all = os::runningExes();
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(std::count(all->begin(), all->end(), "ombrel_wintests.exe"), 1);
  EXPECT_EQ(std::count(all->begin(), all->end(), ""), 0);
}

TEST(WinUi, ProtectRoundTripsAndRefusesEmptyOrForeignData) {
  std::string secret = "token-\x01\x02-\xc3\xa9";
  // The flag picks the direction: false seals, true opens.
  auto sealed = os::protect(secret, false);
  ASSERT_TRUE(sealed.has_value());
  EXPECT_NE(*sealed, secret);
  auto back = os::protect(*sealed, true);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, secret);
  EXPECT_FALSE(os::protect("", false).has_value());
  EXPECT_FALSE(os::protect("not protected data", true).has_value());
}

TEST(WinUi, RandomBytesDiffer) {
  unsigned char a[32] = {}, b[32] = {};
  ASSERT_TRUE(os::randomBytes(a, sizeof a));
  ASSERT_TRUE(os::randomBytes(b, sizeof b));
  EXPECT_NE(std::memcmp(a, b, sizeof a), 0);
}

TEST(WinUi, WithoutTheIconResourceTheDrawnIconIsUsed) {
  // This test program carries no icon resource.
  EXPECT_EQ(os::resourceIcon(), nullptr);
  HICON icon = HICON(logoIcon());
  ASSERT_NE(icon, nullptr);
  ICONINFO ii{};
  // GetIconInfo hands out copies of both bitmaps, so they are deleted below apart from the icon.
  ASSERT_TRUE(GetIconInfo(icon, &ii));
  EXPECT_TRUE(ii.fIcon);
  BITMAP bm{};
  GetObjectW(ii.hbmColor, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 32);
  EXPECT_EQ(bm.bmHeight, 32);
  DeleteObject(ii.hbmColor);
  DeleteObject(ii.hbmMask);
  DestroyIcon(icon);
}

TEST(WinUi, TextsHoldingAZeroByteRunAndOpenNothing) {
  using namespace std::string_literals;
  std::string sys = "C:\\windows\\system32\\cmd.exe";
  // The s suffix keeps the bytes after the zero in the std::string. A Win32 call reading a
  // zero-terminated string would see just the part before it, here the path of cmd.exe.
  EXPECT_FALSE(os::startProgram("C:\\windows\\system32\\cmd.exe\0.txt"s, {"/c", "exit"}, true));
  EXPECT_FALSE(os::startProgram(sys, {"/c exit\0 & calc"s}, true));
  EXPECT_FALSE(os::shellOpen("C:\\windows\\system32\\cmd.exe\0.txt"s));
  EXPECT_FALSE(os::shellOpen("https://example.com/", "\0x"s));
}
