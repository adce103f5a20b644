// renderX of the default crosshair and of the largest document the bounds
// allow, at rest, half open and fully open; drawPanel of a wide HUD info panel.
//
// Measured on the 8-core build machine with other builds running (load
// average 20-30), 2026-12-17, the code before and after in turn, optimised
// build as tools/bench.sh makes it (wall time; CPU time within a few %):
//                              before        after
//   BM_RenderDefault/0..2      21-23 us      20-23 us
//   BM_RenderLargest/0..2      102-124 ms    59-65 ms   (side 1482)
//   BM_DrawPanelWideInfo       1.26 ms       0.62 ms
// Against the 4 ms frame: the default crosshair and the widest panel fit
// easily; the largest crosshair (256 px picture, glow 12, outline 4, scale 4)
// still takes some 15 frames per fire level. Its time goes mostly to layering
// the turned picture under everything over the 1482 x 1482 bitmap (about
// 15 divisions a pixel, each needed to keep every byte as it was), then the
// outline's and fill's edge samples, then the glow.
//
// Rows on up to four threads (coverage, blur and the final pass; same bytes),
// measured with the machine's load average at 22-24, the code before and
// after side by side in one run, 2026-12-17:
//                              before (wall / CPU of the calling thread)   after
//   BM_RenderLargest/1..2      107-111 ms / 93-99 ms                      109-126 ms / 37-43 ms
// The calling thread's share falls by some 2.3 times; on that loaded machine
// the helper threads wait for cores, so the wall time does not show it. The
// 4 ms frame is not reached: the final pass's divisions per pixel remain.
//
// Helper threads kept from one render to the next (no thread start per band
// set), and the final pass laid out a row at a time in loops the compiler
// widens (two pixels per instruction, every division still a division; the
// "fnv" counter is the same before and after), measured with the machine's
// load average at 19-26, the code before and after side by side in one run,
// 2026-12-17 (wall / CPU of the calling thread):
//                              before                 after
//   BM_RenderLargest/0..2      253-420 ms / 32-41 ms  71-146 ms / 10-16 ms
// Still not within the 4 ms frame. By perf, a third of what remains is the
// picture's bilinear sampling (four samples a pixel, each weight divided by
// 255 as before); the rest is shape coverage (the dashed ring's angles), the
// glow's blur and the blend, each already spread over the threads.
//
// The final pass a chunk of 128 pixels at a time, the picture's texel
// addresses worked out for a whole chunk before its samples are read (two
// pixels an instruction, from texels with a zero border instead of bounds
// tests), a dashed ring's angle tests from a polynomial arc tangent with a
// margin (atan2 only for samples near a dash's end), the columns inside a
// shape filled without testing, the shapes' and the outline's coverage in one
// spread of rows, and up to eight threads that watch for the next set of
// bands for 300 us before they sleep; the "fnv" counter is the same. Measured
// with the machine's load average at 8.6-9.5 (other builds and tests
// running), under taskset -c 2-7, the code before and after in one run each,
// 2026-12-17 (wall / CPU of the calling thread):
//                              before                      after
//   BM_RenderLargest/0..2      40.1-47.3 ms / 13.6-14.2 ms  17.4-22.0 ms / 9.2-12.2 ms
// Still not within the 4 ms frame here. On one thread (rowBandThreads(1)) a
// render now takes 25-35 ms as the machine's speed varies (45-65 before):
// the final pass 16-21 ms, about two thirds of it the picture's bilinear
// samples (four texels a pixel, each weight divided by 255 as before; the
// loads and the chain from a pixel's place to its texels, not the divisions,
// set the pace), the rest the glow's blend, the outline and fill and the
// bytes; the coverage 6-9 ms, half of it the dashed ring's pixels; the glow's
// blur 3-5 ms, bound by memory (it gains little past two threads). On the
// six cores this machine lends, with its load near 8, a render's phases take
// 9-14 ms together, the threads getting a share of their cores.
//
// Next round, every "fnv" counter the same: each pass of the glow's blur one
// spread of bands, not two (its blocks of lines write their own zeros and
// repeated ends; a render hands out bands 8 times, not 14); the bitmap's
// zeroing (8.8 MB, 0.3-0.5 ms) on the calling thread while the others start
// the coverage, not before it; the picture's texel offsets made whole numbers
// two at a time and its floor without a blend (the picture's sampling alone
// some 10 % faster); a dashed ring's dashes and gaps, shrunk by more than a
// pixel's reach, filled or left out a span of columns at a time (on one
// thread the ring's coverage took 4.5 of the coverage's 6.7 ms). By per-phase
// timers on one thread before: coverage 6.7 ms, blur 3.7, final pass 17.5-18.
// BM_RenderLargestOneThread (the render on the calling thread alone) is new:
// a measure of a render's whole work that the machine's load disturbs far
// less than the wall time on eight threads. Measured with the load average at
// 13-20 (other helpers' builds, Wine and browsers), 2026-12-17, both built
// alike from the same bench file, old and new in turn three times, medians
// of five repetitions each:
//                                         before             after
//   BM_RenderLargestOneThread, cores 4-7  30.1-31.5 ms CPU   25.4-26.1 ms CPU   (wall 31.6-34.2 / 26.3-26.4)
//   BM_RenderLargest/0..2 (wall)          13.3-35.0 ms       15.4-79.0 ms
//   the same, CPU of the calling thread   8.9-11.9 ms        8.7-15.2 ms
// At that load the eight threads wait for cores and the wall time says
// nothing either way. The 4 ms frame: on a quiet machine the eight-thread
// wall time was 6.5-7.0 ms; the work is now some 16 % less and two serial
// stretches (the zeroing, six hand-outs) are gone, which should bring it near
// 5.5 ms, still short of the frame. What is left on one thread: the final
// pass some 15 ms (the picture's bilinear samples two thirds of it, balanced
// between the divider and the other instructions: neither alone speeds it
// up), the glow's blur 3.5-4 ms, the coverage with the zeroing some 4 ms.
//
// Next round, every "fnv" counter the same: the picture's samples kept from
// one render to the next. The picture does not move as the crosshair fires,
// so from a shot's second render on, the final pass reads each pixel's
// picture colour and weight sum (four floats, which is what they are when
// worked out) instead of sampling the picture again: some 17 MB for this
// document, one place at a time, the memory kept for the next shot and freed
// when a small crosshair or one without a picture follows. A shot's first
// render samples as before: BM_RenderLargestFirst (new) turns every other
// render by a degree so that none finds the picture kept. BM_RenderLargest
// renders one place again and again, so it now shows the renders after a
// shot's second; BM_RenderLargestShot (new) steps the fire level a tenth a
// render with a firing frame's 4 ms wait between renders, as the overlay
// draws a shot. Measured with the load average at 2.8 (other helpers' builds
// and a browser), 2026-12-18, 8 threads, both built alike from this bench
// file, one run each, medians of five repetitions (wall / CPU of the calling
// thread):
//                                before              after
//   BM_RenderLargest/0           5.85 / 5.84 ms      4.67 / 4.60 ms
//   BM_RenderLargest/1           5.97 / 5.93 ms      5.17 / 5.01 ms
//   BM_RenderLargest/2           6.21 / 6.14 ms      4.86 / 4.85 ms
//   BM_RenderLargestFirst        6.07 / 6.06 ms      6.01 / 5.95 ms
//   BM_RenderLargestShot         5.09 / 5.08 ms      3.75 / 3.72 ms
//   BM_RenderLargestOneThread    31.7 ms             19.0 ms   (22.9 and 16.0 in a quieter run)
// A crosshair's first render samples the picture (some 6 ms, as before), its
// second keeps the samples, and every render after that reads them until
// another crosshair is drawn: the overlay draws a crosshair once at rest, so
// the first shot's first frame keeps them and every frame after it, of that
// shot and the next ones, reads them and now fits the 4 ms frame.
// By timers in renderX (8 threads; averages that include the first renders):
// the kept renders take coverage 1.2-1.3 ms (the bitmap's zeroing 0.3 ms of
// it, on the calling thread), the glow's blur 1.8-2.6 ms (more the more the
// fire spreads the shapes), the final pass 1.6-1.9 ms; a shot's first render
// takes 1.2, 2.0 and 3.1 ms. On one thread: coverage 5.5 ms, blur 4.6, final
// pass 9.2 with the picture kept (some 15 without).
// BM_RenderLargest stays over the 4 ms frame, mostly not for want of
// processor time: on one thread a kept render is 16 ms of work, 2 ms on eight
// if it spread evenly. The loop's checksum leaves the helper threads idle
// some 12 ms before each render, so they sleep, and the machine gives their
// cores to other programs: they come back to the first set of bands 0.2-0.5
// ms late (or not before it is done), and to later sets up to 0.5 ms late
// after yielding between sets. Renders back to back, with no checksum
// between, take 3.6 ms kept (4.8 first); with the helpers watching through
// the checksum (a 30 ms watch, not kept: it burns seven cores), 2.8-3.6 ms
// kept and about 4.3 ms first; in a shot, a 6 ms watch (helpers awake from
// one frame's render to the next) takes it from 4.0 to 3.7 ms. The glow's
// blur gains least from threads (4.6 ms of work, 1.8-2.6 ms on eight): each
// vertical pass reads what the horizontal one wrote on other cores, in
// columns, and its blocks of 64 columns number only 13-15. Tried without gain
// in the noise of these runs (0.3 ms): the glow's first pass inside the
// coverage's bands, the bitmap's zeroing beside the first vertical pass, 16
// or 32 columns a block, rows blurred through a transposed block, prefetching
// ahead of the vertical passes, helpers that watch until a set is finished
// rather than until they find no band, and helpers that watch with the
// processor's pause instruction rather than yielding (worse here: the virtual
// machine takes such a spinning core away).
//
// Why a first render after a pause takes longer than one back to back (no
// change to the renderer; 2026-12-18, load average about 1, 8 threads,
// medians of five): BM_RenderLargestFirst 5.5-6.0 ms, the same renders back
// to back 3.9-4.1 ms, BM_RenderLargestShot 3.4-3.5 ms. Counting, in every set
// of bands, which threads took a band and when: back to back, all eight take
// part within a few microseconds, on seven distinct processors. After the
// checksum's pause the helpers have slept, and on waking the kernel of this
// virtual machine puts them on only some five processors (it is told of no
// cache the processors share, so it does not look for an idle one): the
// first set waits 0.1 ms for the first helper, and in every set after it
// only 5.3-6.0 threads take part, the others sharing a processor and coming
// 0.1-0.3 ms late or not at all. With each thread held to a processor of its
// own (BM_RenderLargestFirstSpread, the bench's doing, not the renderer's),
// 7.9 threads take part in every set and the same first render takes
// 4.1-4.7 ms. The rest is memory: the glow's blur keeps eight threads busy
// twice as long as one (6.2 and 4.4 ms of busy time for its row and column
// passes on eight threads against 3.4 and 2.2 ms on one), so its passes are
// bound by the rasters' traffic, not by idle threads.
// Tried and not kept, each measured against the code before in one run:
// products with inverses in place of the divisions of the blur and of the
// picture's samples, each checked to round to the float the division gives
// (the check cost more than the divisions, which overlap with the loads:
// blur 4.5 -> 5.9 ms and the final pass 15.2 -> 18.3 ms on one thread); the
// picture sampled beside the coverage and the blur into kept samples (the
// blur leaves too little idle time, and writing then reading 17 MB of
// samples cost more than sampling in the final pass: 5.6 -> 6.1 ms); the
// picture's texels as floats; streaming stores for the bitmap; the bitmap
// left unzeroed where the final pass writes it.
//
// Where a first render's time goes after a pause, by timers around each set
// of bands (2026-12-18, load average about 1, means over a run): the
// coverage's set 1.0-1.5 ms, the blur's six sets 1.2-1.7 ms, the final pass
// 2.1-3.0 ms (the lower figures with each thread on a processor of its own).
// The final pass keeps its threads busy (16 ms of work, the picture's
// samples half of it); the blur's passes keep them busy three times as long
// as one thread alone (each pass reads in columns what the one before wrote
// in rows on other processors, or the reverse). Waking the seven sleeping
// helpers costs the calling thread 110-140 us here (a system call that
// wakes each on its processor), and they take their first band some 190 us
// after it. BM_BandsAfterPause (new) shows the same on its own: 64 bands of
// 20 us take 0.4 ms after a pause, against 0.16 ms on eight threads that
// start at once, with 5.2-5.7 threads taking part. One processor of this
// virtual machine (the sixth) also runs a third slower than the others.
// Tried and not kept, every "fnv" counter the same: divisions built for
// 256- and 512-bit vectors, picked at run time (the blur 3.3 -> 2.8 ms on
// one thread but no faster on eight; the picture's samples with their
// divisions taken out into runs: the wider divisions won back only what
// taking them out of the loop cost); the bitmap's zeroing moved from the
// calling thread into the final pass (the coverage's set 0.2 ms shorter,
// the final pass as much longer); fewer helper threads (every render
// slower); 4 or 16 rows a block in the blur; waking the helpers outside the
// lock.
//
// The final pass's layers a group of lanes at a time, as wide as the
// processor's vectors: the picture's samples, each layer's alphas, a
// colour's layer (dense or sparse) and the bytes are written once for any
// width and built three times (two pixels to an instruction for any x86-64
// processor, four with AVX2, eight with AVX-512), the widest the processor
// has picked at run time; every lane is the plain double operation's, so
// every "fnv" counter is the same at each width. The first renders'
// benchmarks take the width as their argument: /2 is the code as it was, /8
// this machine's widest. By perf before, a third of the picture's sampling
// was working out where each pixel falls in the picture, plain arithmetic
// that gains the most from wider vectors. BM_RenderLargestFirstAfterWait
// (new) sleeps 12 ms between renders as the UI thread waits for its next
// frame, instead of working through the checksum: its processor is free
// when it wakes the helpers. Measured 2026-12-18 with the load average at
// 2.2, 8 threads, medians of five; this virtual machine's speed swung by
// a third from run to run, so each row gives the range over four runs (wall):
//                                        /2 (as before)   /8
//   BM_RenderLargestFirst                5.5-6.2 ms       4.2-5.1 ms
//   BM_RenderLargestFirstAfterWait       5.2-5.7 ms       4.0-4.2 ms
//   BM_RenderLargestFirstSpread          3.9-4.7 ms       3.0-3.7 ms
//   BM_RenderLargestFirstOneThread       21-22 ms         14.3-15.8 ms   (new: a first render's whole work)
//   BM_RenderLargestShot                 2.7-3.4 ms (every render at the widest; 3.0-3.7 before)
// With each thread on a processor of its own, as a scheduler that wakes a
// thread on an idle processor places them, a first render fits the 4 ms
// frame; as the overlay draws it, it takes the frame or a little more; with
// the calling thread busy up to the render, this kernel piles the helpers
// on some five processors and it takes 4.2-5.1 ms. Tried and not kept: the
// glow's blur built for AVX-512 as well (no faster on one thread: its passes
// wait on memory); helpers that stand aside while another of the render's
// threads runs a band on their processor (no faster when piled); 32 columns
// a block in the blur.
//
// What the overlay draws after the crosshair is changed, frame by frame
// (BM_RenderLargestChangeThenShot, new): the rest render, then after a pause
// a shot, whose first frame used to take the picture's samples afresh and
// keep them (the slowest frame of all: 3.5-4.4 ms, against 2.7-3.0 for the
// shot's frames that read them). The overlay now keeps them on its next frame
// after the rest render, which has nothing to draw (keepPicture), so the
// shot's first frame reads them too. It also draws each render straight into
// the window's bitmap (renderXInto), which stays from one render to the next:
// a new 8.8 MB bitmap each render, copied into the window's, is fresh memory
// from the system every time, some 25 ms a render in the Windows build under
// Wine (bench/render_wine.sh; this host build's allocator keeps the memory,
// so the benchmarks here never showed it). Measured 2026-12-18 with the load
// average at 3-4, 8 threads, medians of five, three runs (ms; the time is
// the mean of each run's slowest frame):
//                                        time        rest       shot1      shotn
//   BM_RenderLargestChangeThenShot/0     3.54-3.73   2.81-2.97  3.37-3.51  3.33-3.55   (nothing kept in the pause)
//   BM_RenderLargestChangeThenShot/1     3.52-3.90   2.91-3.21  2.74-3.01  3.47-3.86   (the overlay's way)
// The slowest frames are now a shot's last ones, fully open (3.4-3.9 ms):
// the glow's blur takes half of them (2.0 ms on eight threads against 4.5 on
// one; by timers around each set of columns, all eight threads start at once,
// and each block of 64 columns takes three to four times as long as it does
// alone, its rows written by the other threads' row pass: the passes wait on
// the data moving between processors, not on idle threads).
#include <benchmark/benchmark.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "overlay/panel.h"
#include "overlay/picture.h"
#include "overlay/raster.h"
#include "overlay/xrender.h"

