// A file written piece by piece (large downloads go straight to disk).
#pragma once

#include <cstddef>
#include <string>

namespace om::os {

struct FileOut;

// Creates or truncates the file (readable and writable by everyone, like a
// program file the user copied); nothing on failure.
FileOut* fileOutCreate(const std::string& path);
bool fileOutWrite(FileOut* f, const char* data, size_t n);
// Flushes and closes; false when anything written did not reach the file.
bool fileOutClose(FileOut* f);

}  // namespace om::os
