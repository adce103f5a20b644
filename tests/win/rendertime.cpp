// The yardstick of bench/render_wine.sh: the largest crosshair the bounds
// allow, drawn as the overlay draws it after the crosshair is changed (at rest
// once, then after a pause a shot: the fire level from 0.1 to 1 by a tenth, a
// frame every 4 ms), in the Windows build. Each run turns the picture by a
// degree, so the document is always new. Two ways in turn, round after round:
//   fresh  each render into a new bitmap, copied into the window's (as the
//          overlay drew before), nothing kept between the rest render and
//          the shot;
//   kept   each render into the same memory, and the picture's samples kept
//          on the frame after the rest render (as the overlay draws now).
// Prints, for each way, the mean in ms of the rest render, of the shot's
// first frame and of its slowest frame after that, and the slowest frame of
// all.   ombrel_rendertime.exe [rounds] [runs a round]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "overlay/picture.h"
#include "overlay/xrender.h"

using namespace om;

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3, runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
  XCfg c = test::largestCrosshair();
  if (!c.img.on) return 1;
  const size_t bytes = size_t(sideX(c, 1)) * size_t(sideX(c, 1)) * 4;
  std::vector<uint8_t> window(bytes);
  for (int round = 0; round < rounds; round++)
    for (int kept = 0; kept < 2; kept++) {
      auto timed = [&](double fire) {
        const auto t0 = std::chrono::steady_clock::now();
        if (kept) {
          renderXInto(c, fire, 1, window.data());
        } else {
          XBitmap b = renderX(c, fire, 1);
          std::memcpy(window.data(), b.px.data(), std::min(bytes, b.px.size()));
        }
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      };
      double rest = 0, shot1 = 0, shotn = 0, worst = 0;
      for (int run = 0; run < runs; run++) {
        c.rot = c.rot == 15 ? 16 : 15;
        const double r = timed(0);
        rest += r, worst = std::max(worst, r);
        Sleep(4);
        if (kept) keepPicture(c, 1);
        double after = 0;
        for (int step = 1; step <= 10; step++) {
          Sleep(step == 1 ? 12 : 4);
          const double ms = timed(step / 10.0);
          if (step == 1) shot1 += ms;
          else after = std::max(after, ms);
          worst = std::max(worst, ms);
        }
        shotn += after;
      }
      std::printf("%-5s rest %6.2f  shot1 %6.2f  shotn %6.2f  worst %6.2f ms\n", kept ? "kept" : "fresh", rest / runs,
                  shot1 / runs, shotn / runs, worst);
      std::fflush(stdout);
    }
  return 0;
}
