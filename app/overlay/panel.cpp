#include "overlay/panel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "os/text.h"

namespace om {

namespace {

struct Straight {
  double r = 0, g = 0, b = 0, a = 0;
};

void layOver(Straight& p, uint32_t rgb, double A) {
  double R = (rgb >> 16) & 0xFF, G = (rgb >> 8) & 0xFF, B = rgb & 0xFF;
  double na = (1 - A) * p.a + A;
  double keep = p.a * (1 - A);
  p.r = (p.r * keep + R * A) / na;
  p.g = (p.g * keep + G * A) / na;
  p.b = (p.b * keep + B * A) / na;
  p.a = na;
}

bool same(const Straight& a, const Straight& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The text masks of the last panels drawn on this thread. A panel is redrawn
// when one of its values changes (the HUD's every second); its labels and the
// values that stayed are not drawn by the system again.
const std::vector<uint8_t>& cachedMask(const std::string& text, int size, bool bold, os::TextAlign align,
                                       const os::TextBox& box) {
  static thread_local std::map<std::string, std::vector<uint8_t>> masks;
  std::string key = std::to_string(size) + "," + (bold ? "b" : "") + "," + std::to_string(int(align)) + "," +
                    std::to_string(box.w) + "," + std::to_string(box.h) + "," + std::to_string(box.clipX) + "," +
                    std::to_string(box.clipY) + "," + std::to_string(box.clipW) + "," + std::to_string(box.clipH) +
                    "," + text;
  auto it = masks.find(key);
  if (it != masks.end()) return it->second;
  if (masks.size() >= 128) masks.clear();
  std::vector<uint8_t> m = os::textMask(text, size, bold, align, box);
  if (m.empty()) {  // a failed draw is asked again next time
    static thread_local std::vector<uint8_t> none;
    return none;
  }
  return masks.emplace(std::move(key), std::move(m)).first->second;
}

// Laying one colour at the same alpha over the same pixel gives the same
// pixel, so a run of equal pixels (most of a panel) is worked out once.
struct LayOverRun {
  uint32_t rgb;
  bool valid = false;
  double A = 0;
  Straight before, after;
  void apply(Straight& p, double a) {
    if (!(valid && a == A && same(p, before))) {
      before = p, A = a, valid = true;
      layOver(p, rgb, a);
      after = p;
      return;
    }
    p = after;
  }
};

os::TextAlign alignOf(const OvItem& it) {
  if (it.Wrap) return os::TextAlign::Wrap;
  if (it.Right) return os::TextAlign::Right;
  if (it.Left) return os::TextAlign::Left;
  return os::TextAlign::Center;
}

}  // namespace

double rrCover(int px, int py, int x, int y, int w, int h, int r) {
  double cx = px + 0.5, cy = py + 0.5;
  if (cx < x || cx > x + w || cy < y || cy > y + h) return 0;
  // A radius over half the short side rounds it fully (a pill).
  double rr = std::max(0.0, std::min(double(r), std::min(w, h) / 2.0));
  double qx = std::clamp(cx, x + rr, x + w - rr);
  double qy = std::clamp(cy, y + rr, y + h - rr);
  // hypot of a length and 0 is that length exactly: only corners need it.
  double dx = cx - qx, dy = cy - qy;
  double d = dx == 0 ? std::abs(dy) : dy == 0 ? std::abs(dx) : std::hypot(dx, dy);
  return std::min(1.0, std::max(0.0, rr - d + 0.5));
}

void drawPanel(PanelBitmap& bm, uint32_t background, int radius, const std::vector<OvItem>& items) {
  const int W = bm.w, H = bm.h;
  bm.px.assign(size_t(std::max(0, W)) * size_t(std::max(0, H)) * 4, 0);
  if (W <= 0 || H <= 0) return;
  std::vector<Straight> work(size_t(W) * H);
  if (background >> 24) {
    double ba = (background >> 24) / 255.0;
    LayOverRun run{background};
    for (int py = 0; py < H; py++)
      for (int px = 0; px < W; px++) {
        double e = ba * rrCover(px, py, 0, 0, W, H, radius);
        if (e > 0) run.apply(work[size_t(py) * W + px], e);
      }
  }
  for (const OvItem& it : items) {
    // The item's rectangle clipped to the bitmap: nothing outside it is read or written.
    int x0 = std::max(0, it.X), y0 = std::max(0, it.Y);
    int x1 = std::min(W, it.X + std::max(0, it.W)), y1 = std::min(H, it.Y + std::max(0, it.H));
    if (x0 >= x1 || y0 >= y1) continue;
    if (it.Fill >> 24) {
      double fa = (it.Fill >> 24) / 255.0;
      LayOverRun run{it.Fill};
      for (int py = y0; py < y1; py++)
        for (int px = x0; px < x1; px++) {
          double u = fa * rrCover(px, py, it.X, it.Y, it.W, it.H, it.Radius);
          if (u > 0) run.apply(work[size_t(py) * W + px], u);
        }
    }
    if (!it.Text.empty()) {
      os::TextBox box{it.W, it.H, x0 - it.X, y0 - it.Y, x1 - x0, y1 - y0};
      const std::vector<uint8_t>& mask = cachedMask(it.Text, it.Size, it.Bold, alignOf(it), box);
      if (mask.size() != size_t(box.clipW) * size_t(box.clipH)) continue;
      LayOverRun run{it.Col & 0xFFFFFF};
      for (int py = y0; py < y1; py++)
        for (int px = x0; px < x1; px++) {
          uint8_t m = mask[size_t(py - y0) * box.clipW + (px - x0)];
          if (m > 0) run.apply(work[size_t(py) * W + px], m / 255.0);
        }
    }
  }
  for (size_t i = 0; i < work.size(); i++) {
    const Straight& p = work[i];
    uint8_t* q = &bm.px[i * 4];
    if (i > 0 && same(p, work[i - 1])) {  // a run of equal pixels
      std::memcpy(q, q - 4, 4);
      continue;
    }
    q[0] = uint8_t(p.b * p.a + 0.5), q[1] = uint8_t(p.g * p.a + 0.5), q[2] = uint8_t(p.r * p.a + 0.5);
    q[3] = uint8_t(p.a * 255 + 0.5);
  }
}

Point placeXY(const Monitor& m, const Corner& c, int w, int h) {
  if (c.corner == "free") {
    auto frac = [](double f) { return std::isfinite(f) ? std::clamp(f, 0.0, 1.0) : 0.0; };
    return {m.X + int(frac(c.x) * std::max(0, m.W - w)), m.Y + int(frac(c.y) * std::max(0, m.H - h))};
  }
  std::string code = c.corner.size() < 2 ? "tr" : c.corner;
  Point p;
  p.x = code[1] == 'c' ? m.X + (m.W - w) / 2 : code[1] == 'r' ? m.X + m.W - w - 18 : m.X + 18;
  p.y = code[0] == 'b' ? m.Y + m.H - h - 58 : m.Y + 18;
  return p;
}

void PanelWin::set(bool show, const std::string& key, int w, int h, int x, int y,
                   const std::function<void(PanelBitmap&)>& paint) {
  if (!show) {
    if (shown) {
      if (ops && ops->show) ops->show(win, false);
      shown = false;
    }
    return;
  }
  if (key != lastKey || !painted || bm.w != w || bm.h != h) {
    if (bm.w != w || bm.h != h) bm = PanelBitmap{w, h, std::vector<uint8_t>(size_t(std::max(0, w)) * size_t(std::max(0, h)) * 4, 0)};
    if (paint) paint(bm);
    painted = true;
    lastKey.clear();
  }
  // A repaint forgets the key, so it is presented; so is a move.
  bool presented = false;
  if (key != lastKey || at.x != x || at.y != y) {
    if (ops && ops->present) ops->present(win, bm, x, y);
    lastKey = key;
    at = {x, y};
    presented = true;
  }
  if (!shown) {
    if (!presented && ops && ops->present) ops->present(win, bm, x, y);
    if (ops && ops->show) ops->show(win, true);
    if (ops && ops->raise) ops->raise(win);
    shown = true;
  }
}

}  // namespace om
