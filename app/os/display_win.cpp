#include <windows.h>

#include "os/display.h"
#include "os/procs_win.h"

namespace om::os {

namespace {
BOOL CALLBACK addMonitor(HMONITOR m, HDC, LPRECT, LPARAM data) {
  auto* list = reinterpret_cast<std::vector<MonitorRect>*>(data);
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  if (auto info = WINPROC(GetMonitorInfoW); info && info(m, &mi)) {
    const RECT& r = mi.rcMonitor;
    list->push_back({int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top),
                     (mi.dwFlags & MONITORINFOF_PRIMARY) != 0});
  }
  return TRUE;
}
}  // namespace

std::vector<MonitorRect> listMonitors() {
  std::vector<MonitorRect> list;  // this call's own list
  if (auto en = WINPROC(EnumDisplayMonitors)) en(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&list));
  return list;
}

}  // namespace om::os
