// Row bands for the crosshair renderer: large crosshairs spread their rows
// over a few threads, small ones stay on the calling thread, where starting a
// thread would cost more than the rows.
#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include "overlay/raster.h"

namespace om {

namespace {

constexpr long kMinPixels = 160 * 160;  // fewer pixels than this: one band
constexpr int kMaxThreads = 4;
constexpr int kBandsEach = 4;  // bands per thread: small bands, taken in turn, keep the threads evenly busy

int threadCount() {
  static const int n = std::clamp(int(std::thread::hardware_concurrency()), 1, kMaxThreads);
  return n;
}

}  // namespace

void forRowBands(int y0, int y1, int width, const std::function<void(int, int)>& fn) {
  if (y0 > y1) return;
  const int rows = y1 - y0 + 1;
  int threads = std::min(threadCount(), rows);
  if (long(rows) * std::max(1, width) < kMinPixels || threads <= 1) return fn(y0, y1);
  const int band = std::max(1, rows / (threads * kBandsEach));
  std::atomic<int> next{y0};
  auto work = [&] {
    for (int b; (b = next.fetch_add(band)) <= y1;) fn(b, std::min(y1, b + band - 1));
  };
  std::vector<std::thread> helpers;
  helpers.reserve(size_t(threads - 1));
  for (int i = 1; i < threads; i++) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // the threads that started, and this one, take every band
    }
  }
  work();
  for (std::thread& t : helpers) t.join();
}

}  // namespace om
