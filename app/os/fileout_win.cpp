/*
 * Writes a file through a Windows handle, where the first failure stops later writes and makes the
 * close report false.
 */
#include <windows.h>

#include "os/fileout.h"
#include "os/wide_win.h"

namespace om::os {

struct FileOut {
  HANDLE h = INVALID_HANDLE_VALUE;
  bool ok = true;
};

FileOut* fileOutCreate(const std::string& path) {
  // Share mode 0 keeps others from opening the file until it is closed.
  HANDLE h = CreateFileW(win::u16(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  return new FileOut{h};
}

bool fileOutWrite(FileOut* f, const char* data, size_t n) {
  while (f->ok && n) {
    // WriteFile takes a 32-bit count, so 2.5 GiB goes out as 1, 1 and 0.5 GiB.
    DWORD chunk = n > (1u << 30) ? (1u << 30) : DWORD(n), done = 0;
    if (!WriteFile(f->h, data, chunk, &done, nullptr) || done != chunk) f->ok = false;
    data += done, n -= done;
  }
  return f->ok;
}

bool fileOutClose(FileOut* f) {
  bool ok = f->ok && FlushFileBuffers(f->h);
  // CloseHandle stands first so that the handle is released even when the flush failed.
  ok = CloseHandle(f->h) && ok;
  delete f;
  return ok;
}

}  // namespace om::os
