/*
 * Decides frame by frame whether the zoom lens shows, then draws it. lensStateStep reads the key
 * and sets shown in the shared LensState, so it has to run before composeLens, which compares
 * shown with shownPrev to find the frame where the lens opens or closes. Opening may lower the
 * mouse speed and starts the easing clock; closing hides the windows and puts the speed back. The
 * wish to zoom lives in uiState() and is touched under its mutex.
 */
#include "core/lens.h"

#include <algorithm>
#include <cmath>

#include "base/numfmt.h"
#include "core/compose.h"
#include "core/frame_hooks.h"
#include "core/hotkeys.h"
#include "os/screencopy.h"
#include "overlay/lens.h"

namespace om {

namespace {

struct LensState {
  UiClock::time_point holdStart{};  // zero while the key is up
  bool shown = false;               // this frame
  bool shownPrev = false;           // the previous frame
  UiClock::time_point start{};
  // -1 while no speed waits to be put back.
  int savedSpeed = -1;
  OwnedDib lens, dim;
  std::string dimKey;
  bool dimShown = false;
};

LensState& lensState() {
  static LensState s;
  return s;
}

// Clearing savedSpeed turns a repeated call into a no-op, so closing the lens and
// lensRestoreMouseSpeed can both run.
void restoreSpeed(LensState& s) {
  if (s.savedSpeed > 0) os::setMouseSpeed(std::min(s.savedSpeed, 20));
  s.savedSpeed = -1;
}

}  // namespace

const ScopeCfg& lensInEffect(const Config& c, const GameCfg* game) {
  if (game && game->zoom == "own" && game->scope) return *game->scope;
  return c.scope;
}

// With ease 200 and ms 100, p is 0.5 and the result 1 - 0.125 = 0.875. An ease of 0 opens at once
// and never reaches the division.
double lensEase(const ScopeCfg& s, double ms) {
  if (s.ease <= 0) return 1;
  double p = std::min(1.0, ms / double(s.ease));
  return 1 - std::pow(1 - p, 3);
}

double lensZoomAt(const ScopeCfg& s, double ms) { return 1 + (s.zoom - 1) * lensEase(s, ms); }

// Speed 10 at sens 0.25 gives 2.5, rounded to 3; speed 1 at 0.2 rounds to 0 and is raised to 1.
int lensSpeed(int speed, double sens) { return std::clamp(int(std::lround(double(speed) * sens)), 1, 20); }

bool lensShown() { return lensState().shown; }

void lensStateStep(Frame& f) {
  LensState& s = lensState();
  const Config& c = *f.cfg;
  const GameCfg* game = gameInFront(c);
  const ScopeCfg& lens = lensInEffect(c, game);
  const KeyReader& down = actionServices().keyDown;
  bool enabled = c.scopeOn && !(game && game->zoom == "off");
  auto k = c.keys.find("scope");
  bool held = k != c.keys.end() && k->second.vk > 0 && enabled && down(k->second.vk) && modsAtLeast(k->second, down);
  // The toggle press is read (and so consumed) even while the lens is off.
  bool press = lens.toggle && pressed(hotkeyMemory(), c, "scope", down);
  if (!lens.toggle) {
    // Releasing the key clears the start, so a new press waits the full delay again.
    if (!held) s.holdStart = {};
    else if (s.holdStart == UiClock::time_point{}) s.holdStart = f.now;
  }
  UiState& u = uiState();
  std::lock_guard<std::mutex> l(u.mu);
  if (lens.toggle) {
    if (press && enabled) u.zoomWanted = !u.zoomWanted;
  } else {
    u.zoomWanted = held && f.now - s.holdStart >= std::chrono::milliseconds(lens.delay);
  }
  s.shown = enabled && u.zoomWanted && !u.panic;
  // Dropping the wish keeps a toggled lens from reopening by itself once it is enabled again.
  if (!enabled) u.zoomWanted = false;
}

void composeLens(Frame& f, const std::string& crossColour) {
  LensState& s = lensState();
  os::Window lensWin = f.wins ? f.wins->scope : nullptr, dimWin = f.wins ? f.wins->dim : nullptr;
  bool first = s.shown && !s.shownPrev;
  if (!s.shown) {
    if (s.shownPrev) {
      os::show(lensWin, false);
      if (s.dimShown) os::show(dimWin, false), s.dimShown = false;
      restoreSpeed(s);
    }
    s.shownPrev = false;
    return;
  }
  const Config& c = *f.drawCfg;
  const ScopeCfg& cfg = lensInEffect(c, gameInFront(c));
  if (first) {
    if (cfg.sens < 0.99) {
      // A speed that cannot be read is left alone: it could not be put back.
      int now = os::mouseSpeed();
      if (now > 0) {
        s.savedSpeed = now;
        os::setMouseSpeed(lensSpeed(now, cfg.sens));
      }
    }
    s.start = f.now;
  }
  double ms = double(std::chrono::duration_cast<std::chrono::milliseconds>(f.now - s.start).count());
  double e = lensEase(cfg, ms);
  double zoom = lensZoomAt(cfg, ms);
  // Size 400 with a margin of 20 gives a side of 440, presented from 220 left of and above the
  // crosshair centre.
  int side = cfg.size + 2 * lensMargin(cfg);
  s.lens.size(side, side);
  Point ctr = crosshairCentre(f.mon, c);
  if (s.lens.d.bits) {
    drawScope(s.lens.d, ctr.x, ctr.y, crossColour, zoom, std::min(1.0, e + 0.25), cfg);
    os::present(lensWin, s.lens.d, ctr.x - side / 2, ctr.y - side / 2);
  }
  if (cfg.dim > 0) {
    std::string key = std::to_string(f.mon.W) + "|" + std::to_string(f.mon.H) + "|" + std::to_string(ctr.x) + "|" +
                      std::to_string(ctr.y) + "|" + std::to_string(cfg.size) + "|" + cfg.shape + "|" + ftoa1(cfg.dim);
    // The dim picture is redrawn only when one of the inputs in the key changes, not on each
    // frame.
    if (key != s.dimKey) {
      s.dim.size(f.mon.W, f.mon.H);
      drawDim(s.dim.d, ctr.x - f.mon.X, ctr.y - f.mon.Y, cfg.size, cfg.shape, cfg.dim);
      s.dimKey = key;
      if (s.dimShown) os::present(dimWin, s.dim.d, f.mon.X, f.mon.Y);
    }
    if (!s.dimShown) {
      os::present(dimWin, s.dim.d, f.mon.X, f.mon.Y);
      os::show(dimWin, true);
      os::raiseTopmost(dimWin);
      s.dimShown = true;
    }
  }
  // The picture is already presented, so the window opens with this frame's content. Raising the
  // crosshair last keeps it above the lens.
  if (first) {
    os::show(lensWin, true);
    os::raiseTopmost(lensWin);
    os::raiseTopmost(f.wins ? f.wins->cross : nullptr);
  }
  f.fast = true;
  s.shownPrev = true;
}

void lensRestoreMouseSpeed() { restoreSpeed(lensState()); }

void resetLens() {
  LensState& s = lensState();
  // savedSpeed is dropped without being applied, so a lowered speed has to be put back first
  // through lensRestoreMouseSpeed.
  s.holdStart = {}, s.shown = s.shownPrev = false, s.start = {}, s.savedSpeed = -1;
  s.lens = OwnedDib{}, s.dim = OwnedDib{};
  s.dimKey.clear(), s.dimShown = false;
}

}  // namespace om
