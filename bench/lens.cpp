// The lens and dim pictures and the HUD info panel against the 4 ms frame:
// drawScope at 320 and 900 (every frame while the lens shows), drawDim of a
// 1920 x 1080 monitor (once per change), hudInfo (every frame) and an info
// refresh (hudInfo and drawPanel, when its key changes). The screen copy
// (StretchBlt on Windows) is left out: the host build's copy is a fake.
//
// Measured 2026-12-17 on the shared 8-core build machine under heavy load,
// optimised build as tools/bench.sh makes it (CPU time; wall time 10-40 %
// higher), a "mildot" reticle and feather 20 (the default is 2):
//   BM_DrawScope/320   0.69 ms   (every pixel through the edge rule: 1.45 ms)
//   BM_DrawScope/900   2.90 ms   (before: 11.2 ms)
//   BM_DrawDim/1       2.7 ms round hole, BM_DrawDim/0 2.1 ms square
//   BM_HudInfo         1.2 us, BM_InfoRefresh 0.39 ms
// The edge rule worked out once for the four mirrored pixels and the plain
// inside in a loop of its own (same bytes), the code before and after side
// by side in one run, 2026-12-17, median of 7 (wall / CPU):
//                      before              after
//   BM_DrawScope/320   0.73-0.82 / 0.56-0.70 ms   0.40-0.43 / 0.29-0.39 ms
//   BM_DrawScope/900   3.8-4.0 / 2.8-3.4 ms       1.9-2.0 / 1.5 ms
#include <benchmark/benchmark.h>

#include "core/config.h"
#include "core/services.h"
#include "os/fake_sys_host.h"
#include "os/window.h"
#include "overlay/lens.h"
#include "overlay/panel.h"

namespace {

void BM_DrawScope(benchmark::State& st) {
  om::ScopeCfg s = om::defaultConfig().scope;
  s.size = int(st.range(0));
  s.reticle = "mildot";
  s.feather = 20;
  int side = s.size + 2 * om::lensMargin(s);
  om::os::Dib d = om::os::newDIB(side, side);
  {  // the fake's per-pixel screen copy is no measure of StretchBlt: leave it out
    std::lock_guard<std::mutex> l(om::fakeos::sysFake().mu);
    om::fakeos::sysFake().screenFails = true;
  }
  for (auto _ : st) om::drawScope(d, 960, 540, "#00ff66", 2.5, 1, s);
  om::os::freeDIB(d);
}
BENCHMARK(BM_DrawScope)->Arg(320)->Arg(900)->Unit(benchmark::kMillisecond);

void BM_DrawDim(benchmark::State& st) {
  om::os::Dib d = om::os::newDIB(1920, 1080);
  const char* shape = st.range(0) ? "circle" : "square";
  for (auto _ : st) om::drawDim(d, 960, 540, 320, shape, 0.5);
  om::os::freeDIB(d);
}
BENCHMARK(BM_DrawDim)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

om::Config fullHud() {
  om::Config c = om::defaultConfig();
  om::HudCfg& h = c.hud;
  h.info.on = true;
  h.clock = h.timer = h.ping = h.date = h.cpu = h.gpu = h.ram = h.net = h.battery = h.game = true;
  return c;
}

void BM_HudInfo(benchmark::State& st) {
  om::Config c = fullHud();
  auto start = std::chrono::system_clock::now();
  for (auto _ : st) benchmark::DoNotOptimize(om::hudInfo(c, start));
}
BENCHMARK(BM_HudInfo)->Unit(benchmark::kMicrosecond);

void BM_InfoRefresh(benchmark::State& st) {
  om::Config c = fullHud();
  auto start = std::chrono::system_clock::now();
  for (auto _ : st) {
    om::HudPanel p = om::hudInfo(c, start);
    om::PanelBitmap bm;
    bm.w = p.w, bm.h = p.h;
    om::drawPanel(bm, om::hudBg(c.hud), 10, p.items);
    benchmark::DoNotOptimize(bm.px.data());
  }
}
BENCHMARK(BM_InfoRefresh)->Unit(benchmark::kMillisecond);

}  // namespace
