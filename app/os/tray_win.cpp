/*
 * Keeps one notification-area icon through Shell_NotifyIconW and turns its messages into handler
 * calls. trayCreate makes a window that is never shown; its procedure, trayProc, receives the
 * icon's mouse messages, menu commands and the notice of a new taskbar. gNid is the shared record
 * that adding again, removing and balloons work from, under gMu, and gWanted tells whether they
 * may act. Before trayCreate, trayRemove and trayBalloon return at once.
 */
#include <windows.h>
#include <shellapi.h>

#include <cstring>
#include <mutex>

#include "os/procs_win.h"
#include "os/tray.h"
#include "os/wide_win.h"
#include "os/window.h"

namespace om::os {

using win::u16;

namespace {

// Lies in the range Windows leaves to applications (0x8000 to 0xBFFF), so no system message has
// this number.
constexpr UINT kCallbackMsg = 0x8001;

// The one icon of the process. The update installer reaches it from its own
// task, so every use of the record takes the lock.
std::mutex gMu;
// The shell knows the icon by hWnd and uID together, so removing or changing it needs the same
// pair that added it.
NOTIFYICONDATAW gNid{};
bool gWanted = false;  // added and not removed: re-added when the taskbar comes back
TrayHandlers gHandlers;
UINT gTaskbarCreated = 0;

// `room` counts the terminator: with room 64 at most 63 units are copied. A text holding a zero
// byte comes out empty, because u16 returns nothing for it.
void copyCut(wchar_t* dst, size_t room, const std::string& text) {
  std::wstring w = u16(text);
  size_t n = std::min(w.size(), room - 1);
  std::memcpy(dst, w.data(), n * sizeof(wchar_t));
  dst[n] = 0;
}

bool notify(DWORD what, NOTIFYICONDATAW* nid) {
  auto sh = WINPROC(Shell_NotifyIconW);
  return sh && sh(what, nid);
}

LRESULT CALLBACK trayProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == kCallbackMsg) {
    TrayMouse t = TrayMouse::Other;
    switch (LOWORD(lp)) {
      case WM_LBUTTONUP: t = TrayMouse::LeftUp; break;
      case WM_LBUTTONDBLCLK: t = TrayMouse::LeftDouble; break;
      case WM_RBUTTONUP: t = TrayMouse::RightUp; break;
      default: break;
    }
    // Other mouse messages, such as moves over the icon, end here without reaching the handler.
    if (t != TrayMouse::Other && gHandlers.mouse) gHandlers.mouse(t);
    return 0;
  }
  // A high word of 0 marks a menu command; an accelerator would carry 1.
  if (m == WM_COMMAND && HIWORD(wp) == 0) {
    if (gHandlers.command) gHandlers.command(LOWORD(wp));
    return 0;
  }
  if (gTaskbarCreated != 0 && m == gTaskbarCreated) {
    // Explorer restarted: the new taskbar knows nothing of the icon.
    std::lock_guard<std::mutex> l(gMu);
    // After trayRemove gWanted is false, so a restarted Explorer does not bring the icon back.
    if (gWanted) notify(NIM_ADD, &gNid);
    return 0;
  }
  auto def = WINPROC(DefWindowProcW);
  return def ? def(w, m, wp, lp) : 0;
}

}  // namespace

