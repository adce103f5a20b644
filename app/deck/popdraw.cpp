/*
 * Turns the deck settings into window pixels. popLayout works out the sizes that the other steps
 * depend on. popDraw then paints in layers: a copy of the pad, the key tiles, the grip strokes and
 * last the page bar, so later layers cover earlier ones. The costly results (pad, tiles, decoded
 * skin) stay in the PopCache the caller passes in; nothing here locks it, so two paints must not
 * share one cache at the same time. popHash covers the same inputs, letting a caller skip a paint
 * that would change nothing.
 */
#include "deck/popdraw.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "base/base64.h"
#include "base/pngfast.h"
#include "base/sha2.h"
#include "deck/streamdeck.h"
#include "overlay/panel.h"

namespace om {

namespace {

// The panel draws key pictures at 288 pixels a side; larger claims are
// refused from the header. A skin may be a photo, up to 4000 a side.
constexpr int kMaxKeySide = 2048;
constexpr int kMaxSkinSide = 4000;
// Checked once at the start of a paint, so the cache may pass 400 by up to one page of tiles
// before it is emptied whole.
constexpr size_t kMaxTiles = 400;

bool isPNG(const std::string& b) { return b.size() >= 8 && b.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) == 0; }
bool isJPEG(const std::string& b) { return b.size() >= 3 && uint8_t(b[0]) == 0xFF && uint8_t(b[1]) == 0xD8; }

// Coverage of pixel (x, y) by a w x h rectangle with corners of radius r.
double cornerCover(int x, int y, int w, int h, double r, double* dxOut = nullptr, double* dyOut = nullptr) {
  // dx and dy measure how far the pixel's centre lies beyond the centre of the nearest corner arc,
  // and are 0 along the straight parts. With w = 100 and r = 20, x = 0 gives 19.5 and x = 99 gives
  // 99.5 - 80 = 19.5, so both sides match.
  double dx = std::max({r - x - 0.5, x + 0.5 - (w - r), 0.0});
  double dy = std::max({r - y - 0.5, y + 0.5 - (h - r), 0.0});
  if (dxOut) *dxOut = dx, *dyOut = dy;
  // The 0.5 spreads the arc's edge over one pixel: a centre exactly r away gets half coverage, one
  // half a pixel further out gets none.
  if (dx > 0 && dy > 0) return std::clamp(r - std::hypot(dx, dy) + 0.5, 0.0, 1.0);
  return 1;
}

// Gives 0 to 255, or -1 when either character is not a hex digit; "ff" is 15 * 16 + 15 = 255.
int hexPair(char a, char b) {
  auto v = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  int h = v(a), l = v(b);
  return h < 0 || l < 0 ? -1 : h * 16 + l;
}

// The edge colour: "#rrggbb", or the default slate when empty or malformed.
void edgeColour(const std::string& f, int rgb[3]) {
  rgb[0] = 52, rgb[1] = 62, rgb[2] = 78;
  if (f.size() != 7 || f[0] != '#') return;
  // Parsed into a separate array first, so a bad digit near the end leaves the whole default
  // colour and not a mix of the two.
  int v[3];
  for (int i = 0; i < 3; i++)
    if ((v[i] = hexPair(f[1 + 2 * i], f[2 + 2 * i])) < 0) return;
  std::copy(v, v + 3, rgb);
}

// Groups go by the start of the page name, case included; a name with neither prefix, even an
// empty one, belongs to "Deck".
std::string groupOf(const std::string& name) {
  if (name.rfind("Voices", 0) == 0) return "Voices";
  if (name.rfind("Sounds", 0) == 0) return "Sounds";
  return "Deck";
}

int groupRank(const std::string& g) { return g == "Deck" ? 0 : g == "Voices" ? 1 : 2; }

struct Fnv {
  uint64_t h = 0xcbf29ce484222325ull;
  void add(std::string_view s) {
    for (unsigned char c : s) h = (h ^ c) * 0x100000001b3ull;
  }
  // The closing bar keeps neighbouring numbers apart: 1 then 23 hashes differently from 12 then 3.
  void num(int64_t v) {
    add(std::to_string(v));
    add("|");
  }
  void text(std::string_view s) {  // length first, so texts cannot run together
    num(int64_t(s.size()));
    add(s);
  }
};

// Writes each pixel of px, so the buffer needs no clearing first. Whatever this reads must also be
// part of padKey in popDraw, or a change to it would leave the old pad on show.
void drawPad(const DeckCfg& d, const PopLayout& L, const Image* skin, uint8_t* px) {
  const int W = L.W, H = L.H;
  // Without a set rounding the radius follows the margin: a margin of 12 gives 20.
  const double r = d.round >= 1 ? d.round : 8 + L.m;
  const int e = d.frameW >= 2 ? d.frameW : 1;
  int edge[3];
  edgeColour(d.frame, edge);
  double s = 0, ox = 0, oy = 0;
  if (skin) {
    // s is skin pixels per window pixel. Taking the smaller ratio makes the skin fill the window
    // and crops the excess evenly: a 1000 x 500 skin on a 500 x 500 pad gives s = 1 and ox = 250,
    // so 250 columns are lost on each side.
    s = std::min(double(skin->w) / W, double(skin->h) / H);
    ox = (skin->w - W * s) / 2, oy = (skin->h - H * s) / 2;
  }
  for (int y = 0; y < H; y++) {
    // Darkens the plain background from full strength at the top to about 65% at the bottom; a
    // skin replaces it.
    const double t = 1 - 0.35 * y / H;
    for (int x = 0; x < W; x++) {
      double dx, dy;
      const double c = cornerCover(x, y, W, H, r, &dx, &dy);
      double R = 24 * t, G = 30 * t, B = 40 * t;
      if (skin) {
        double fx = (x + 0.5) * s + ox, fy = (y + 0.5) * s + oy;
        // A sample that falls outside the skin keeps the gradient, which also guards the index
        // below against rounding at the far edge.
        if (fx >= 0 && fy >= 0 && fx < skin->w && fy < skin->h) {
          const uint8_t* p = &skin->rgba[(size_t(fy) * size_t(skin->w) + size_t(fx)) * 4];
          // The skin's own alpha is not used; the pad's transparency comes from its corners and
          // the fixed 245 below.
          R = p[0], G = p[1], B = p[2];
        }
      }
      // Along the sides the ring is e pixels deep. In a corner it follows the arc, taking pixels
      // more than r - e from the arc's centre.
      bool ring = x < e || y < e || x >= W - e || y >= H - e || (dx > 0 && dy > 0 && std::hypot(dx, dy) > r - e);
      // With no frame width set, the curved part of the ring is left out except in the top two
      // rows and on the outermost line.
      if (ring && (d.frameW > 0 || y < 2 || x < 1 || x >= W - 1 || y >= H - 1)) R = edge[0], G = edge[1], B = edge[2];
      // Colours are stored multiplied by alpha, as the header promises: at full coverage a red of
      // 52 becomes 52 * 245 / 255, stored as 49.
      const double a = 245 * c;
      uint8_t* o = px + (size_t(y) * W + x) * 4;
      o[0] = uint8_t(B * a / 255), o[1] = uint8_t(G * a / 255), o[2] = uint8_t(R * a / 255), o[3] = uint8_t(a);
    }
  }
}

// Lays an RGBA tile over the BGRA pad, which is why t[2] goes to o[0]. The pad's alpha byte is
// left alone. `scale` dims the tile's colour without letting more of the pad through, so a pressed
// key gets darker and not more transparent. Pixels outside the window are skipped.
void drawTile(const std::vector<uint8_t>& tile, int k, int x0, int y0, double scale, int W, int H, uint8_t* px) {
  for (int ty = 0; ty < k; ty++) {
    int y = y0 + ty;
    if (y < 0 || y >= H) continue;
    for (int tx = 0; tx < k; tx++) {
      int x = x0 + tx;
      const uint8_t* t = &tile[(size_t(ty) * k + tx) * 4];
      if (t[3] == 0 || x < 0 || x >= W) continue;
      uint8_t* o = px + (size_t(y) * W + x) * 4;
      const double keep = 1 - t[3] / 255.0;
      o[0] = uint8_t(o[0] * keep + t[2] * scale);
      o[1] = uint8_t(o[1] * keep + t[1] * scale);
      o[2] = uint8_t(o[2] * keep + t[0] * scale);
    }
  }
}

// The raw 32-byte digest, so it is never empty and an empty key is free to mean "hidden". The look
// for empty keys is part of it for all tiles, so changing that look makes new tiles for keys with
// pictures too.
std::string tileKey(const DeckCfg& d, const std::string& img, int k) {
  auto dig = sha256(std::to_string(k) + "|" + img + "|" + d.empty);
  return std::string(dig.begin(), dig.end());
}

// Makes the missing tiles of the shown page, a few at once on their own
// threads (decoding a picture is most of a first paint), and answers each
// shown key's tile key (empty for a hidden key); digesting the pictures is
// most of a press repaint, so it is done once.
std::vector<std::string> makeTiles(PopCache& cache, const DeckCfg& d, const std::vector<DeckBtn>& buttons,
                                   size_t count, int k) {
  // `count` must not exceed buttons.size(), since the loop indexes buttons directly; popDraw
  // passes the smaller of the two sizes.
  std::vector<std::string> keys(count);
  // Holds pointers into `buttons`, which must stay unchanged until the threads have been joined.
  std::vector<std::pair<std::string, const std::string*>> todo;
  for (size_t i = 0; i < count; i++) {
    const std::string& img = buttons[i].img;
    if (img.empty() && d.empty == "hide") continue;
    std::string key = keys[i] = tileKey(d, img, k);
    if (cache.tiles.count(key)) continue;
    // Keys with the same picture share one tile, so a page full of empty keys makes a single one.
    if (std::none_of(todo.begin(), todo.end(), [&](auto& t) { return t.first == key; })) todo.emplace_back(key, &img);
  }
  // Sized before the threads start: each one writes to slots of its own, so no lock is needed and
  // the vector never moves under them.
  std::vector<std::vector<uint8_t>> made(todo.size());
  auto make = [&](size_t i) {
    made[i] = popKeyImg(*todo[i].second, k);
    // Glass lowers the alpha alone: 255 becomes 89, so drawTile keeps about 65% of the pad
    // underneath while the tile's dark colour is still added.
    if (todo[i].second->empty() && d.empty == "glass")
      for (size_t j = 3; j < made[i].size(); j += 4) made[i][j] = uint8_t(made[i][j] * 0.35);
  };
  // hardware_concurrency may answer 0, which the clamp turns into 1. There are never more threads
  // than tiles to make.
  const size_t threads = std::min<size_t>(todo.size(), std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8));
  std::atomic<size_t> next{0};
  auto work = [&] {
    // The atomic counter hands each index to exactly one thread, so a slow picture does not hold
    // up the rest.
    for (size_t i; (i = next++) < todo.size();) make(i);
  };
  std::vector<std::thread> pool;
  // Counts from 1 because the calling thread works as well; a single missing tile starts no
  // thread.
  for (size_t t = 1; t < threads; t++) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();
  // The map is filled after the joins, so only the calling thread touches it.
  for (size_t i = 0; i < todo.size(); i++) cache.tiles.emplace(std::move(todo[i].first), std::move(made[i]));
  return keys;
}

}  // namespace

