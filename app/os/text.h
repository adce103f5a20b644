// Text for overlay panels, drawn by the platform's own text drawer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace om::os {

enum class TextAlign { Center, Left, Right, Wrap };

struct TextBox {
  int w = 0, h = 0;                      // the item's rectangle, text placed and clipped in it
  int clipX = 0, clipY = 0, clipW = 0, clipH = 0;  // the part of it wanted, inside the rectangle
};

// Draws UTF-8 text in white at a font height of `size` pixels and answers the
// coverage 0..255 of each pixel of the clip part (rows from the top). Single
// lines are centred vertically; Wrap breaks at words from the top-left. "&" is
// an ordinary character. Empty when the platform cannot draw.
std::vector<uint8_t> textMask(const std::string& utf8, int size, bool bold, TextAlign align, const TextBox& box);

// How many fonts were made so far (each size and weight once, kept for the
// life of the process).
int fontsMade();

}  // namespace om::os
