/*
 * Answers the process list from the fake desktop's state, cutting each stored path down to its
 * file name.
 */
#include <algorithm>

#include "os/fake_host.h"
#include "os/process.h"
#include "os/proclist.h"

namespace om::os {

static std::string baseName(const std::string& path) {
  size_t i = path.find_last_of('\\');
  return i == std::string::npos ? path : path.substr(i + 1);
}

std::string exeOfPid(uint32_t pid) { return baseName(processImagePath(pid)); }

std::optional<std::vector<std::string>> runningExes() {
  if (fakeos::failing("runningExes")) return std::nullopt;
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  std::vector<std::string> r;
  for (auto& pr : fakeos::state().desk.processes) {
    std::string n = baseName(pr.second);
    // A linear search keeps the first occurrence and the desktop's order, which a sorted set would
    // lose. Empty names are dropped.
    if (!n.empty() && std::find(r.begin(), r.end(), n) == r.end()) r.push_back(n);
  }
  return r;
}

}  // namespace om::os
