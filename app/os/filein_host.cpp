/*
 * Reads a regular file at caller-given offsets through one descriptor, with the size taken once at
 * opening.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/fake_host.h"
#include "os/filein.h"

namespace om::os {

struct FileIn {
  int fd = -1;
  uint64_t size = 0;
};

FileIn* fileInOpen(const std::string& path) {
  if (fakeos::failing("fileInOpen")) return nullptr;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  // Opening a folder read-only succeeds on POSIX systems, so anything but a regular file is turned
  // away here.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  return new FileIn{fd, uint64_t(st.st_size)};
}

uint64_t fileInSize(FileIn* f) { return f->size; }

bool fileInRead(FileIn* f, uint64_t offset, char* out, size_t n) {
  while (n) {
    // pread may return fewer bytes than asked, hence the loop. Reaching the end early gives 0 and
    // fails, with the buffer possibly part-filled.
    ssize_t got = ::pread(f->fd, out, n, off_t(offset));
    if (got <= 0) return false;
    out += got, n -= size_t(got), offset += uint64_t(got);
  }
  return true;
}

void fileInClose(FileIn* f) {
  if (!f) return;
  ::close(f->fd);
  delete f;
}

}  // namespace om::os
