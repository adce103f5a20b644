#include "os/fake_host.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "os/systool_host.h"
#include "os/tempdir_host.h"

namespace om::fakeos {

namespace {

std::string lowerAscii(std::string t) {
  for (char& c : t) c = char(std::tolower((unsigned char)c));
  return t;
}

// The fake PC a browser test runs the program against: the file named by
// OMBREL_FAKE_PC holds one "hive\key\name=value" registry entry a line,
// "pick=path" for what the Open dialog answers, "temp=folder" for the
// temporary folder, "drive:D=folder" for a folder standing in for a drive's
// root, and "tool:powercfg.exe /list=file" for what a system program prints
// when its first argument is "/list" (the file's text; "tool:powercfg.exe=file"
// for any other argument). Blank lines and lines starting with "#" are skipped.
void loadFakePC(State& s) {
  const char* file = std::getenv("OMBREL_FAKE_PC");
  if (!file || !*file) return;
  std::ifstream in(file);
  std::string line;
  std::map<std::string, std::map<std::string, std::string>> tools;  // program -> first argument -> output
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string::npos || eq == 0) continue;
    std::string name = line.substr(0, eq), value = line.substr(eq + 1);
    if (name == "pick") {
      s.pickAnswer = value;
    } else if (name == "temp") {
      faketemp::setTempDir(value);
    } else if (name.size() == 7 && name.rfind("drive:", 0) == 0) {
      s.drives[char(std::toupper((unsigned char)name[6]))] = value;
    } else if (name.rfind("tool:", 0) == 0) {
      std::string prog = name.substr(5), arg;
      if (auto sp = prog.find(' '); sp != std::string::npos) {
        arg = lowerAscii(prog.substr(sp + 1));
        prog = prog.substr(0, sp);
      }
      std::ifstream t(value, std::ios::binary);
      std::stringstream ss;
      ss << t.rdbuf();
      tools[lowerAscii(prog)][arg] = ss.str();
    } else {
      s.reg[name] = value;
    }
  }
  for (auto& entry : tools)
    faketool::setTool(entry.first, [outs = entry.second](const std::vector<std::string>& args) {
      auto it = outs.find(args.empty() ? "" : lowerAscii(args[0]));
      if (it == outs.end()) it = outs.find("");
      return os::ToolRun{true, 0, it == outs.end() ? "" : it->second};
    });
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
