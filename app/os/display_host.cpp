#include "os/display.h"
#include "os/fake_host.h"

namespace om::os {

std::vector<MonitorRect> listMonitors() {
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  std::vector<MonitorRect> r;
  for (auto& [x, y, w, h, p] : fakeos::state().desk.monitors) r.push_back({x, y, w, h, p});
  return r;
}

}  // namespace om::os
