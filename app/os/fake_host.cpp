#include "os/fake_host.h"

#include <cstdlib>
#include <fstream>

namespace om::fakeos {

namespace {

// The fake PC a browser test runs the program against: the file named by
// OMBREL_FAKE_PC holds one "hive\key\name=value" registry entry a line, and
// "pick=path" for what the Open dialog answers. Blank lines and lines
// starting with "#" are skipped.
void loadFakePC(State& s) {
  const char* file = std::getenv("OMBREL_FAKE_PC");
  if (!file || !*file) return;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string::npos || eq == 0) continue;
    std::string name = line.substr(0, eq), value = line.substr(eq + 1);
    if (name == "pick") s.pickAnswer = value;
    else s.reg[name] = value;
  }
}

}  // namespace

State& state() {
  static State s;
  static const bool loaded = (loadFakePC(s), true);
  (void)loaded;
  return s;
}

bool failing(const char* call) {
  std::lock_guard<std::mutex> l(state().mu);
  return state().failing.count(call) > 0;
}

}  // namespace om::fakeos
