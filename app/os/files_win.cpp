/*
 * Implements the os/files.h calls with the Win32 API, turning each path into a wide string with
 * u16 and names back with u8. Reads share one route: openShared opens the file, readInto loops
 * until the buffer is full or the file ends, and closeFile closes it. Some functions are looked up
 * through WINPROC and tested before use, others are called directly. listDir and fileMTime turn
 * write times into Unix seconds with the same arithmetic.
 */
#include <windows.h>
#include <shlobj.h>

#include <algorithm>

#include "os/files.h"
#include "os/procs_win.h"
#include "os/wide_win.h"

namespace om::os {

using win::u16;
using win::u8;

std::string envVar(const char* name) {
  std::wstring wname = u16(name);
  // Without a buffer the call returns the length including the closing null, 4 for "abc". The
  // second call returns 3, and the resize drops the null. An unset variable gives 0 here.
  DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
  if (n == 0) return {};
  std::wstring v(n, L'\0');
  n = GetEnvironmentVariableW(wname.c_str(), v.data(), n);
  v.resize(n);
  return u8(v);
}

std::string userConfigDir() {
  PWSTR p = nullptr;
  std::string r;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &p))) r = u8(p);
  // Tested apart from the success branch, because the caller has to free the buffer whether or not
  // the call succeeded.
  if (p)
    if (auto freeMem = WINPROC(CoTaskMemFree)) freeMem(p);
  return r;
}

char pathSep() { return '\\'; }

std::string joinPath(std::string_view a, std::string_view b) {
  std::string r(a);
  if (!r.empty() && r.back() != '\\' && r.back() != '/') r += '\\';
  r += b;
  return r;
}

