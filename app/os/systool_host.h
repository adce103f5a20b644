// The host build's fake system programs (systool_host.cpp): a test says what
// each program answers and sees every run with its full path.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "os/systool.h"

namespace om::faketool {

struct Run {
  std::string path;  // the full path that was run
  std::vector<std::string> args;
};
using Answer = std::function<os::ToolRun(const std::vector<std::string>& args)>;

// What the program `name` answers from now on (none: it cannot be run).
void setTool(const std::string& name, Answer a);
// Every run so far, in order.
std::vector<Run> runs();
// Forgets the programs and the runs.
void reset();

}  // namespace om::faketool
