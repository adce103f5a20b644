#include "audio/voicedsp.h"

#include <algorithm>
#include <cmath>

#include "audio/voicefx.h"

namespace om {

voiceDSP::voiceDSP()
    : inBuf(1024, 0.0), outAcc(2048, 0.0), win(1024), spec(513), acf(513, 0.0), envSum(514, 0.0),
      inLong(2048, 0.0), winLong(2048), specLong(513), longFull(1025), acfLong(1025, 0.0) {
  for (int i = 0; i < 1024; i++) win[i] = 0.5 - 0.5 * std::cos(kTwoPi * i / 1024);
  for (int i = 0; i < 2048; i++) winLong[i] = 0.5 - 0.5 * std::cos(kTwoPi * i / 2048);
  for (auto* v : {&lastPh, &sumPh, &mag, &frq, &env, &sMag, &sFrq, &lastPhLong, &phNow, &phNowLong}) v->assign(513, 0.0);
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

namespace {

// Oscillator phases stay within one turn so long runs keep their precision.
inline double turn(double p) { return p >= kTwoPi ? p - kTwoPi : p; }

}  // namespace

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
  // Counts from amounts go through a clamp before they become integers.
  const int echoD = toCount(v.echoMs * (kRate / 1000), 0, (int)echo.b.size() - 1);
  const int crushHoldN = toCount(10 * v.crush, 0, 10) + 1;
  const double crushS = std::exp2(12 - 9 * v.crush);
  const double ringStep = kTwoPi * v.ringHz / kRate, tremStep = kTwoPi * v.tremHz / kRate;
  const double driveK = 30 * v.drive + 1, driveNorm = (1 + 0.3 * v.drive) / std::tanh(driveK);
  const double combFb = 0.78 + 0.06 * v.reverb;
  const double g = std::pow(10.0, v.gain / 20);
  // The oscillators' sines, turned sample by sample from their phases now.
  sineRun ringSin(ph, ringStep), choSin(cph, kTwoPi * 0.8 / kRate), tremSin(tph, tremStep);
  const double cos2 = std::cos(2.0), sin2 = std::sin(2.0);

  for (int i = 0; i < kBlock; i++) {
    double s = x[i];
    if (v.lowCut > 0) s = lc(s);
    if (v.ring > 0) {
      ph += ringStep;
      if (ph > kTwoPi) ph -= kTwoPi;
      s = s * (1 - v.ring) + 1.4 * v.ring * s * ringSin.next();
    }
    if (v.drive > 0) s = fastTanh(driveK * s) * driveNorm;
    if (v.crush > 0) {
      // ">=" so a shorter hold after a voice change still takes effect.
      if (++crushN >= crushHoldN) {
        crushN = 0;
        crushHold = std::round(s * crushS) / crushS;
      }
      s = crushHold;
    }
    if (v.highCut > 0) s = hc2(hc(s));
    if (v.wobble > 0) {
      wph = turn(wph + kTwoPi * 3.2 / kRate);
      if (i % 32 == 0) wob.set("lp", 300 + 2800 * (0.5 + 0.5 * std::sin(wph)), 4);
      double y = wob(s);
      s = 1.3 * v.wobble * y + (1 - v.wobble) * s;
    }
    if (v.chorus > 0) {
      cph = turn(cph + kTwoPi * 0.8 / kRate);
      cho.push(s);
      double sn = choSin.next(), sn2 = sn * cos2 + choSin.c * sin2;  // sin(cph + 2)
      double d1 = cho.frac(480 + 300 * sn);
      double d2 = cho.frac(700 + 280 * sn2);
      s = v.chorus * (d1 + d2) / 2 + (1 - 0.5 * v.chorus) * s;
    }
    if (v.trem > 0) {
      tph = turn(tph + tremStep);
      s = s * (1 - 0.5 * v.trem * (1 + tremSin.next()));
    }
    if (v.echo > 0) {
      double r = echo.at(echoD);
      echo.push(0.45 * r + s);
      s = s + v.echo * r;
    }
    if (v.reverb > 0) {
      double sum = 0;
      for (size_t j = 0; j < combs.size(); j++) {
        double c = combs[j].oldest();
        combLp[j] = 0.3 * combLp[j] + 0.7 * c;
        combs[j].push(0.3 * s + combFb * combLp[j]);
        sum += c;
      }
      for (auto& ap : aps) {
        double d = ap.oldest();
        ap.push(0.5 * d + sum);
        sum = d - 0.5 * sum;
      }
      s = s * (1 - 0.4 * v.reverb) + 0.35 * v.reverb * sum;
    }
    if (v.noise > 0) {
      double u = rnd.uniform();
      int n = rnd.below(4000);
      s += (2 * u - 1) * v.noise * 0.06;
      if (n == 0) s += (2 * rnd.uniform() - 1) * v.noise * 0.4;
    }
    // Gain, what joins the voice, and a limiter that acts within the sample.
    double y = s * g + (add ? finiteOr0(add[i]) : 0.0);
    double e = std::fabs(y) * lim;
    if (e > 0.9) lim *= 0.9 / e;
    else lim = std::min(1.0, lim * 1.00005);
    out[i] = (float)std::clamp(y * lim, -1.0, 1.0);
  }
}

}  // namespace om
