// Programs of Windows run hidden with their output read (powercfg and the
// like): always by full path from the system folder, never by bare name.
#pragma once

#include <string>
#include <vector>

namespace om::os {

struct ToolRun {
  bool ran = false;        // the program started and ended within the time
  unsigned long code = 0;  // its exit code
  std::string out;         // standard output as UTF-8 (at most 1 MiB)
};

// Runs `name` (e.g. "powercfg.exe") from the system folder with the arguments
// (quoted by the Windows rules), without any window, waits at most timeoutMs
// (then ends it: not ran) and reads its standard output, decoded from the
// console code page it writes in.
ToolRun runSystemTool(const std::string& name, const std::vector<std::string>& args, int timeoutMs);

}  // namespace om::os
