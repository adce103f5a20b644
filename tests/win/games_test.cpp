// Runs under Wine: the platform calls of the game library.
#include <gtest/gtest.h>

#include <windows.h>
#include <winioctl.h>

#include <string>

#include "base/sha2.h"
#include "core/services.h"
#include "games/library.h"
#include "games/perf.h"
#include "games/replay.h"
#include "os/files.h"
#include "os/icon.h"
#include "os/process.h"
#include "os/registry.h"

using namespace om;

TEST(GamesWin, GameIdsHashTheLowerCasedName) {
  auto d = sha256("abc");
  // These are the first and last bytes of the standard SHA-256 test value for "abc".
  EXPECT_EQ(d[0], 0xba);
  EXPECT_EQ(d[31], 0xad);
  // The id is the first 6 bytes of the digest as 12 hex digits. "ABC" gives the digest of "abc",
  // so the case of a file name does not matter.
  EXPECT_EQ(gid("ABC"), "ba7816bf8f01");
  // Lower-casing must also hold over the whole of a very long name, here 1 MiB.
  std::string big(1 << 20, 'a');
  EXPECT_EQ(gid(big), gid(std::string(1 << 20, 'A')));
}

TEST(GamesWin, RegistrySubkeysAndText) {
  const std::string key = "Software\\OmbrelTest\\Games";
  ASSERT_TRUE(os::regSetString(os::Hive::CurrentUser, key + "\\b", "name", "B"));
  ASSERT_TRUE(os::regSetDword(os::Hive::CurrentUser, key + "\\a", "n", 42));
  auto subs = os::regSubkeys(os::Hive::CurrentUser, key, 5000);
  ASSERT_EQ(subs.size(), 2u);
  // A number value is returned as decimal text, so callers can read both kinds the same way.
  EXPECT_EQ(os::regGetText(os::Hive::CurrentUser, key + "\\a", "n").value_or(""), "42");
  EXPECT_EQ(os::regGetText(os::Hive::CurrentUser, key + "\\b", "name").value_or(""), "B");
  // The last argument limits how many subkeys are returned, even though two exist.
  EXPECT_EQ(os::regSubkeys(os::Hive::CurrentUser, key, 1).size(), 1u);
  EXPECT_TRUE(os::regSubkeys(os::Hive::CurrentUser, "Software\\OmbrelTest\\Missing", 10).empty());
  // The count of exactly two above needs a key without leftovers, so the whole test tree is
  // removed.
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\OmbrelTest");
}

TEST(GamesWin, RegistryTextLimitsAndZeroBytes) {
  const std::string key = "Software\\OmbrelTest\\Limits";
  // A text value is read up to 65,536 bytes (32,767 characters and the zero).
  ASSERT_TRUE(os::regSetString(os::Hive::CurrentUser, key, "fits", std::string(32767, 'x')));
  // 32,768 characters and the zero take 65,538 bytes, two over the limit. Writing them works; only
  // reading them back is refused.
  ASSERT_TRUE(os::regSetString(os::Hive::CurrentUser, key, "over", std::string(32768, 'x')));
  EXPECT_EQ(os::regGetString(os::Hive::CurrentUser, key, "fits").value_or("").size(), 32767u);
  EXPECT_FALSE(os::regGetString(os::Hive::CurrentUser, key, "over").has_value());
  // A zero byte would cut a name short and name something else: refused.
  const std::string zero(1, '\0');
  // Cut at the zero byte, this name would be "fits" and the call would overwrite the value stored
  // above.
  EXPECT_FALSE(os::regSetString(os::Hive::CurrentUser, key, "fits" + zero + "x", "y"));
  EXPECT_FALSE(os::regSetString(os::Hive::CurrentUser, key, "z", "a" + zero + "b"));
  // "fits" exists, so a name cut short would find a value here. Getting none shows that the whole
  // name was examined.
  EXPECT_FALSE(os::regGetString(os::Hive::CurrentUser, key, "fits" + zero + "x").has_value());
  EXPECT_FALSE(os::regGetString(os::Hive::CurrentUser, key + zero + "x", "fits").has_value());
  // The shortened key exists and has the subkey "Limits", so an empty list can only come from the
  // refusal.
  EXPECT_TRUE(os::regSubkeys(os::Hive::CurrentUser, "Software\\OmbrelTest" + zero + "x", 10).empty());
  std::string kernel = os::joinPath(os::systemDir(), "kernel32.dll");
  EXPECT_TRUE(os::isFile(kernel));
  // The same rule for paths: cut at the zero byte, this would name the existing kernel32.dll.
  EXPECT_FALSE(os::isFile(kernel + zero + ".txt"));
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\OmbrelTest");
}

