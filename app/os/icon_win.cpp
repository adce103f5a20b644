#include <windows.h>

#include <cstring>

#include "os/icon.h"
#include "os/procs_win.h"
#include "os/wide_win.h"

namespace om::os {

bool exeIconBGRA(const std::string& path, int size, std::vector<uint8_t>& bgra) {
  auto extract = WINPROC(PrivateExtractIconsW);
  auto draw = WINPROC(DrawIconEx);
  auto destroyIcon = WINPROC(DestroyIcon);
  auto makeDC = WINPROC(CreateCompatibleDC);
  auto deleteDC = WINPROC(DeleteDC);
  auto makeDib = WINPROC(CreateDIBSection);
  auto select = WINPROC(SelectObject);
  auto deleteObj = WINPROC(DeleteObject);
  if (!extract || !draw || !destroyIcon || !makeDC || !deleteDC || !makeDib || !select || !deleteObj) return false;
  HICON icon = nullptr;
  UINT id = 0;
  std::wstring w = win::u16(path);
  UINT n = extract(w.c_str(), 0, size, size, &icon, &id, 1, 0);
  if (n == 0 || n == 0xFFFFFFFF || !icon) return false;
  bool ok = false;
  HDC dc = makeDC(nullptr);
  if (dc) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = size;
    bi.bmiHeader.biHeight = -size;  // rows from the top
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bmp = makeDib(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bmp && bits) {
      HGDIOBJ old = select(dc, bmp);
      std::memset(bits, 0, size_t(size) * size_t(size) * 4);
      if (draw(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL)) {
        // Drawing may still sit in GDI's batch; the pixels are read right after.
        using FlushFn = BOOL(WINAPI*)();
        if (auto flush = reinterpret_cast<FlushFn>(win::systemProc(L"gdi32.dll", "GdiFlush"))) flush();
        const auto* p = static_cast<const uint8_t*>(bits);
        bgra.assign(p, p + size_t(size) * size_t(size) * 4);
        ok = true;
      }
      select(dc, old);
    }
    if (bmp) deleteObj(bmp);
    deleteDC(dc);
  }
  destroyIcon(icon);
  return ok;
}

}  // namespace om::os
