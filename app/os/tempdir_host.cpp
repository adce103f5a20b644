#include <unistd.h>

#include <mutex>

#include "os/tempdir.h"
#include "os/tempdir_host.h"

namespace om::faketemp {
namespace {
std::mutex gMu;
std::string gDir;  // none until a test names one
}  // namespace
void setTempDir(const std::string& path) {
  std::lock_guard<std::mutex> l(gMu);
  gDir = path;
}
std::string current() {
  std::lock_guard<std::mutex> l(gMu);
  return gDir;
}
}  // namespace om::faketemp

namespace om::os {

std::string tempDir() { return faketemp::current(); }

bool removeEmptyDir(const std::string& path) { return ::rmdir(path.c_str()) == 0; }

}  // namespace om::os