PopLayout popLayout(const DeckCfg& d) {
  PopLayout L;
  // An out-of-range popPage leaves page at 0, so the index is valid whenever there are pages. With
  // no pages it is still 0, and callers must check for that before indexing.
  if (d.popPage >= 0 && size_t(d.popPage) < d.pages.size()) L.page = d.popPage;
  if (!d.pages.empty()) {
    L.cols = std::max(d.pages[size_t(L.page)].cols, 0);
    L.rows = std::max(d.pages[size_t(L.page)].rows, 0);
  }
  L.k = d.popKey >= 40 && d.popKey <= 200 ? d.popKey : 64;
  // A sixth of the key side, at least 12: 64 gives 12, 120 gives 20. popKeyAt repeats this
  // formula, so the two must change together.
  L.m = std::max(12, L.k / 6);
  // The last column has no gap after it: 5 columns of 64 give 5 * 74 - 10 + 24 = 384. The outer
  // max keeps an empty grid at two margins wide.
  L.W = std::max(L.cols * (L.k + kPopGap) - kPopGap + 2 * L.m, 2 * L.m);
  // The extra 44 rows below the grid hold the page bar: 3 rows of 64 give 236 + 44 = 280.
  L.H = std::max(L.rows * (L.k + kPopGap) - kPopGap + 2 * L.m, 2 * L.m) + 44;
  return L;
}

