// Row bands for the crosshair renderer: large crosshairs spread their rows
// over a few threads, small ones stay on the calling thread, where waking a
// thread would cost more than the rows.
//
// The helper threads start on first use and then wait for work for the rest
// of the process: one render hands out bands some fifteen times, and starting
// threads each time cost the calling thread more than its own rows did.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "overlay/raster.h"

namespace om {

namespace {

constexpr long kMinPixels = 160 * 160;  // fewer pixels than this: one band
constexpr int kMaxThreads = 4;
constexpr int kBandsEach = 4;  // bands per thread: small bands, taken in turn, keep the threads evenly busy

// Helpers that run one job at a time beside the thread that hands it out.
struct Helpers {
  std::mutex use;  // held by the thread handing out a job; others work alone meanwhile
  std::mutex mu;
  std::condition_variable wake, done;
  const std::function<void()>* job = nullptr;
  unsigned long long round = 0;  // counts jobs; a helper runs each round once
  int busy = 0;                  // helpers still inside the current round's job
  int count = 0;                 // helpers that started

  void loop() {
    unsigned long long seen = 0;
    std::unique_lock<std::mutex> l(mu);
    for (;;) {
      wake.wait(l, [&] { return round != seen; });
      seen = round;
      const std::function<void()>* j = job;
      l.unlock();
      (*j)();
      l.lock();
      if (--busy == 0) done.notify_one();
    }
  }

  // Runs work on every helper and on the calling thread; returns when all are out of it.
  void run(const std::function<void()>& work) {
    {
      std::lock_guard<std::mutex> l(mu);
      job = &work;
      busy = count;
      round++;
    }
    wake.notify_all();
    work();
    std::unique_lock<std::mutex> l(mu);
    done.wait(l, [&] { return busy == 0; });
    job = nullptr;
  }
};

Helpers& helpers() {
  // Never destroyed: the helpers wait for work until the process ends.
  static Helpers* h = [] {
    auto* p = new Helpers;
    int want = std::clamp(int(std::thread::hardware_concurrency()), 1, kMaxThreads) - 1;
    for (int i = 0; i < want; i++) {
      try {
        std::thread(&Helpers::loop, p).detach();
        p->count++;
      } catch (const std::system_error&) {
        break;  // the helpers that started, and the calling thread, take every band
      }
    }
    return p;
  }();
  return *h;
}

}  // namespace

void forRowBands(int y0, int y1, int width, const std::function<void(int, int)>& fn) {
  if (y0 > y1) return;
  const int rows = y1 - y0 + 1;
  if (long(rows) * std::max(1, width) < kMinPixels) return fn(y0, y1);
  Helpers& h = helpers();
  // Another thread is handing out bands: this one does its rows alone.
  std::unique_lock<std::mutex> mine(h.use, std::try_to_lock);
  const int threads = std::min(h.count + 1, rows);
  if (!mine.owns_lock() || threads <= 1) return fn(y0, y1);
  const int band = std::max(1, rows / (threads * kBandsEach));
  std::atomic<int> next{y0};
  const std::function<void()> work = [&] {
    for (int b; (b = next.fetch_add(band)) <= y1;) fn(b, std::min(y1, b + band - 1));
  };
  h.run(work);
}

}  // namespace om
