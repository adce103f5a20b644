// A file read at given offsets (large archives are read in place, piece by piece).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace om::os {

struct FileIn;
// Opens a file for reading (others may read it too); nothing on failure.
FileIn* fileInOpen(const std::string& path);
// The file's size in bytes.
uint64_t fileInSize(FileIn* f);
// Reads exactly n bytes at the offset; false on any shortfall.
bool fileInRead(FileIn* f, uint64_t offset, char* out, size_t n);
void fileInClose(FileIn* f);

}  // namespace om::os
