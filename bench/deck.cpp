// hwPaint of a whole Stream Deck XL page (32 changed keys of 288-pixel
// panel pictures) into the fake device: the first paint, where every picture
// is decoded, averaged and encoded, and a full resend of the same page, which
// takes the encoded images from the cache. keyJPEG of one 96-pixel key on
// its own. Goal: well within one 60 Hz frame (16.7 ms).
//
// Measured on the 8-core build machine with other builds running (load
// average 5-10), 2026-12-17, optimised build as tools/bench.sh makes it
// (medians of 3-5 repetitions, wall time):
//                         stb's PNG decoder      zlib row by row, one buffer
//   BM_KeyJPEG96          4.4-4.9 ms             1.07-1.16 ms
//   BM_PaintXLFirst       52-66 ms               11-14 ms   (keys on all cores)
//   BM_PaintXLResend      0.3 ms                 0.3 ms     (encoded images cached)
// Most of a key's time is now the PNG rows' Paeth filter and the JPEG
// encoder; before, it was stb's byte-wise inflate and the page faults of
// four picture-sized buffers per key.
#include <benchmark/benchmark.h>

#include "base/base64.h"
#include "base/png.h"
#include "core/config.h"
#include "deck/hwdeck.h"
#include "os/hid_host.h"

namespace {

using namespace om;

// A panel-like key picture: a gradient background with a round badge.
std::string keyPicture(int seed) {
  const int S = 288;
  std::vector<uint8_t> rgba(size_t(S) * S * 4);
  for (int y = 0; y < S; y++)
    for (int x = 0; x < S; x++) {
      uint8_t* p = &rgba[(size_t(y) * S + x) * 4];
      int dx = x - 144, dy = y - 130;
      bool badge = dx * dx + dy * dy < 70 * 70;
      p[0] = uint8_t(badge ? 240 : (x + seed * 37) & 0xFF);
      p[1] = uint8_t(badge ? 200 - seed : (y * 2 + seed) & 0xFF);
      p[2] = uint8_t(badge ? 40 : 90 + seed);
      p[3] = uint8_t(y < 8 || x < 8 ? 0 : 255);
    }
  return "data:image/png;base64," + b64encode(encodeRGBA(rgba, S, S));
}

Config xlPage() {
  Config c;
  DeckPage p;
  p.cols = 8;
  p.rows = 4;
  for (int i = 0; i < 32; i++) {
    DeckBtn b;
    b.img = keyPicture(i);
    p.buttons.push_back(b);
  }
  c.deck.pages.push_back(p);
  c.deck.hwBright = 70;
  return c;
}

SdDevPtr xlDevice() {
  fakehid::with([](fakehid::Hid& h) {
    h.devs["bench#xl"].vendor = kElgatoVendor;
    h.devs["bench#xl"].product = 0x008F;
  });
  return sdOpen("bench#xl", *sdModel(0x008F));
}

void forgetReports() {
  fakehid::with([](fakehid::Hid& h) { h.devs["bench#xl"].reports.clear(); });
}

void BM_PaintXLFirst(benchmark::State& st) {
  Config c = xlPage();
  SdDevPtr d = xlDevice();
  for (auto _ : st) {
    st.PauseTiming();
    hwRestart();  // forgets the encoded images
    std::fill(d->sig.begin(), d->sig.end(), 0);
    forgetReports();
    st.ResumeTiming();
    hwPaint(*d, c);
  }
}
BENCHMARK(BM_PaintXLFirst)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PaintXLResend(benchmark::State& st) {
  Config c = xlPage();
  SdDevPtr d = xlDevice();
  hwPaint(*d, c);
  for (auto _ : st) {
    st.PauseTiming();
    std::fill(d->sig.begin(), d->sig.end(), 0);
    forgetReports();
    st.ResumeTiming();
    hwPaint(*d, c);
  }
}
BENCHMARK(BM_PaintXLResend)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KeyJPEG96(benchmark::State& st) {
  std::string pic = keyPicture(3);
  for (auto _ : st) benchmark::DoNotOptimize(keyJPEG(pic, 96, true));
}
BENCHMARK(BM_KeyJPEG96)->Unit(benchmark::kMillisecond);

}  // namespace
