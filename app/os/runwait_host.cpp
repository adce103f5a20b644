#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "os/fake_host.h"
#include "os/runwait.h"

namespace om::os {

// The fake desktop runs nothing: the start is recorded, and a program that a
// test made fail ("runWait") exits with 1.
int runWait(const std::string& path, const std::vector<std::string>& args) {
  for (const auto& a : args)
    if (a.find('\0') != std::string::npos) return -1;
  bool fail = fakeos::failing("runWait");
  auto& s = fakeos::state();
  std::lock_guard<std::mutex> l(s.mu);
  s.started.push_back({path, args, true});
  return fail ? 1 : 0;
}

std::string makeTempDir(const std::string& prefix, std::string& err) {
  std::error_code ec;
  std::string tmpl = (std::filesystem::temp_directory_path(ec) / (prefix + "XXXXXX")).string();
  if (ec || !::mkdtemp(tmpl.data())) {
    err = std::strerror(errno);
    return "";
  }
  return tmpl;
}

}  // namespace om::os
