// Row bands for the crosshair renderer: large crosshairs spread their rows
// over a few threads, small ones stay on the calling thread, where waking a
// thread would cost more than the rows.
//
// The helper threads start on first use and then wait for work for the rest
// of the process. One render hands out bands some fifteen times, a few
// hundred microseconds apart: a helper that has just finished watches for the
// next set for a short while before it sleeps, so that it does not have to be
// woken for each one. The calling thread waits only for bands that were taken,
// never for a helper to wake up: bands nobody took it runs itself.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>

#include "overlay/raster.h"

namespace om {

namespace {

constexpr long kMinPixels = 160 * 160;  // fewer pixels than this: one band
constexpr int kMaxThreads = 8;
constexpr int kBandsEach = 8;  // bands per thread: small bands, taken in turn, keep the threads evenly busy
// How long a thread watches for work before it sleeps.
constexpr auto kWatch = std::chrono::microseconds(300);

std::atomic<int> gLimit{kMaxThreads};

// Helpers that run the bands of one set at a time beside the thread that hands
// it out. A set is known by its number; `state` holds the number of the
// current set, its count of bands and the next band to take, so that taking a
// band checks all three at once: a helper that looked at an older set cannot
// take a band of a newer one by mistake.
struct Helpers {
  std::mutex use;  // held by the thread handing out a set; others work alone meanwhile
  std::atomic<uint64_t> state{0};  // set number << 40 | bands << 20 | next band
  std::atomic<int> finished{0};
  std::atomic<const std::function<void(int, int)>*> fn{nullptr};
  std::atomic<int> y0{0}, y1{0}, band{1};
  std::mutex mu;
  std::condition_variable wake, done;
  std::atomic<int> sleepers{0};
  std::atomic<bool> waiting{false};  // the handing-out thread sleeps until the set is finished
  int count = 0;                     // helpers that started

  static uint32_t setOf(uint64_t s) { return uint32_t(s >> 40); }
  static int field(uint64_t s, int at) { return int((s >> at) & 0xFFFFF); }

  // Takes and runs one band of set `set`; false when it has none left to take.
  bool runOne(uint32_t set) {
    uint64_t s = state.load();
    for (;;) {
      if (setOf(s) != set) return false;
      const int b = field(s, 0), total = field(s, 20);
      if (b >= total) return false;
      if (!state.compare_exchange_weak(s, s + 1)) continue;
      // The set cannot change before this band is finished: what it holds is this set's.
      const int from = y0.load() + b * band.load(), to = std::min(y1.load(), from + band.load() - 1);
      (*fn.load())(from, to);
      if (finished.fetch_add(1) + 1 == total && waiting.load()) {
        std::lock_guard<std::mutex> l(mu);
        done.notify_one();
      }
      return true;
    }
  }

  void loop() {
    uint32_t seen = 0;
    for (;;) {
      const auto until = std::chrono::steady_clock::now() + kWatch;
      for (int spins = 0; setOf(state.load()) == seen; spins++) {
        if (spins % 64 == 63 && std::chrono::steady_clock::now() > until) {
          std::unique_lock<std::mutex> l(mu);
          sleepers++;
          wake.wait(l, [&] { return setOf(state.load()) != seen; });
          sleepers--;
          break;
        }
        std::this_thread::yield();
      }
      seen = setOf(state.load());
      while (runOne(seen)) {
      }
    }
  }

  // Runs fn over every band of y0 .. y1 on the helpers and the calling thread
  // (which runs `first` before it takes any); returns when all are finished.
  void run(int from, int to, int step, const std::function<void(int, int)>& f, const std::function<void()>& first) {
    const int total = (to - from) / step + 1;  // at most the rows, well under 2^20
    fn = &f, y0 = from, y1 = to, band = step, finished = 0;
    const uint32_t set = (setOf(state.load()) + 1) & 0xFFFFFF;
    state = uint64_t(set) << 40 | uint64_t(total) << 20;
    if (sleepers.load() > 0) {
      std::lock_guard<std::mutex> l(mu);
      wake.notify_all();
    }
    if (first) first();
    while (runOne(set)) {
    }
    const auto until = std::chrono::steady_clock::now() + kWatch;
    for (int spins = 0; finished.load() < total; spins++) {
      if (spins % 64 == 63 && std::chrono::steady_clock::now() > until) {
        std::unique_lock<std::mutex> l(mu);
        waiting = true;
        done.wait(l, [&] { return finished.load() == total; });
        waiting = false;
        break;
      }
      std::this_thread::yield();
    }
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

int rowBandThreads(int n) { return gLimit.exchange(std::clamp(n, 1, kMaxThreads)); }

void forRowBands(int y0, int y1, int width, const std::function<void(int, int)>& fn,
                 const std::function<void()>& first) {
  auto alone = [&] {
    if (first) first();
    if (y0 <= y1) fn(y0, y1);
  };
  const int rows = y1 - y0 + 1;
  if (rows <= 0 || long(rows) * std::max(1, width) < kMinPixels || gLimit.load() <= 1) return alone();
  Helpers& h = helpers();
  // Another thread is handing out bands: this one does its rows alone.
  std::unique_lock<std::mutex> mine(h.use, std::try_to_lock);
  const int threads = std::min({h.count + 1, rows, gLimit.load()});
  if (!mine.owns_lock() || threads <= 1) return alone();
  h.run(y0, y1, std::max(1, rows / (threads * kBandsEach)), fn, first);
}

}  // namespace om
