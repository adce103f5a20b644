// Reading a posted settings document whose one object holds many keys (a
// deck's look with thousands of entries): the reader's cost per key.
#include <benchmark/benchmark.h>

#include <string>

#include "base/json.h"

namespace {

std::string manyKeys(size_t n) {
  std::string s = "{\"deck\":{\"skinLook\":{";
  for (size_t i = 0; i < n; i++) {
    if (i) s += ',';
    s += "\"key" + std::to_string(i) + "\":\"#a0b0c0\"";
  }
  s += "}}}";
  return s;
}

void BM_ReadManyKeys(benchmark::State& st) {
  std::string text = manyKeys(size_t(st.range(0)));
  for (auto _ : st) {
    om::Json j;
    benchmark::DoNotOptimize(om::parseJson(text, j));
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
BENCHMARK(BM_ReadManyKeys)->Arg(1000)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);

}  // namespace
