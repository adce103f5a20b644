// Gamma ramps: a ramp per attached display with weaker fallbacks when Windows
// refuses one, each display's initial ramp kept to restore it, the guard that
// puts a changed ramp back, and the status the panel reads.
#include <algorithm>
#include <cmath>
#include <optional>
#include <thread>
#include <vector>

#include "core/services.h"
#include "core/startup.h"
#include "os/registry.h"
#include "os/shell.h"
#include "overlay/display.h"

namespace om {

namespace {

constexpr const char* kIcmKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ICM";
// Strongest first: applyRamp stops at the first strength a display accepts, so reordering these
// would leave some displays with a weaker curve than they could take.
constexpr double kStrengths[] = {1, 0.8, 0.6, 0.45, 0.3, 0.2};

struct ScreenRamp {
  std::string name;  // "" = the whole-screen context
  // Meaningful only once haveOrig is set; until then it holds zeros, which must not be written to
  // a display.
  os::GammaRamp orig{};
  bool haveOrig = false;
  std::optional<os::GammaRamp> want;
};

// The displays of the last pass, under the pass lock.
std::mutex passMu;
std::vector<ScreenRamp> ramps;

// A named display's own context, or the whole screen's when it has no name
// or its own cannot be made.
os::ScreenDC contextOf(const std::string& name) {
  os::ScreenDC dc;
  if (!name.empty()) dc = os::openScreenDC(name);
  if (!dc.dc) dc = os::wholeScreenDC();
  return dc;
}

// A gamma within 0.01 of 1 with no shadow lift counts as no curve at all.
bool needsRamp(const DispProf* p) { return p && (p->shadows > 0 || p->gamma < 0.99 || p->gamma > 1.01); }

}  // namespace

DispState& dispState() {
  static DispState s;
  return s;
}

// The same curve goes to all three channels, so greys stay neutral. With gamma 2, no shadows and
// no boost, entry 64 is 0.251 and its full curve gives 0.501; at strength 0.2 it moves only a
// fifth of the way, to about 0.301.
os::GammaRamp buildRamp(const DispProf* p, double boost, double strength) {
  os::GammaRamp r{};
  for (int i = 0; i < 256; i++) {
    double c = i / 255.0, g = c;
    if (p) {
      // The lift is zero at black and white and largest in the middle: shadows of 0.4 turn 0.5
      // into 0.6. The boost below has the same shape, applied after the gamma.
      double v = p->shadows > 0 ? c + p->shadows * c * (1 - c) : c;
      g = std::pow(std::max(v, 0.0), 1 / p->gamma);
    }
    double d = boost > 1.001 ? g + (boost - 1) * g * (1 - g) : g;
    double e = std::clamp(c + (d - c) * strength, 0.0, 1.0);
    uint16_t v = uint16_t(e * 65535);
    r[size_t(i)] = r[size_t(256 + i)] = r[size_t(512 + i)] = v;
  }
  return r;
}

bool applyRamp(const DispProf* p, double boost) {
  std::lock_guard<std::mutex> pass(passMu);
  std::vector<std::string> names = os::screenNames();
  if (names.empty()) names.push_back("");
  std::vector<ScreenRamp> next;
  for (auto& n : names) {
    auto old = std::find_if(ramps.begin(), ramps.end(), [&](const ScreenRamp& r) { return r.name == n; });
    // Moving the old record over keeps the ramp read when the display first appeared. A fresh
    // record would read back this program's own ramp and take it for the original. Displays no
    // longer listed are dropped here.
    if (old != ramps.end()) next.push_back(std::move(*old));
    else next.push_back(ScreenRamp{n});
  }
  ramps = std::move(next);

  const bool off = !p && boost <= 1.001;
  bool allTook = true, anyChanged = false;
  double lowest = 1;
  for (auto& rec : ramps) {
    os::ScreenDC dc = contextOf(rec.name);
    // Has to come before any ramp is set on this display.
    if (!rec.haveOrig && os::getGammaRamp(dc, rec.orig)) rec.haveOrig = true;
    if (off) {
      if (rec.haveOrig) os::setGammaRamp(dc, rec.orig);
      rec.want.reset();
    } else {
      bool took = false;
      for (double s : kStrengths) {
        os::GammaRamp r = buildRamp(p, boost, s);
        if (!os::setGammaRamp(dc, r)) continue;
        took = true;
        rec.want = r;
        lowest = std::min(lowest, s);
        os::GammaRamp now;
        // An accepted ramp may still have no effect, so it is read back: one equal to the original
        // counts as no change.
        if (os::getGammaRamp(dc, now) && (!rec.haveOrig || now != rec.orig)) anyChanged = true;
        break;
      }
      if (!took) {
        allTook = false;
        lowest = 0;
      }
    }
    os::closeScreenDC(dc);
  }

  DispState& st = dispState();
  std::lock_guard<std::mutex> l(st.mu);
  st.screens = int(ramps.size());
  if (off) {
    st.failed = false;
    st.partial = 1;
    st.ignored = false;
    return true;
  }
  // A weaker ramp counts as failed here although the function returns true: if the weakest display
  // took 0.6, failed is set and partial is 0.6.
  st.failed = !allTook || lowest < 1;
  st.partial = lowest;
  st.ignored = allTook && !anyChanged;
  return allTook;
}

void guardPass() {
  std::lock_guard<std::mutex> pass(passMu);
  for (auto& rec : ramps) {
    if (!rec.want || rec.name.empty()) continue;
    // Not contextOf: its fallback would compare and write one display's ramp on the whole screen.
    os::ScreenDC dc = os::openScreenDC(rec.name);
    if (!dc.dc) continue;
    os::GammaRamp now;
    if (os::getGammaRamp(dc, now) && now != *rec.want) os::setGammaRamp(dc, *rec.want);
    os::closeScreenDC(dc);
  }
}

void displayGuard() {
  // Never returns, so it needs a thread of its own. The pass lock is free during the sleep, which
  // lets applyRamp in.
  for (;;) {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    guardPass();
  }
}

bool fullGammaRange() {
  std::optional<uint32_t> v = os::regGetDword(os::Hive::LocalMachine, kIcmKey, "GdiIcmGammaRange");
  return v && *v > 255;
}

Json displayStatus() {
  bool full = fullGammaRange();  // outside the lock: a registry read
  DispState& st = dispState();
  std::lock_guard<std::mutex> l(st.mu);
  // Only the profile counts here: with a boost alone, failed and ignored are reported as false.
  bool need = needsRamp(st.cur.get());
  return Json{{"failed", need && st.failed}, {"filter", st.filter},     {"fullRange", full},
              {"ignored", need && st.ignored}, {"partial", st.partial}, {"screens", st.screens}};
}

void writeGammaRange() { os::regSetDword(os::Hive::LocalMachine, kIcmKey, "GdiIcmGammaRange", 256); }

std::chrono::milliseconds gAllowWait{60000};

std::string allowFullGamma() {
  switch (os::runElevated(selfExe(), {"--gamma"}, int(gAllowWait.count()))) {
    case os::ElevatedRun::Refused:
      return "Windows didn't give the permission, so the full range is still off.";
    case os::ElevatedRun::StillRunning:
      return "Windows is still waiting for your OK. Answer it, then try again.";
    case os::ElevatedRun::Ended:
      break;
  }
  // The run having ended doesn't tell whether the value was written, so the registry is asked
  // again.
  if (!fullGammaRange()) return "Windows didn't take the change, so the full range is still off.";
  return "";
}

// Nothing is restored on the displays; the next applyRamp takes whatever ramps it finds as the
// originals.
void forgetRamps() {
  {
    std::lock_guard<std::mutex> pass(passMu);
    ramps.clear();
  }
  DispState& st = dispState();
  std::lock_guard<std::mutex> l(st.mu);
  st.cur.reset();
  st.boost = 0;
  st.filter = st.failed = st.ignored = false;
  st.partial = 0;
  st.screens = 0;
}

}  // namespace om