std::vector<uint8_t> popKeyImg(std::string_view picture, int k) {
  std::vector<uint8_t> out(size_t(k) * k * 4);
  Image img;
  bool ok = false;
  // The first 22 characters are skipped unread and the rest must be base64 of a PNG. Anything
  // shorter, or that fails to decode, leaves ok false and gives a plain dark tile.
  if (picture.size() > 22) {
    auto bytes = b64decode(picture.substr(22));
    ok = bytes && isPNG(*bytes) &&
         (decodePlainPNG(*bytes, kMaxKeySide, img) || decodeImage(*bytes, kMaxKeySide, img)) && img.w > 0 &&
         img.h > 0;
  }
  const auto& pm = premul();
  const double r = 0.14 * k;
  for (int y = 0; y < k; y++) {
    double y0 = 0, y1 = 0;
    // The picture is stretched to the square by averaging the source area under each tile pixel.
    // With 288 rows and k = 64 a tile row spans 4.5 source rows, so row 1 covers 4.5 to 9.
    if (ok) y0 = double(y) * img.h / k, y1 = double(y + 1) * img.h / k;
    for (int x = 0; x < k; x++) {
      double col[3] = {9, 12, 18};
      if (ok) {
        double x0 = double(x) * img.w / k, x1 = double(x + 1) * img.w / k;
        double sum[3] = {0, 0, 0}, wsum = 0;
        for (int sy = int(y0); sy < y1 && sy < img.h; sy++) {
          // How much of this source row lies inside the span: for 4.5 to 9, row 4 counts 0.5 and
          // row 5 counts 1.
          double wy = std::min(y1, sy + 1.0) - std::max(y0, double(sy));
          for (int sx = int(x0); sx < x1 && sx < img.w; sx++) {
            double w = wy * (std::min(x1, sx + 1.0) - std::max(x0, double(sx)));
            const uint8_t* p = &img.rgba[(size_t(sy) * img.w + sx) * 4];
            const uint8_t* row = pm.data() + size_t(p[3]) * 256;
            for (int c = 0; c < 3; c++) sum[c] += w * row[p[c]];
            // The weight is area alone, whatever the pixel's alpha. The tile's alpha below comes
            // from the rounded corners and not from the picture.
            wsum += w;
          }
        }
        if (wsum > 0)
          for (int c = 0; c < 3; c++) col[c] = sum[c] / wsum;
      }
      const double c = cornerCover(x, y, k, k, r);
      uint8_t* o = &out[(size_t(y) * k + x) * 4];
      for (int i = 0; i < 3; i++) o[i] = uint8_t(col[i] * c + 0.5);
      o[3] = uint8_t(255 * c + 0.5);
    }
  }
  return out;
}

