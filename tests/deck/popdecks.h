// A table of pop-out decks that between them show every part of the pop-out
// picture; the golden tests and tools/popshot draw the same table.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/base64.h"
#include "base/png.h"
#include "core/config.h"

namespace popdecks {

// A PNG data URL of w x h straight-alpha pixels made by f(x, y, rgba).
template <class F>
std::string png(int w, int h, F f) {
  // The cast comes first so that the product is worked out in size_t. The buffer starts at zero,
  // so f may leave channels unset, as some callers in the tests do.
  std::vector<uint8_t> rgba(size_t(w) * h * 4);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) f(x, y, &rgba[(size_t(y) * w + x) * 4]);
  return "data:image/png;base64," + om::b64encode(om::encodeRGBA(rgba, w, h));
}

// A key picture: a coloured disc with a see-through corner, 96 pixels a side.
inline std::string keyPicture(int hue) {
  return png(96, 96, [&](int x, int y, uint8_t* p) {
    // The edge is strict: (48, 9) is 39 from the centre and inside, (48, 8) is 40 away and
    // outside.
    int dx = x - 48, dy = y - 48;
    bool in = dx * dx + dy * dy < 40 * 40;
    // hue must stay within 0 to 4: red is 240 at 4, but 5 would give 290 and wrap to 34.
    p[0] = uint8_t(in ? 40 + hue * 50 : 20), p[1] = uint8_t(in ? 200 - hue * 30 : 30);
    p[2] = uint8_t(in ? 90 + hue * 20 : 60), p[3] = uint8_t(x < 16 && y < 16 ? 0 : 255);
  });
}

// pictures is a bound on the key index, not a count: 15 fills keys 0, 2, up to 14, which makes
// eight. Odd keys stay empty, and the pixel tests rely on key 1 being so.
inline om::DeckPage page(const std::string& name, int cols, int rows, int pictures = 0) {
  om::DeckPage p;
  p.name = name, p.cols = cols, p.rows = rows;
  p.buttons.resize(size_t(cols) * rows);
  for (int i = 0; i < pictures && size_t(i) < p.buttons.size(); i += 2) p.buttons[size_t(i)].img = keyPicture(i % 5);
  return p;
}

inline om::DeckCfg deck(std::vector<om::DeckPage> pages, int key = 64) {
  om::DeckCfg d;
  d.pages = std::move(pages);
  d.popKey = key;
  return d;
}

struct Case {
  std::string name;
  om::DeckCfg deck;
  int pressed = -1;
};

// Each name must be unique and have a hash in the golden test. That file also takes table[4] to be
// the skin case, so new cases belong after it.
inline std::vector<Case> table() {
  std::vector<Case> t;
  t.push_back({"plain", deck({page("Main", 5, 3)})});
  t.push_back({"pictures", deck({page("Main", 5, 3, 15)})});
  Case hide{"hide", deck({page("Main", 5, 3, 15)})};
  hide.deck.empty = "hide";
  t.push_back(hide);
  Case glass{"glass", deck({page("Main", 5, 3, 15)})};
  glass.deck.empty = "glass";
  t.push_back(glass);
  Case skin{"skin", deck({page("Main", 5, 3, 6)})};
  // Red runs from 0 to 255 across and green likewise downwards; odd columns are nearly clear, even
  // ones opaque.
  skin.deck.skin = png(300, 200, [](int x, int y, uint8_t* p) {
    p[0] = uint8_t(x * 255 / 299), p[1] = uint8_t(y * 255 / 199), p[2] = 120, p[3] = uint8_t(x % 2 ? 10 : 255);
  });
  t.push_back(skin);
  Case frame{"frame", deck({page("Main", 5, 3)})};
  frame.deck.frame = "#ff0000", frame.deck.frameW = 4;
  t.push_back(frame);
  Case round40{"round40", deck({page("Main", 5, 3)})};
  round40.deck.round = 40;
  t.push_back(round40);
  // Key 2 has a picture, so the shift and dimming of a press can be compared with "pictures".
  t.push_back({"pressed", deck({page("Main", 5, 3, 15)}), 2});
  t.push_back({"twopages", deck({page("Main", 5, 3, 4), page("Games", 5, 3)})});
  t.push_back({"groups", deck({page("Main", 5, 3, 4), page("Voices 1", 5, 3), page("Sounds", 5, 3)})});
  std::vector<om::DeckPage> many;
  for (int i = 0; i < 30; i++) many.push_back(page("Page " + std::to_string(i + 1), 3, 2));
  Case narrow{"narrow30", deck(many, 40)};
  // popPage counts from 0, so this is "Page 13", with pages on both sides that compete for room in
  // the bar.
  narrow.deck.popPage = 12;
  t.push_back(narrow);
  t.push_back({"narrowgroups", deck({page("Main", 2, 2, 4), page("Voices 1", 2, 2), page("Sounds", 2, 2)}, 40)});
  // 40 and 200 are the ends of the accepted range; the layout test shows 39 and 201 falling back
  // to 64.
  t.push_back({"k40", deck({page("Main", 5, 3, 15)}, 40)});
  t.push_back({"k96", deck({page("Main", 5, 3, 15)}, 96)});
  t.push_back({"k200", deck({page("Main", 5, 3, 15)}, 200)});
  return t;
}

}  // namespace popdecks
