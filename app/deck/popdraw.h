// The pop-out deck's picture: the pad, its key tiles, the resize grip and the
// page bar, drawn from the deck settings into premultiplied BGRA pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/png.h"
#include "core/config.h"

namespace om {

constexpr int kPopGap = 10;

// The shown page's grid, the key side k, the margin m and the window size.
struct PopLayout {
  int page = 0;  // index of the shown page (0 when popPage is out of range)
  int cols = 0, rows = 0, k = 64, m = 12, W = 0, H = 0;
};
PopLayout popLayout(const DeckCfg& d);

// A k x k tile: R, G, B, A bytes, colour already multiplied by coverage.
std::vector<uint8_t> popKeyImg(std::string_view picture, int k);

// The last skin text and its picture; one entry.
struct PopSkinCache {
  bool filled = false;
  std::string text;
  std::optional<Image> pic;
  uint64_t made = 0;  // counts the texts taken, so a caller can tell a new picture
};
// The pad picture of a JPEG or PNG data URL, or null (empty, undecodable,
// or more than 4000 pixels a side, which is never decoded).
const Image* popSkin(PopSkinCache& cache, const std::string& text);

// One item of the page bar.
struct PopHit {
  int x = 0, w = 0, page = 0;
  std::string label;  // empty for a dot
  bool on = false, tab = false;
};
std::vector<PopHit> popBar(int W, const std::vector<DeckPage>& pages, int cur);
// Draws the bar centred on row y into W x H BGRA pixels; every pixel is
// clipped to the window.
void popDrawBar(uint8_t* px, int W, int H, int y, const std::vector<DeckPage>& pages, int cur);

// Finished tiles keyed by a digest of size, picture and look, the skin, and
// the last pad picture (a press repaint only lays the tiles over a copy).
struct PopCache {
  std::unordered_map<std::string, std::vector<uint8_t>> tiles;
  PopSkinCache skin;
  std::string padKey;
  std::vector<uint8_t> pad;
};

// A 64-bit FNV-1a over everything the picture shows (page, grid, key side,
// pressed key, looks, skin, frame, page names and count, pictures), each
// part separated so that no two different decks join to the same text.
uint64_t popHash(const DeckCfg& d, int pressed);

// Paints the whole W x H picture of popLayout(d) into px (W x H x 4 bytes),
// with key `pressed` (-1 for none) drawn pressed.
void popDraw(const DeckCfg& d, int pressed, PopCache& cache, uint8_t* px);

}  // namespace om
