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

namespace {

struct Rect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // [x0, x1) x [y0, y1)
  bool empty() const { return x0 >= x1 || y0 >= y1; }
  long area() const { return empty() ? 0 : long(x1 - x0) * (y1 - y0); }
};

Rect meet(const Rect& a, const Rect& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// The item's rectangle clipped to the bitmap: nothing outside it is read or written.
Rect itemRect(const OvItem& it, int W, int H) {
  return {std::max(0, it.X), std::max(0, it.Y), std::min(W, it.X + std::max(0, it.W)), std::min(H, it.Y + std::max(0, it.H))};
}

bool sameItem(const OvItem& a, const OvItem& b) {
  return a.X == b.X && a.Y == b.Y && a.W == b.W && a.H == b.H && a.Fill == b.Fill && a.Text == b.Text &&
         a.Col == b.Col && a.Size == b.Size && a.Bold == b.Bold && a.Left == b.Left && a.Right == b.Right &&
         a.Wrap == b.Wrap && a.Radius == b.Radius;
}

// Works out the pixels of r afresh: the background, then each item in order.
// Each pixel depends only on what covers it, so any part of the bitmap comes
// out as in a whole paint. False when a text could not be drawn.
bool paintPart(std::vector<Straight>& work, int W, int H, uint32_t background, int radius,
               const std::vector<OvItem>& items, const Rect& r) {
  bool drawn = true;
  for (int py = r.y0; py < r.y1; py++) std::fill(work.begin() + (size_t(py) * W + r.x0), work.begin() + (size_t(py) * W + r.x1), Straight{});
  if (background >> 24) {
    double ba = (background >> 24) / 255.0;
    LayOverRun run{background};
    for (int py = r.y0; py < r.y1; py++)
      for (int px = r.x0; px < r.x1; px++) {
        double e = ba * rrCover(px, py, 0, 0, W, H, radius);
        if (e > 0) run.apply(work[size_t(py) * W + px], e);
      }
  }
  for (const OvItem& it : items) {
    const Rect whole = itemRect(it, W, H);
    const Rect part = meet(whole, r);
    if (whole.empty() || part.empty()) continue;
    if (it.Fill >> 24) {
      double fa = (it.Fill >> 24) / 255.0;
      LayOverRun run{it.Fill};
      for (int py = part.y0; py < part.y1; py++)
        for (int px = part.x0; px < part.x1; px++) {
          double u = fa * rrCover(px, py, it.X, it.Y, it.W, it.H, it.Radius);
          if (u > 0) run.apply(work[size_t(py) * W + px], u);
        }
    }
    if (!it.Text.empty()) {
      // The mask is that of the item's whole clipped rectangle, whatever part is worked out.
      os::TextBox box{it.W, it.H, whole.x0 - it.X, whole.y0 - it.Y, whole.x1 - whole.x0, whole.y1 - whole.y0};
      const std::vector<uint8_t>& mask = cachedMask(it.Text, it.Size, it.Bold, alignOf(it), box);
      if (mask.size() != size_t(box.clipW) * size_t(box.clipH)) {
        drawn = false;
        continue;
      }
      LayOverRun run{it.Col & 0xFFFFFF};
      for (int py = part.y0; py < part.y1; py++)
        for (int px = part.x0; px < part.x1; px++) {
          uint8_t m = mask[size_t(py - whole.y0) * box.clipW + (px - whole.x0)];
          if (m > 0) run.apply(work[size_t(py) * W + px], m / 255.0);
        }
    }
  }
  return drawn;
}

void toBytes(const std::vector<Straight>& work, int W, const Rect& r, std::vector<uint8_t>& out) {
  for (int py = r.y0; py < r.y1; py++)
    for (int px = r.x0; px < r.x1; px++) {
      size_t i = size_t(py) * W + px;
      const Straight& p = work[i];
      uint8_t* q = &out[i * 4];
      if (px > r.x0 && same(p, work[i - 1])) {  // a run of equal pixels
        std::memcpy(q, q - 4, 4);
        continue;
      }
      q[0] = uint8_t(p.b * p.a + 0.5), q[1] = uint8_t(p.g * p.a + 0.5), q[2] = uint8_t(p.r * p.a + 0.5);
      q[3] = uint8_t(p.a * 255 + 0.5);
    }
}

}  // namespace

// The straight colours of the last paint and what it painted.
struct PanelMemo {
  const uint8_t* px = nullptr;  // the bytes it wrote (a bitmap whose bytes moved is painted whole)
  int w = 0, h = 0;
  uint32_t background = 0;
  int radius = 0;
  std::vector<OvItem> items;
  std::vector<Straight> work;
};

PanelMemoSlot::PanelMemoSlot() = default;
PanelMemoSlot::PanelMemoSlot(const PanelMemoSlot&) {}
PanelMemoSlot::PanelMemoSlot(PanelMemoSlot&&) noexcept = default;
PanelMemoSlot& PanelMemoSlot::operator=(const PanelMemoSlot&) {
  p.reset();
  return *this;
}
PanelMemoSlot& PanelMemoSlot::operator=(PanelMemoSlot&&) noexcept = default;
PanelMemoSlot::~PanelMemoSlot() = default;

void drawPanel(PanelBitmap& bm, uint32_t background, int radius, const std::vector<OvItem>& items) {
  const int W = bm.w, H = bm.h;
  const size_t bytes = size_t(std::max(0, W)) * size_t(std::max(0, H)) * 4;
  if (W <= 0 || H <= 0) {
    bm.px.assign(bytes, 0);
    bm.memo.p.reset();
    return;
  }
  if (!bm.memo.p) bm.memo.p = std::make_unique<PanelMemo>();
  PanelMemo& m = *bm.memo.p;
  const Rect all{0, 0, W, H};
  // The parts to work out again: where an item changed, what it covered and
  // what it covers now. Everything when the rest differs, or when the parts
  // come to half the bitmap or more.
  std::vector<Rect> parts;
  bool whole = bm.px.size() != bytes || m.px != bm.px.data() || m.w != W || m.h != H ||
               m.background != background || m.radius != radius || m.items.size() != items.size();
  long area = 0;
  for (size_t i = 0; !whole && i < items.size(); i++) {
    if (sameItem(items[i], m.items[i])) continue;
    for (const Rect& r : {itemRect(m.items[i], W, H), itemRect(items[i], W, H)})
      if (!r.empty()) parts.push_back(r), area += r.area();
    whole = area * 2 >= all.area();
  }
  if (whole) {
    bm.px.assign(bytes, 0);
    m.work.assign(size_t(W) * size_t(H), Straight{});
    parts = {all};
  }
  bool drawn = true;
  for (const Rect& r : parts) drawn = paintPart(m.work, W, H, background, radius, items, r) && drawn;
  for (const Rect& r : parts) toBytes(m.work, W, r, bm.px);
  // A text that could not be drawn is asked for again by the next paint, which is whole.
  m.px = drawn ? bm.px.data() : nullptr;
  m.w = W, m.h = H, m.background = background, m.radius = radius;
  m.items = items;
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
