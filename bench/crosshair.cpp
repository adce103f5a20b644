// cleanJSON + encodeCode of the default crosshair and of one with a
// 140000-byte picture.
#include <benchmark/benchmark.h>

#include "base/base64.h"
#include "core/crosshair.h"

namespace {

std::string bigPicture() {
  std::string png = "\x89PNG\r\n\x1a\n";
  // The length is given because the bytes contain NULs, which would otherwise end the text early.
  // They are a PNG header chunk for a 64 x 64 picture.
  png += std::string("\0\0\0\x0dIHDR\0\0\0\x40\0\0\0\x40\x08\x06\0\0\0", 21);
  // Leaves room for the 22-character data URL prefix: 139978 / 4 * 3 is 104982 bytes, or 139976
  // base64 characters without padding, 139998 with the prefix.
  png.resize((140000 - 22) / 4 * 3, '\x55');
  return R"({"img":{"src":"data:image/png;base64,)" + om::b64encode(png) + R"("}})";
}

void BM_DefaultCrosshair(benchmark::State& st) {
  for (auto _ : st) benchmark::DoNotOptimize(om::encodeCode(om::cleanJSON("{}")));
}
BENCHMARK(BM_DefaultCrosshair);

void BM_PictureCrosshair(benchmark::State& st) {
  std::string doc = bigPicture();
  for (auto _ : st) benchmark::DoNotOptimize(om::encodeCode(om::cleanJSON(doc)));
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(doc.size()));
}
BENCHMARK(BM_PictureCrosshair);

}  // namespace