const Image* popSkin(PopSkinCache& cache, const std::string& text) {
  // Leaves the cached entry in place, so going back to the same skin costs no decoding.
  if (text.empty()) return nullptr;
  // A text that failed before answers null here, so a bad skin is not decoded again at each paint.
  if (cache.filled && cache.text == text) return cache.pic ? &*cache.pic : nullptr;
  // Recorded before the checks below, so that each early return leaves a remembered failure
  // behind.
  cache.filled = true;
  cache.text = text;
  cache.pic.reset();
  cache.made++;
  size_t comma = text.find(',');
  if (comma == std::string::npos) return nullptr;
  auto bytes = b64decode(std::string_view(text).substr(comma + 1));
  if (!bytes) return nullptr;
  const bool png = text.rfind("data:image/png", 0) == 0;
  // The declared type and the leading bytes must agree; a text that does not declare PNG has to
  // hold a JPEG.
  if (png ? !isPNG(*bytes) : !isJPEG(*bytes)) return nullptr;
  int w = 0, h = 0;
  // Reads the size from the header first, so an oversized picture is turned away before memory is
  // spent on its pixels.
  if (!imageSize(*bytes, w, h) || w <= 0 || h <= 0 || w > kMaxSkinSide || h > kMaxSkinSide) return nullptr;
  Image img;
  if (!((png && decodePlainPNG(*bytes, kMaxSkinSide, img)) || decodeImage(*bytes, kMaxSkinSide, img))) return nullptr;
  if (img.w <= 0 || img.h <= 0) return nullptr;
  cache.pic = std::move(img);
  // Points into the cache, so it holds only until a call with another non-empty text replaces the
  // picture.
  return &*cache.pic;
}

