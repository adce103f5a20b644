// The pitch stage: an autocorrelation pitch detector and a 1024-point phase
// vocoder (hop 256) that shifts the harmonics, re-applies the spectral
// envelope at a warped place, tunes towards a scale or one note, and whispers.
// A low voice that is shifted is read from a 2048-point frame instead, which
// parts harmonics down to about 50 Hz apart; synthesis stays at 1024 points,
// so the latency is the same for every voice.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/voicedsp.h"

namespace om {

namespace {

constexpr int kN = 1024, kHop = 256, kBins = 513;
constexpr int kMinLag = 68, kMaxLag = 511;  // about 706 Hz down to 94 Hz
constexpr int kLongN = 2048, kLongMaxLag = 1023;  // the long frame looks down to 47 Hz
// Below this pitch the harmonics lie closer than a 1024-point Hann frame can
// part (its main lobe spans four bins of 46.875 Hz); a shift then reads the
// long frame. The flag clears again only above kLowLeave, so a voice near the
// edge does not flip between the two from block to block.
constexpr double kLowEnter = 160, kLowLeave = 175;
// The long frame's pitch only decides whether the voice is low, and is taken
// every fourth block.
constexpr int kLongEvery = 4;
// The analysis and synthesis windows are both Hann; at a hop of a quarter
// frame their product overlaps to 1.5, and the inverse transform adds a factor
// of the frame length. Dividing by both gives unity gain with no shift.
constexpr double kSynthScale = 1.0 / (kN * 1.5);
// The transforms' cores run in single precision: their errors stay near 1e-7
// of a frame's largest value, far below what the ear or the pitch search sees.
constexpr bool kSingle = true;

double noteOf(double f) { return 12 * std::log2(f / 440) + 69; }

// Adds v[i] into s[i & 3] for lo <= i < hi, each sum in that order, with the
// four sums in registers side by side.
void addInto4(const double* v, int lo, int hi, double* s) {
  int i = lo;
  for (; i < hi && (i & 3) != 0; i++) s[i & 3] += v[i];
  double a0 = s[0], a1 = s[1], a2 = s[2], a3 = s[3];
  for (; i + 3 < hi; i += 4) a0 += v[i], a1 += v[i + 1], a2 += v[i + 2], a3 += v[i + 3];
  s[0] = a0, s[1] = a1, s[2] = a2, s[3] = a3;
  for (; i < hi; i++) s[i & 3] += v[i];
}

// The pitch of a windowed frame of n samples (n up to kLongN) from its
// autocorrelation, the inverse transform of its power spectrum (bins 0..n/2 in
// spec), looking at lags kMinLag..maxLag (maxLag below half the frame); 0 when
// unvoiced or silent. power is scratch of n/2 + 1 values.
double periodPitch(const cplx* spec, double* power, int n, int maxLag) {
  const int h = n / 2;
  for (int i = 0; i <= h; i++) power[i] = spec[i].real() * spec[i].real() + spec[i].imag() * spec[i].imag();
  // The frame's energy (the bins above n/2 mirror these), in four sums side by side.
  double s4[4] = {};
  addInto4(power, 1, h, s4);
  const double S = power[0] + power[h] + 2 * ((s4[0] + s4[1]) + (s4[2] + s4[3]));
  if (!(S >= 0.0001)) return 0;
  double ac[kLongN / 2 + 1];
  acfFromPower(power, ac, n, kSingle);
  auto r = [&ac](int k) { return ac[k]; };
  double r0 = r(0);
  if (!(r0 > 0)) return 0;
  double c[kLongN / 2];
  double best = -1e300;
  int at = kMinLag;
  const double scale = n / r0;
  for (int L = kMinLag; L <= maxLag; L++) c[L] = r(L) * scale / (n - L);
  for (int L = kMinLag; L <= maxLag; L++)
    if (c[L] > best) best = c[L], at = L;
  if (!(best >= 0.45)) return 0;
  // A nearly as strong peak at a shorter lag is the true period, not an octave below it.
  for (int k = kMinLag; k < at; k++) {
    if (c[k] > 0.86 * best && r(k) >= r(k - 1) && r(k) >= r(k + 1)) {
      at = k;
      break;
    }
  }
  double a = r(at - 1), b = r(at), cc = r(at + 1), d = a - 2 * b + cc;
  double L = at;
  if (d < 0) L += std::clamp(0.5 * (a - cc) / d, -0.5, 0.5);
  return kRate / L;
}

}  // namespace

double voiceDSP::semis() const {
  if (fx.target > 0) {
    double base = calib > 0 ? calib : 135;
    double s = 12 * std::log2(fx.target / base);
    if (!std::isfinite(s) || s < -12 || s > 12) return 0;
    return s;
  }
  return fx.pitch;
}

bool voiceDSP::needPV() const {
  return std::fabs(semis()) > 0.05 || std::fabs(fx.formant) > 0.05 || fx.tune > 0 || fx.mono > 0 ||
         fx.whisper > 0;
}

void voiceDSP::pushFrame(const double* block) {
  // The long frame slides along its buffer and moves back to the start only
  // when it reaches the end.
  if (longAt + kLongN + kHop > (int)inLong.size()) {
    std::memmove(inLong.data(), inLong.data() + longAt + kHop, sizeof(double) * (kLongN - kHop));
    longAt = 0;
  } else {
    longAt += kHop;
  }
  double* lf = inLong.data() + longAt;
  std::memcpy(lf + kLongN - kHop, block, sizeof(double) * kHop);
  // The frame is the long frame's newest kN samples.
  const double* in = lf + kLongN - kN;
  double* frame = reinterpret_cast<double*>(spec.data());
  for (int i = 0; i < kN; i++) frame[i] = in[i] * win[i];
  rfft(frame, spec.data(), kN, kSingle);
}

double voiceDSP::detectTime(const double* block) {
  pushFrame(block);
  return pitchFromSpec();
}

double voiceDSP::pitchFromSpec() { return periodPitch(spec.data(), acf.data(), kN, kMaxLag); }

void voiceDSP::analyseLong() {
  if (++longAge >= kLongEvery) {
    longAge = 0;
    double* frame = reinterpret_cast<double*>(longFull.data());
    const double* lf = inLong.data() + longAt;
    for (int i = 0; i < kLongN; i++) frame[i] = lf[i] * winLong[i];
    rfft(frame, longFull.data(), kLongN, kSingle);
    for (int i = 0; i < kBins; i++) specLong[i] = longFull[2 * i];
    lowHz = periodPitch(longFull.data(), acfLong.data(), kLongN, kLongMaxLag);
    return;
  }
  // Between two pitches the even bins matter only while the voice may read
  // them, in this block or the next: its pitch is low, or the next block
  // takes a new one (a shift compares them with this block's).
  const bool nextTakes = longAge + 1 >= kLongEvery;
  if (!nextTakes && !(lowHz > 0 && lowHz < kLowLeave)) return;
  // Bin 2i of the long frame is bin i of the frame folded onto itself,
  // x[t] + x[t + kN], so its even bins take a transform of kN points.
  double* frame = reinterpret_cast<double*>(specLong.data());
  const double* lf = inLong.data() + longAt;
  for (int i = 0; i < kN; i++) frame[i] = lf[i] * winLong[i] + lf[i + kN] * winLong[i + kN];
  rfft(frame, specLong.data(), kN, kSingle);
}

void voiceDSP::pv(double* block) {
  // A vocoder that starts again after a pause must not replay the tail it
  // held when it stopped, nor carry phases from back then.
  if (!pvActive) {
    std::fill(outAcc.begin(), outAcc.end(), 0.0);
    std::fill(sumPh.begin(), sumPh.end(), 0.0);
    // Phases are measured from 0, as from a spectrum of ones.
    std::fill(lastSpec.begin(), lastSpec.end(), cplx(1, 0));
    std::fill(lastLong.begin(), lastLong.end(), cplx(1, 0));
    longAge = kLongEvery - 1;  // the long frame's pitch is taken at once
    pvActive = true;
  }
  pushFrame(block);
  f0 = pitchFromSpec();
  analyseLong();

  const double r = std::exp2(semis() / 12);
  double T = 1;
  if (f0 > 0 && (fx.tune > 0 || fx.mono > 0)) {
    double p = f0 * r, h;
    if (fx.mono > 0) {
      h = fx.mono;
    } else {
      double n = noteOf(p), o = std::floor(n / 12), g = n, dist = 99;
      for (int k = -1; k <= 1; k++)
        for (int s : majorScale) {
          double note = (o + k) * 12 + s;
          if (std::fabs(note - n) < dist) dist = std::fabs(note - n), g = note;
        }
      h = 440 * std::exp2((g - 69) / 12);
    }
    double e = std::max(fx.tune, fx.mono > 0 ? 1.0 : 0.0);
    T = std::pow(h / p, e);
  }
  double k = fx.mono > 0 ? 0.6 : 0.15 + 0.85 * fx.tune;
  tuneRatio += k * (T - tuneRatio);
  if (f0 == 0) tuneRatio += 0.1 * (1 - tuneRatio);
  const double R = r * tuneRatio, F = std::exp2(fx.formant / 12);
  // A low voice that is shifted reads the long frame: its bin 2i lies at the
  // frequency of bin i here and advances by the same i*pi/2 per hop.
  lowVoice = std::fabs(R - 1) > 0.002 && lowHz > 0 && lowHz < (lowVoice ? kLowLeave : kLowEnter);

  // Analysis: magnitude and true frequency (in bins) of each bin of the frame
  // the shift reads. Its phase advance since the last block is the angle of X
  // times the conjugate of the last block's X (a bin that was 0 counts as 1).
  // Both frames keep their last spectrum, so a switch costs no glitch. The
  // long frame's even bins are taken at full weight: its peaks stand twice as
  // high as this frame's, but every other bin, with the peaks' flanks, is left
  // out, and the two cancel in the synthesis sum.
  const cplx* X = lowVoice ? specLong.data() : spec.data();
  const cplx* L = lowVoice ? lastLong.data() : lastSpec.data();
  double power[kBins];  // each bin's power: the input's here, the output's in the synthesis
  double cy[kBins], cx[kBins], dp[kBins];
  for (int i = 0; i < kBins; i++) {
    double lr = L[i].real(), li = L[i].imag();
    lr = lr == 0 && li == 0 ? 1.0 : lr;
    double xr = X[i].real(), xi = X[i].imag();
    cy[i] = xi * lr - xr * li, cx[i] = xr * lr + xi * li;
    power[i] = xr * xr + xi * xi;
    mag[i] = std::sqrt(power[i]);
  }
  // The phase steps in single precision: within 5e-7 radians, 3e-7 bins of
  // frequency.
  atan2Block(cy, cx, dp, kBins);
  for (int i = 0; i < kBins; i++) frq[i] = i + wrapPi(dp[i] - i * (kPi / 2)) * (2 / kPi);  // a turn per hop is 4 bins
  // The input's energy, in four sums that run side by side.
  double e4[4] = {};
  addInto4(power, 0, kBins, e4);
  const double Ein = (e4[0] + e4[1]) + (e4[2] + e4[3]);
  // This block's spectra become the last ones (spec is then free for the synthesis).
  std::swap(spec, lastSpec);
  std::swap(specLong, lastLong);
  // Envelope: the mean magnitude over 15 neighbouring bins (fewer at the
  // edges); the bins that have all 15 in a loop of their own.
  envSum[0] = 0;
  for (int i = 0; i < kBins; i++) envSum[i + 1] = envSum[i] + mag[i];
  auto edge = [this](int i) {
    int lo = std::max(0, i - 7), hi = std::min(kBins - 1, i + 7);
    env[i] = (envSum[hi + 1] - envSum[lo]) / (hi - lo + 1) + 1e-9;
  };
  for (int i = 0; i < 7; i++) edge(i);
  for (int i = 7; i < kBins - 7; i++) env[i] = (envSum[i + 8] - envSum[i - 7]) * (1.0 / 15) + 1e-9;
  for (int i = kBins - 7; i < kBins; i++) edge(i);
  // Shift: the strongest flattened contributor wins each target bin.
  double flat[kBins];
  for (int i = 0; i < kBins; i++) flat[i] = mag[i] / env[i];
  // The target bin never falls as i rises, so the bins that share one target
  // come one after the other: the strongest so far of the current run is
  // kept in registers and stored at every step, without reading it back.
  std::fill(sMag.begin(), sMag.end(), 0.0);
  std::fill(sFrq.begin(), sFrq.end(), 0.0);
  double best = 0, bestF = 0;
  for (int i = 0, last = -1; i < kBins; i++) {
    double jd = i * R + 0.5;  // rounded below: i * R is never negative
    if (!(jd >= 0 && jd < kBins)) break;
    int j = (int)jd;
    bool fresh = j != last;
    last = j;
    best = fresh ? 0.0 : best;
    bestF = fresh ? 0.0 : bestF;
    bool take = flat[i] > best;
    best = take ? flat[i] : best;
    bestF = take ? frq[i] * R : bestF;
    sMag[j] = best, sFrq[j] = bestF;
  }
  // Synthesis: each bin's running phase, then its amplitude with the
  // envelope read at the warped place.
  for (int j = 0; j < kBins; j++) {
    double acc = sumPh[j] + (sFrq[j] - j) * kTwoPi / 4 + j * (kPi / 2);
    // Kept within a turn so the running phase never loses precision.
    sumPh[j] = wrapPi(acc);
  }
  const double w = fx.whisper, invF = 1 / F;
  // The whisper's draws first, in their order (each bin's level, then its
  // phase above 0.5), so the loop over the bins waits on no generator.
  double level[kBins], phase[kBins];
  for (int j = 0; j < kBins; j++) {
    level[j] = w > 0 ? rnd.uniform() : 0.0;
    phase[j] = w > 0.5 ? kTwoPi * rnd.uniform() : sumPh[j];
  }
  for (int j = 0; j < kBins; j++) {
    double o = j * invF, d = 0;
    if (o <= kBins - 1) {
      int q = (int)o;
      double t = o - q;
      d = (1 - t) * env[q];
      if (q + 1 <= kBins - 1) d += t * env[q + 1];
    }
    double A = sMag[j] * d;
    if (w > 0) A = w * d * (0.8 * level[j] + 0.6) + (1 - w) * A;
    power[j] = A * A;
    // The bin's amplitude and phase wait in sMag and sFrq for the loop below.
    sMag[j] = A;
    sFrq[j] = phase[j];
  }
  double e4out[4] = {};  // the output's energy, in four sums side by side
  addInto4(power, 0, kBins, e4out);
  // In single precision, as the inverse transform's core takes them.
  polarBlock(sMag.data(), sFrq.data(), spec.data(), kBins);
  const double Eout = (e4out[0] + e4out[1]) + (e4out[2] + e4out[3]);
  if (Eout > 1e-12) {
    double g = std::clamp(std::sqrt(Ein / Eout), 0.3, 3.0);
    norm += 0.2 * (g - norm);
  }
  const double* y = irfft(spec.data(), kN, kSingle);
  const double scale = norm * kSynthScale;
  for (int i = 0; i < kN; i++) outAcc[i] += y[i] * win[i] * scale;
  std::memcpy(block, outAcc.data(), sizeof(double) * kHop);
  std::memmove(outAcc.data(), outAcc.data() + kHop, sizeof(double) * (kN - kHop));
  std::fill(outAcc.begin() + (kN - kHop), outAcc.end(), 0.0);
}

}  // namespace om