namespace {

using namespace om;

void BM_RenderDefault(benchmark::State& st) {
  XCfg c = cleanJSON("{}");
  double fire = double(st.range(0)) / 2;
  for (auto _ : st) benchmark::DoNotOptimize(renderX(c, fire, 1).px.data());
}
BENCHMARK(BM_RenderDefault)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// FNV-1a of the bitmap's bytes, folded to 32 bits (a counter is a double):
// the same number before and after a change shows the same pixels.
double checksum(const std::vector<uint8_t>& px) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : px) h = (h ^ b) * 1099511628211ull;
  return double(uint32_t(h ^ (h >> 32)));
}

void BM_RenderLargest(benchmark::State& st) {
  XCfg c = test::largestCrosshair();
  if (!c.img.on) st.SkipWithError("picture refused");
  double fire = double(st.range(0)) / 2;
  int side = 0;
  double sum = 0;
  for (auto _ : st) {
    XBitmap b = renderX(c, fire, 1);
    side = b.side;
    benchmark::DoNotOptimize(b.px.data());
    st.PauseTiming();
    sum = checksum(b.px);
    st.ResumeTiming();
  }
  st.counters["side"] = side;
  st.counters["fnv"] = sum;
}
BENCHMARK(BM_RenderLargest)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A shot's first renders: half open, with every other render turned by a
// degree, so that no render finds the picture where the last one had it and
// each samples it afresh. The turn goes on from one run of a loop to the
// next. The argument: how many pixels the final pass's layers take side by
// side (2, or up to 8 as the processor allows). Answers the "fnv" counter of
// the unturned one (as BM_RenderLargest/1's). wait: how long the calling
// thread sleeps after the checksum, before the next render.
double firstRenders(benchmark::State& st, int waitMs = 0) {
  const int lanes = layerLanes(int(st.range(0)));
  static const XCfg c = test::largestCrosshair(), turned = [] {
    XCfg t = test::largestCrosshair();
    t.rot += 1;
    return t;
  }();
  static bool odd = false;
  double sum = 0;
  for (auto _ : st) {
    odd = !odd;
    XBitmap b = renderX(odd ? c : turned, 0.5, 1);
    benchmark::DoNotOptimize(b.px.data());
    st.PauseTiming();  // every time, as BM_RenderLargest does
    const double s = checksum(b.px);
    if (odd) sum = s;
    if (waitMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
    st.ResumeTiming();
  }
  layerLanes(lanes);
  return sum;
}

void BM_RenderLargestFirst(benchmark::State& st) { st.counters["fnv"] = firstRenders(st); }
BENCHMARK(BM_RenderLargestFirst)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond);

