/*
 * Stands in for the desktop shell by writing requests into one shared fake state and answering
 * from it. The functions hold that state's mutex while they touch it. Opening and run-as requests
 * share one list, told apart by a prefix, while elevated runs go to another.
 */
#include <cstdio>

#include "os/fake_host.h"
#include "os/shell.h"

namespace om::os {

bool shellOpen(const std::string& target, const std::string& args, const std::string& dir) {
  if (fakeos::failing("shellOpen")) return false;
  // Windows texts end at a zero byte: a text holding one would run or open
  // something other than what was checked.
  if (target.find('\0') != std::string::npos || args.find('\0') != std::string::npos ||
      dir.find('\0') != std::string::npos)
    return false;
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  // Empty parts are left out, and the @ marks a folder: target "a", no arguments and folder "d"
  // give "a", a tab, then "@d".
  fakeos::state().opened.push_back(target + (args.empty() ? "" : "\t" + args) + (dir.empty() ? "" : "\t@" + dir));
  return true;
}

bool shellRunAs(const std::string& file, const std::string& args) {
  if (fakeos::failing("shellRunAs")) return false;
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  fakeos::state().opened.push_back("runas:" + file + (args.empty() ? "" : "\t" + args));
  return true;
}

void messageBox(const std::string& text, const std::string& title) {
  std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  fakeos::state().messages.push_back(text);
}

}  // namespace om::os

namespace om::os {

std::string openFileDialog(const std::string& filter, const std::string& title) {
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  fakeos::state().picks.push_back(filter + "|" + title);
  return fakeos::state().pickAnswer;
}

}  // namespace om::os

namespace om::os {

ElevatedRun runElevated(const std::string& path, const std::vector<std::string>& args, int) {
  void (*run)() = nullptr;
  int result;
  {
    std::lock_guard<std::mutex> l(fakeos::state().mu);
    auto& s = fakeos::state();
    s.started.push_back({path, args, true});
    result = s.disp.elevatedResult;
    run = s.disp.elevatedRun;
  }
  // Results 1 and 2 return before the callback, so its effects appear only for a run reported as
  // Ended.
  if (result == 1) return ElevatedRun::Refused;
  if (result == 2) return ElevatedRun::StillRunning;
  // Called after the block above released the mutex: std::mutex is not recursive, so a callback
  // that touches the fake state would otherwise deadlock.
  if (run) run();
  return ElevatedRun::Ended;
}

}  // namespace om::os
