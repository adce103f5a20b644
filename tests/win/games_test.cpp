// Runs under Wine: the platform calls of the game library.
#include <gtest/gtest.h>

#include <windows.h>

#include "base/sha2.h"
#include "games/library.h"
#include "os/files.h"
#include "os/icon.h"
#include "os/process.h"
#include "os/registry.h"

using namespace om;

TEST(GamesWin, GameIdsHashTheLowerCasedName) {
  auto d = sha256("abc");
  EXPECT_EQ(d[0], 0xba);
  EXPECT_EQ(d[31], 0xad);
  EXPECT_EQ(gid("ABC"), "ba7816bf8f01");
  std::string big(1 << 20, 'a');
  EXPECT_EQ(gid(big), gid(std::string(1 << 20, 'A')));
}

TEST(GamesWin, RegistrySubkeysAndText) {
  const std::string key = "Software\\OmbrelTest\\Games";
  ASSERT_TRUE(os::regSetString(os::Hive::CurrentUser, key + "\\b", "name", "B"));
  ASSERT_TRUE(os::regSetDword(os::Hive::CurrentUser, key + "\\a", "n", 42));
  auto subs = os::regSubkeys(os::Hive::CurrentUser, key, 5000);
  ASSERT_EQ(subs.size(), 2u);
  EXPECT_EQ(os::regGetText(os::Hive::CurrentUser, key + "\\a", "n").value_or(""), "42");
  EXPECT_EQ(os::regGetText(os::Hive::CurrentUser, key + "\\b", "name").value_or(""), "B");
  EXPECT_EQ(os::regSubkeys(os::Hive::CurrentUser, key, 1).size(), 1u);
  EXPECT_TRUE(os::regSubkeys(os::Hive::CurrentUser, "Software\\OmbrelTest\\Missing", 10).empty());
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\OmbrelTest");
}

TEST(GamesWin, RegistryTextLimitsAndZeroBytes) {
  const std::string key = "Software\\OmbrelTest\\Limits";
  // A text value is read up to 65,536 bytes (32,767 characters and the zero).
  ASSERT_TRUE(os::regSetString(os::Hive::CurrentUser, key, "fits", std::string(32767, 'x')));
  ASSERT_TRUE(os::regSetString(os::Hive::CurrentUser, key, "over", std::string(32768, 'x')));
  EXPECT_EQ(os::regGetString(os::Hive::CurrentUser, key, "fits").value_or("").size(), 32767u);
  EXPECT_FALSE(os::regGetString(os::Hive::CurrentUser, key, "over").has_value());
  // A zero byte would cut a name short and name something else: refused.
  const std::string zero(1, '\0');
  EXPECT_FALSE(os::regSetString(os::Hive::CurrentUser, key, "fits" + zero + "x", "y"));
  EXPECT_FALSE(os::regSetString(os::Hive::CurrentUser, key, "z", "a" + zero + "b"));
  EXPECT_FALSE(os::regGetString(os::Hive::CurrentUser, key, "fits" + zero + "x").has_value());
  EXPECT_FALSE(os::regGetString(os::Hive::CurrentUser, key + zero + "x", "fits").has_value());
  EXPECT_TRUE(os::regSubkeys(os::Hive::CurrentUser, "Software\\OmbrelTest" + zero + "x", 10).empty());
  std::string kernel = os::joinPath(os::systemDir(), "kernel32.dll");
  EXPECT_TRUE(os::isFile(kernel));
  EXPECT_FALSE(os::isFile(kernel + zero + ".txt"));
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\OmbrelTest");
}

TEST(GamesWin, FolderListingAndSizes) {
  std::string sys = os::systemDir();
  std::vector<os::DirEntry> entries;
  ASSERT_TRUE(os::listDir(sys, entries));
  bool sawNotepad = false;
  for (size_t i = 1; i < entries.size(); i++) EXPECT_LT(entries[i - 1].name, entries[i].name);
  for (const auto& e : entries)
    if (e.name == "notepad.exe") sawNotepad = e.sizeOK && e.size > 0 && !e.dir;
  EXPECT_TRUE(sawNotepad);
  EXPECT_TRUE(fileOK(os::joinPath(sys, "notepad.exe")));
  EXPECT_FALSE(fileOK(sys));
  EXPECT_TRUE(os::fileMTime(os::joinPath(sys, "notepad.exe")).has_value());
  EXPECT_EQ(os::driveRoot('C'), "C:\\");
  EXPECT_EQ(os::driveRoot('Q'), "");
}

TEST(GamesWin, ProgramIconAndOwnProcess) {
  std::vector<uint8_t> bgra;
  std::string notepad = os::joinPath(os::systemDir(), "notepad.exe");
  if (os::exeIconBGRA(notepad, 256, bgra)) {
    EXPECT_EQ(bgra.size(), 256u * 256u * 4u);
  }
  EXPECT_FALSE(os::exeIconBGRA(os::joinPath(os::systemDir(), "no-such.exe"), 256, bgra));
  std::string self = fullPathOfPid(GetCurrentProcessId());
  EXPECT_NE(self.find("ombrel_wintests.exe"), std::string::npos) << self;
  EXPECT_EQ(fullPathOfPid(0xFFFFFFF0u), "");
}
