// Cost of one 256-sample block (5.33 ms of audio) through the microphone
// cleaner and the voice chain: mean and 99th percentile per block, for no
// voice, a shifter voice, every effect at once, every effect after the
// strongest cleaner, and a reverb voice on speech and on the tail it leaves
// in silence. The thread runs as the engine thread does (flush-to-zero).
// Blocks are timed on the thread's own CPU clock: time the machine gives to
// other processes between two readings does not count, so a busy machine
// disturbs the figures less (the caches it shares still do).
//
// Where Rubber Band is installed, the shifter and the strongest case also run
// beside its real-time pitch shifter (R2, formants kept) on the same blocks,
// one block through each in turn, so a busy machine slows both alike: the
// counter "ratio" is our cost over its cost.
//
// Notes, this round: block-wise biquads (one product and one difference per
// output on the feedback path), the real transforms' split, merge and first
// two stages without bit-reversed copies, the vocoder's arc tangents and
// synthesis bins four at a time in single precision, the oscillators as two
// turns side by side, the drive's exponential inline, the reverb's lines in
// stretches without wrap-around. Before and after, built in turn and run in
// turn five times each on CPU 5 (load average 13-15 from other work), medians:
//   strongest beside Rubber Band   ratio 0.304 -> 0.223 (ours 46.5 -> 36.5 us)
//   every effect, strongest clean  47.0 -> 34.9 us
//   shifter beside Rubber Band     ratio 0.177 -> 0.125 (ours 26.6 -> 19.4 us)
//   reverb on speech / its tail    11.4 / 7.9 -> 8.8 / 6.6 us
// Instructions per block under callgrind (stable under load), every effect
// after the strongest cleaner: 529 k -> 423 k; the shifter alone: 312 k -> 234 k.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

#include "audio/voiceclean.h"
#include "audio/voicedsp.h"

#ifdef OMBREL_RUBBERBAND
#include <rubberband/RubberBandStretcher.h>
#endif

namespace {

using namespace om;
// The calling thread's CPU time in seconds.
double cpuNow() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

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

const std::vector<float>& speech() {
  static const std::vector<float> in = material();
  return in;
}

VoiceFx everything() {
  return {.pitch = -4, .formant = 2, .tune = 0.5, .ring = 0.3, .ringHz = 90, .drive = 0.4, .crush = 0.2,
          .lowCut = 120, .highCut = 6000, .echo = 0.3, .echoMs = 250, .reverb = 0.6, .trem = 0.3, .tremHz = 5,
          .chorus = 0.5, .whisper = 0.3, .noise = 0.2, .wobble = 0.5, .gain = 6};
}
const VoiceFx kShifter{.pitch = 5, .formant = 2};
const MicClean kStrongest{.NS = 3, .Sens = -50, .Auto = true, .AGC = true, .Rumble = true, .Clear = true};

// Block times in microseconds, summed up as counters.
struct Times {
  std::vector<double> us;
  Times() { us.reserve(1 << 16); }
  void add(double sec) {
    if (us.size() < us.capacity()) us.push_back(sec * 1e6);
  }
  double mean() const {
    double sum = 0;
    for (double v : us) sum += v;
    return us.empty() ? 0 : sum / us.size();
  }
  void report(benchmark::State& st, const char* mean, const char* p99) {
    if (us.empty()) return;
    st.counters[mean] = this->mean();
    std::sort(us.begin(), us.end());
    st.counters[p99] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
  }
};

// The cleaner (when asked for) and the voice chain, one block at a time.
struct Chain {
  voiceDSP d = newVoiceDSP();
  micCleaner c = newMicCleaner();
  bool clean = false;
  Chain(const VoiceFx& fx, const MicClean* m) {
    setFlushToZero();
    warmFft();
    d.setFx(fx);
    if (m) c.cfg = *m, clean = true;
  }
  void run(float* blk, float* out) {
    if (clean) c.process(blk);
    d.process(blk, out);
  }
};

void runChain(benchmark::State& st, const VoiceFx& fx, const MicClean* clean) {
  const std::vector<float>& in = speech();
  Chain ch(fx, clean);
  Times t;
  float blk[kBlock], out[kBlock];
  size_t at = 0;
  for (auto _ : st) {
    std::copy_n(&in[at], kBlock, blk);
    at = (at + kBlock) % (in.size() - kBlock);
    double t0 = cpuNow();
    ch.run(blk, out);
    double t1 = cpuNow();
    benchmark::DoNotOptimize(out);
    double s = t1 - t0;
    st.SetIterationTime(s);
    t.add(s);
  }
  t.report(st, "mean_us", "p99_us");
}

void BM_NoVoice(benchmark::State& st) { runChain(st, {}, nullptr); }
void BM_ShifterVoice(benchmark::State& st) { runChain(st, kShifter, nullptr); }
void BM_EveryEffect(benchmark::State& st) { runChain(st, everything(), nullptr); }
void BM_EveryEffectStrongestCleaner(benchmark::State& st) { runChain(st, everything(), &kStrongest); }

// A long reverb and echo: on speech, then on what they leave after one second
// of speech runs into silence (the tail decays through the subnormal range).
VoiceFx reverbVoice() { return {.echo = 1, .echoMs = 800, .reverb = 1}; }
void BM_ReverbSpeech(benchmark::State& st) { runChain(st, reverbVoice(), nullptr); }
void BM_ReverbTailIntoSilence(benchmark::State& st) {
  const std::vector<float>& in = speech();
  Chain ch(reverbVoice(), nullptr);
  float blk[kBlock], out[kBlock];
  for (size_t at = 0; at + kBlock <= 48000; at += kBlock) {
    std::copy_n(&in[at], kBlock, blk);
    ch.run(blk, out);
  }
  Times t;
  for (auto _ : st) {
    std::fill_n(blk, kBlock, 0.0f);
    double t0 = cpuNow();
    ch.run(blk, out);
    double t1 = cpuNow();
    benchmark::DoNotOptimize(out);
    double s = t1 - t0;
    st.SetIterationTime(s);
    t.add(s);
  }
  t.report(st, "mean_us", "p99_us");
}

BENCHMARK(BM_NoVoice)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShifterVoice)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EveryEffect)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EveryEffectStrongestCleaner)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReverbSpeech)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReverbTailIntoSilence)->UseManualTime()->Unit(benchmark::kMicrosecond);

