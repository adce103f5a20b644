/*
 * Copies a screen square into a bitmap's device context, and reads or sets the mouse speed through
 * SystemParametersInfoW.
 */
#include <windows.h>

#include "os/procs_win.h"
#include "os/screencopy.h"

namespace om::os {

bool copyScreen(const Dib& d, int dx, int dy, int ds, int sx, int sy, int ss) {
  auto getDC = WINPROC(GetDC);
  auto releaseDC = WINPROC(ReleaseDC);
  auto mode = WINPROC(SetStretchBltMode);
  auto blt = WINPROC(StretchBlt);
  if (!d.dc || !d.bits || ds <= 0 || ss <= 0 || !getDC || !releaseDC || !blt) return false;
  HDC screen = getDC(nullptr);
  if (!screen) return false;
  // Smoothing is optional: without this procedure the copy still runs in the context's current
  // mode.
  if (mode) mode(HDC(d.dc), HALFTONE);
  BOOL ok = blt(HDC(d.dc), dx, dy, ds, ds, screen, sx, sy, ss, ss, SRCCOPY);
  releaseDC(nullptr, screen);
  return ok != FALSE;
}

int mouseSpeed() {
  auto spi = WINPROC(SystemParametersInfoW);
  int v = 0;
  if (!spi || !spi(SPI_GETMOUSESPEED, 0, &v, 0)) return 0;
  return v;
}

bool setMouseSpeed(int speed) {
  auto spi = WINPROC(SystemParametersInfoW);
  // Setting takes the speed itself in the pointer argument, whereas reading takes the address of a
  // variable.
  return spi && spi(SPI_SETMOUSESPEED, 0, reinterpret_cast<void*>(intptr_t(speed)), 0);
}

}  // namespace om::os
