// Display colour: gamma ramps per display (gamma.cpp), the colour matrix of
// the magnifier (magnifier.cpp), NVIDIA digital vibrance (vibrance.cpp) and
// profile switching (colour.cpp). setDisplay, displayStatus, displayOn,
// displayRestore, setBrightness, nvInit, displayGuard and writeGammaRange are
// declared in core/services.h.
//
// Locks, in the order they are taken: the switch lock (one profile switch,
// boost change or restore at a time, from its first step to its last), the
// ramp pass lock (one pass over the displays, or one guard pass), and the
// display state lock, a leaf held only to read or write the fields below, so
// the status poll never waits on a pass.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "core/config.h"
#include "os/display.h"

namespace om {

struct DispState {
  std::mutex mu;
  std::shared_ptr<const DispProf> cur;  // the current profile (never changed in place)
  double boost = 0;                     // brightness boost; 0 = none set yet, up to 1.001 counts as none
  bool filter = false;                  // the colour matrix was accepted at the last switch
  // The outcome of the last ramp pass.
  bool failed = false;
  double partial = 0;
  bool ignored = false;
  int screens = 0;
};
DispState& dispState();

// ---- gamma ramps -------------------------------------------------------------

// The ramp of a profile (null: none) and boost, blended toward the identity
// ramp by strength (1: the full curve).
os::GammaRamp buildRamp(const DispProf* p, double boost, double strength);
// One pass over every attached display; true when each accepted a ramp
// (always true when switching off: no profile and no boost).
bool applyRamp(const DispProf* p, double boost);
// One pass of the guard: puts each named display's wanted ramp back when
// something else changed it.
void guardPass();
// How long allowFullGamma waits for the elevated run.
extern std::chrono::milliseconds gAllowWait;
// Runs the program elevated with "--gamma" and waits for it; "" when the full
// range is allowed afterwards, else one sentence.
std::string allowFullGamma();
// The full gamma range is allowed (the registry value is above 255).
bool fullGammaRange();

// ---- colour matrix -----------------------------------------------------------

// The saturation the matrix applies for a profile (1 when NVIDIA does vibrance).
double curSat(const DispProf* p);
os::ColourMatrix magMatrix(const DispProf* p, double sat, double boost);
bool isUnit(const os::ColourMatrix& m);
// Sets the matrix through the magnifier thread; waits at most gMagWait for its
// answer, a time-out counts as refused.
bool setMag(const DispProf* p, double sat, double boost);
extern std::chrono::milliseconds gMagWait;

// ---- vibrance ------------------------------------------------------------------

// Sets NVIDIA digital vibrance (0..100); nothing without NVIDIA.
void setVibrance(int v);
// How long nvInit waits for the driver to load.
extern std::chrono::milliseconds gNvWait;

// Forgets every display, the profile, the magnifier's applied state and the
// NVIDIA state (tests only; the magnifier thread keeps running). Each file
// forgets its own part.
void resetDisplayForTests();
void forgetRamps();
void forgetMag();
void forgetNv();

}  // namespace om
