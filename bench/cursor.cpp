// applyCursor of a whole set: the arrow and the 16 other roles, each a 96 x 96
// PNG data URL as the cursor pane sends it, against the fake platform (so what
// is measured is the program's own work: checking, decoding and converting
// every picture). It runs on the UI thread and should fit one 8 ms frame.
//
// Measured on the 8-core build machine with other builds running (load
// average 17-20), 2026-12-17, optimised build as tools/bench.sh makes it,
// three repetitions: 4.4-5.9 ms wall, mean 5.1 ms: within the 8 ms frame.
#include <benchmark/benchmark.h>

#include "base/base64.h"
#include "base/png.h"
#include "core/config.h"
#include "core/services.h"
#include "os/fake_host.h"

namespace {

using namespace om;

std::string picture(int seed) {
  const int side = 96;
  std::vector<uint8_t> px(size_t(side) * side * 4);
  for (int y = 0; y < side; y++)
    for (int x = 0; x < side; x++) {
      uint8_t* p = &px[size_t(y * side + x) * 4];
      p[0] = uint8_t(x * 2 + seed);
      p[1] = uint8_t(y * 2);
      p[2] = uint8_t((x ^ y) + seed);
      p[3] = uint8_t((x + y) % 3 ? 255 : 90);
    }
  return "data:image/png;base64," + b64encode(encodeRGBA(px, side, side));
}

void BM_ApplyCursorSet17(benchmark::State& st) {
  CursorCfg c;
  c.on = true;
  c.only = false;
  c.png = picture(0);
  for (size_t i = 0; i < cursorRoles.size(); i++) c.set[cursorRoles[i].name] = {picture(int(i)), 4, 4};
  for (auto _ : st) {
    benchmark::DoNotOptimize(applyCursor(c));
    std::lock_guard<std::mutex> l(fakeos::state().mu);
    fakeos::state().disp.cursors.clear();  // the fake keeps every cursor's pixels
    fakeos::state().disp.installed.clear();
  }
}
BENCHMARK(BM_ApplyCursorSet17)->Unit(benchmark::kMillisecond);

}  // namespace
