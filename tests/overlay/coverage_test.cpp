#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "overlay/raster.h"

using namespace om;

namespace {

// A pixel's coverage the plain way: every shape in turn adds the share of
// its SS x SS samples that `inside` counts in, at most 1 in all.
std::vector<float> plainCover(const std::vector<Shape>& shapes, int N, int SS) {
  std::vector<float> cov(size_t(N) * N, 0.0f);
  const double half = N / 2.0;
  const float unit = 1.0f / float(SS * SS);
  for (const Shape& s : shapes)
    for (int py = 0; py < N; py++)
      for (int px = 0; px < N; px++) {
        int h = 0;
        for (int sy = 0; sy < SS; sy++)
          for (int sx = 0; sx < SS; sx++)
            h += inside(s, px - half + (sx + 0.5) / SS, py - half + (sy + 0.5) / SS);
        float& c = cov[size_t(py) * N + px];
        if (h > 0) c = std::min(1.0f, c + float(h) * unit);
      }
  return cov;
}

Shape ring(double x, double y, double r0, double r1, int n, double off) {
  Shape s;
  s.k = 'a';
  s.x = x, s.y = y, s.r0 = r0, s.r1 = r1, s.n = n, s.off = off;
  return s;
}

}  // namespace

TEST(Coverage, RingsSameAsSamplingEveryPoint) {
  // Full and dashed rings, turned, off centre, grown (wider dashes), thin and
  // thick, over one another and over a rectangle, at each sample grid.
  constexpr int N = 300;
  Shape box;
  box.k = 'r';
  box.x = 20.3, box.y = -35.7, box.hw = 60, box.hh = 9, box.a = 0.4;
  const std::vector<std::vector<Shape>> cases = {
      {ring(0.5, -0.25, 100, 132, 12, 0.26)},
      {ring(-3.3, 7.1, 0, 90.5, 0, 0)},
      {ring(1.7, 2.2, 60, 61.5, 0, 0), ring(0, 0, 118, 140, 3, 2.5)},
      {growShape(ring(0, 0, 80, 110, 12, 0.26), 12), box, ring(10.25, -4.5, 40, 70, 2, -1)},
      {growShape(ring(0.4, 0.6, 30, 50, 5, 1.1), 3.5), ring(0, 0, 124, 146, 1, 0.3)},
  };
  for (size_t i = 0; i < cases.size(); i++)
    for (int SS : {4, 3, 2}) {
      std::vector<float> cov;
      cover({{&cases[i], &cov}}, N, SS);
      const std::vector<float> want = plainCover(cases[i], N, SS);
      const PixRect a = shapeArea(cases[i], N);
      int differ = 0;
      for (int y = 0; y < N; y++)
        for (int x = 0; x < N; x++) {
          const bool inArea = a.x0 <= x && x <= a.x1 && a.y0 <= y && y <= a.y1;
          const size_t k = size_t(y) * N + x;
          differ += inArea ? std::bit_cast<uint32_t>(cov[k]) != std::bit_cast<uint32_t>(want[k]) : want[k] != 0;
        }
      EXPECT_EQ(differ, 0) << "case " << i << ", " << SS << " samples a side";
    }
}
