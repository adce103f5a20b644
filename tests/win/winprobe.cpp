// A small Windows helper for the system tests: looks at the program's windows
// and tray icon from outside, the way another program would.
//   inspect windows          the top-level "TMX_" windows, top first: class, extended style, visible,
//                            left, top, width, height
//   inspect icon [HWND]      "icon 1 HWND" when the tray window's icon (or that of the window
//                            handle HWND, e.g. one that has gone) is in the notification area
//   inspect taskbar-restart  takes the icon away and sends "TaskbarCreated", as a new Explorer would
//   inspect cmd N            sends menu command N to the tray window
//   inspect resicon EXE      "resicon 1" when the program file carries icon resource 1
//   inspect rect CLASS       "x y w h" of the window of that class (nothing when there is none)
//   inspect close CLASS      sends WM_CLOSE to the window of that class
//   inspect shown CLASS MS   waits up to MS for the window of that class to be visible (a short
//                            toast is not missed between two slow starts of this program): 1 or 0
//   inspect hold FILE SECONDS   keeps FILE open without sharing (as a running game holds its
//                            libraries), prints "held" once it is open, then waits
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

static BOOL CALLBACK listOne(HWND w, LPARAM) {
  wchar_t cls[256] = {};
  GetClassNameW(w, cls, 256);
  if (wcsncmp(cls, L"TMX_", 4) == 0) {
    LONG_PTR ex = GetWindowLongPtrW(w, GWL_EXSTYLE);
    RECT r{};
    GetWindowRect(w, &r);
    std::printf("%ls 0x%08lX %d %ld %ld %ld %ld\n", cls, static_cast<unsigned long>(ex), IsWindowVisible(w) ? 1 : 0,
                r.left, r.top, r.right - r.left, r.bottom - r.top);
  }
  return TRUE;
}

static bool iconThere(HWND tray) {
  NOTIFYICONDATAW n{};
  n.cbSize = sizeof n;
  n.hWnd = tray;
  n.uID = 1;
  n.uFlags = NIF_TIP;
  wcscpy(n.szTip, L"TALMERIC Ombrel");
  return Shell_NotifyIconW(NIM_MODIFY, &n) != FALSE;
}

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  std::wstring what = argv[1];
  if (what == L"windows") {
    EnumWindows(listOne, 0);
    return 0;
  }
  if (what == L"shown" && argc > 3) {
    const ULONGLONG end = GetTickCount64() + ULONGLONG(std::wcstol(argv[3], nullptr, 10));
    bool seen = false;
    do {
      HWND w = FindWindowW(argv[2], nullptr);
      seen = w && IsWindowVisible(w);
      if (!seen) Sleep(20);
    } while (!seen && GetTickCount64() < end);
    std::printf("%d\n", seen ? 1 : 0);
    return 0;
  }
  if ((what == L"rect" || what == L"close") && argc > 2) {
    HWND w = FindWindowW(argv[2], nullptr);
    RECT r;
    if (!w) return 1;
    if (what == L"close") return PostMessageW(w, WM_CLOSE, 0, 0) ? 0 : 1;
    if (!GetWindowRect(w, &r)) return 1;
    std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
    return 0;
  }
  if (what == L"hold" && argc > 3) {
    HANDLE h = CreateFileW(argv[2], GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 1;
    std::printf("held\n");
    std::fflush(stdout);
    Sleep(DWORD(std::wcstol(argv[3], nullptr, 10)) * 1000);
    CloseHandle(h);
    return 0;
  }
  if (what == L"resicon" && argc > 2) {
    HMODULE m = LoadLibraryExW(argv[2], nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    HANDLE icon = m ? LoadImageW(m, MAKEINTRESOURCEW(1), IMAGE_ICON, 16, 16, 0) : nullptr;
    std::printf("resicon %d\n", icon ? 1 : 0);
    return 0;
  }
  HWND tray = FindWindowW(L"TMX_Tray", nullptr);
  if (what == L"icon" && argc > 2) tray = reinterpret_cast<HWND>(static_cast<intptr_t>(std::wcstoll(argv[2], nullptr, 10)));
  if (!tray) {
    std::printf("no tray window\n");
    return 1;
  }
  if (what == L"icon") {
    std::printf("icon %d %lld\n", iconThere(tray) ? 1 : 0, static_cast<long long>(reinterpret_cast<intptr_t>(tray)));
    return 0;
  }
  if (what == L"taskbar-restart") {
    NOTIFYICONDATAW n{};
    n.cbSize = sizeof n;
    n.hWnd = tray;
    n.uID = 1;
    Shell_NotifyIconW(NIM_DELETE, &n);
    std::printf("after delete: icon %d\n", iconThere(tray) ? 1 : 0);
    SendMessageTimeoutW(tray, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0, SMTO_BLOCK, 5000, nullptr);
    std::printf("icon %d\n", iconThere(tray) ? 1 : 0);
    return 0;
  }
  if (what == L"cmd" && argc > 2) {
    PostMessageW(tray, WM_COMMAND, WPARAM(_wtoi(argv[2])), 0);
    return 0;
  }
  return 2;
}