TEST(GamesWin, FolderListingAndSizes) {
  std::string sys = os::systemDir();
  std::vector<os::DirEntry> entries;
  ASSERT_TRUE(os::listDir(sys, entries));
  bool sawNotepad = false;
  // Each name must be greater than the one before it, which proves both the sorting and that no
  // name is listed twice.
  for (size_t i = 1; i < entries.size(); i++) EXPECT_LT(entries[i - 1].name, entries[i].name);
  for (const auto& e : entries)
    if (e.name == "notepad.exe") sawNotepad = e.sizeOK && e.size > 0 && !e.dir;
  EXPECT_TRUE(sawNotepad);
  EXPECT_TRUE(fileOK(os::joinPath(sys, "notepad.exe")));
  // A folder exists but does not count as a file.
  EXPECT_FALSE(fileOK(sys));
  EXPECT_TRUE(os::fileMTime(os::joinPath(sys, "notepad.exe")).has_value());
  EXPECT_EQ(os::driveRoot('C'), "C:\\");
  EXPECT_EQ(os::driveRoot('Q'), "");
}

TEST(GamesWin, ProgramIconAndOwnProcess) {
  std::vector<uint8_t> bgra;
  std::string notepad = os::joinPath(os::systemDir(), "notepad.exe");
  // An icon may not be available here, so its absence is accepted; when there is one, it must fill
  // 256 by 256 pixels of 4 bytes.
  if (os::exeIconBGRA(notepad, 256, bgra)) {
    EXPECT_EQ(bgra.size(), 256u * 256u * 4u);
  }
  EXPECT_FALSE(os::exeIconBGRA(os::joinPath(os::systemDir(), "no-such.exe"), 256, bgra));
  std::string self = fullPathOfPid(GetCurrentProcessId());
  EXPECT_NE(self.find("ombrel_wintests.exe"), std::string::npos) << self;
  // No process has this id, and the answer is an empty path.
  EXPECT_EQ(fullPathOfPid(0xFFFFFFF0u), "");
}

namespace {

// A mount-point junction LINK -> TARGET, as the system's own tools make it.
bool makeJunction(const std::wstring& link, const std::wstring& target) {
  // A junction is an empty folder that carries a reparse point, so the folder is made first and
  // the link data is attached to it.
  if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
  // Backup semantics are needed to open a folder at all, and the reparse flag opens the folder
  // itself and not what it may lead to.
  HANDLE h = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  std::wstring sub = L"\\??\\" + target;
  const size_t subBytes = sub.size() * 2, printBytes = target.size() * 2;
  // An 8-byte header, four 16-bit fields, then both names with a 2-byte zero each. For the target
  // "C:\x" the names take 16 and 8 bytes, so the buffer has 44.
  std::string buf(8 + 8 + subBytes + 2 + printBytes + 2, '\0');
  // Stores the low byte first: 0x1234 becomes 34 12.
  auto put16 = [&](size_t at, size_t v) {
    buf[at] = char(v & 0xFF);
    buf[at + 1] = char((v >> 8) & 0xFF);
  };
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  memcpy(&buf[0], &tag, 4);
  // The length leaves out the 8-byte header, so a 44-byte buffer stores 36 here.
  put16(4, buf.size() - 8);                    // data length
  put16(8, 0);                                 // substitute name offset
  put16(10, subBytes);                         // substitute name length
  // Name offsets count from byte 16, where the names begin. With a 16-byte substitute name the
  // print name starts at 18, just past its zero.
  put16(12, subBytes + 2);                     // print name offset
  put16(14, printBytes);                       // print name length
  memcpy(&buf[16], sub.data(), subBytes);
  memcpy(&buf[16 + subBytes + 2], target.data(), printBytes);
  DWORD got = 0;
  BOOL ok = DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, buf.data(), DWORD(buf.size()), nullptr, 0, &got, nullptr);
  CloseHandle(h);
  // Without the link data this would stay behind as an ordinary folder, so it is removed.
  if (!ok) RemoveDirectoryW(link.c_str());
  return ok;
}

// Makes a small file and sets its last write time back, so that the temp clean-up takes it for an
// old one.
void oldFile(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  WriteFile(h, "old", 3, &n, nullptr);
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER t{{now.dwLowDateTime, now.dwHighDateTime}};
  // File times count in units of 100 nanoseconds, 10,000,000 to the second.
  t.QuadPart -= 48ull * 3600 * 10000000;  // two days ago
  FILETIME old{t.LowPart, t.HighPart};
  SetFileTime(h, nullptr, nullptr, &old);
  CloseHandle(h);
}

}  // namespace

