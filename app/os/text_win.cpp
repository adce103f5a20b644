// Overlay text through GDI: DrawTextW into a small 32-bit DIB the size of the
// wanted part of an item, white on black, read back as coverage.
#include <map>
#include <mutex>

#include "os/procs_win.h"
#include "os/text.h"
#include "os/wide_win.h"
#include "os/window.h"

namespace om::os {

namespace {

// Fonts are shared by the UI thread and the pop-out deck's thread; the lock
// spans look-up and creation so a size is never made twice.
std::mutex gFontMu;
std::map<int, HFONT>& fonts() {
  static std::map<int, HFONT> m;
  return m;
}

HFONT font(int size, bool bold) {
  std::lock_guard<std::mutex> l(gFontMu);
  int key = size * 2 + (bold ? 1 : 0);
  auto it = fonts().find(key);
  if (it != fonts().end()) return it->second;
  auto create = WINPROC(CreateFontW);
  if (!create) return nullptr;
  HFONT f = create(-size, 0, 0, 0, bold ? 800 : 600, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0,
                   ANTIALIASED_QUALITY, 0, L"Segoe UI");
  if (f) fonts()[key] = f;
  return f;
}

}  // namespace

int fontsMade() {
  std::lock_guard<std::mutex> l(gFontMu);
  return int(fonts().size());
}

std::vector<uint8_t> textMask(const std::string& utf8, int size, bool bold, TextAlign align, const TextBox& b) {
  if (b.clipW <= 0 || b.clipH <= 0) return {};
  auto sel = WINPROC(SelectObject);
  auto draw = WINPROC(DrawTextW);
  auto color = WINPROC(SetTextColor);
  auto mode = WINPROC(SetBkMode);
  if (!sel || !draw || !color || !mode) return {};
  HFONT f = font(size, bold);
  if (!f) return {};

  Dib d = newDIB(b.clipW, b.clipH);
  if (!d.dc || !d.bits) {
    freeDIB(d);
    return {};
  }
  HDC dc = HDC(d.dc);
  HGDIOBJ oldFont = sel(dc, f);
  color(dc, RGB(255, 255, 255));
  mode(dc, TRANSPARENT);
  // The item's rectangle in the clip part's coordinates: placement and
  // clipping are those of the whole item.
  RECT r{-b.clipX, -b.clipY, b.w - b.clipX, b.h - b.clipY};
  UINT fmt = DT_NOPREFIX;
  switch (align) {
    case TextAlign::Wrap: fmt |= DT_WORDBREAK | DT_EDITCONTROL; break;
    case TextAlign::Right: fmt |= DT_SINGLELINE | DT_VCENTER | DT_RIGHT; break;
    case TextAlign::Left: fmt |= DT_SINGLELINE | DT_VCENTER | DT_LEFT; break;
    case TextAlign::Center: fmt |= DT_SINGLELINE | DT_VCENTER | DT_CENTER; break;
  }
  std::wstring w = win::u16Counted(utf8);
  draw(dc, w.c_str(), int(w.size()), &r, fmt);
  if (auto flush = reinterpret_cast<BOOL(WINAPI*)()>(win::systemProc(L"gdi32.dll", "GdiFlush"))) flush();

  std::vector<uint8_t> out(size_t(b.clipW) * size_t(b.clipH));
  const uint8_t* p = d.bits;
  for (size_t i = 0; i < out.size(); i++) {
    const uint8_t* q = p + i * 4;
    out[i] = std::max(q[0], std::max(q[1], q[2]));
  }
  sel(dc, oldFont);
  freeDIB(d);
  return out;
}

}  // namespace om::os
