// Files and folders. Paths are UTF-8 at this interface (UTF-16 only inside
// the Windows implementation).
#pragma once

#include <cstddef>
#include <cstdint>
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
bool removeFile(const std::string& path);
// Reads a whole file, refusing one larger than maxBytes.
bool readFile(const std::string& path, std::string& out, size_t maxBytes = SIZE_MAX);
// Writes a whole file (created or truncated), flushed to disk before it
// returns; owner-only (0600) when asked.
bool writeFile(const std::string& path, std::string_view data, bool ownerOnly);

// The Windows folder and its system folder (programs of Windows are started
// by full path from there, never by bare name).
std::string windowsDir();
std::string systemDir();

// The full path of the running program file.
std::string selfExePath();

}  // namespace om::os
