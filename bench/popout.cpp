// The pop-out deck's paint: the 400 ms timer's tick on an unchanged 15-key
// deck (one snapshot and a version check; goal well under 1 ms), a press
// repaint with every tile cached (goal under 2 ms), the first paint of 15 new
// 288-pixel pictures and one step of a grip drag on a deck whose settings are
// near the 24 MiB limit (each within a 60 Hz frame, 16.7 ms). Runs over the
// fake platform with settings in a temporary folder.
//
// Measured on the 8-core build machine with other builds running, 2026-12-17,
// optimised build (build/bench), wall time:
//                          tiles one by one     missing tiles on several threads
//   BM_IdleTick            0.04 us              0.04 us
//   BM_PressRepaintWarm    1.6 ms               1.6-1.8 ms
//   BM_FirstPaint15        22 ms                6.4 ms
//   BM_GripStepLargeDeck   13 ms (3 MiB deck)   11 ms (22 MiB of settings)
// 2026-12-18, load average 12-17 on the 8 cores, with the pad picture kept
// between paints and each picture digested once per paint (CPU time; wall
// time in brackets, stretched by the load):
//   BM_IdleTick 0.05 us; BM_PressRepaintWarm 0.90 ms (0.91 ms), before 1.7-2.3 ms;
//   BM_FirstPaint15 7.1 ms (13 ms); BM_GripStepLargeDeck 9.7 ms (17-21 ms)
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "base/base64.h"
#include "base/png.h"
#include "core/store.h"
#include "deck/popdraw.h"
#include "deck/popout.h"

namespace {

using namespace om;

// A panel-like 288-pixel key picture, different for each seed.
std::string keyPicture(int seed) {
  const int S = 288;
  std::vector<uint8_t> rgba(size_t(S) * S * 4);
  for (int y = 0; y < S; y++)
    for (int x = 0; x < S; x++) {
      uint8_t* p = &rgba[(size_t(y) * S + x) * 4];
      int dx = x - 144, dy = y - 130;
      bool badge = dx * dx + dy * dy < 70 * 70;
      p[0] = uint8_t(badge ? 240 : (x * 7 + seed * 37) & 0xFF);
      p[1] = uint8_t(badge ? 200 - seed % 100 : (y * 3 + seed) & 0xFF);
      p[2] = uint8_t(badge ? 40 : (x ^ y ^ seed) & 0xFF);
      p[3] = 255;
    }
  return "data:image/png;base64," + b64encode(encodeRGBA(rgba, S, S));
}

DeckPage pictures(int seed) {
  DeckPage p;
  p.name = "Page " + std::to_string(seed);
  p.cols = 5, p.rows = 3;
  for (int i = 0; i < 15; i++) p.buttons.push_back({nullptr, keyPicture(seed * 15 + i), {}});
  return p;
}

// A 288-pixel picture of noise, which PNG cannot shrink (about 440 KB as text).
std::string noisePicture(uint32_t seed) {
  const int S = 288;
  std::vector<uint8_t> rgba(size_t(S) * S * 4);
  for (auto& b : rgba) b = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return "data:image/png;base64," + b64encode(encodeRGBA(rgba, S, S));
}

// Settings in a temporary folder with the window made: one page of pictures
// shown, then `noisy` pictures of noise on further pages.
void setUp(int noisy) {
  static std::string dir;
  if (dir.empty()) {
    dir = (std::filesystem::temp_directory_path() / "ombrel-bench-popout").string();
    std::filesystem::create_directories(dir);
    ::setenv("APPDATA", dir.c_str(), 1);
    loadConfig();
    popRunTask = [](std::function<void()> f) { f(); };
    openDeck();
  }
  std::vector<DeckPage> ps = {pictures(0)};
  for (int i = 0; i < noisy; i++) {
    if (i % 15 == 0) ps.push_back(DeckPage{"Noise " + std::to_string(i / 15), 5, 3, {}, ""});
    ps.back().buttons.push_back({nullptr, noisePicture(uint32_t(i + 1)), {}});
  }
  update([&](Config& c) {
    c.deck.pages = ps;
    c.deck.popPage = 0;
    c.deck.popKey = 64;
  });
  popPaint();
}

void BM_IdleTick(benchmark::State& st) {
  setUp(0);
  for (auto _ : st) popPaint();
}
BENCHMARK(BM_IdleTick)->Unit(benchmark::kMicrosecond);

void BM_PressRepaintWarm(benchmark::State& st) {
  DeckCfg d;
  d.pages = {pictures(1)};
  d.popKey = 64;
  PopCache cache;
  PopLayout L = popLayout(d);
  std::vector<uint8_t> px(size_t(L.W) * L.H * 4);
  popDraw(d, -1, cache, px.data());
  int i = 0;
  for (auto _ : st) popDraw(d, (i++) % 15, cache, px.data());
}
BENCHMARK(BM_PressRepaintWarm)->Unit(benchmark::kMillisecond);

void BM_FirstPaint15(benchmark::State& st) {
  DeckCfg d;
  d.pages = {pictures(2)};
  d.popKey = 64;
  PopLayout L = popLayout(d);
  std::vector<uint8_t> px(size_t(L.W) * L.H * 4);
  for (auto _ : st) {
    PopCache cache;
    popDraw(d, -1, cache, px.data());
  }
}
BENCHMARK(BM_FirstPaint15)->Unit(benchmark::kMillisecond);

// One WM_MOUSEMOVE of the grip: the key side written in place, the window
// placed and repainted (15 tiles of a new size) with settings of about
// 22 MiB (50 pictures of noise).
void BM_GripStepLargeDeck(benchmark::State& st) {
  setUp(int(st.range(0)));
  int k = 64;
  for (auto _ : st) {
    k = k >= 120 ? 64 : k + 1;
    {
      std::lock_guard<std::mutex> l(cfgMutex());
      liveConfigLocked().deck.popKey = k;
      cfgVerLocked()++;
    }
    popPlace();
    popPaint();
  }
}
BENCHMARK(BM_GripStepLargeDeck)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace
