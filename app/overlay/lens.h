// The zoom lens picture (a magnified screen copy with a reticle, a round or
// square mask with a feathered edge, a border ring, a soft shadow, faded in)
// and the dim layer with a hole where the lens sits.
#pragma once

#include <cstdint>
#include <string>

#include "core/config.h"
#include "os/window.h"

namespace om {

// Premultiplied B G R A pixels, rows from the top; height = bytes / 4 / width.
struct PixBuf {
  uint8_t* px = nullptr;
  int w = 0, h = 0;
  int stride = 0;  // pixels from one row to the next, when not w
  // Lays a straight colour (0..255) with alpha a over one pixel; the alpha byte becomes 255.
  void blend(int x, int y, float r, float g, float b, float a);
  // Fills the rectangle, anti-aliased by area coverage.
  void rect(float x0, float y0, float x1, float y1, float r, float g, float b, float a);
  void ring(float cx, float cy, float radius, float width, float r, float g, float b, float a);
  void disc(float cx, float cy, float radius, float r, float g, float b, float a);
};

// One reticle into a square buffer of that side; unknown kinds draw nothing.
void drawReticle(PixBuf& buf, int side, const std::string& kind, const std::string& colour);

// The shadow margin of a lens: trunc(max(10, 0.07 size)) with a shadow, else 0.
int lensMargin(const ScopeCfg& s);
// The whole lens bitmap (side size + 2 x margin) around the aim point (cx, cy).
void drawScope(const os::Dib& d, int cx, int cy, const std::string& fallbackRing, double zoom, double fade,
               const ScopeCfg& s);
// The whole dim bitmap: black at `dim` with a hole of radius 1 + size / 2 at (cx, cy).
void drawDim(const os::Dib& d, int cx, int cy, int size, const std::string& shape, double dim);

}  // namespace om
