// The monitors of the desktop.
#pragma once

#include <vector>

namespace om::os {

struct MonitorRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool primary = false;
};

// The monitors in the order the system lists them (may be empty on failure).
std::vector<MonitorRect> listMonitors();

}  // namespace om::os
