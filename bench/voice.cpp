// Cost of one 256-sample block (5.33 ms of audio) through the microphone
// cleaner and the voice chain: mean and 99th percentile per block, for no
// voice, a shifter voice, every effect at once, and every effect after the
// strongest cleaner.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "audio/voiceclean.h"
#include "audio/voicedsp.h"

namespace {

using namespace om;

// Two seconds of a voiced sawtooth with a noise bed and pauses.
std::vector<float> material() {
  std::vector<float> s(96000);
  voiceRng r;
  double ph = 0;
  for (size_t i = 0; i < s.size(); i++) {
    double hz = 140 + 40 * std::sin(kTwoPi * 0.7 * i / kRate);
    ph += hz / kRate;
    ph -= std::floor(ph);
    bool talking = (i / 24000) % 2 == 0;
    s[i] = (float)((talking ? 0.4 * (2 * ph - 1) : 0) + 0.003 * (2 * r.uniform() - 1));
  }
  return s;
}

VoiceFx everything() {
  return {.pitch = -4, .formant = 2, .tune = 0.5, .ring = 0.3, .ringHz = 90, .drive = 0.4, .crush = 0.2,
          .lowCut = 120, .highCut = 6000, .echo = 0.3, .echoMs = 250, .reverb = 0.6, .trem = 0.3, .tremHz = 5,
          .chorus = 0.5, .whisper = 0.3, .noise = 0.2, .wobble = 0.5, .gain = 6};
}

void runChain(benchmark::State& st, const VoiceFx& fx, const MicClean* clean) {
  static const std::vector<float> in = material();
  voiceDSP d = newVoiceDSP();
  d.setFx(fx);
  micCleaner c = newMicCleaner();
  if (clean) c.cfg = *clean;
  std::vector<double> us;
  us.reserve(1 << 16);
  float blk[kBlock], out[kBlock];
  size_t at = 0;
  for (auto _ : st) {
    std::copy_n(&in[at], kBlock, blk);
    at = (at + kBlock) % (in.size() - kBlock);
    auto t0 = std::chrono::steady_clock::now();
    if (clean) c.process(blk);
    d.process(blk, out);
    auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(out);
    double t = std::chrono::duration<double>(t1 - t0).count();
    st.SetIterationTime(t);
    if (us.size() < us.capacity()) us.push_back(t * 1e6);
  }
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  double sum = 0;
  for (double v : us) sum += v;
  st.counters["mean_us"] = sum / us.size();
  st.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

void BM_NoVoice(benchmark::State& st) { runChain(st, {}, nullptr); }
void BM_ShifterVoice(benchmark::State& st) { runChain(st, {.pitch = 5, .formant = 2}, nullptr); }
void BM_EveryEffect(benchmark::State& st) { runChain(st, everything(), nullptr); }
void BM_EveryEffectStrongestCleaner(benchmark::State& st) {
  MicClean m{.NS = 3, .Sens = -50, .Auto = true, .AGC = true, .Rumble = true, .Clear = true};
  runChain(st, everything(), &m);
}

BENCHMARK(BM_NoVoice)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShifterVoice)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EveryEffect)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EveryEffectStrongestCleaner)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
