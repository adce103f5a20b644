// Prints the program's side of the crosshair rules for the page's tests: for
// each case of a fixture table, the cleaned document, its share code and the
// rendered bitmap, one JSON object a line. With --cursors, whether the
// program takes each of the page's cursor pictures, one line each.
//
//   xhair_dump cases.json   (each case: {name, doc, fire, zoom})
//   xhair_dump --cursors pictures.json   (each: {name, png, hotX, hotY})
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "base/base64.h"
#include "base/json.h"
#include "core/crosshair.h"
#include "os/cursor.h"
#include "overlay/cursors.h"
#include "overlay/xrender.h"

namespace {

// {name, ok, hotX, hotY}: ok when cursorFromPNG made a cursor of the picture.
int cursors(const om::Json& pics) {
  for (const auto& p : pics) {
    std::string png = p.value("png", std::string());
    int hx = p.value("hotX", -1), hy = p.value("hotY", -1);
    om::os::Cursor c = om::cursorFromPNG(png, hx, hy);
    om::Json out = om::Json::object();
    out["name"] = p.value("name", std::string());
    out["ok"] = c != nullptr;
    out["hotX"] = hx;
    out["hotY"] = hy;
    om::os::freeCursor(c);
    std::printf("%s\n", out.dump().c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  bool cur = std::string_view(argv[1]) == "--cursors";
  if (cur && argc < 3) return 2;
  std::ifstream in(argv[cur ? 2 : 1], std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  om::Json cases;
  if (!om::parseJson(ss.str(), cases) || !cases.is_array()) return 1;
  if (cur) return cursors(cases);
  for (const auto& c : cases) {
    om::XCfg x = om::cleanJSON(c["doc"].dump());
    om::XBitmap b = om::renderX(x, c["fire"].get<double>(), c["zoom"].get<double>());
    om::Json out = om::Json::object();
    out["name"] = c["name"];
    out["clean"] = om::toJson(x).value_or("");
    out["code"] = om::encodeCode(x);
    out["side"] = b.side;
    out["px"] = om::b64encode(std::string_view(reinterpret_cast<const char*>(b.px.data()), b.px.size()));
    std::printf("%s\n", out.dump().c_str());
  }
  return 0;
}
