// What the crosshair, the microphone badge, the toast and the HUD panels show
// each frame, where, and whether anything must be drawn again. The drawing
// itself is the renderer's and the panel toolkit's.
#pragma once

#include <array>
#include <string>

#include "core/frame.h"
#include "overlay/panel.h"
#include "overlay/xrender.h"
#include "os/window.h"

namespace om {

// A bitmap freed with its owner.
struct OwnedDib {
  os::Dib d;
  OwnedDib() = default;
  OwnedDib(const OwnedDib&) = delete;
  OwnedDib& operator=(const OwnedDib&) = delete;
  OwnedDib(OwnedDib&& o) noexcept : d(o.d) { o.d = {}; }
  OwnedDib& operator=(OwnedDib&& o) noexcept {
    if (this != &o) {
      os::freeDIB(d);
      d = o.d;
      o.d = {};
    }
    return *this;
  }
  ~OwnedDib() { os::freeDIB(d); }
  // Makes it w x h unless it already is.
  void size(int w, int h) {
    if (d.bits && d.w == w && d.h == h) return;
    os::freeDIB(d);
    d = os::newDIB(w, h);
  }
};

// The UI thread's composition state between frames.
struct Composer {
  std::string code;  // last decoded crosshair code
  uint64_t codeTurn = 0;  // counts the codes decoded: 1 for the first
  XCfg doc;          // its cleaned document
  bool hasDoc = false;
  OwnedDib bmp;          // the crosshair bitmap
  // The code (by its turn) and fire level (as ftoa1 writes it) the bitmap was
  // rendered for; drawnFire empty: nothing drawn.
  uint64_t drawnTurn = 0;
  std::string drawnFire;
  uint64_t keptTurn = 0;  // the code whose picture's samples were kept for its shots
  bool winShown = false;
  bool firing = false;  // a fire start exists
  UiClock::time_point fireStart{};
  bool lmbWas = false, lmbNow = false;
  double fire = 0;  // this frame's level, in twelfths
  PanelWin mic, toast, info, keys, notes;
  bool ready = false;
  // What the HUD panels were last worked out for: the settings version, the
  // monitor and panic; the look, places and key labels that go into their
  // keys; the clock's second (since 1970) when the info panel was last looked at.
  bool hudKnown = false;
  uint64_t hudVer = 0;
  Monitor hudMon;
  bool hudPanic = false;
  std::string hudLook, hudLabels;
  std::array<std::string, 3> hudPlaces;  // the info, keys and notes panels'
  int64_t infoSecond = 0;
  unsigned infoPingTurns = 0;
};
Composer& composer();
// Starts the composition and the hotkeys' press memory afresh (a new UI loop).
void resetComposition();

// The game in front: its games entry when the program the game-context step
// published has one that is not off; null otherwise.
const GameCfg* gameInFront(const Config& c);
// The crosshair code: the per-game one when set (and not "off"), else the
// active saved crosshair's.
const std::string& crosshairCode(const Config& c, const GameCfg* game);
// The shot bloom at `ms` milliseconds after the press (button released): up
// over the first quarter, down over the rest; 1 while the button is held.
double fireCurve(double ms, double fireMs, bool held);
// Rounded to the nearest twelfth, halves away from zero.
double fireStep(double level);
bool crosshairVisible(const Config& c, bool panic, const GameCfg* game, bool lensShown, bool rmbDown);
// The crosshair centre on the frame's monitor (the lens shares it).
Point crosshairCentre(const Monitor& m, const Config& c);

// One frame's composition.
void compose(Composer& s, Frame& f);

}  // namespace om
