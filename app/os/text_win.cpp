// Overlay text through GDI: DrawTextW into a small 32-bit DIB the size of the
// wanted part of an item, white on black, read back as coverage.
#include <map>
#include <mutex>

#include "os/procs_win.h"
#include "os/text.h"
#include "os/wide_win.h"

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
  auto mkdc = WINPROC(CreateCompatibleDC);
  auto mkdib = WINPROC(CreateDIBSection);
  auto sel = WINPROC(SelectObject);
  auto del = WINPROC(DeleteObject);
  auto deldc = WINPROC(DeleteDC);
  auto draw = WINPROC(DrawTextW);
  auto color = WINPROC(SetTextColor);
  auto mode = WINPROC(SetBkMode);
  if (!mkdc || !mkdib || !sel || !del || !deldc || !draw || !color || !mode) return {};
  HFONT f = font(size, bold);
  if (!f) return {};

  HDC dc = mkdc(nullptr);
  if (!dc) return {};
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = b.clipW;
  bi.bmiHeader.biHeight = -b.clipH;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bmp = mkdib(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bmp || !bits) {
    if (bmp) del(bmp);
    deldc(dc);
    return {};
  }
  HGDIOBJ oldBmp = sel(dc, bmp);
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
  std::wstring w = win::u16(utf8);
  draw(dc, w.c_str(), int(w.size()), &r, fmt);
  if (auto flush = reinterpret_cast<BOOL(WINAPI*)()>(win::systemProc(L"gdi32.dll", "GdiFlush"))) flush();

  std::vector<uint8_t> out(size_t(b.clipW) * size_t(b.clipH));
  const uint8_t* p = static_cast<const uint8_t*>(bits);
  for (size_t i = 0; i < out.size(); i++) {
    const uint8_t* q = p + i * 4;
    out[i] = std::max(q[0], std::max(q[1], q[2]));
  }
  sel(dc, oldFont);
  sel(dc, oldBmp);
  del(bmp);
  deldc(dc);
  return out;
}

}  // namespace om::os