// Lays out the bar for drawing and for hit tests alike, so both see the same items. Group tabs
// come first, then the dots for the pages of the current group.
std::vector<PopHit> popBar(int W, const std::vector<DeckPage>& pages, int cur) {
  std::vector<PopHit> out;
  if (cur < 0 || size_t(cur) >= pages.size()) cur = 0;
  if (pages.empty()) return out;
  const std::string curGroup = groupOf(pages[size_t(cur)].name);
  struct Group {
    std::string name;
    int first;
  };
  std::vector<Group> groups;
  for (size_t i = 0; i < pages.size(); i++) {
    std::string g = groupOf(pages[i].name);
    if (std::none_of(groups.begin(), groups.end(), [&](const Group& x) { return x.name == g; }))
      groups.push_back({g, int(i)});
  }
  // Tabs run Deck, Voices, Sounds whatever the page order; each leads to the first page of its
  // group.
  std::stable_sort(groups.begin(), groups.end(),
                   [](const Group& a, const Group& b) { return groupRank(a.name) < groupRank(b.name); });
  // A single group needs no tabs. The width follows the length of the name: "Voices" gives 9 * 6 +
  // 28 = 82.
  if (groups.size() >= 2)
    for (const Group& g : groups) out.push_back({0, 9 * int(g.name.size()) + 28, g.first, g.name, g.name == curGroup, true});
  size_t firstDot = out.size();
  for (size_t i = 0; i < pages.size(); i++)
    if (groupOf(pages[i].name) == curGroup) out.push_back({0, 16, int(i), "", int(i) == cur, false});
  // A lone dot offers no choice, so it is dropped.
  if (out.size() - firstDot < 2) out.resize(firstDot);
  int total = 0;
  for (size_t i = 0; i < out.size(); i++) total += out[i].w + (i ? 6 : 0);
  // While the bar is too wide, the dot furthest from the current page goes. On a tie the earlier
  // page goes first: from page 3, page 0 goes before page 6. Tabs and the current dot stay, so the
  // bar may still end up too wide.
  while (total > W - 16) {
    int best = -1;
    int64_t far = -1;
    for (size_t i = firstDot; i < out.size(); i++) {
      if (out[i].on) continue;
      int64_t d = int64_t(out[i].page - cur) * (out[i].page - cur);
      if (d > far) far = d, best = int(i);
    }
    // Nothing is left to remove; without this the loop would not end.
    if (best < 0) break;
    total -= out[size_t(best)].w + 6;
    out.erase(out.begin() + best);
  }
  int x = (W - total) / 2;
  for (PopHit& h : out) {
    h.x = x;
    x += h.w + 6;
  }
  return out;
}

void popDrawBar(uint8_t* px, int W, int H, int y, const std::vector<DeckPage>& pages, int cur) {
  for (const PopHit& h : popBar(W, pages, cur)) {
    if (h.tab) {
      PanelBitmap bm;
      bm.w = h.w, bm.h = 32;
      OvItem it;
      it.W = h.w, it.H = 32, it.Text = h.label, it.Col = h.on ? 0x04101A : 0xC8D6E6, it.Size = 14, it.Bold = true;
      drawPanel(bm, h.on ? 0xF500C8E8 : 0xD0141C28, 16, {it});
      for (int py = 0; py < 32; py++) {
        int wy = y - 16 + py;
        if (wy < 0 || wy >= H) continue;
        for (int pxx = 0; pxx < h.w; pxx++) {
          int wx = h.x + pxx;
          const uint8_t* p = &bm.px[(size_t(py) * h.w + pxx) * 4];
          if (p[3] == 0 || wx < 0 || wx >= W) continue;
          uint8_t* o = px + (size_t(wy) * W + wx) * 4;
          // The panel's colours are already multiplied by alpha, so they are added as they are
          // over what remains of the pad.
          const double keep = 1 - p[3] / 255.0;
          for (int c = 0; c < 3; c++) o[c] = uint8_t(keep * o[c] + p[c]);
        }
      }
      continue;
    }
    const int cx = h.x + h.w / 2;
    const double rad = h.on ? 5 : 3.5;
    const double col[3] = {h.on ? 255.0 : 124.0, h.on ? 229.0 : 104.0, h.on ? 0.0 : 90.0};  // B, G, R
    // A radius of 5 plus the half-pixel soft edge reaches 5.5, so 6 pixels each way cover the
    // whole dot.
    for (int wy = y - 6; wy <= y + 6; wy++) {
      if (wy < 0 || wy >= H) continue;
      for (int wx = cx - 6; wx <= cx + 6; wx++) {
        if (wx < 0 || wx >= W) continue;
        const double c = std::clamp(rad - std::hypot(wx - cx, wy - y) + 0.5, 0.0, 1.0);
        if (c <= 0) continue;
        uint8_t* o = px + (size_t(wy) * W + wx) * 4;
        for (int i = 0; i < 3; i++) o[i] = uint8_t(col[i] * c + o[i] * (1 - c));
      }
    }
  }
}

