#include "core/compose.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "core/frame_hooks.h"
#include "core/hotkeys.h"
#include "core/lens.h"
#include "base/numfmt.h"
#include "core/services.h"

namespace om {

namespace {

constexpr int kLmb = 1, kRmb = 2;
constexpr auto kToastFor = std::chrono::milliseconds(1800);

// Panels reach their windows through a bitmap kept per window, resized when
// the panel's size changes.
std::map<os::Window, OwnedDib>& panelDibs() {
  static std::map<os::Window, OwnedDib> m;
  return m;
}

const PanelOps& realOps() {
  static PanelOps ops = [] {
    PanelOps o;
    o.present = [](void* win, const PanelBitmap& bm, int x, int y) {
      if (!win || bm.w <= 0 || bm.h <= 0) return;
      OwnedDib& od = panelDibs()[win];
      od.size(bm.w, bm.h);
      const os::Dib& d = od.d;
      if (!d.bits) return;
      std::memcpy(d.bits, bm.px.data(), std::min(bm.px.size(), size_t(d.w) * size_t(d.h) * 4));
      os::present(win, d, x, y);
    };
    o.show = [](void* win, bool on) { os::show(win, on); };
    o.raise = [](void* win) { os::raiseTopmost(win); };
    return o;
  }();
  return ops;
}

std::string monitorKey(const Monitor& m) {
  return std::to_string(m.X) + "," + std::to_string(m.Y) + "," + std::to_string(m.W) + "," + std::to_string(m.H);
}

bool sameMonitor(const Monitor& a, const Monitor& b) {
  return a.X == b.X && a.Y == b.Y && a.W == b.W && a.H == b.H && a.Primary == b.Primary;
}

int panelRadius(const HudCfg& h, int height) {
  if (h.corners == "pill") return height / 2;
  if (h.corners == "square") return int(3 * h.scale);
  return int(10 * h.scale);
}

void hidePanel(PanelWin& p) { p.set(false, "", 0, 0, 0, 0, nullptr); }

void composeCrosshair(Composer& s, Frame& f, const Config& c, bool panic, const GameCfg* game) {
  const KeyReader& down = actionServices().keyDown;
  const std::string& code = crosshairCode(c, game);  // no copy a frame
  if (code != s.code || !s.hasDoc) {
    auto [doc, ok] = decodeCode(code);
    if (ok) s.doc = doc, s.code = code, s.hasDoc = true, s.codeTurn++;
  }

  // The shot bloom.
  s.lmbNow = down(kLmb);
  bool fireOn = !c.noFire && s.hasDoc && (s.doc.fire.on || !s.doc.fire.col.empty());
  if (fireOn && s.lmbNow && !s.lmbWas) s.firing = true, s.fireStart = f.now;
  double level = 0;
  if (fireOn && s.firing) {
    double ms = double(std::chrono::duration_cast<std::chrono::milliseconds>(f.now - s.fireStart).count());
    level = fireCurve(ms, s.doc.fire.ms, s.lmbNow);
  }
  s.fire = fireStep(level);
  if (s.fire > 0) f.fast = true;

  // The right button is read only where it can hide a crosshair that shows.
  const bool lens = actionServices().lensShown();
  bool visible = s.hasDoc && crosshairVisible(c, panic, game, lens, false);
  if (visible && !crosshairVisible(c, panic, game, lens, true)) visible = !down(kRmb);
  os::Window win = f.wins ? f.wins->cross : nullptr;
  if (visible) {
    // What is drawn is known by the code's turn and the fire level's text:
    // a code can hold a whole picture, too long to copy every frame.
    std::string fireText = ftoa1(s.fire);
    auto drawn = [&] {
      XCfg doc = s.doc;
      if (!doc.fire.on) doc.fire.gap = 0;  // a colour-only flash does not spread
      return doc;
    };
    if (s.drawnFire.empty() || s.drawnTurn != s.codeTurn || fireText != s.drawnFire) {
      // Drawn straight into the window's bitmap, which stays from one render
      // to the next.
      const XCfg doc = drawn();
      const int side = sideX(doc, 1.0);
      s.bmp.size(side, side);
      if (s.bmp.d.bits) renderXInto(doc, s.fire, 1.0, s.bmp.d.bits);
      s.drawnTurn = s.codeTurn, s.drawnFire = std::move(fireText);
    } else if (fireOn && s.keptTurn != s.codeTurn) {
      // A frame with nothing to draw: a large picture's samples are kept now,
      // so that the first frame of a shot does not sample it.
      keepPicture(drawn(), 1.0);
      s.keptTurn = s.codeTurn;
    }
    if (const os::Dib& d = s.bmp.d; d.bits) {
      Point ctr = crosshairCentre(f.mon, c);
      os::present(win, d, ctr.x - d.w / 2, ctr.y - d.h / 2);
    }
  }
  if (visible != s.winShown) {
    os::show(win, visible);
    s.winShown = visible;
    if (!visible) s.drawnFire.clear();
  }
}

void composeBadge(Composer& s, Frame& f, const Config& c, bool panic) {
  // The levels are read only while the sign is wanted: reading them keeps the
  // audio service sampling.
  if (!c.micSign || panic) return hidePanel(s.mic);
  AudioLevels lv = actionServices().levels();
  if (!lv.ok || !lv.micMuted) return hidePanel(s.mic);
  OvItem it;
  it.W = 115, it.H = 38, it.Text = "MIC MUTED", it.Col = 0xFFFFFF, it.Size = 15, it.Bold = true;
  s.mic.set(true, "mic", 115, 38, f.mon.X + (f.mon.W - 115) / 2, f.mon.Y + 18,
            [it](PanelBitmap& bm) { drawPanel(bm, 0xDC961222, 19, {it}); });
}

void composeToast(Composer& s, Frame& f) {
  Toast t;
  {
    UiState& u = uiState();
    std::lock_guard<std::mutex> l(u.mu);
    t = u.toast;
  }
  bool on = !t.text.empty() && f.now - t.at < kToastFor;
  if (!on) return hidePanel(s.toast);
  int w = int(double(t.text.size()) * 8.4) + 40;
  OvItem it;
  it.W = w, it.H = 38, it.Text = t.text, it.Col = t.col, it.Size = 15, it.Bold = true;
  std::string key = t.text + "@" + std::to_string(t.at.time_since_epoch().count());
  s.toast.set(true, key, w, 38, f.mon.X + (f.mon.W - w) / 2, f.mon.Y + 74,
              [it](PanelBitmap& bm) { drawPanel(bm, 0xE0060C14, 19, {it}); });
}

void composeHud(Composer& s, Frame& f, const Config& c, bool panic) {
  const HudCfg& h = c.hud;
  // The same settings, monitor and panic as the last frame: the notes panel
  // (drawn from the settings alone) stays as it is, and the info panel, whose
  // values change once a second at most (the clock, the timers, the sampler,
  // the ping), is looked at when the clock's second changes, and at once when
  // the ping turns between reachable and not. The clock turns on time and the
  // rest shows at most a second late, and the panel is repainted and put on
  // screen once a second, not once for each source that changes at its own
  // moment (each time under Wine costs some twenty round trips to its server).
  // The keys panel follows the keys every frame.
  const bool same = s.hudKnown && f.drawCfg.ver == s.hudVer && sameMonitor(f.mon, s.hudMon) && panic == s.hudPanic;
  if (!same) {
    s.hudKnown = true, s.hudVer = f.drawCfg.ver, s.hudMon = f.mon, s.hudPanic = panic;
    // Everything the panels draw or depend on beyond their own keys: the look
    // and the monitor, so a change always repaints and moves.
    s.hudLook = "|" + h.corners + "|" + h.bgCol + "|" + ftoa1(h.bg) + "|" + h.accent + "|" + ftoa1(h.scale) + "|" +
                monitorKey(f.mon);
    s.hudLabels.clear();
    for (const auto& [name, k] : c.keys) s.hudLabels += "|" + name + "=" + k.label;
    auto place = [&](const Corner& k) { return "|" + k.corner + "|" + ftoa1(k.x) + "|" + ftoa1(k.y); };
    s.hudPlaces = {place(h.info), place(h.keys), place(h.notes)};
  }
  const std::string& look = s.hudLook;
  const int64_t second =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  const unsigned turns = pingTurns();
  const bool lookAtInfo = !same || second != s.infoSecond || turns != s.infoPingTurns;

  if (!h.info.on || panic) {
    hidePanel(s.info);
  } else if (lookAtInfo) {
    s.infoSecond = second, s.infoPingTurns = turns;
    std::chrono::system_clock::time_point start;
    {
      UiState& u = uiState();
      std::lock_guard<std::mutex> l(u.mu);
      start = u.hudStart;
    }
    HudPanel p = actionServices().hudInfo(c, start);
    Point at = placeXY(f.mon, h.info, p.w, p.h);
    uint32_t bg = actionServices().hudBg(h);
    int r = panelRadius(h, p.h);
    s.info.set(p.w > 0, p.key + s.hudPlaces[0] + look, p.w, p.h, at.x, at.y,
               [&](PanelBitmap& bm) { drawPanel(bm, bg, r, p.items); });
  }

  if (h.keys.on && !panic) {
    HudPanel p = actionServices().hudKeys(c);
    Point at = placeXY(f.mon, h.keys, p.w, p.h);
    uint32_t bg = (actionServices().hudBg(h) & 0xFFFFFF) | 0x90000000;
    int r = panelRadius(h, p.h);
    s.keys.set(true, p.key + s.hudPlaces[1] + look + s.hudLabels, p.w, p.h, at.x, at.y,
               [&](PanelBitmap& bm) { drawPanel(bm, bg, r, p.items); });
  } else {
    hidePanel(s.keys);
  }

  if (!h.notes.on || panic) {
    hidePanel(s.notes);
  } else if (!same) {
    HudPanel p = actionServices().hudNotes(c);
    Point at = placeXY(f.mon, h.notes, std::max(1, p.w), std::max(1, p.h));
    int r = int(12 * h.scale);
    s.notes.set(p.w > 0, p.key + s.hudPlaces[2] + look, p.w, p.h, at.x, at.y,
                [&](PanelBitmap& bm) { drawPanel(bm, 0xD8060C14, r, p.items); });
  }
}

}  // namespace

Composer& composer() {
  static Composer c;
  return c;
}

void resetComposition() {
  composer() = Composer{};
  hotkeyMemory() = Hotkeys{};
  resetLens();
}

const GameCfg* gameInFront(const Config& c) {
  std::string exe;
  {
    UiState& u = uiState();
    std::lock_guard<std::mutex> l(u.mu);
    exe = u.profileExe;
  }
  if (exe.empty()) return nullptr;
  auto it = c.games.find(exe);
  return it != c.games.end() && !it->second.off ? &it->second : nullptr;
}

const std::string& crosshairCode(const Config& c, const GameCfg* game) {
  static const std::string none;
  if (game && !game->xhair.empty() && game->xhair != "off") return game->xhair;
  if (c.active >= 0 && size_t(c.active) < c.list.size()) return c.list[size_t(c.active)].code;
  return none;
}

double fireCurve(double ms, double fireMs, bool held) {
  if (held) return 1;
  double t = ms / std::max(1.0, fireMs);
  if (t < 0.25) return 4 * t;
  if (t < 1) return 1 - (t - 0.25) / 0.75;
  return 0;
}

double fireStep(double level) { return std::round(std::clamp(level, 0.0, 1.0) * 12) / 12; }

bool crosshairVisible(const Config& c, bool panic, const GameCfg* game, bool lens, bool rmbDown) {
  if (!c.show || panic) return false;
  if (c.onlyGames && !game) return false;
  if (game && game->xhair == "off") return false;
  if (lens) return lensInEffect(c, game).cross;
  bool ads = game && game->ads == "on";
  if (!game || game->ads.empty()) ads = c.hideADS;
  return !(ads && rmbDown);
}

Point crosshairCentre(const Monitor& m, const Config& c) {
  return {m.X + m.W / 2 + c.offX, m.Y + m.H / 2 + c.offY};
}

void compose(Composer& s, Frame& f) {
  if (!s.ready) {
    for (PanelWin* p : {&s.mic, &s.toast, &s.info, &s.keys, &s.notes}) p->ops = &realOps();
    if (f.wins) {
      s.mic.win = f.wins->mic, s.toast.win = f.wins->toast, s.info.win = f.wins->hud;
      s.keys.win = f.wins->keys, s.notes.win = f.wins->notes;
    }
    s.ready = true;
  }
  const Config& c = *f.drawCfg;
  bool panic;
  {
    UiState& u = uiState();
    std::lock_guard<std::mutex> l(u.mu);
    panic = u.panic;
  }
  const GameCfg* game = gameInFront(c);
  composeCrosshair(s, f, c, panic, game);
  composeLens(f, s.hasDoc ? s.doc.color : "");
  composeBadge(s, f, c, panic);
  composeToast(s, f);
  composeHud(s, f, c, panic);
}

void composeOverlays(Frame& f) { compose(composer(), f); }

void frameEnd(Frame&) {
  Composer& s = composer();
  s.lmbWas = s.lmbNow;
}

}  // namespace om
