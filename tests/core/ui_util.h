// A fresh settings folder, fake desktop and empty UI queues for a test, and
// the UI loop run frame by frame on a clock the test moves.
#pragma once

#include <chrono>
#include <set>

#include "core/frame.h"

namespace om::test {

void freshUi();

// Started on construction; each frame() holds the given keys down on the fake
// desktop, moves the clock on by `step` and runs one frame, which must go on.
struct FrameLoop {
  UiClock::time_point t = UiClock::time_point{} + std::chrono::hours(1000);
  UiLoop u;
  int waitMs = 0;
  FrameLoop();
  FrameLoop(const FrameLoop&) = delete;
  FrameLoop& operator=(const FrameLoop&) = delete;
  void frame(std::set<int> keys = {}, UiClock::duration step = std::chrono::milliseconds(10));
};

}  // namespace om::test
