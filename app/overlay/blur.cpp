// The glow's box blur. Each line is the same running sum as the plain loop,
// added and dropped in the same order, so every value is bit for bit the
// same; what is left out is only what cannot change it:
// - adding or dropping +0 leaves a sum as it is (it is never -0), so a line's
//   zeros before its first value give outputs of +0, and after its last value
//   has been dropped every output repeats the last one;
// - a raster is known to be +0 outside a rectangle, which is all a pass reads
//   and, widened by the radius, all it writes;
// - columns run side by side in blocks so that they read memory in rows.
#include <algorithm>
#include <bit>
#include <cstdint>

#include "overlay/raster.h"

namespace om {

namespace {

bool nonZero(float v) { return std::bit_cast<uint32_t>(v) != 0; }  // -0 counts: it is not +0

constexpr int kRowLanes = 8;   // rows blurred together
constexpr int kColLanes = 64;  // columns blurred together

// One box blur of `lanes` lines side by side: element i of lane j sits at
// [i * is + j * ls] in both rasters. Every input outside [f, l] is +0 and is
// not read. Writes the outputs i0 .. iEnd; those before i0 are +0 and those
// after iEnd repeat iEnd's.
template <bool Contiguous>
void blurLines(const float* in, float* out, size_t is, size_t ls, int lanes, int n, int r, double div, int f,
               int l, int& i0, int& iEnd) {
  double sum[kColLanes > kRowLanes ? kColLanes : kRowLanes];
  auto at = [&](int i, int j) { return size_t(i) * is + (Contiguous ? size_t(j) : size_t(j) * ls); };
  for (int j = 0; j < lanes; j++) sum[j] = 0;
  i0 = std::max(0, f - r - 1);
  iEnd = std::min(n - 1, l + r + 1);
  if (i0 == 0)
    for (int k = f; k <= std::min(r, l); k++)
      for (int j = 0; j < lanes; j++) sum[j] += in[at(k, j)];
  for (int i = i0; i <= iEnd; i++) {
    for (int j = 0; j < lanes; j++) out[at(i, j)] = float(sum[j] / div);
    int add = i + r + 1, drop = i - r;
    if (add >= f && add <= l)
      for (int j = 0; j < lanes; j++) sum[j] += in[at(add, j)];
    if (drop >= f && drop <= l)
      for (int j = 0; j < lanes; j++) sum[j] -= in[at(drop, j)];
  }
}

// What a block of lines leaves behind: the outputs it worked out, and
// whether some line ends on a value that is not +0 (then that value repeats to
// the raster's edge).
struct Block {
  int i0 = 0, iEnd = -1;
  bool tail = false;
};

// Where along the lines a pass's outputs are not all +0, from its blocks:
// from the first output worked out to the last one, or to the edge when some
// line's last value repeats to it. False when no block had a value.
bool outputSpan(const std::vector<Block>& blocks, int N, int& lo, int& hi, bool& tail) {
  lo = N, hi = -1, tail = false;
  for (const Block& b : blocks)
    if (b.i0 <= b.iEnd) lo = std::min(lo, b.i0), hi = std::max(hi, b.iEnd), tail = tail || b.tail;
  if (lo > hi) return false;
  if (tail) hi = N - 1;
  return true;
}

// Horizontal pass: `in` is +0 outside `a`; answers the rectangle outside which `out` is +0.
// Each block of rows also writes its rows' zeros and repeated ends out to
// where any block's outputs can reach, so the pass is one spread of work; only
// when some row's last value repeats to the edge do the other rows need a
// second spread to reach it.
PixRect rowPass(const std::vector<float>& in, std::vector<float>& out, int N, int r, const PixRect& a) {
  if (a.x0 > a.x1 || a.y0 > a.y1) return {};
  const double div = 2.0 * r + 1;
  const int reach0 = std::max(0, a.x0 - r - 1), reach1 = std::min(N - 1, a.x1 + r + 1);
  // Columns from .. to of row y, outside the outputs its block worked out:
  // +0 before them, the last one's value after.
  auto pad = [&](int y, const Block& b, int from, int to) {
    float* row = &out[size_t(y) * N];
    const bool any = b.i0 <= b.iEnd;
    const int zerosTo = any ? std::min(to, b.i0 - 1) : to;
    if (from <= zerosTo) std::fill(row + from, row + zerosTo + 1, 0.0f);
    if (any && std::max(from, b.iEnd + 1) <= to) std::fill(row + std::max(from, b.iEnd + 1), row + to + 1, row[b.iEnd]);
  };
  // Blocks of lines are independent: they run side by side.
  std::vector<Block> blocks(size_t((a.y1 - a.y0) / kRowLanes + 1));
  forRowBands(0, int(blocks.size()) - 1, N * kRowLanes, [&](int k0, int k1) {
    for (int k = k0; k <= k1; k++) {
      int y = a.y0 + k * kRowLanes;
      int lanes = std::min(kRowLanes, a.y1 - y + 1), f = N, l = -1;
      for (int j = 0; j < lanes; j++) {
        const float* row = &in[size_t(y + j) * N];
        int x = a.x0;
        while (x <= a.x1 && !nonZero(row[x])) x++;
        if (x > a.x1) continue;
        int e = a.x1;
        while (!nonZero(row[e])) e--;
        f = std::min(f, x), l = std::max(l, e);
      }
      Block& b = blocks[size_t(k)];
      b = Block{N, -1, false};
      if (f <= l) {
        blurLines<false>(&in[size_t(y) * N], &out[size_t(y) * N], 1, N, lanes, N, r, div, f, l, b.i0, b.iEnd);
        for (int j = 0; j < lanes && b.iEnd < N - 1; j++) b.tail = b.tail || nonZero(out[size_t(y + j) * N + b.iEnd]);
      }
      for (int j = 0; j < lanes; j++) pad(y + j, b, reach0, b.tail ? N - 1 : reach1);
    }
  });
  int X0, X1;
  bool tail;
  if (!outputSpan(blocks, N, X0, X1, tail)) return {};
  if (tail && reach1 < N - 1)
    forRowBands(a.y0, a.y1, N - 1 - reach1, [&](int y0, int y1) {
      for (int y = y0; y <= y1; y++) {
        const Block& b = blocks[size_t(y - a.y0) / kRowLanes];
        if (!b.tail) pad(y, b, reach1 + 1, N - 1);
      }
    });
  return {X0, a.y0, X1, a.y1};
}

// Vertical pass, the same with the roles of rows and columns swapped.
PixRect colPass(const std::vector<float>& in, std::vector<float>& out, int N, int r, const PixRect& a) {
  if (a.x0 > a.x1 || a.y0 > a.y1) return {};
  const double div = 2.0 * r + 1;
  const int reach0 = std::max(0, a.y0 - r - 1), reach1 = std::min(N - 1, a.y1 + r + 1);
  // Rows from .. to of the block of columns from x: the values of row iEnd
  // after it, +0 before i0.
  auto pad = [&](int x, int lanes, const Block& b, int from, int to) {
    for (int y = from; y <= to; y++) {
      if (b.i0 <= y && y <= b.iEnd) {
        y = b.iEnd;
        continue;
      }
      float* p = &out[size_t(y) * N + x];
      if (b.i0 > b.iEnd || y < b.i0) std::fill(p, p + lanes, 0.0f);
      else std::copy_n(&out[size_t(b.iEnd) * N + x], lanes, p);
    }
  };
  // Blocks of columns are independent: they run side by side.
  std::vector<Block> blocks(size_t((a.x1 - a.x0) / kColLanes + 1));
  forRowBands(0, int(blocks.size()) - 1, (a.y1 - a.y0 + 1) * kColLanes, [&](int k0, int k1) {
    for (int k = k0; k <= k1; k++) {
      int x = a.x0 + k * kColLanes, lanes = std::min(kColLanes, a.x1 - x + 1);
      auto rowHas = [&](int y) {
        const float* p = &in[size_t(y) * N + x];
        for (int j = 0; j < lanes; j++)
          if (nonZero(p[j])) return true;
        return false;
      };
      int f = a.y0, l = a.y1;
      while (f <= a.y1 && !rowHas(f)) f++;
      Block& b = blocks[size_t(k)];
      b = Block{N, -1, false};
      if (f <= a.y1) {
        while (!rowHas(l)) l--;
        blurLines<true>(&in[size_t(x)], &out[size_t(x)], N, 1, lanes, N, r, div, f, l, b.i0, b.iEnd);
        for (int j = 0; j < lanes && b.iEnd < N - 1; j++) b.tail = b.tail || nonZero(out[size_t(b.iEnd) * N + x + j]);
      }
      pad(x, lanes, b, reach0, b.tail ? N - 1 : reach1);
    }
  });
  int Y0, Y1;
  bool tail;
  if (!outputSpan(blocks, N, Y0, Y1, tail)) return {};
  if (tail && reach1 < N - 1)
    forRowBands(0, int(blocks.size()) - 1, (N - 1 - reach1) * kColLanes, [&](int k0, int k1) {
      for (int k = k0; k <= k1; k++) {
        const Block& b = blocks[size_t(k)];
        int x = a.x0 + k * kColLanes, lanes = std::min(kColLanes, a.x1 - x + 1);
        if (!b.tail) pad(x, lanes, b, reach1 + 1, N - 1);
      }
    });
  return {a.x0, Y0, a.x1, Y1};
}

}  // namespace

PixRect blur3(const std::vector<float>& in, std::vector<float>& out, std::vector<float>& tmp, int N, int r,
              const PixRect& area) {
  out.resize(size_t(N) * N);
  tmp.resize(size_t(N) * N);
  PixRect a = rowPass(in, tmp, N, r, area);
  a = colPass(tmp, out, N, r, a);
  for (int pass = 1; pass < 3; pass++) {
    a = rowPass(out, tmp, N, r, a);
    a = colPass(tmp, out, N, r, a);
  }
  return a;
}

}  // namespace om
