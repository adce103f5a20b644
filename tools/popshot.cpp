// Writes the pop-out deck's picture as PNG files, for review and for the
// page's parity test:
//   popshot SETTINGS.json OUT.png   the pop-out of a settings file
//   popshot --table DIR             DIR/deck-NAME.png for each deck of the test table
#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/config.h"
#include "deck/popdraw.h"
#include "popdecks.h"

namespace {

bool writePNG(const om::DeckCfg& d, int pressed, const std::string& path) {
  om::PopLayout L = om::popLayout(d);
  std::vector<uint8_t> px(size_t(L.W) * L.H * 4);
  om::PopCache cache;
  om::popDraw(d, pressed, cache, px.data());
  std::ofstream f(path, std::ios::binary);
  f << om::encodePNG(px, L.W, L.H);
  return bool(f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--table") {
    for (const auto& c : popdecks::table())
      if (!writePNG(c.deck, c.pressed, std::string(argv[2]) + "/deck-" + c.name + ".png")) {
        std::fprintf(stderr, "Could not write into %s.\n", argv[2]);
        return 1;
      }
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: popshot SETTINGS.json OUT.png | popshot --table DIR\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  om::Config cfg;
  std::string why;
  if (!in || !om::fromJson(ss.str(), cfg, &why)) {
    std::fprintf(stderr, "The settings file could not be read: %s\n", why.c_str());
    return 1;
  }
  return writePNG(cfg.deck, -1, argv[2]) ? 0 : 1;
}
