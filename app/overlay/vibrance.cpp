// NVIDIA digital vibrance: the driver is loaded once, on a thread of its own
// so that a driver that never answers costs its callers a bounded wait.
#include <cmath>
#include <condition_variable>
#include <thread>
#include <vector>

#include "core/services.h"
#include "overlay/display.h"

namespace om {

std::chrono::milliseconds gNvWait{3000};

namespace {

struct NvState {
  std::mutex mu;
  std::condition_variable cv;
  int phase = 0;  // 0 not loaded, 1 loading, 2 loaded
  bool available = false;
  std::vector<uintptr_t> handles;
  std::vector<int> saved;  // each handle's level at start
  int maxLevel = 0;        // of the last handle read
};
// Never destroyed: a load that hangs in the driver may still hold it at exit.
NvState& nv() {
  static NvState* s = new NvState;
  return *s;
}

// The set calls and `changed` (the last call set levels), apart from the
// loaded state so that a set call never holds up nvInit.
std::mutex setMu;
bool changed = false;

void load() {
  std::vector<uintptr_t> handles;
  std::vector<int> saved;
  int maxLevel = 0;
  if (os::nvOpen()) {
    for (int i = 0; i < 8; i++) {
      uintptr_t h = 0;
      if (!os::nvDisplay(i, h)) break;
      os::NvVibrance v;
      if (!os::nvGetVibrance(h, v)) continue;
      handles.push_back(h);
      saved.push_back(v.current);
      maxLevel = v.maximum;
    }
  }
  NvState& s = nv();
  std::lock_guard<std::mutex> l(s.mu);
  s.available = !handles.empty() && maxLevel > 0;
  s.handles = std::move(handles);
  s.saved = std::move(saved);
  s.maxLevel = maxLevel;
  s.phase = 2;
  s.cv.notify_all();
}

}  // namespace

bool nvInit() {
  NvState& s = nv();
  std::unique_lock<std::mutex> l(s.mu);
  if (s.phase == 0) {
    s.phase = 1;
    std::thread(load).detach();
  }
  s.cv.wait_for(l, gNvWait, [&] { return s.phase == 2; });
  return s.phase == 2 && s.available;
}

void setVibrance(int v) {
  if (!nvInit()) return;
  std::vector<uintptr_t> handles;
  std::vector<int> saved;
  int maxLevel;
  {
    NvState& s = nv();
    std::lock_guard<std::mutex> l(s.mu);
    handles = s.handles;
    saved = s.saved;
    maxLevel = s.maxLevel;
  }
  std::lock_guard<std::mutex> l(setMu);
  for (size_t i = 0; i < handles.size(); i++) {
    if (v >= 50) os::nvSetVibrance(handles[i], int(std::lround(maxLevel * (v - 50) / 50.0)));
    else if (changed) os::nvSetVibrance(handles[i], saved[i]);
  }
  changed = v >= 50;
}

void forgetNv() {
  NvState& s = nv();
  {
    std::unique_lock<std::mutex> l(s.mu);
    s.cv.wait(l, [&] { return s.phase != 1; });
    s.phase = 0;
    s.available = false;
    s.handles.clear();
    s.saved.clear();
    s.maxLevel = 0;
  }
  std::lock_guard<std::mutex> l(setMu);
  changed = false;
}

}  // namespace om
