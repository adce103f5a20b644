/*
 * Extracts one icon at the requested size, draws it into a temporary bitmap and copies the pixels
 * out. The user32 calls are looked up at run time, and a missing one means false.
 */
#include <windows.h>

#include <cstring>

#include "os/icon.h"
#include "os/procs_win.h"
#include "os/wide_win.h"
#include "os/window.h"

namespace om::os {

bool exeIconBGRA(const std::string& path, int size, std::vector<uint8_t>& bgra) {
  auto extract = WINPROC(PrivateExtractIconsW);
  auto draw = WINPROC(DrawIconEx);
  auto destroyIcon = WINPROC(DestroyIcon);
  if (!extract || !draw || !destroyIcon) return false;
  HICON icon = nullptr;
  UINT id = 0;
  std::wstring w = win::u16(path);
  UINT n = extract(w.c_str(), 0, size, size, &icon, &id, 1, 0);
  // 0xFFFFFFFF is the answer for a file that was not found, not a count.
  if (n == 0 || n == 0xFFFFFFFF || !icon) return false;
  bool ok = false;
  Dib d = newDIB(size, size);
  if (d.dc && d.bits) {
    const size_t bytes = size_t(size) * size_t(size) * 4;
    // Drawing blends over what is there, so the bitmap must start fully transparent.
    std::memset(d.bits, 0, bytes);
    if (draw(HDC(d.dc), 0, 0, icon, size, size, 0, nullptr, DI_NORMAL)) {
      // Drawing may still sit in GDI's batch; the pixels are read right after.
      using FlushFn = BOOL(WINAPI*)();
      if (auto flush = reinterpret_cast<FlushFn>(win::systemProc(L"gdi32.dll", "GdiFlush"))) flush();
      bgra.assign(d.bits, d.bits + bytes);
      ok = true;
    }
  }
  freeDIB(d);
  destroyIcon(icon);
  return ok;
}

}  // namespace om::os
