/*
 * Writes a file through a buffered stream, where the first failure sticks in the record and is
 * reported again by the close.
 */
#include <sys/stat.h>

#include <cstdio>

#include "os/fake_host.h"
#include "os/fileout.h"

namespace om::os {

struct FileOut {
  FILE* f = nullptr;
  bool ok = true;
};

FileOut* fileOutCreate(const std::string& path) {
  if (fakeos::failing("fileOutCreate")) return nullptr;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return nullptr;
  ::fchmod(fileno(f), 0666);
  return new FileOut{f};
}

bool fileOutWrite(FileOut* f, const char* data, size_t n) {
  if (fakeos::failing("fileOutWrite")) f->ok = false;
  if (f->ok && std::fwrite(data, 1, n, f->f) != n) f->ok = false;
  return f->ok;
}

bool fileOutClose(FileOut* f) {
  // Buffered bytes may fail only when flushed, so a successful write is not final until this
  // returns true.
  bool ok = f->ok && std::fflush(f->f) == 0;
  // fclose stands first so that it runs even after an earlier failure.
  ok = std::fclose(f->f) == 0 && ok;
  delete f;
  return ok;
}

}  // namespace om::os
