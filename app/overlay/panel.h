// Small overlay panels: a list of items (rounded fills and text) composed into
// a premultiplied BGRA bitmap, one layered window per panel that repaints only
// when what it shows changes, and placement on a monitor.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/ui.h"

namespace om {

struct OvItem {
  int X = 0, Y = 0, W = 0, H = 0;
  uint32_t Fill = 0;  // 0xAARRGGBB; alpha 0 = no fill
  std::string Text;   // empty = no text
  uint32_t Col = 0;   // 0xRRGGBB (top byte ignored)
  int Size = 0;       // font height in pixels
  bool Bold = false;
  bool Left = false;   // single line, left-aligned
  bool Right = false;  // single line, right-aligned (wins over Left)
  bool Wrap = false;   // word-wrapped from the top-left (wins over both)
  int Radius = 0;
};

// A HUD panel's content: size, a key describing everything drawn, the items.
struct HudPanel {
  int w = 0, h = 0;
  std::string key;
  std::vector<OvItem> items;
};

// What the last drawPanel on a bitmap drew (drawPanel's own). A copied or
// assigned bitmap starts without it.
struct PanelMemo;
struct PanelMemoSlot {
  std::unique_ptr<PanelMemo> p;
  PanelMemoSlot();
  PanelMemoSlot(const PanelMemoSlot&);
  PanelMemoSlot(PanelMemoSlot&&) noexcept;
  PanelMemoSlot& operator=(const PanelMemoSlot&);
  PanelMemoSlot& operator=(PanelMemoSlot&&) noexcept;
  ~PanelMemoSlot();
};

// A w x h bitmap of premultiplied B G R A bytes, rows from the top.
struct PanelBitmap {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  PanelMemoSlot memo = {};
};

// Paints the whole bitmap: the background (0xAARRGGBB, rounded by radius),
// then each item in order. Pixels nothing covers end fully transparent.
// Painted again with the same background and as many items, only the pixels
// under the items that changed are worked out again (the same pixels as a
// whole paint).
void drawPanel(PanelBitmap& bm, uint32_t background, int radius, const std::vector<OvItem>& items);

// How much of pixel (px, py) lies in the rounded rectangle (x, y, w, h, r).
// With r = 0 a covered pixel gets one half: square items draw at half alpha.
double rrCover(int px, int py, int x, int y, int w, int h, int r);

struct Point {
  int x = 0, y = 0;
};
// Top-left screen position of a w x h panel placed by a corner code ("tl",
// "tc", "tr", "bl", "bc", "br", or "free" with fractions x and y).
Point placeXY(const Monitor& m, const Corner& c, int w, int h);

// The window calls a panel needs; the UI thread hands in the platform's.
struct PanelOps {
  std::function<void(void* win, const PanelBitmap& bm, int x, int y)> present;
  std::function<void(void* win, bool show)> show;
  std::function<void(void* win)> raise;  // top of the topmost band, not activated
};

// One layered panel window, used only by the thread that owns the window.
struct PanelWin {
  void* win = nullptr;
  const PanelOps* ops = nullptr;
  PanelBitmap bm;
  bool painted = false;
  std::string lastKey;
  Point at{-1, -1};  // where the bitmap was last presented
  bool shown = false;

  // Shows, repaints, moves or hides the panel. `key` must describe everything
  // paint draws. Paint runs only when the key or the size changed; the window
  // is updated when the key changed, the panel moved or it was just shown.
  void set(bool show, const std::string& key, int w, int h, int x, int y,
           const std::function<void(PanelBitmap&)>& paint);
};

}  // namespace om
