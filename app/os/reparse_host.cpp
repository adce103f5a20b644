/*
 * Uses lstat, which examines a link itself; a failed query gives false.
 */
#include <sys/stat.h>

#include "os/reparse.h"

namespace om::os {

bool isReparse(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace om::os
