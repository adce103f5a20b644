// The running processes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace om::os {

// The program file name (no folder) of a process; "" when it cannot be
// opened or queried.
std::string exeOfPid(uint32_t pid);
// The distinct program file names of all running processes in the system's
// order; nothing on failure.
std::optional<std::vector<std::string>> runningExes();

}  // namespace om::os