// Anything new that popDraw shows must be added here, or popPaint will skip the repaint when it
// changes. The window size needs no entry, as it follows from the grid and key side.
uint64_t popHash(const DeckCfg& d, int pressed) {
  const PopLayout L = popLayout(d);
  Fnv f;
  f.num(L.page), f.num(L.k), f.num(pressed), f.num(L.cols), f.num(L.rows);
  f.text(d.empty), f.text(d.skin), f.text(d.frame);
  f.num(d.frameW), f.num(d.round), f.num(int64_t(d.pages.size()));
  for (const DeckPage& p : d.pages) f.text(p.name);
  if (!d.pages.empty()) {
    const auto& b = d.pages[size_t(L.page)].buttons;
    f.num(int64_t(b.size()));
    for (const DeckBtn& x : b) f.text(x.img);
  }
  return f.h;
}

void popDraw(const DeckCfg& d, int pressed, PopCache& cache, uint8_t* px) {
  const PopLayout L = popLayout(d);
  // Emptied before makeTiles runs, so the tiles this paint looks up with at() are all present.
  if (cache.tiles.size() > kMaxTiles) cache.tiles.clear();
  const Image* skin = popSkin(cache.skin, d.skin);
  // Names the skin by its counter, which saves comparing a long text again; 0 stands for no skin.
  const std::string padKey = std::to_string(L.W) + "|" + std::to_string(L.H) + "|" + std::to_string(L.m) + "|" +
                             std::to_string(d.round) + "|" + std::to_string(d.frameW) + "|" + d.frame + "|" +
                             std::to_string(skin ? cache.skin.made : 0);
  const size_t bytes = size_t(L.W) * size_t(L.H) * 4;
  if (cache.padKey != padKey || cache.pad.size() != bytes) {
    cache.pad.resize(bytes);
    drawPad(d, L, skin, cache.pad.data());
    cache.padKey = padKey;
  }
  std::copy(cache.pad.begin(), cache.pad.end(), px);
  // The cols check also protects the division and remainder below.
  if (!d.pages.empty() && L.cols > 0) {
    const auto& buttons = d.pages[size_t(L.page)].buttons;
    // Buttons beyond the grid are not drawn, and a list shorter than the grid leaves bare pad.
    const auto keys = makeTiles(cache, d, buttons, std::min(buttons.size(), size_t(L.cols) * size_t(L.rows)), L.k);
    for (size_t i = 0; i < keys.size(); i++) {
      const int row = int(i) / L.cols, col = int(i) % L.cols;
      if (keys[i].empty()) continue;  // hidden
      const auto& tile = cache.tiles.at(keys[i]);
      const bool down = int(i) == pressed;
      drawTile(tile, L.k, L.m + col * (L.k + kPopGap), L.m + row * (L.k + kPopGap) + (down ? 2 : 0), down ? 0.6 : 1,
               L.W, L.H, px);
    }
  }
  // Three diagonal strokes of 7, 11 and 15 pixels run from the right edge down to the left, all
  // ending 5 rows above the bottom. The longest spans 19 pixels, inside the 22-pixel square
  // popGripAt tests.
  for (int n = 0; n < 3; n++)
    for (int j = 0; j <= 4 * n + 6; j++) {
      int x = L.W - 5 - j, y = L.H - 11 - 4 * n + j;
      if (x < 0 || y < 0 || x >= L.W || y >= L.H) continue;
      uint8_t* o = px + (size_t(y) * L.W + x) * 4;
      o[0] = 140, o[1] = 120, o[2] = 100;
    }
  // With the smallest margin, 12, the bar is centred 30 rows above the bottom. popDotAt derives
  // its click band from the same figures.
  if (d.pages.size() >= 2) popDrawBar(px, L.W, L.H, L.H - L.m / 2 - 24, d.pages, L.page);
}

}  // namespace om
