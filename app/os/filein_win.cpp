/*
 * Reads a file at caller-given offsets through one Windows handle, with the size taken once at
 * opening.
 */
#include <windows.h>

#include "os/filein.h"
#include "os/wide_win.h"

namespace om::os {

struct FileIn {
  HANDLE h = INVALID_HANDLE_VALUE;
  uint64_t size = 0;
};

FileIn* fileInOpen(const std::string& path) {
  // Sharing only for reading means nobody can open the file for writing while this handle is open.
  HANDLE h = CreateFileW(win::u16(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  LARGE_INTEGER sz{};
  if (!GetFileSizeEx(h, &sz) || sz.QuadPart < 0) {
    CloseHandle(h);
    return nullptr;
  }
  return new FileIn{h, uint64_t(sz.QuadPart)};
}

uint64_t fileInSize(FileIn* f) { return f->size; }

bool fileInRead(FileIn* f, uint64_t offset, char* out, size_t n) {
  while (n) {
    OVERLAPPED ov{};
    // The 64-bit offset travels as two halves: 0x180000000 becomes high 1 and low 0x80000000.
    ov.Offset = DWORD(offset & 0xFFFFFFFFu);
    ov.OffsetHigh = DWORD(offset >> 32);
    // ReadFile takes a 32-bit count, so large reads go in pieces of at most 1 GiB; 2.5 GiB takes
    // at least three.
    DWORD chunk = n > (1u << 30) ? (1u << 30) : DWORD(n), got = 0;
    if (!ReadFile(f->h, out, chunk, &got, &ov) || got == 0) return false;
    out += got, n -= got, offset += got;
  }
  return true;
}

void fileInClose(FileIn* f) {
  if (!f) return;
  CloseHandle(f->h);
  delete f;
}

}  // namespace om::os
