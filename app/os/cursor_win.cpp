#include <windows.h>

#include "os/cursor.h"
#include "os/procs_win.h"
#include "os/window.h"

namespace om::os {

Cursor makeCursor(const std::vector<uint8_t>& rgba, int w, int h, int hotX, int hotY) {
  auto mkMask = WINPROC(CreateBitmap);
  auto mkIcon = WINPROC(CreateIconIndirect);
  auto sel = WINPROC(SelectObject);
  auto del = WINPROC(DeleteObject);
  if (!mkMask || !mkIcon || !sel || !del || w <= 0 || h <= 0 || rgba.size() != size_t(w) * size_t(h) * 4)
    return nullptr;
  Dib d = newDIB(w, h);
  if (!d.bits) {
    freeDIB(d);
    return nullptr;
  }
  // Blue, green, red, alpha with straight alpha: a cursor's colour bitmap
  // is not premultiplied.
  for (size_t i = 0; i < size_t(w) * size_t(h); i++) {
    d.bits[i * 4 + 0] = rgba[i * 4 + 2];
    d.bits[i * 4 + 1] = rgba[i * 4 + 1];
    d.bits[i * 4 + 2] = rgba[i * 4 + 0];
    d.bits[i * 4 + 3] = rgba[i * 4 + 3];
  }
  HBITMAP mask = mkMask(w, h, 1, 1, nullptr);
  // The colour bitmap may not stay selected into its context for CreateIconIndirect.
  if (d.dc && d.old) sel(static_cast<HDC>(d.dc), static_cast<HGDIOBJ>(d.old));
  d.old = nullptr;
  HCURSOR c = nullptr;
  if (mask) {
    ICONINFO ii{};
    ii.fIcon = FALSE;
    ii.xHotspot = DWORD(hotX);
    ii.yHotspot = DWORD(hotY);
    ii.hbmMask = mask;
    ii.hbmColor = static_cast<HBITMAP>(d.bmp);
    c = mkIcon(&ii);
    del(mask);
  }
  freeDIB(d);
  return c;
}

void freeCursor(Cursor c) {
  if (!c) return;
  if (auto destroy = WINPROC(DestroyIcon)) destroy(static_cast<HICON>(c));
}

bool setSystemCursor(Cursor c, int id) {
  auto set = WINPROC(SetSystemCursor);
  if (!c) return false;
  if (set && set(static_cast<HCURSOR>(c), DWORD(id))) return true;
  // Windows owns only the handles it accepted.
  freeCursor(c);
  return false;
}

bool resetSystemCursors() {
  auto spi = WINPROC(SystemParametersInfoW);
  return spi && spi(SPI_SETCURSORS, 0, nullptr, 0);
}

}  // namespace om::os
