// One worker thread that runs the newest task handed to it: a task handed over
// while an earlier one still waits takes its place (for tasks that each carry
// the whole state to apply, where only the latest matters). The thread starts
// with the first task and then waits for the next for the life of the process,
// so handing a task over costs no new thread.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

namespace om {

struct NewestWorker {
  std::mutex mu;
  std::condition_variable cv;
  std::function<void()> next;  // the task waiting, if any
  bool started = false;
};

// Hands a task to the worker (never destroyed: keep it in a static that lives
// as long as the process) and returns at once.
void runNewest(NewestWorker& w, std::function<void()> task);

}  // namespace om
