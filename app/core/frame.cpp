#include "core/frame.h"

#include <array>
#include <deque>
#include <mutex>
#include <random>
#include <thread>

#include "core/context.h"
#include "core/frame_hooks.h"
#include "core/services.h"
#include "core/startup.h"
#include "core/tray.h"
#include "os/display.h"
#include "os/input.h"

namespace om {

using namespace std::chrono_literals;

// ---- the periodic steps ----------------------------------------------------

Periodic::Periodic() {
  auto set = [this](Step s, UiClock::duration d) { rows[size_t(s)].every = d; };
  set(Step::Monitors, 5s);
  set(Step::GameContext, 500ms);
  set(Step::Presence, 4s);
  set(Step::KeepRunning, 300ms);
  set(Step::SfxKeepAlive, 3s);
  set(Step::Voice, 200ms);
  set(Step::Topmost, 1500ms);
}

bool Periodic::due(Step s, UiClock::time_point now) {
  Row& r = rows[size_t(s)];
  if (r.ran && now - r.last <= r.every) return false;
  r.ran = true;
  r.last = now;
  return true;
}

void Periodic::rerun(Step s) { rows[size_t(s)].ran = false; }

// ---- monitors --------------------------------------------------------------

std::vector<Monitor> monitors() {
  std::vector<Monitor> list;
  for (const os::MonitorRect& m : os::listMonitors()) list.push_back({m.x, m.y, m.w, m.h, m.primary});
  if (list.empty()) {
    auto [w, h] = os::screenSize();
    list.push_back({0, 0, w, h, true});
  }
  for (size_t i = 1; i < list.size(); i++)
    if (list[i].Primary) std::swap(list[0], list[i]);
  return list;
}

static void publishMonitors(UiLoop& u) {
  u.mons = monitors();
  UiState& s = uiState();
  std::lock_guard<std::mutex> l(s.mu);
  s.monitors = u.mons;
}

// ---- the loop --------------------------------------------------------------

// The overlay windows bottom to top.
static std::array<os::Window, 8> overlayOrder(const Overlays& w) {
  return {w.dim, w.scope, w.cross, w.mic, w.toast, w.hud, w.keys, w.notes};
}

void uiStart(UiLoop& u) {
  Overlays& w = u.wins;
  w.cross = os::newOverlayWindow("TMX_Cross");
  w.scope = os::newOverlayWindow("TMX_Scope");
  w.dim = os::newOverlayWindow("TMX_Dim");
  w.mic = os::newOverlayWindow("TMX_Mic");
  w.toast = os::newOverlayWindow("TMX_Toast");
  w.hud = os::newOverlayWindow("TMX_Hud");
  w.keys = os::newOverlayWindow("TMX_Keys");
  w.notes = os::newOverlayWindow("TMX_Notes");
  // Their order, once: from then on only shown ones are raised (raiseOverlays).
  for (os::Window h : overlayOrder(w)) os::raiseTopmost(h);
  newTray();
  u.timer = os::openFrameTimer();
  publishMonitors(u);
  if (!u.pickTray) {
    auto rng = std::make_shared<std::minstd_rand>(uint32_t(UiClock::now().time_since_epoch().count()));
    u.pickTray = [rng] { return ((*rng)() & 1) != 0; };
  }
  u.frame.wins = &u.wins;
  u.frame.steps = &u.steps;
  u.started = true;
  os::pumpMessages();
}

// Which overlays show: one bit each, in overlayOrder's order.
static unsigned shownOverlays(const Overlays& w) {
  unsigned bits = 0, bit = 1;
  for (os::Window h : overlayOrder(w)) {
    if (h && os::isVisible(h)) bits |= bit;
    bit <<= 1;
  }
  return bits;
}

// Raises the shown overlays in their order. A hidden window is left where it
// is (under Wine each raise costs some 26 round trips to its server: eight
// every 1.5 s were a quarter of what an idle program asked of it); once
// shown, it is raised with the others in the same frame.
static void raiseOverlays(const Overlays& w, unsigned shown) {
  unsigned bit = 1;
  for (os::Window h : overlayOrder(w)) {
    if (shown & bit) os::raiseTopmost(h);
    bit <<= 1;
  }
}

static void runTrayCmd(int cmd) {
  switch (cmd) {
    case 1: {
      // No address yet (the server has not written it): nothing to open.
      std::string addr = readPanelURL();
      if (!addr.empty()) openWin(addr, "1280,860");
      break;
    }
    case 2:
      update([](Config& c) { c.show = !c.show; });
      break;
    case 3:
      std::thread([] { checkUpdate(true); }).detach();
      break;
    default:
      break;  // unknown codes do nothing
  }
}

bool uiFrame(UiLoop& u, int& waitMs) {
  Frame& f = u.frame;
  // The thread's messages are dispatched as they arrive, by the wait between
  // frames (os::frameWait) and once at the start.

  // A closed quit signal and a waiting tray command are both ready: take one of them.
  bool quit = quitClosed();
  if (quit && trayWaiting() && u.pickTray()) quit = false;
  if (quit) return false;
  if (std::optional<int> cmd = takeTrayCmd()) {
    if (*cmd == 9) return false;
    runTrayCmd(*cmd);
  }

  f.cfg = snapshot();
  f.now = u.clock();
  f.fast = false;
  // The keys this frame reads are read again only where input has arrived.
  f.keysNew = os::keyFrame();

  if (f.due(Step::Monitors)) publishMonitors(u);
  int mi = f.cfg->monitor;
  f.mon = mi >= 0 && size_t(mi) < u.mons.size() ? u.mons[size_t(mi)] : u.mons[0];
  if (f.due(Step::GameContext)) gameContextStep(f);
  if (f.due(Step::KeepRunning)) keepRunningStep(f);
  cursorReapplyStep(f);
  actionsAndHotkeys(f, takeAction());
  lensStateStep(f);
  f.drawCfg = snapshot();
  composeOverlays(f);
  const unsigned shown = shownOverlays(u.wins);
  const bool newlyShown = (shown & ~u.shown) != 0;
  u.shown = shown;
  if (f.due(Step::Topmost) || newlyShown) raiseOverlays(u.wins, shown);
  waitMs = f.fast ? 4 : 8;
  frameEnd(f);
  return true;
}

void uiExit(UiLoop& u) {
  lensRestoreMouseSpeed();
  restorePlayPlan();
  setBrightness(1);
  removeTrayIcon();
  os::closeFrameTimer(u.timer);
}

void ui() {
  UiLoop u;
  uiStart(u);
  // The exit actions run however the loop ends.
  struct Leave {
    UiLoop& u;
    ~Leave() { uiExit(u); }
  } leave{u};
  int waitMs = 8;
  while (uiFrame(u, waitMs)) os::frameWait(u.timer, waitMs);
}

}  // namespace om
