#include "core/wholefile.h"

#include <atomic>

#include "os/files.h"

namespace om {

namespace {
std::atomic<unsigned> gSeq{0};  // two writers of one file never share a temporary name
}  // namespace

bool replaceFile(const std::string& path, std::string_view bytes, bool ownerOnly) {
  std::string tmp = path + ".tmp" + std::to_string(gSeq.fetch_add(1));
  if (!os::writeFile(tmp, bytes, ownerOnly) || !os::renamePath(tmp, path)) {
    os::removeFile(tmp);
    return false;
  }
  return true;
}

}  // namespace om
