// Idle cost of the UI thread's frame loop: the CPU time the loop uses per
// second of wall time while nothing is shown (real waits, fake desktop), and
// the cost of one idle frame alone. The Windows program itself is measured
// under Wine by bench/ui_idle_wine.sh.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "core/frame.h"
#include "core/store.h"
#include "os/window.h"

namespace {

double threadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void setUp() {
  static bool done = [] {
    char tmpl[] = "/tmp/ombrel-bench-XXXXXX";
    setenv("XDG_CONFIG_HOME", mkdtemp(tmpl), 1);
    om::loadConfig();
    return true;
  }();
  (void)done;
}

// One iteration = one second of the loop as ui() runs it.
void BM_IdleLoopCpuPerWallSecond(benchmark::State& st) {
  setUp();
  om::UiLoop u;
  om::uiStart(u);
  double cpu = 0, wall = 0;
  long frames = 0;
  for (auto _ : st) {
    auto t0 = std::chrono::steady_clock::now();
    double c0 = threadCpuSeconds();
    int waitMs = 8;
    while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(1)) {
      om::uiFrame(u, waitMs);
      om::os::frameWait(u.timer, waitMs);
      frames++;
    }
    cpu += threadCpuSeconds() - c0;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  st.counters["cpu_percent_of_core"] = 100 * cpu / wall;
  st.counters["frames_per_s"] = double(frames) / wall;
}
BENCHMARK(BM_IdleLoopCpuPerWallSecond)->Iterations(3)->Unit(benchmark::kMillisecond);

// The same second with the frame left out: what the system charges for waking
// a thread 125 times a second. The loop's own share is the difference.
void BM_BareWaitCpuPerWallSecond(benchmark::State& st) {
  double cpu = 0, wall = 0;
  om::os::FrameTimer timer = om::os::openFrameTimer();
  for (auto _ : st) {
    auto t0 = std::chrono::steady_clock::now();
    double c0 = threadCpuSeconds();
    while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(1)) om::os::frameWait(timer, 8);
    cpu += threadCpuSeconds() - c0;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  om::os::closeFrameTimer(timer);
  st.counters["cpu_percent_of_core"] = 100 * cpu / wall;
}
BENCHMARK(BM_BareWaitCpuPerWallSecond)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_IdleFrame(benchmark::State& st) {
  setUp();
  om::UiLoop u;
  om::uiStart(u);
  int waitMs = 8;
  for (auto _ : st) om::uiFrame(u, waitMs);
}
BENCHMARK(BM_IdleFrame);

}  // namespace
