// The crosshair renderer: a cleaned crosshair document in, a square
// premultiplied BGRA bitmap out. Also the "#rrggbb" colour reader shared by
// every overlay painter.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/crosshair.h"
#include "base/png.h"

namespace om {

// One primitive of a crosshair. Fields a kind does not use stay 0.
struct Shape {
  char k = 0;  // 'r' rotated rectangle, 'c' circle, 'a' ring (optionally dashed), 't' triangle
  double x = 0, y = 0;    // centre of a rectangle, circle or ring
  double hw = 0, hh = 0;  // half width and height of a rectangle before rotation
  double a = 0;           // rectangle rotation, radians
  double r = 0;           // circle radius
  double r0 = 0, r1 = 0;  // ring radii
  double off = 0;         // angular offset of a ring's dashes, radians
  double gr = 0;          // how far a ring was grown (widens its dashes)
  int n = 0;              // dashes of a ring; 0 = full ring
  double p[6] = {};       // triangle points x0 y0 x1 y1 x2 y2
};

// The primitives at scale 1 with an extra gap g, in drawing order, rotated.
std::vector<Shape> shapesOf(double g, const XCfg& c);
// The same primitive grown by w on every side.
Shape growShape(const Shape& s, double w);
// Whether (x, y) lies in the primitive; boundaries count as inside.
bool inside(const Shape& s, double x, double y);
// Half size in pixels the crosshair needs at scale 1: everything drawn at any
// fire level, outline and glow included, fits in a square of twice this.
int extentOf(const XCfg& c);

struct XBitmap {
  int side = 0;             // always even
  std::vector<uint8_t> px;  // side x side x 4, rows from the top, B G R A premultiplied
};
// Renders at a fire level 0..1 (shot bloom) and a scale (screen pixels per
// crosshair pixel). The side does not depend on the fire level.
XBitmap renderX(const XCfg& c, double fire, double scale);
// The side of the bitmaps renderX makes for c at a scale.
int sideX(const XCfg& c, double scale);
// renderX into px, sideX(c, scale) squared times 4 bytes, which it sets
// whole: for a caller that keeps that memory from one render to the next
// (fresh memory for a large crosshair costs several milliseconds).
void renderXInto(const XCfg& c, double fire, double scale, uint8_t* px);
// Samples a large crosshair's picture where renderX(c, any fire, scale) shows
// it and keeps the samples, as a shot's renders keep them from its first frame
// on: the overlay calls it on a frame with nothing to draw after a crosshair
// first shows, so that the first frame of its first shot only reads them.
// Does nothing when they are kept already, or for a small crosshair or one
// without a picture.
void keepPicture(const XCfg& c, double scale);

// A PNG data URL decoded to straight RGBA (through a small cache); null when it
// is not a PNG of at most 256 x 256 pixels or does not decode.
std::shared_ptr<const Image> decodePic(const std::string& dataURL);

struct Rgb {
  double r = 0, g = 0, b = 0;  // 0..255
};
// "#" and six hex digits of either case; any other character reads as 0, and
// so do missing ones.
Rgb rgbOf(std::string_view s);

}  // namespace om