// The same as the overlay draws it: the UI thread waits for its next frame
// between renders (12 ms here) rather than working, so its processor is free
// when it wakes the helpers.
void BM_RenderLargestFirstAfterWait(benchmark::State& st) { st.counters["fnv"] = firstRenders(st, 12); }
BENCHMARK(BM_RenderLargestFirstAfterWait)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond);
// The same on the calling thread alone: a first render's whole work.
void BM_RenderLargestFirstOneThread(benchmark::State& st) {
  const int was = rowBandThreads(1);
  st.counters["fnv"] = firstRenders(st);
  rowBandThreads(was);
}
BENCHMARK(BM_RenderLargestFirstOneThread)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond);

#ifdef __linux__
// Holds every thread of this process to a processor of its own (round the
// processors in turn), or frees them all again.
void spreadThreads(bool on) {
  const int cpus = std::max(1, int(std::thread::hardware_concurrency()));
  int next = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c = 0; c < cpus; c++)
      if (!on || c == next % cpus) CPU_SET(c, &set);
    sched_setaffinity(pid_t(std::stol(e.path().filename().string())), sizeof set, &set);
    next++;
  }
}

// BM_RenderLargestFirst with each thread of the bench held to a processor of
// its own, as a scheduler that wakes a thread on an idle processor places
// them: what a first render takes when the helpers find free processors.
void BM_RenderLargestFirstSpread(benchmark::State& st) {
  forRowBands(0, 1481, 1482, [](int, int) {});  // the helper threads start
  spreadThreads(true);
  const double sum = firstRenders(st);
  spreadThreads(false);
  st.counters["fnv"] = sum;
}
BENCHMARK(BM_RenderLargestFirstSpread)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond);
#endif

