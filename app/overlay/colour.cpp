// Profile switching and the brightness boost: the vibrance, the colour matrix
// and the gamma ramps of a profile, applied one switch at a time.
#include <cmath>

#include "core/services.h"
#include "overlay/display.h"

namespace om {

namespace {

// One switch, boost change or restore at a time: without it two switches could
// finish in the other order and leave the older profile on screen while the
// state names the newer one.
std::mutex switchMu;

bool sameProfile(const DispProf* a, const DispProf* b) {
  if (!a || !b) return a == b;
  return a->id == b->id && a->name == b->name && a->bright == b->bright && a->contrast == b->contrast &&
         a->gamma == b->gamma && a->shadows == b->shadows && a->temp == b->temp && a->vibrance == b->vibrance;
}

bool rampMatters(const DispProf* p, double boost) {
  return boost > 1.001 || (p && (p->shadows > 0 || p->gamma < 0.99 || p->gamma > 1.01));
}

}  // namespace

double curSat(const DispProf* p) {
  if (!p || nvInit()) return 1;
  return p->vibrance >= 50 ? 1 + (p->vibrance - 50) / 50.0 * 0.8 : 1;
}

os::ColourMatrix magMatrix(const DispProf* p, double s, double boost) {
  os::ColourMatrix m{};
  if (boost > 1.001) {
    m = magMatrix(p, s, 1);
    float t = float((boost - 1) * 0.08);
    for (int row = 0; row < 5; row++)
      for (int col = 0; col < 3; col++) m[size_t(row * 5 + col)] *= 1 - t;
    for (int col = 0; col < 3; col++) m[size_t(20 + col)] += t;
    return m;
  }
  if (!p) {
    for (int i = 0; i < 5; i++) m[size_t(i * 6)] = 1;
    return m;
  }
  const double w[3] = {0.2126, 0.7152, 0.0722};
  double k[3] = {1, 1, 1};
  if (p->temp < 0) {
    k[1] = 1 + 0.12 * p->temp;
    k[2] = 1 + 0.42 * p->temp;
  } else if (p->temp > 0) {
    k[0] = 1 - 0.3 * p->temp;
    k[1] = 1 - 0.08 * p->temp;
  }
  const double c = p->contrast;
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) m[size_t(i * 5 + j)] = float(c * k[j] * ((1 - s) * w[i] + (i == j ? s : 0)));
  for (int j = 0; j < 3; j++) m[size_t(20 + j)] = float(k[j] * ((1 - c) * 0.5 + p->bright));
  m[18] = 1;
  m[24] = 1;
  return m;
}

bool isUnit(const os::ColourMatrix& m) {
  for (int i = 0; i < 25; i++)
    if (m[size_t(i)] != (i % 6 == 0 ? 1.0f : 0.0f)) return false;
  return true;
}

bool setDisplay(const DispProf* p) {
  std::lock_guard<std::mutex> sw(switchMu);
  std::shared_ptr<const DispProf> copy = p ? std::make_shared<const DispProf>(*p) : nullptr;
  double boost;
  {
    DispState& st = dispState();
    std::lock_guard<std::mutex> l(st.mu);
    if (sameProfile(st.cur.get(), p)) return true;
    st.cur = copy;
    boost = st.boost;
  }
  if (nvInit()) setVibrance(copy ? copy->vibrance : 0);
  const double sat = curSat(copy.get());
  const bool matrixNeeded = !isUnit(magMatrix(copy.get(), sat, boost));
  bool matrixOk = setMag(copy.get(), sat, boost);
  bool rampOk = applyRamp(copy.get(), boost);
  {
    // The colour filter is on only when a matrix other than the unit one
    // was accepted (a unit matrix is never sent).
    DispState& st = dispState();
    std::lock_guard<std::mutex> l(st.mu);
    st.filter = matrixOk && matrixNeeded;
  }
  // What counts is what reached the screen: a ramp that is the identity
  // changes nothing, so a profile that lives in the matrix (contrast,
  // brightness, warmth, vibrance without NVIDIA) whose matrix was refused
  // changed nothing, whatever the ramps answered.
  bool rampNeeded = rampMatters(copy.get(), boost);
  if (!matrixNeeded && !rampNeeded) return matrixOk || rampOk;
  return (matrixNeeded && matrixOk) || (rampNeeded && rampOk);
}

void setBrightness(double x) {
  std::lock_guard<std::mutex> sw(switchMu);
  std::shared_ptr<const DispProf> cur;
  {
    DispState& st = dispState();
    std::lock_guard<std::mutex> l(st.mu);
    st.boost = x;
    cur = st.cur;
  }
  applyRamp(cur.get(), x);
  setMag(cur.get(), curSat(cur.get()), x);
}

std::string displayOn() {
  DispState& st = dispState();
  std::lock_guard<std::mutex> l(st.mu);
  return st.cur ? st.cur->id : "";
}

void displayRestore() {
  std::lock_guard<std::mutex> sw(switchMu);
  setVibrance(0);
  setMag(nullptr, 1, 1);
  {
    DispState& st = dispState();
    std::lock_guard<std::mutex> l(st.mu);
    st.cur.reset();
    st.boost = 1;
  }
  applyRamp(nullptr, 1);
}

void resetDisplayForTests() {
  forgetRamps();
  forgetMag();
  forgetNv();
}

}  // namespace om
