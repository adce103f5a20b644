// The newest-task worker: tasks run off the caller's thread, one at a time, and
// one handed over while an earlier one waits takes its place.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "base/newest.h"

using namespace om;

TEST(NewestWorker, RunsTasksOneAtATimeAndOnlyTheNewestOfThoseWaiting) {
  static NewestWorker& w = *new NewestWorker;
  std::mutex mu;
  std::condition_variable cv;
  bool release = false, busy = false;
  std::vector<int> ran;
  std::thread::id caller = std::this_thread::get_id(), worker;
  runNewest(w, [&] {
    std::unique_lock<std::mutex> l(mu);
    worker = std::this_thread::get_id();
    busy = true;
    cv.notify_all();
    cv.wait(l, [&] { return release; });
    ran.push_back(1);
  });
  {
    std::unique_lock<std::mutex> l(mu);
    ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(30), [&] { return busy; }));
  }
  // The first task is running: of the three handed over now only the last runs.
  for (int i = 2; i <= 4; i++)
    runNewest(w, [&, i] {
      std::lock_guard<std::mutex> l(mu);
      ran.push_back(i);
      cv.notify_all();
    });
  {
    std::unique_lock<std::mutex> l(mu);
    release = true;
    cv.notify_all();
    ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(30), [&] { return ran.size() == 2; }));
  }
  // A task handed over after the worker went quiet still runs, on the same thread.
  std::thread::id later;
  runNewest(w, [&] {
    std::lock_guard<std::mutex> l(mu);
    later = std::this_thread::get_id();
    ran.push_back(5);
    cv.notify_all();
  });
  std::unique_lock<std::mutex> l(mu);
  ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(30), [&] { return ran.size() == 3; }));
  EXPECT_EQ(ran, (std::vector<int>{1, 4, 5}));
  EXPECT_NE(worker, caller);
  EXPECT_EQ(later, worker);
}
