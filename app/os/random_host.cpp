/*
 * Fills the buffer from the system's random device, looping because one read may deliver fewer
 * bytes than asked.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "os/fake_host.h"
#include "os/random.h"

namespace om::os {

bool randomBytes(void* buf, size_t n) {
  if (fakeos::failing("randomBytes")) return false;
  int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  auto* p = static_cast<unsigned char*>(buf);
  while (n > 0) {
    ssize_t got = ::read(fd, p, n);
    if (got < 0 && errno == EINTR) continue;
    // An end of file counts as failure too, since the loop would otherwise never finish.
    if (got <= 0) {
      ::close(fd);
      return false;
    }
    p += got;
    n -= size_t(got);
  }
  ::close(fd);
  return true;
}

}  // namespace om::os
