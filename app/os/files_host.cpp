/*
 * Implements the os/files.h calls on POSIX with std::filesystem, stdio and direct system calls,
 * and reports failure through return values. Several of them first ask fakeos::failing by name, so
 * that a failure can be forced without touching the disk. Drive letters and the Windows folders
 * have no counterpart here and are answered from the fakeos state or from fixed strings.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "os/fake_host.h"
#include "os/files.h"

namespace fs = std::filesystem;

namespace om::os {

std::string envVar(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string userConfigDir() {
  // A variable that is set but empty counts as unset, since envVar returns "" for both. With
  // HOME=/home/u the fallback is /home/u/.config.
  std::string x = envVar("XDG_CONFIG_HOME");
  if (!x.empty()) return x;
  std::string h = envVar("HOME");
  return h.empty() ? "/tmp" : h + "/.config";
}

char pathSep() { return '/'; }

std::string joinPath(std::string_view a, std::string_view b) {
  std::string r(a);
  // An empty first part gets no separator, so joining "" and "x" stays the relative "x" instead of
  // becoming "/x".
  if (!r.empty() && r.back() != '/') r += '/';
  r += b;
  return r;
}

bool isDir(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

bool isFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool makeDirs(const std::string& path, bool ownerOnly) {
  if (fakeos::failing("makeDirs")) return false;
  std::error_code ec;
  if (!fs::is_directory(path, ec)) fs::create_directories(path, ec);
  // Runs for a folder that was already there too, and sets only the last folder of the path, not
  // parents created on the way.
  if (ownerOnly) ::chmod(path.c_str(), 0700);
  return fs::is_directory(path, ec);
}

bool renamePath(const std::string& from, const std::string& to) {
  if (fakeos::failing("renamePath")) return false;
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool readFile(const std::string& path, std::string& out, size_t maxBytes) {
  // "readFile NAME" fails the read of every file of that name.
  if (fakeos::failing(("readFile " + fs::path(path).filename().string()).c_str())) return false;
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::error_code ec;
  auto size = fs::file_size(path, ec);
  // Checked before the buffer is allocated: an oversized file fails here instead of being cut,
  // which is what readFilePart does.
  if (ec || size > maxBytes) return false;
  out.assign(size_t(size), '\0');
  f.read(out.data(), std::streamsize(size));
  return bool(f) || size == 0;
}

bool writeFile(const std::string& path, std::string_view data, bool ownerOnly) {
  if (fakeos::failing("writeFile")) return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // Set on the open handle before the first write, so the rights are in place before any data is.
  if (ownerOnly) ::fchmod(fileno(f), 0600);
  bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  // The order matters: fflush hands stdio's buffer to the kernel, and fsync then pushes it to the
  // disk. Each call stands to the left of "&& ok", so it still runs after an earlier failure and
  // the file gets closed.
  ok = std::fflush(f) == 0 && ok;
  ok = ::fsync(fileno(f)) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

std::string selfExePath() {
  std::error_code ec;
  auto p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

}  // namespace om::os

#include <dirent.h>
#include <fcntl.h>

#include <algorithm>

namespace om::os {

bool readFilePart(const std::string& path, std::string& out, size_t maxBytes) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out.assign(maxBytes, '\0');
  f.read(out.data(), std::streamsize(maxBytes));
  // A file shorter than maxBytes sets failbit, which is normal here, so gcount gives the length
  // and only badbit counts as failure. A 10-byte file with maxBytes 4096 gives 10 bytes and true.
  out.resize(size_t(f.gcount()));
  return !f.bad();
}

bool listDir(const std::string& path, std::vector<DirEntry>& out, size_t max) {
  out.clear();
  DIR* d = ::opendir(path.c_str());
  if (!d) return false;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    if (out.size() >= max) break;
    DirEntry de;
    de.name = n;
    // Looked up by name inside the open folder: no walk of the whole path.
    struct stat ls{}, st{};
    bool seen = ::fstatat(::dirfd(d), e->d_name, &ls, AT_SYMLINK_NOFOLLOW) == 0;
    if (seen && S_ISLNK(ls.st_mode)) de.reparse = true;
    // Only a link needs a second look, at what it points to.
    if (seen && !de.reparse) st = ls;
    // A plain entry already has its answer in st. A link is looked up again, this time followed; a
    // dangling one fails here and is still listed, with its folder flag, size and time left at
    // their defaults.
    if ((seen && !de.reparse) || ::fstatat(::dirfd(d), e->d_name, &st, 0) == 0) {
      de.dir = S_ISDIR(st.st_mode);
      if (!de.dir) {
        de.sizeOK = true;
        de.size = uint64_t(st.st_size);
        if (!de.reparse) de.mtimeOK = true, de.mtime = int64_t(st.st_mtime);
      }
    }
    out.push_back(std::move(de));
  }
  ::closedir(d);
  std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return true;
}

std::optional<uint64_t> fileSize(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
  return uint64_t(st.st_size);
}

std::optional<int64_t> fileMTime(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return int64_t(st.st_mtime);
}

std::string driveRoot(char letter) {
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  auto it = fakeos::state().drives.find(letter);
  return it == fakeos::state().drives.end() ? "" : it->second;
}

}  // namespace om::os

namespace om::os {

// The fake platform's Windows folders: names only, nothing is there.
std::string windowsDir() { return "/fake/windows"; }
std::string systemDir() { return "/fake/windows/system32"; }

}  // namespace om::os

namespace om::os {

bool renameNew(const std::string& from, const std::string& to) {
  // Answers to the same failure name as renamePath, so one setting fails both.
  if (fakeos::failing("renamePath")) return false;
  // A hard link claims the new name only when it is free; folders are renamed
  // after the same check.
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) {
    if (::lstat(to.c_str(), &st) == 0) return false;
    return std::rename(from.c_str(), to.c_str()) == 0;
  }
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  // Until this call both names lead to the same file, so a stop in between loses nothing.
  return ::unlink(from.c_str()) == 0;
}

bool removeTree(const std::string& path) {
  std::error_code ec;
  // remove_all removes a symbolic link itself and never follows it.
  fs::remove_all(path, ec);
  // A path that was not there counts as removed, because remove_all reports no error for it.
  // symlink_status looks at the entry itself, so a dangling link still counts as present.
  return !ec && !fs::exists(fs::symlink_status(path, ec));
}

}  // namespace om::os
