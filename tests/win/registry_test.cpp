// Runs under Wine: the registry helpers against the real registry.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "os/registry.h"

using namespace om::os;

namespace {
// Writes values and subkeys under one key of the current user and reads them back through the
// helpers. Both tests use this same key and delete it first and last, so leftovers of a run that
// stopped early do not count, but they must not run at the same time.
const std::string kBase = "Software\\TALMERIC-Ombrel-Test";
}

TEST(WinRegistry, TextDwordAndSizeLimit) {
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\TALMERIC-Ombrel-Test");
  ASSERT_TRUE(regSetDword(Hive::CurrentUser, kBase, "n", 10));
  // A number read as text comes back in decimal.
  EXPECT_EQ(regGetString(Hive::CurrentUser, kBase, "n"), "10");
  EXPECT_EQ(regGetDword(Hive::CurrentUser, kBase, "n"), 10u);
  ASSERT_TRUE(regSetString(Hive::CurrentUser, kBase, "s", "caf\xc3\xa9 %PATH%"));
  // The percent signs come back as written: the variable is not expanded.
  EXPECT_EQ(regGetString(Hive::CurrentUser, kBase, "s"), "caf\xc3\xa9 %PATH%");
  ASSERT_TRUE(regSetString(Hive::CurrentUser, kBase, "big", std::string(35000, 'x')));  // 70,002 bytes
  // Storing the long value succeeds; it is the read that refuses it.
  EXPECT_FALSE(regGetString(Hive::CurrentUser, kBase, "big").has_value());
  EXPECT_FALSE(regGetString(Hive::CurrentUser, kBase, "missing").has_value());
  EXPECT_FALSE(regGetString(Hive::CurrentUser, kBase + "\\nokey", "s").has_value());
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\TALMERIC-Ombrel-Test");
}

TEST(WinRegistry, SubkeysStopAt5000) {
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\TALMERIC-Ombrel-Test");
  // A thousand more than the limit, so the list must be cut short.
  for (int i = 0; i < 6000; i++) {
    HKEY k;
    std::wstring p = L"Software\\TALMERIC-Ombrel-Test\\k" + std::to_wstring(i);
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, p.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(k);
  }
  auto names = regSubkeys(Hive::CurrentUser, kBase);
  EXPECT_EQ(names.size(), 5000u);
  EXPECT_TRUE(regSubkeys(Hive::CurrentUser, kBase + "\\nokey").empty());
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\TALMERIC-Ombrel-Test");
}