// A shot as the overlay draws it: the fire level steps from 0 to 1 by a
// tenth, a render a frame, with the 4 ms a firing frame waits between them.
void BM_RenderLargestShot(benchmark::State& st) {
  XCfg c = test::largestCrosshair();
  int step = 0;
  for (auto _ : st) {
    benchmark::DoNotOptimize(renderX(c, (step++ % 11) / 10.0, 1).px.data());
    st.PauseTiming();
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
    st.ResumeTiming();
  }
}
BENCHMARK(BM_RenderLargestShot)->Unit(benchmark::kMillisecond);

// What the overlay draws after the crosshair is changed: the new document at
// rest once, then, after a pause, a shot (the fire level from 0.1 to 1 by a
// tenth, a render a frame, 4 ms between them), each drawn into the same
// memory, as into the overlay's window bitmap. Each run of the loop turns the
// picture by a degree, so the document is always new. The argument: 1 when
// the picture's samples are kept in the pause (keepPicture, as the overlay
// does on its next frame), 0 when not. The time of a run is its slowest
// render; the counters give, in ms, the rest render ("rest"), the shot's
// first frame ("shot1") and the slowest frame after it ("shotn"), each the
// mean over the runs.
void BM_RenderLargestChangeThenShot(benchmark::State& st) {
  const bool keep = st.range(0) != 0;
  XCfg c = test::largestCrosshair();
  double rest = 0, shot1 = 0, shotn = 0;
  std::vector<uint8_t> px(size_t(sideX(c, 1)) * size_t(sideX(c, 1)) * 4);  // the window's bitmap
  auto timed = [&](const XCfg& d, double fire) {
    const auto t0 = std::chrono::steady_clock::now();
    renderXInto(d, fire, 1, px.data());
    benchmark::DoNotOptimize(px.data());
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  };
  for (auto _ : st) {
    c.rot = c.rot == 15 ? 16 : 15;
    double worst = timed(c, 0), after = 0;
    rest += worst;
    if (keep) {
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
      keepPicture(c, 1);
    }
    for (int step = 1; step <= 10; step++) {
      std::this_thread::sleep_for(std::chrono::milliseconds(step == 1 ? 12 : 4));
      const double ms = timed(c, step / 10.0);
      if (step == 1) shot1 += ms;
      else after = std::max(after, ms);
      worst = std::max(worst, ms);
    }
    shotn += after;
    st.SetIterationTime(worst / 1000);
  }
  const double runs = double(st.iterations());
  st.counters["rest"] = rest / runs, st.counters["shot1"] = shot1 / runs, st.counters["shotn"] = shotn / runs;
}
BENCHMARK(BM_RenderLargestChangeThenShot)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same half open on the calling thread alone: the work a render takes in
// all, which other programs' load on the machine changes far less than the
// time on many threads.
void BM_RenderLargestOneThread(benchmark::State& st) {
  XCfg c = test::largestCrosshair();
  const int was = rowBandThreads(1);
  for (auto _ : st) benchmark::DoNotOptimize(renderX(c, 0.5, 1).px.data());
  rowBandThreads(was);
}
BENCHMARK(BM_RenderLargestOneThread)->Unit(benchmark::kMillisecond);