bool isDir(const std::string& path) {
  DWORD a = GetFileAttributesW(u16(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool isFile(const std::string& path) {
  DWORD a = GetFileAttributesW(u16(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool makeDirs(const std::string& path, bool) {
  // Folders under the user's profile already carry owner-only rights.
  if (path.empty()) return false;
  if (isDir(path)) return true;
  size_t cut = path.find_last_of("\\/");
  // CreateDirectoryW makes one level only, so the parents come first. For C:\a\b this tries C:\a,
  // whose own separator follows the colon and ends the recursion. A parent's failure needs no test
  // here, since the create below then fails too.
  if (cut != std::string::npos && cut > 0 && path[cut - 1] != ':') makeDirs(path.substr(0, cut), false);
  return CreateDirectoryW(u16(path).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool renamePath(const std::string& from, const std::string& to) {
  // Replaces an existing target, unlike renameNew. Write-through holds the return back until the
  // move has reached the disk.
  return MoveFileExW(u16(from).c_str(), u16(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

bool removeFile(const std::string& path) { return DeleteFileW(u16(path).c_str()); }

namespace {

// Opens an existing file to read, shared with writers and deletion so that a
// file another program holds open can still be read; INVALID_HANDLE_VALUE
// when it cannot be opened.
HANDLE openShared(const std::string& path, DWORD access, DWORD flags) {
  auto open = WINPROC(CreateFileW);
  // CloseHandle is looked up before anything is opened, because closeFile calls it without a test.
  if (!open || !WINPROC(CloseHandle)) return INVALID_HANDLE_VALUE;
  return open(u16(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
              OPEN_EXISTING, flags, nullptr);
}

void closeFile(HANDLE h) { WINPROC(CloseHandle)(h); }

// Reads into out until it is full or the file ends; `got` counts the bytes
// read so far. False when a read fails.
bool readInto(HANDLE h, std::string& out, size_t& got) {
  auto read = WINPROC(ReadFile);
  if (!read) return false;
  got = 0;
  while (got < out.size()) {
    DWORD n = 0;
    // ReadFile takes a 32-bit count, so a large buffer is filled in pieces of at most 1 GiB; 2.5
    // GiB takes at least three reads.
    DWORD want = DWORD(std::min<size_t>(out.size() - got, 1u << 30));
    if (!read(h, out.data() + got, want, &n, nullptr)) return false;
    // Success with zero bytes means the end of the file. The caller judges a short count: readFile
    // refuses it, readFilePart cuts its buffer to it.
    if (n == 0) break;
    got += n;
  }
  return true;
}

}  // namespace

bool readFile(const std::string& path, std::string& out, size_t maxBytes) {
  HANDLE h = openShared(path, GENERIC_READ, FILE_ATTRIBUTE_NORMAL);
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  // Decided before out is touched, so a file that is too large leaves the caller's string as it
  // was.
  bool ok = GetFileSizeEx(h, &size) && uint64_t(size.QuadPart) <= maxBytes;
  if (ok) {
    out.assign(size_t(size.QuadPart), '\0');
    size_t got = 0;
    ok = readInto(h, out, got) && got == out.size();
  }
  closeFile(h);
  return ok;
}

bool writeFile(const std::string& path, std::string_view data, bool) {
  auto open = WINPROC(CreateFileW);
  auto write = WINPROC(WriteFile);
  auto close = WINPROC(CloseHandle);
  if (!open || !write || !close) return false;
  // Share mode 0 keeps others from opening the file during the write. CREATE_ALWAYS empties an
  // existing file at once, so a later failure does not bring the old content back.
  HANDLE h = open(u16(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  size_t done = 0;
  while (ok && done < data.size()) {
    DWORD n = 0;
    DWORD want = DWORD(std::min<size_t>(data.size() - done, 1u << 30));
    // A short write ends the loop as a failure.
    ok = write(h, data.data() + done, want, &n, nullptr) && n == want;
    done += n;
  }
  ok = FlushFileBuffers(h) && ok;
  close(h);
  return ok;
}

std::string selfExePath() {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), DWORD(buf.size()));
    if (n == 0) return {};
    // When the buffer is too small the path is cut and n equals the buffer size, so only a smaller
    // n proves that it fitted. The size then doubles, from 260 to 520 and on.
    if (n < buf.size()) {
      buf.resize(n);
      return u8(buf);
    }
    buf.resize(buf.size() * 2);
  }
}

bool readFilePart(const std::string& path, std::string& out, size_t maxBytes) {
  HANDLE h = openShared(path, GENERIC_READ, FILE_ATTRIBUTE_NORMAL);
  if (h == INVALID_HANDLE_VALUE) return false;
  out.assign(maxBytes, '\0');
  size_t got = 0;
  bool ok = readInto(h, out, got);
  // After a failed read this keeps the bytes that arrived before it, though the call returns
  // false.
  out.resize(got);
  closeFile(h);
  return ok;
}

bool listDir(const std::string& path, std::vector<DirEntry>& out, size_t max) {
  out.clear();
  WIN32_FIND_DATAW fd;
  std::wstring pattern = u16(joinPath(path, "*"));
  HANDLE h = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr,
                              FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) return false;
  do {
    std::wstring_view wn(fd.cFileName);
    // In a do-while, continue jumps to the FindNextFileW condition, so a skipped entry still moves
    // the search on.
    if (wn == L"." || wn == L"..") continue;
    if (out.size() >= max) break;
    DirEntry e;
    e.name = u8(wn);
    e.dir = fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    e.reparse = fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
    if (!e.dir) {
      if (e.reparse) {
        // The find record describes the link itself, so the size is fetched through fileSize,
        // which opens the target. Links get no write time.
        if (auto s = fileSize(joinPath(path, e.name))) e.size = *s, e.sizeOK = true;
      } else {
        e.size = (uint64_t(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
        e.sizeOK = true;
        uint64_t t = (uint64_t(fd.ftLastWriteTime.dwHighDateTime) << 32) | fd.ftLastWriteTime.dwLowDateTime;
        // Units of 100 ns since 1601 become seconds, and the 11644473600 seconds from 1601 to 1970
        // come off: a t of 116444736000000000 gives 0.
        e.mtime = int64_t(t / 10000000ULL) - 11644473600LL;
        e.mtimeOK = true;
      }
    }
    out.push_back(std::move(e));
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return true;
}

std::optional<uint64_t> fileSize(const std::string& path) {
  // Opening the file follows links, so a linked file reports its target's size.
  HANDLE h = openShared(path, FILE_READ_ATTRIBUTES, FILE_FLAG_BACKUP_SEMANTICS);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  std::optional<uint64_t> r;
  // The backup flag lets folders open as well, so they are turned away here by their attribute.
  if (GetFileInformationByHandle(h, &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    r = (uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  closeFile(h);
  return r;
}

std::optional<int64_t> fileMTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA d{};
  if (!GetFileAttributesExW(u16(path).c_str(), GetFileExInfoStandard, &d)) return std::nullopt;
  uint64_t t = (uint64_t(d.ftLastWriteTime.dwHighDateTime) << 32) | d.ftLastWriteTime.dwLowDateTime;
  return int64_t(t / 10000000ULL) - 11644473600LL;
}

std::string driveRoot(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = char(letter - 32);
  // Bit 0 of the mask is drive A, so 'C' tests bit 2. The range tests come first because they keep
  // the shift within 0 to 25.
  if (letter < 'A' || letter > 'Z' || !(GetLogicalDrives() & (1u << (letter - 'A')))) return "";
  return std::string(1, letter) + ":\\";
}

std::string windowsDir() {
  wchar_t buf[MAX_PATH];
  UINT n = GetSystemWindowsDirectoryW(buf, MAX_PATH);
  // On success n is the length without the null; for a buffer that is too small it is the size
  // needed, and buf then holds no usable path.
  if (n == 0 || n >= MAX_PATH) return "C:\\Windows";
  return u8(std::wstring_view(buf, n));
}

std::string systemDir() {
  wchar_t buf[MAX_PATH];
  UINT n = GetSystemDirectoryW(buf, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return joinPath(windowsDir(), "System32");
  return u8(std::wstring_view(buf, n));
}

}  // namespace om::os

namespace om::os {

bool renameNew(const std::string& from, const std::string& to) {
  // Without the replace flag the move fails when the new name is taken, so no separate check is
  // needed.
  return MoveFileExW(u16(from).c_str(), u16(to).c_str(), MOVEFILE_WRITE_THROUGH);
}

bool removeTree(const std::string& path) {
  std::wstring w = u16(path);
  DWORD attr = GetFileAttributesW(w.c_str());
  if (attr == INVALID_FILE_ATTRIBUTES) return true;
  // Only a real folder is emptied first. Recursing through a link would delete the contents of its
  // target.
  if ((attr & FILE_ATTRIBUTE_DIRECTORY) && !(attr & FILE_ATTRIBUTE_REPARSE_POINT)) {
    std::vector<DirEntry> list;
    listDir(path, list);
    // The results are not collected: RemoveDirectoryW refuses a folder that still holds something,
    // so a child left behind makes this call return false.
    for (const auto& e : list) removeTree(joinPath(path, e.name));
    return RemoveDirectoryW(w.c_str());
  }
  // DeleteFileW refuses a read-only file, so that flag is cleared first and the others are kept.
  if (attr & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(w.c_str(), attr & ~DWORD(FILE_ATTRIBUTE_READONLY));
  // A junction or folder link is a folder entry: removing it leaves its target alone.
  if (attr & FILE_ATTRIBUTE_DIRECTORY) return RemoveDirectoryW(w.c_str());
  return DeleteFileW(w.c_str());
}

}  // namespace om::os
