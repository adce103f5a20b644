// Keep running against the stand-in game (ombrel_fakegame.exe beside this
// program), which logs every activation message its window gets.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/services.h"
#include "games/keep.h"
#include "win/beside.h"

namespace {

std::vector<std::string> logLines(const std::wstring& path) {
  std::ifstream f(path.c_str());
  std::vector<std::string> r;
  for (std::string l; std::getline(f, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    r.push_back(l);
  }
  return r;
}

}  // namespace

// The game is kept from its first step in front, gets no messages while in
// front, the three in order while another window is, and none once removed.
TEST(KeepWin, KeptGameGetsTheMessagesOnlyWhileNotInFront) {
  std::wstring log = beside(L"keepgame.log");
  DeleteFileW(log.c_str());
  std::wstring cmd = L"\"" + beside(L"ombrel_fakegame.exe") + L"\" \"" + log + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  HWND game = nullptr;
  for (int i = 0; i < 100 && !game; i++, Sleep(50)) game = FindWindowW(L"OmbrelFakeGame", nullptr);
  ASSERT_NE(game, nullptr);
  Sleep(300);  // its own activation at start is logged
  const uintptr_t g = reinterpret_cast<uintptr_t>(game);
  const std::vector<std::string> names = {"ombrel_fakegame.exe"};

  om::keepTick(g, names);
  auto kept = om::keepList();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].exe, "ombrel_fakegame.exe");
  size_t inFront = logLines(log).size();
  om::keepTick(g, names);
  Sleep(300);
  EXPECT_EQ(logLines(log).size(), inFront) << "no messages while in front";

  // Another window in front (the desktop's handle stands for it).
  om::keepTick(reinterpret_cast<uintptr_t>(GetDesktopWindow()), names);
  Sleep(300);
  auto lines = logLines(log);
  ASSERT_EQ(lines.size(), inFront + 3);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
            (std::vector<std::string>{"activateapp 1", "ncactivate 1", "activate 1"}));

  om::unkeep("ombrel_fakegame.exe");
  om::keepTick(0, {});
  Sleep(300);
  EXPECT_EQ(logLines(log).size(), lines.size()) << "removed: no more messages";
  EXPECT_TRUE(om::keepList().empty());

  PostMessageW(game, WM_CLOSE, 0, 0);
  WaitForSingleObject(pi.hProcess, 5000);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  DeleteFileW(log.c_str());
}
