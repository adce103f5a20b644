/*
 * Passes tasks through one mutex-guarded slot to a detached thread started on first use.
 */
#include "base/newest.h"

#include <thread>

namespace om {

void runNewest(NewestWorker& w, std::function<void()> task) {
  std::lock_guard<std::mutex> l(w.mu);
  w.next = std::move(task);
  if (!w.started) {
    w.started = true;
    std::thread([&w] {
      for (;;) {
        std::function<void()> run;
        {
          std::unique_lock<std::mutex> u(w.mu);
          w.cv.wait(u, [&w] { return bool(w.next); });
          run = std::move(w.next);
          // A moved-from function's state is unspecified; clearing it keeps the wait from seeing a
          // stale task.
          w.next = nullptr;
        }
        run();
      }
    }).detach();
  }
  w.cv.notify_one();
}

}  // namespace om
