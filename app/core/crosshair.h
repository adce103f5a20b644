// The crosshair document and its share code ("TMX1:" + base64 of its JSON).
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "base/json.h"

namespace om {

struct XOl { bool on = false; double w = 0; std::string color; double a = 0; };
struct XGlow { bool on = false; double r = 0, a = 0; };
struct XDot { bool on = false; double s = 0; std::string shape; };
struct XArms { bool on = false; double n = 0, len = 0, th = 0, gap = 0; bool t = false; std::string tip; };
struct XRing { bool on = false; double r = 0, th = 0, dash = 0; };
struct XChev { bool on = false; double s = 0, th = 0, y = 0; };
struct XBrk { bool on = false; double s = 0, len = 0, th = 0; };
struct XFire { bool on = false; double gap = 0, ms = 0; std::string col; };
struct XImg { bool on = false; std::string src; double s = 0, a = 0; };

struct XCfg {
  int v = 0;
  std::string color;
  double a = 0, sc = 0, rot = 0;
  XOl ol;
  XGlow glow;
  XDot dot;
  XArms arms;
  XRing ring;
  XChev chev;
  XBrk brk;
  XFire fire;
  XImg img;
};

// Any bytes in, a complete document with every field in its bounds out.
XCfg cleanJSON(std::string_view bytes);
// The size part of the picture rule: a PNG data URL whose header says 1..256 x 1..256.
bool pngSizeOK(std::string_view dataURL);
// A share code in: the cleaned document and true; a zero document and false
// for a text that is not a share code.
std::pair<XCfg, bool> decodeCode(std::string_view text);
// The share code of a (cleaned) document.
std::string encodeCode(const XCfg& x);

// Colour form: "#" and six hexadecimal digits of either case.
bool isColour(std::string_view s);
// Lower-case copy of an ASCII text.
std::string lowerAscii(std::string_view s);

}  // namespace om

OM_FIELDS(om::XOl, OM_F(on), OM_F(w), OM_F(color), OM_F(a))
OM_FIELDS(om::XGlow, OM_F(on), OM_F(r), OM_F(a))
OM_FIELDS(om::XDot, OM_F(on), OM_F(s), OM_F(shape))
OM_FIELDS(om::XArms, OM_F(on), OM_F(n), OM_F(len), OM_F(th), OM_F(gap), OM_F(t), OM_F(tip))
OM_FIELDS(om::XRing, OM_F(on), OM_F(r), OM_F(th), OM_F(dash))
OM_FIELDS(om::XChev, OM_F(on), OM_F(s), OM_F(th), OM_F(y))
OM_FIELDS(om::XBrk, OM_F(on), OM_F(s), OM_F(len), OM_F(th))
OM_FIELDS(om::XFire, OM_F(on), OM_F(gap), OM_F(ms), OM_F(col))
OM_FIELDS(om::XImg, OM_F(on), OM_F(src), OM_F(s), OM_F(a))
OM_FIELDS(om::XCfg, OM_F(v), OM_F(color), OM_F(a), OM_F(sc), OM_F(rot), OM_F(ol), OM_F(glow), OM_F(dot),
          OM_F(arms), OM_F(ring), OM_F(chev), OM_F(brk), OM_F(fire), OM_F(img))
