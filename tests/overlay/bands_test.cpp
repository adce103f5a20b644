/*
 * Checks that forRowBands covers each row from y0 to y1 exactly once and runs the extra work once,
 * even when y1 < y0 leaves no rows.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "overlay/raster.h"

using namespace om;

TEST(RowBands, EveryRowOnceAndTheFirstWorkOnceOnTheCallingThread) {
  // No rows, too few to spread, and many, on one thread and on several.
  struct Case {
    int y0, y1, width;
  };
  const Case cases[] = {{5, 4, 1000}, {0, 9, 10}, {0, 999, 1000}};
  for (const Case& k : cases)
    for (int threads : {1, 8}) {
      const int was = rowBandThreads(threads);
      // Atomic because bands may run on several threads at once; `firsts` can stay a plain int, as
      // its work belongs to the calling thread.
      std::vector<std::atomic<int>> seen(1000);
      int firsts = 0;
      std::thread::id firstOn;
      forRowBands(
          k.y0, k.y1, k.width,
          [&](int b0, int b1) {
            for (int y = b0; y <= b1; y++) seen[size_t(y)]++;
          },
          [&] { firsts++, firstOn = std::this_thread::get_id(); });
      rowBandThreads(was);
      EXPECT_EQ(firsts, 1) << k.y1 << ", threads " << threads;
      EXPECT_EQ(firstOn, std::this_thread::get_id());
      for (int y = 0; y < 1000; y++) ASSERT_EQ(seen[size_t(y)], y >= k.y0 && y <= k.y1 ? 1 : 0) << y;
    }
}