// One set of bands handed out after a 12 ms pause, as a first render's first
// set is (the helper threads have gone to sleep): 64 bands of 20 us of work
// each, 0.16 ms on eight threads that start at once. What more it takes is
// the cost of waking the helpers and their lateness. "threads": how many
// threads took a band.
std::atomic<int> gBandThreads{0};  // numbers the threads that take bands
void BM_BandsAfterPause(benchmark::State& st) {
  double took = 0;
  for (auto _ : st) {
    st.PauseTiming();
    std::this_thread::sleep_for(std::chrono::milliseconds(12));
    std::atomic<uint32_t> who{0};
    st.ResumeTiming();
    forRowBands(0, 1481, 1482, [&](int, int) {
      static thread_local const int me = gBandThreads++;
      who |= 1u << (me & 31);
      const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(20);
      while (std::chrono::steady_clock::now() < until) {
      }
    });
    took += std::popcount(who.load());
  }
  st.counters["threads"] = took / double(st.iterations());
}
BENCHMARK(BM_BandsAfterPause)->Unit(benchmark::kMicrosecond);

// A wide info panel: ten label/value pairs with separators and an accent bar.
void BM_DrawPanelWideInfo(benchmark::State& st) {
  std::vector<OvItem> items;
  const char* labels[] = {"TIME", "DATE", "SESSION", "PING", "CPU", "GPU", "RAM", "NET", "BATTERY", "GAME"};
  const char* values[] = {"23:59:59", "Thu 17 Dec", "12:34:56", "18 ms", "37 %", "64 % 71\xC2\xB0", "11.2 GB",
                          "1.2 / 0.3 MB/s", "87 %", "A Very Long Game Name"};
  int x = 14;
  items.push_back(OvItem{0, 0, 4, 56, 0xFF00E5FF});
  for (int i = 0; i < 10; i++) {
    int w = i == 9 ? 190 : 96;
    OvItem label{x, 8, w, 16, 0, labels[i], 0x8FA3B8, 11, true, true};
    OvItem value{x, 24, w, 24, 0, values[i], 0xE8F1FF, 17, true, true};
    items.push_back(label);
    items.push_back(value);
    x += w + 10;
    if (i < 9) items.push_back(OvItem{x - 6, 12, 1, 32, 0x40FFFFFF});
  }
  PanelBitmap bm{x + 8, 56, {}};
  for (auto _ : st) {
    bm.memo = PanelMemoSlot{};  // a whole paint each time, not one of nothing changed
    drawPanel(bm, 0xC0060C14, 10, items);
    benchmark::DoNotOptimize(bm.px.data());
  }
  st.counters["width"] = bm.w;
}
BENCHMARK(BM_DrawPanelWideInfo)->Unit(benchmark::kMicrosecond);

// The same panel painted again with two of its values changed (a refresh).
void BM_DrawPanelWideInfoTwoValues(benchmark::State& st) {
  auto items = [](int k) {
    std::vector<OvItem> v;
    int x = 14;
    for (int i = 0; i < 10; i++) {
      v.push_back(OvItem{x, 8, 96, 16, 0, "LABEL", 0x8FA3B8, 11, true, true});
      std::string value = i == 2 || i == 4 ? std::to_string(k * (i + 1)) + " %" : "value";
      v.push_back(OvItem{x, 19, 96, 24, 0, value, 0xE8F1FF, 17, true, true});
      x += 106;
    }
    return v;
  };
  PanelBitmap bm{1068, 56, {}};
  drawPanel(bm, 0xC0060C14, 10, items(0));
  int k = 0;
  for (auto _ : st) {
    drawPanel(bm, 0xC0060C14, 10, items(++k % 100));
    benchmark::DoNotOptimize(bm.px.data());
  }
}
BENCHMARK(BM_DrawPanelWideInfoTwoValues)->Unit(benchmark::kMicrosecond);

}  // namespace
