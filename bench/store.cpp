// The settings store's hot paths: a snapshot when nothing changed (taken twice
// per UI frame), an update of a small and of a picture-heavy document (repair,
// encode, write, rename), and the repair of a full crosshair list.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "core/crosshair.h"
#include "core/repair.h"
#include "core/store.h"

namespace {

// The store works in a throw-away data folder.
struct TempData {
  std::string root;
  TempData() {
    char tmpl[] = "/tmp/ombrel-bench-XXXXXX";
    root = mkdtemp(tmpl);
    setenv("APPDATA", root.c_str(), 1);
  }
  ~TempData() { std::filesystem::remove_all(root); }
};

std::string png(size_t size) {
  std::string s = "data:image/png;base64,";
  s.resize(size, 'A');
  return s;
}

// About `bytes` of settings: deck key pictures make up the bulk, as they do
// for real users.
void fill(om::Config& c, size_t bytes) {
  size_t each = bytes < 500000 ? bytes / 16 : 490000;
  c.deck.pages.assign(1 + bytes / each / 48, om::DeckPage{"P", 8, 6, {}, ""});
  size_t left = bytes;
  for (auto& p : c.deck.pages) {
    p.buttons.resize(48);
    for (auto& b : p.buttons) {
      if (left < each) break;
      b.img = png(each);
      b.act = {"url", "https://example.com/", std::nullopt};
      left -= each;
    }
  }
}

void BM_SnapshotNoChange(benchmark::State& st) {
  TempData t;
  om::loadConfig();
  om::update([](om::Config& c) { fill(c, 25u << 20); });
  om::snapshot();
  for (auto _ : st) benchmark::DoNotOptimize(om::snapshot());
}
BENCHMARK(BM_SnapshotNoChange);

void BM_Update(benchmark::State& st) {
  TempData t;
  om::loadConfig();
  size_t bytes = size_t(st.range(0));
  om::update([&](om::Config& c) { fill(c, bytes); });
  int n = 0;
  for (auto _ : st) om::update([&](om::Config& c) { c.offX = ++n % 100; });
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(om::configText(*om::snapshot())->size()));
}
BENCHMARK(BM_Update)->Arg(100 << 10)->Arg(25 << 20)->Unit(benchmark::kMillisecond);

void BM_FixConfigFullCrosshairList(benchmark::State& st) {
  om::Config base = om::defaultConfig();
  const char* kinds[] = {
      R"({"color":"#ff0000","ring":{"on":true,"r":14},"glow":{"on":true}})",
      R"({"dot":{"on":true,"s":4,"shape":"ci"},"arms":{"n":3,"len":9,"gap":2,"t":true}})",
      R"({"chev":{"on":true},"brk":{"on":true},"fire":{"on":true,"gap":8,"col":"#00ff00"}})",
  };
  base.list.clear();
  for (int i = 0; i < 300; i++)
    base.list.push_back({std::to_string(i), "Crosshair " + std::to_string(i), om::encodeCode(om::cleanJSON(kinds[i % 3]))});
  for (auto _ : st) {
    st.PauseTiming();
    om::Config c = base;
    st.ResumeTiming();
    om::fixConfig(c);
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_FixConfigFullCrosshairList)->Unit(benchmark::kMicrosecond);

}  // namespace