bool trayCreate(const TrayHandlers& h, Icon icon, const std::string& tip) {
  auto reg = WINPROC(RegisterClassExW);
  auto create = WINPROC(CreateWindowExW);
  auto module = WINPROC(GetModuleHandleW);
  if (!reg || !create || !module) return false;
  gHandlers = h;
  // The number is given out at run time, and registering the same string gives the same number
  // throughout the session, so it matches what the taskbar broadcasts.
  gTaskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
  HINSTANCE inst = module(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = trayProc;
  wc.hInstance = inst;
  wc.lpszClassName = L"TMX_Tray";
  reg(&wc);
  // An ordinary top-level window, not a message-only one, because only top-level windows receive
  // the taskbar's broadcast.
  HWND w = create(WS_EX_TOOLWINDOW, L"TMX_Tray", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, inst, nullptr);
  if (!w) return false;
  std::lock_guard<std::mutex> l(gMu);
  gNid = NOTIFYICONDATAW{};
  gNid.cbSize = sizeof gNid;
  gNid.hWnd = w;
  gNid.uID = 1;
  gNid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  gNid.uCallbackMessage = kCallbackMsg;
  gNid.hIcon = HICON(icon);
  copyCut(gNid.szTip, 128, tip);
  // Set before the add: if that fails because there is no taskbar yet, trayProc still adds the
  // icon once the taskbar appears.
  gWanted = true;
  return notify(NIM_ADD, &gNid);
}

void trayRemove() {
  std::lock_guard<std::mutex> l(gMu);
  if (!gWanted) return;
  gWanted = false;
  notify(NIM_DELETE, &gNid);
}

void trayBalloon(const std::string& title, const std::string& text) {
  std::lock_guard<std::mutex> l(gMu);
  if (!gWanted) return;
  // Works on a copy so that the balloon's text and flag stay out of gNid; otherwise adding the
  // icon again would carry the old balloon along.
  NOTIFYICONDATAW n = gNid;
  n.uFlags |= NIF_INFO;
  copyCut(n.szInfoTitle, 64, title);
  copyCut(n.szInfo, 256, text);
  n.dwInfoFlags = NIIF_NONE;
  notify(NIM_MODIFY, &n);
}

int trayMenu(const std::vector<MenuItem>& items) {
  auto mk = WINPROC(CreatePopupMenu);
  auto append = WINPROC(AppendMenuW);
  auto track = WINPROC(TrackPopupMenu);
  auto destroy = WINPROC(DestroyMenu);
  auto cursor = WINPROC(GetCursorPos);
  auto fore = WINPROC(SetForegroundWindow);
  if (!mk || !append || !track || !destroy || !cursor || !fore) return 0;
  HWND w;
  {
    // The lock covers only this read. The open menu runs its own message loop, in which trayProc
    // may need gMu, and other threads must not wait until the user chooses.
    std::lock_guard<std::mutex> l(gMu);
    w = gNid.hWnd;
  }
  HMENU menu = mk();
  if (!menu) return 0;
  for (const MenuItem& it : items) {
    if (it.id == 0) append(menu, MF_SEPARATOR, 0, nullptr);
    else append(menu, MF_STRING, UINT_PTR(it.id), u16(it.text).c_str());
  }
  POINT p{};
  cursor(&p);
  // In front, so that the menu closes when the user clicks elsewhere.
  fore(w);
  // TPM_RETURNCMD hands the chosen id back here instead of sending WM_COMMAND, so the command
  // handler is not called for it. Dismissal gives 0, which is why no item can use that id.
  int id = int(track(menu, TPM_RETURNCMD | TPM_NONOTIFY, p.x, p.y, 0, w, nullptr));
  destroy(menu);
  return id;
}

Icon iconFromBGRA(const uint8_t* px, int n) {
  auto mkBitmap = WINPROC(CreateBitmap);
  auto mkIcon = WINPROC(CreateIconIndirect);
  auto select = WINPROC(SelectObject);
  auto delObj = WINPROC(DeleteObject);
  if (!px || n <= 0 || !mkBitmap || !mkIcon || !select || !delObj) return nullptr;
  Dib d = newDIB(n, n);
  if (!d.bits) {
    freeDIB(d);
    return nullptr;
  }
  std::memcpy(d.bits, px, size_t(n) * size_t(n) * 4);
  // Mask rows hold one bit per pixel, padded to 16 bits: n = 20 gives 2 words, 4 bytes a row and
  // 80 in all. All zeros masks nothing out and leaves transparency to the alpha bytes.
  std::vector<uint8_t> zeros(size_t((n + 15) / 16 * 2) * size_t(n), 0);
  HBITMAP mask = mkBitmap(n, n, 1, 1, zeros.data());
  // The colour bitmap must not stay selected into a context while the icon is made.
  select(HDC(d.dc), HGDIOBJ(d.old));
  ICONINFO ii{TRUE, 0, 0, mask, HBITMAP(d.bmp)};
  HICON icon = mkIcon(&ii);
  // The icon holds its own copies of both bitmaps.
  if (mask) delObj(mask);
  // The old bitmap is already back in the context, so freeDIB need not select it again and only
  // deletes.
  d.old = nullptr;
  freeDIB(d);
  return icon;
}

Icon resourceIcon() {
  auto load = WINPROC(LoadImageW);
  auto module = WINPROC(GetModuleHandleW);
  auto metric = WINPROC(GetSystemMetrics);
  if (!load || !module) return nullptr;
  int cx = metric ? metric(SM_CXSMICON) : 0;
  if (cx <= 0) cx = 16;
  return load(module(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, cx, cx, 0);
}

}  // namespace om::os
