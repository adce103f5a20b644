// Prints the program's side of the crosshair rules for the page's tests: for
// each case of a fixture table, the cleaned document, its share code and the
// rendered bitmap, one JSON object a line.
//
//   xhair_dump cases.json   (each case: {name, doc, fire, zoom})
#include <cstdio>
#include <fstream>
#include <sstream>

#include "base/base64.h"
#include "base/json.h"
#include "core/crosshair.h"
#include "overlay/xrender.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  om::Json cases;
  if (!om::parseJson(ss.str(), cases) || !cases.is_array()) return 1;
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