// The temp clean-up and the clip walk never go through a junction: the old
// file behind it stays, the clip behind it is not listed, and the junction
// itself stays. A link ends the clean-up's walk of its folder, so the tree's
// link is named to come last. Wine 8 makes no junction; the replay step checks
// the same against a folder link, which Wine reports as a reparse point.
TEST(GamesWin, TempCleanUpAndClipWalkNeverEnterAJunction) {
  wchar_t tmp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, tmp);
  std::wstring temp = tmp;
  // GetTempPathW ends the path with a backslash, which would be doubled when the names below are
  // added.
  if (!temp.empty() && temp.back() == L'\\') temp.pop_back();
  ASSERT_TRUE(cleanableTemp(std::string(temp.begin(), temp.end()))) << "the temp folder is not cleanable here";
  wchar_t drive[MAX_PATH] = {};
  GetWindowsDirectoryW(drive, MAX_PATH);
  // Takes the drive root from the Windows folder, such as "C:\" from "C:\windows", so the target
  // lies outside the temp folder and can be reached only through the links.
  std::wstring outside = std::wstring(drive).substr(0, 3) + L"ombrel-junction-target";
  std::wstring tree = temp + L"\\ombrel-junction", link = tree + L"\\zz-link";
  std::wstring captures = tree + L"\\Captures", clipLink = captures + L"\\linked";
  CreateDirectoryW(outside.c_str(), nullptr);
  CreateDirectoryW(tree.c_str(), nullptr);
  CreateDirectoryW(captures.c_str(), nullptr);
  oldFile(outside + L"\\precious.doc");
  oldFile(tree + L"\\stale.tmp");
  HANDLE clip = CreateFileW((outside + L"\\behind.mp4").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  CloseHandle(clip);
  // The links go first: removing a junction takes away the link and leaves its target. Files go
  // before their folders, since RemoveDirectoryW needs an empty one. Parts that were never made
  // just fail to delete.
  auto cleanUp = [&] {
    RemoveDirectoryW(link.c_str());
    RemoveDirectoryW(clipLink.c_str());
    DeleteFileW((outside + L"\\precious.doc").c_str());
    DeleteFileW((outside + L"\\behind.mp4").c_str());
    RemoveDirectoryW(outside.c_str());
    DeleteFileW((tree + L"\\stale.tmp").c_str());
    RemoveDirectoryW(captures.c_str());
    RemoveDirectoryW(tree.c_str());
  };
  if (!makeJunction(link, outside) || !makeJunction(clipLink, outside)) {
    // Read before cleanUp, whose own calls can change the last error.
    DWORD err = GetLastError();
    cleanUp();
    GTEST_SKIP() << "this Wine makes no junction (FSCTL_SET_REPARSE_POINT failed, error " << err << ")";
  }
  // The clip walk: "My Video" names the tree, so its Captures holds the link.
  // The value is put back as it was, type and all.
  const wchar_t* shellKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
  // The size is in bytes, 2048 for 1024 characters. The call replaces it with the size of the
  // stored value, which the restore below passes on.
  DWORD type = 0, size = sizeof(wchar_t) * 1024;
  std::wstring was(1024, L'\0');
  // RRF_NOEXPAND keeps variables such as %USERPROFILE% as written, so the restore does not turn
  // them into fixed paths.
  bool had = RegGetValueW(HKEY_CURRENT_USER, shellKey, L"My Video", RRF_RT_ANY | RRF_NOEXPAND, &type, was.data(),
                          &size) == ERROR_SUCCESS;
  RegSetKeyValueW(HKEY_CURRENT_USER, shellKey, L"My Video", REG_SZ, tree.c_str(), DWORD((tree.size() + 1) * 2));
  scanClips(false);
  auto [clips, busy] = clipList();
  // Restored before any check, and deleted when there was no value before, so the user's setting
  // does not keep pointing at the test tree.
  if (had) RegSetKeyValueW(HKEY_CURRENT_USER, shellKey, L"My Video", type, was.data(), size);
  else RegDeleteKeyValueW(HKEY_CURRENT_USER, shellKey, L"My Video");
  EXPECT_TRUE(clips.empty()) << clips.size() << " clip(s), the first " << (clips.empty() ? "" : clips[0].path);

  TempClean c = cleanTemp();
  // At least one, because the clean-up works on the real temp folder and may find other old files
  // there.
  EXPECT_GE(c.files, 1);
  // The stale file is gone, so the clean-up did enter the tree; only then does the survival of the
  // equally old file behind the link mean anything.
  EXPECT_EQ(GetFileAttributesW((tree + L"\\stale.tmp").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesW((outside + L"\\precious.doc").c_str()), INVALID_FILE_ATTRIBUTES);
  // Both links must still exist and still be reparse points, not removed or turned into ordinary
  // folders.
  for (const std::wstring& l : {link, clipLink}) {
    DWORD a = GetFileAttributesW(l.c_str());
    EXPECT_TRUE(a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT)) << a;
  }
  cleanUp();
}
