#include "audio/voicedsp.h"

#include <algorithm>
#include <cmath>

#include "audio/voicefx.h"

namespace om {

voiceDSP::voiceDSP()
    : outAcc(1024, 0.0), win(1024), spec(513), lastSpec(513, 1.0), acf(513, 0.0), envSum(514, 0.0),
      inLong(4096, 0.0), winLong(2048), specLong(513), lastLong(513, 1.0), longFull(1025), acfLong(1025, 0.0) {
  for (int i = 0; i < 1024; i++) win[i] = 0.5 - 0.5 * std::cos(kTwoPi * i / 1024);
  for (int i = 0; i < 2048; i++) winLong[i] = 0.5 - 0.5 * std::cos(kTwoPi * i / 2048);
  for (auto* v : {&sumPh, &mag, &frq, &env, &sMag, &sFrq}) v->assign(513, 0.0);
  // The classic 44.1 kHz comb and all-pass tunings, used unscaled; each line is
  // one longer than its delay.
  for (int n : {1558, 1618, 1492, 1423, 1278, 1357}) combs.emplace_back(n);
  for (int n : {557, 442, 342}) aps.emplace_back(n);
}

void voiceDSP::setFx(const VoiceFx& v) {
  fx = v;
  fixVoiceFx(fx);
  if (fx.lowCut > 0) lc.set("hp", fx.lowCut, 0.707);
  if (fx.highCut > 0) {
    hc.set("lp", fx.highCut, 0.707);
    hc2.set("lp", fx.highCut, 0.707);
  }
}

void voiceDSP::process(const float* in, float* out, const float* add) {
  double x[kBlock];
  for (int i = 0; i < kBlock; i++) x[i] = finiteOr0(in[i]);

  if (needPV()) {
    pv(x);
  } else {
    pvActive = false;
    f0 = detectTime(x);
  }

  const VoiceFx& v = fx;
  // Each effect runs over the whole block before the next one starts: every
  // stage keeps its own state, so the order of the loops changes no sample,
  // and each loop holds only its own state.
  if (v.lowCut > 0) lc.run(x, kBlock);
  if (v.ring > 0) {
    const double step = kTwoPi * v.ringHz / kRate, dry = 1 - v.ring, wet = 1.4 * v.ring;
    double sn[kBlock];  // the oscillator's sine, turned sample by sample from its phase now
    sineBlock(ph, step, kBlock, sn);
    ph = advance(ph, kBlock * step);
    for (int i = 0; i < kBlock; i++) x[i] = x[i] * dry + wet * x[i] * sn[i];
  }
  if (v.drive > 0) {
    const double k = 30 * v.drive + 1, norm = (1 + 0.3 * v.drive) / std::tanh(k);
    for (double& s : x) s = fastTanh(k * s) * norm;
  }
  if (v.crush > 0) {
    // Counts from amounts go through a clamp before they become integers.
    const int holdN = toCount(10 * v.crush, 0, 10) + 1;
    const double steps = std::exp2(12 - 9 * v.crush);
    for (double& s : x) {
      // ">=" so a shorter hold after a voice change still takes effect.
      if (++crushN >= holdN) {
        crushN = 0;
        crushHold = std::round(s * steps) / steps;
      }
      s = crushHold;
    }
  }
  if (v.highCut > 0) biquad::runPair(hc, &hc2, x, kBlock);
  if (v.wobble > 0) {
    // The corner moves with the sweep's phase every 32 samples.
    double wet[kBlock];
    std::copy_n(x, kBlock, wet);
    const double step = kTwoPi * 3.2 / kRate;
    for (int i = 0; i < kBlock; i += 32) {
      wob.set("lp", 300 + 2800 * (0.5 + 0.5 * std::sin(advance(wph, (i + 1) * step))), 4);
      wob.run(wet + i, 32);
    }
    wph = advance(wph, kBlock * step);
    for (int i = 0; i < kBlock; i++) x[i] = 1.3 * v.wobble * wet[i] + (1 - v.wobble) * x[i];
  }
  if (v.chorus > 0) {
    const double step = kTwoPi * 0.8 / kRate;
    double sn[kBlock], cs[kBlock];
    sineBlock(cph, step, kBlock, sn, cs);
    cph = advance(cph, kBlock * step);
    const double cos2 = std::cos(2.0), sin2 = std::sin(2.0);
    for (int i = 0; i < kBlock; i++) {
      double& s = x[i];
      cho.push(s);
      double a = sn[i], b = a * cos2 + cs[i] * sin2;  // sin(cph + 2)
      double d1 = cho.frac(480 + 300 * a);
      double d2 = cho.frac(700 + 280 * b);
      s = v.chorus * (d1 + d2) / 2 + (1 - 0.5 * v.chorus) * s;
    }
  }
  if (v.trem > 0) {
    const double step = kTwoPi * v.tremHz / kRate;
    double sn[kBlock];
    sineBlock(tph, step, kBlock, sn);
    tph = advance(tph, kBlock * step);
    for (int i = 0; i < kBlock; i++) x[i] = x[i] * (1 - 0.5 * v.trem * (1 + sn[i]));
  }
  if (v.echo > 0) {
    const int d = toCount(v.echoMs * (kRate / 1000), 0, (int)echo.b.size() - 1);
    for (double& s : x) {
      double r = echo.at(d);
      echo.push(0.45 * r + s);
      s = s + v.echo * r;
    }
  }
  if (v.reverb > 0) reverbBlock(x);
  if (v.noise > 0) {
    for (double& s : x) {
      double u = rnd.uniform();
      int n = rnd.below(4000);
      s += (2 * u - 1) * v.noise * 0.06;
      if (n == 0) s += (2 * rnd.uniform() - 1) * v.noise * 0.4;
    }
  }
  // Gain, what joins the voice, and a limiter that acts within the sample.
  const double g = std::pow(10.0, v.gain / 20);
  for (int i = 0; i < kBlock; i++) {
    double y = x[i] * g + (add ? finiteOr0(add[i]) : 0.0);
    double e = std::fabs(y) * lim;
    if (e > 0.9) lim *= 0.9 / e;
    else lim = std::min(1.0, lim * 1.00005);
    out[i] = (float)std::clamp(y * lim, -1.0, 1.0);
  }
}

// Six combs side by side, then three all-passes in a row; every line reads
// the slot it then overwrites. The combs run in one loop, so their six
// feedback paths overlap in time.
void voiceDSP::reverbBlock(double* x) {
  const double fb = 0.78 + 0.06 * fx.reverb;
  double* line[kCombs];
  int len[kCombs], at[kCombs];
  double lp[kCombs];
  for (int j = 0; j < kCombs; j++) {
    line[j] = combs[j].b.data(), len[j] = (int)combs[j].b.size(), at[j] = combs[j].i, lp[j] = combLp[j];
  }
  double sum[kBlock];
  // In stretches where no line comes to its end, so the positions only step on.
  for (int t = 0; t < kBlock;) {
    int n = kBlock - t;
    double* slot[kCombs];  // each line's next slot
    for (int j = 0; j < kCombs; j++) {
      if (at[j] == len[j] - 1) at[j] = -1;
      n = std::min(n, len[j] - 1 - at[j]);
      slot[j] = line[j] + at[j] + 1;
    }
    for (int k = 0; k < n; k++) {
      double in = 0.3 * x[t + k], s = 0;
      for (int j = 0; j < kCombs; j++) {
        double c = slot[j][k];
        lp[j] = 0.3 * lp[j] + 0.7 * c;
        slot[j][k] = in + fb * lp[j];
        s += c;
      }
      sum[t + k] = s;
    }
    for (int j = 0; j < kCombs; j++) at[j] += n;
    t += n;
  }
  for (int j = 0; j < kCombs; j++) combs[j].i = at[j], combLp[j] = lp[j];
  // The all-passes in one loop as well: each sample goes through the three in
  // turn, and their feedback paths overlap.
  double* ab[kAllPasses];
  int an[kAllPasses], aat[kAllPasses];
  for (int j = 0; j < kAllPasses; j++) ab[j] = aps[j].b.data(), an[j] = (int)aps[j].b.size(), aat[j] = aps[j].i;
  for (double& s : sum) {
    for (int j = 0; j < kAllPasses; j++) {
      if (++aat[j] == an[j]) aat[j] = 0;
      double d = ab[j][aat[j]];
      ab[j][aat[j]] = 0.5 * d + s;
      s = d - 0.5 * s;
    }
  }
  for (int j = 0; j < kAllPasses; j++) aps[j].i = aat[j];
  for (int t = 0; t < kBlock; t++) x[t] = x[t] * (1 - 0.4 * fx.reverb) + 0.35 * fx.reverb * sum[t];
}

}  // namespace om
