// A plain rasteriser for the host build: every character is a solid block of
// a fixed advance, so tests can see where text lands and how it wraps.
#include <algorithm>
#include <map>
#include <mutex>

#include "os/text.h"

namespace om::os {

namespace {

std::mutex gFontMu;
std::map<int, bool>& fonts() {
  static std::map<int, bool> m;
  return m;
}

void useFont(int size, bool bold) {
  std::lock_guard<std::mutex> l(gFontMu);
  fonts()[size * 2 + (bold ? 1 : 0)] = true;
}

// Code points of a UTF-8 text, one entry per character (continuation bytes skipped).
std::vector<char> glyphs(const std::string& s) {
  std::vector<char> g;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) g.push_back(c < 0x80 ? char(c) : 'x');
  return g;
}

}  // namespace

int fontsMade() {
  std::lock_guard<std::mutex> l(gFontMu);
  return int(fonts().size());
}

std::vector<uint8_t> textMask(const std::string& utf8, int size, bool bold, TextAlign align, const TextBox& b) {
  useFont(size, bold);
  std::vector<uint8_t> out(size_t(std::max(0, b.clipW)) * size_t(std::max(0, b.clipH)), 0);
  const int adv = std::max(1, size * 11 / 20), lineH = std::max(1, size * 6 / 5);
  auto ink = [&](int x0, int y0, int x1, int y1) {  // item coordinates, clipped to item then clip part
    x0 = std::max({x0, 0, b.clipX}), y0 = std::max({y0, 0, b.clipY});
    x1 = std::min({x1, b.w, b.clipX + b.clipW}), y1 = std::min({y1, b.h, b.clipY + b.clipH});
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++) out[size_t(y - b.clipY) * b.clipW + (x - b.clipX)] = 255;
  };
  auto line = [&](const std::vector<char>& g, int x, int top) {
    for (size_t i = 0; i < g.size(); i++)
      if (g[i] != ' ') ink(x + int(i) * adv + adv / 8, top + lineH - size, x + int(i + 1) * adv - adv / 8, top + lineH);
  };
  std::vector<char> g = glyphs(utf8);
  if (align != TextAlign::Wrap) {
    int width = int(g.size()) * adv, top = (b.h - lineH) / 2;
    int x = align == TextAlign::Left ? 0 : align == TextAlign::Right ? b.w - width : (b.w - width) / 2;
    line(g, x, top);
    return out;
  }
  // Greedy word wrap: a word that does not fit goes to the next line.
  int top = 0;
  std::vector<char> cur;
  size_t i = 0;
  while (i < g.size()) {
    size_t j = i;
    while (j < g.size() && g[j] != ' ') j++;
    std::vector<char> word(g.begin() + long(i), g.begin() + long(j));
    size_t extra = cur.empty() ? word.size() : cur.size() + 1 + word.size();
    if (!cur.empty() && int(extra) * adv > b.w) {
      line(cur, 0, top);
      top += lineH;
      cur.clear();
    }
    if (!cur.empty()) cur.push_back(' ');
    cur.insert(cur.end(), word.begin(), word.end());
    i = j < g.size() ? j + 1 : j;
  }
  if (!cur.empty()) line(cur, 0, top);
  return out;
}

}  // namespace om::os
