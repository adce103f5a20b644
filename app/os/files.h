// Files and folders. Paths are UTF-8 at this interface (UTF-16 only inside
// the Windows implementation).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace om::os {

// An environment variable's value ("" when unset).
std::string envVar(const char* name);
// The platform's per-user configuration folder (roaming application data).
std::string userConfigDir();
// The folder separator of the platform.
char pathSep();
// a + separator + b (b is taken as it stands).
std::string joinPath(std::string_view a, std::string_view b);

bool isDir(const std::string& path);
bool isFile(const std::string& path);
// Creates the folder and any missing parents; owner-only (0700) when asked.
bool makeDirs(const std::string& path, bool ownerOnly);
// Renames a file or folder; an existing target file is replaced.
bool renamePath(const std::string& from, const std::string& to);
// Renames a file or folder, never replacing an existing target (a clash fails).
bool renameNew(const std::string& from, const std::string& to);
bool removeFile(const std::string& path);
// Deletes a folder with everything in it. A junction or link inside is
// removed itself, never what it points to. True when nothing is left.
bool removeTree(const std::string& path);
// Reads a whole file, refusing one larger than maxBytes.
bool readFile(const std::string& path, std::string& out, size_t maxBytes = SIZE_MAX);
// Writes a whole file (created or truncated), flushed to disk before it
// returns; owner-only (0600) when asked.
bool writeFile(const std::string& path, std::string_view data, bool ownerOnly);

// Reads at most the first maxBytes of a file.
bool readFilePart(const std::string& path, std::string& out, size_t maxBytes);

struct DirEntry {
  std::string name;
  bool dir = false;      // a folder (links followed)
  bool reparse = false;  // a junction, symbolic link or other reparse point: never walked into
  bool sizeOK = false;   // size could be read (files only)
  uint64_t size = 0;
  bool mtimeOK = false;  // modification time could be read (files that are not reparse points)
  int64_t mtime = 0;     // Unix seconds
};
// The entries of a folder in byte-wise name order, without "." and "..", at
// most `max` of them. False when the folder cannot be listed.
bool listDir(const std::string& path, std::vector<DirEntry>& out, size_t max = 100000);
// A file's size in bytes (links followed); nothing for a folder or a missing file.
std::optional<uint64_t> fileSize(const std::string& path);
// A file's modification time in Unix seconds; nothing when it cannot be read.
std::optional<int64_t> fileMTime(const std::string& path);
// The root folder of a drive letter ("D:\\"), "" when there is no such drive.
std::string driveRoot(char letter);
// The Windows folder and its system folder (programs of Windows are started
// by full path from there, never by bare name).
std::string windowsDir();
std::string systemDir();

// The full path of the running program file.
std::string selfExePath();

}  // namespace om::os