#ifdef OMBREL_RUBBERBAND
// Ours and Rubber Band's real-time shifter on the same blocks, in turn. The
// shifter keeps formants and shifts by the voice's semitones; its output is
// taken as it becomes available, as a real-time host would.
void rubberBandBeside(benchmark::State& st, const VoiceFx& fx, const MicClean* clean) {
  using RubberBand::RubberBandStretcher;
  const std::vector<float>& in = speech();
  Chain ch(fx, clean);
  RubberBandStretcher rb(48000, 1,
                         RubberBandStretcher::OptionProcessRealTime | RubberBandStretcher::OptionEngineFaster |
                             RubberBandStretcher::OptionFormantPreserved);
  rb.setPitchScale(std::exp2(fx.pitch / 12));
  rb.setMaxProcessSize(kBlock);
  std::vector<float> pad(rb.getPreferredStartPad(), 0.0f);
  const float* padIn = pad.data();
  if (!pad.empty()) rb.process(&padIn, pad.size(), false);
  std::vector<float> got(1 << 14);
  float* gotOut = got.data();
  Times ours, theirs;
  float blk[kBlock], out[kBlock];
  size_t at = 0;
  for (auto _ : st) {
    std::copy_n(&in[at], kBlock, blk);
    const float* rbIn = &in[at];
    at = (at + kBlock) % (in.size() - kBlock);
    double t0 = cpuNow();
    ch.run(blk, out);
    double t1 = cpuNow();
    rb.process(&rbIn, kBlock, false);
    while (int n = rb.available()) {
      if (n < 0) break;
      rb.retrieve(&gotOut, std::min<size_t>(n, got.size()));
    }
    double t2 = cpuNow();
    benchmark::DoNotOptimize(out);
    benchmark::DoNotOptimize(got.data());
    double a = t1 - t0, b = t2 - t1;
    st.SetIterationTime(a + b);
    ours.add(a);
    theirs.add(b);
  }
  double o = ours.mean(), r = theirs.mean();
  ours.report(st, "ours_us", "ours_p99_us");
  theirs.report(st, "rb_us", "rb_p99_us");
  if (r > 0) st.counters["ratio"] = o / r;
}

void BM_ShifterBesideRubberBand(benchmark::State& st) { rubberBandBeside(st, kShifter, nullptr); }
void BM_StrongestBesideRubberBand(benchmark::State& st) { rubberBandBeside(st, everything(), &kStrongest); }
BENCHMARK(BM_ShifterBesideRubberBand)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StrongestBesideRubberBand)->UseManualTime()->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
