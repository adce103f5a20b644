/*
 * Plays the system programs from a table of callbacks keyed by program name. Running one records
 * its full path and arguments, then returns what its callback answers; the table and the record
 * share one mutex.
 */
#include <map>
#include <mutex>

#include "os/files.h"
#include "os/systool_host.h"

namespace om::faketool {

namespace {
struct State {
  std::mutex mu;
  std::map<std::string, Answer> tools;
  std::vector<Run> runs;
};
State& st() {
  static State s;
  return s;
}
}  // namespace

void setTool(const std::string& name, Answer a) {
  std::lock_guard<std::mutex> l(st().mu);
  st().tools[name] = std::move(a);
}

std::vector<Run> runs() {
  std::lock_guard<std::mutex> l(st().mu);
  return st().runs;
}

void reset() {
  std::lock_guard<std::mutex> l(st().mu);
  st().tools.clear();
  st().runs.clear();
}

}  // namespace om::faketool

namespace om::os {

ToolRun runSystemTool(const std::string& name, const std::vector<std::string>& args, int) {
  faketool::Answer a;
  {
    auto& s = faketool::st();
    std::lock_guard<std::mutex> l(s.mu);
    s.runs.push_back({joinPath(systemDir(), name), args});
    auto it = s.tools.find(name);
    // Copied so that it can be called after the lock is released; a callback may then use setTool
    // or runs without deadlocking.
    if (it != s.tools.end()) a = it->second;
  }
  return a ? a(args) : ToolRun{};
}

}  // namespace om::os
