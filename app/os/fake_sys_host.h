// The host build's fake of the system readings (processor times, memory,
// power, counters), the foreground window, the screen, the mouse speed and the
// TCP connect. Tests change it through sysFake() under its lock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "os/foreground.h"
#include "os/sysinfo.h"

namespace om::fakeos {

struct SysFake {
  std::mutex mu;
  os::CpuTimes cpu{0, 0, 0, true};
  os::MemStatus mem{40, uint64_t(16) << 30, true};
  os::PowerStatus power{1, 128, 255, true};
  bool pdhOpens = true;
  std::vector<double> pdh;  // the sums of the counters, in the order they were added
  int pdhOpened = 0, samples = 0;  // queries opened, cpuTimes calls
  // The foreground window and the windows' rectangles and titles.
  os::Foreground fg;  // its hwnd (the process id is the fake desktop's fgPid)
  std::map<uintptr_t, os::WinRect> rects;
  std::map<uintptr_t, std::string> titles;
  unsigned ownPid = 4242;
  // The screen as a function of a pixel position: 0xAARRGGBB.
  std::function<uint32_t(int, int)> screen = [](int x, int y) {
    return 0xFF000000u | uint32_t((x * 7) & 255) << 16 | uint32_t((y * 5) & 255) << 8 | uint32_t((x + y) & 255);
  };
  bool screenFails = false;
  int mouseSpeed = 10;
  std::vector<int> speedsSet;
  // The connect answer per "host:port" (absent: refused), and every dial.
  std::map<std::string, bool> reachable;
  std::vector<std::string> dialled;
};

SysFake& sysFake();
// Puts every field back to its starting value.
void resetSysFake();

}  // namespace om::fakeos
