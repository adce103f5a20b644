#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>

#include "overlay/raster.h"

using namespace om;

namespace {

// The glow's blur the plain way: three times a running box sum along every
// row, then along every column, over the whole raster (values outside count
// as 0), each output rounded to a float.
std::vector<float> plainBlur(std::vector<float> v, int N, int r) {
  std::vector<float> t(v.size());
  auto line = [&](const std::vector<float>& in, std::vector<float>& out, auto at) {
    double sum = 0;
    for (int k = 0; k <= r && k < N; k++) sum += in[at(k)];
    for (int i = 0; i < N; i++) {
      out[at(i)] = float(sum / (2.0 * r + 1));
      if (i + r + 1 < N) sum += in[at(i + r + 1)];
      if (i - r >= 0) sum -= in[at(i - r)];
    }
  };
  for (int pass = 0; pass < 3; pass++) {
    for (int y = 0; y < N; y++) line(v, t, [&](int i) { return size_t(y) * N + i; });
    for (int x = 0; x < N; x++) line(t, v, [&](int i) { return size_t(i) * N + x; });
  }
  return v;
}

}  // namespace

TEST(Blur, SameAsThePlainBlurOnOneThreadAndOnMany) {
  // Large enough for the rows to be spread over threads. Values of very
  // different sizes leave a running sum short of +0 once they are all
  // dropped, so a line's last value repeats to the raster's edge; marks near
  // an edge cut the reach there.
  constexpr int N = 200, r = 5;
  struct Case {
    const char* name;
    PixRect area;  // where the marks go
    float big;     // the size of every fifth mark in the area's top left corner (the others are 0.1 .. 1)
    bool toEdge;   // some line's last value repeats to the right and bottom edges
  };
  const Case cases[] = {
      {"middle", {60, 70, 130, 110}, 1, false},
      {"uneven sums", {40, 30, 150, 160}, 3e12f, true},
      {"right and bottom edges", {170, 175, 199, 199}, 3e12f, true},
      {"left and top edges", {0, 0, 12, 9}, 1, false},
      {"nothing", {50, 50, 49, 49}, 1, false},
  };
  std::mt19937 rng(7);
  for (const Case& k : cases) {
    std::vector<float> in(size_t(N) * N, 0.0f);
    int marks = 0;
    for (int y = k.area.y0; y <= k.area.y1; y++)
      for (int x = k.area.x0; x <= k.area.x1; x++)
        if (rng() % 3 == 0) {
          const bool corner = y < k.area.y0 + 10 && x < k.area.x0 + 20;  // only some lines end uneven
          in[size_t(y) * N + x] = ++marks % 5 == 0 && corner ? k.big : float(rng() % 10 + 1) / 10;
        }
    const std::vector<float> want = plainBlur(in, N, r);
    for (int threads : {8, 1}) {
      const int was = rowBandThreads(threads);
      // Left over from an earlier blur: only the answered rectangle may be read.
      std::vector<float> out(size_t(N) * N, 0.5f), tmp(size_t(N) * N, 0.25f);
      const PixRect got = blur3(in, out, tmp, N, r, k.area);
      rowBandThreads(was);
      int differ = 0;
      for (int y = 0; y < N; y++)
        for (int x = 0; x < N; x++) {
          const size_t i = size_t(y) * N + x;
          const bool kept = got.x0 <= x && x <= got.x1 && got.y0 <= y && y <= got.y1;
          const uint32_t bits = std::bit_cast<uint32_t>(want[i]);
          differ += kept ? std::bit_cast<uint32_t>(out[i]) != bits : bits != 0;
        }
      EXPECT_EQ(differ, 0) << k.name << ", threads " << threads;
      EXPECT_EQ(got.x1 == N - 1 && got.y1 == N - 1, k.toEdge) << k.name;
    }
  }
}
