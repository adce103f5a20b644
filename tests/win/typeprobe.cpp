// A small Windows helper for the deck step: a window in front that writes
// every character it is typed, as UTF-8, to a file.
//   typeprobe FILE SECONDS   prints "ready" once it is in front, then logs for SECONDS
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

static FILE* gOut = nullptr;
static wchar_t gHigh = 0;

static void put(unsigned c) {
  char b[4];
  int n = 0;
  if (c < 0x80) b[n++] = char(c);
  else if (c < 0x800) b[n++] = char(0xC0 | (c >> 6)), b[n++] = char(0x80 | (c & 0x3F));
  else if (c < 0x10000) b[n++] = char(0xE0 | (c >> 12)), b[n++] = char(0x80 | ((c >> 6) & 0x3F)), b[n++] = char(0x80 | (c & 0x3F));
  else b[n++] = char(0xF0 | (c >> 18)), b[n++] = char(0x80 | ((c >> 12) & 0x3F)), b[n++] = char(0x80 | ((c >> 6) & 0x3F)), b[n++] = char(0x80 | (c & 0x3F));
  std::fwrite(b, 1, size_t(n), gOut);
  std::fflush(gOut);
}

static LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_CHAR) {
    wchar_t c = wchar_t(wp);
    if (c >= 0xD800 && c < 0xDC00) gHigh = c;  // the halves of a pair come one by one
    else if (c >= 0xDC00 && c < 0xE000 && gHigh) put(0x10000 + ((unsigned(gHigh) - 0xD800) << 10) + (c - 0xDC00)), gHigh = 0;
    else put(c);
    return 0;
  }
  return DefWindowProcW(w, m, wp, lp);
}

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  gOut = _wfopen(argv[1], L"wb");
  if (!gOut) return 1;
  WNDCLASSW wc{};
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"OmbrelTypeProbe";
  RegisterClassW(&wc);
  HWND w = CreateWindowExW(0, wc.lpszClassName, L"Type probe", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 200,
                           nullptr, nullptr, wc.hInstance, nullptr);
  ShowWindow(w, SW_SHOWNORMAL);
  SetForegroundWindow(w);
  SetFocus(w);
  std::printf("ready\n");
  std::fflush(stdout);
  DWORD end = GetTickCount() + DWORD(_wtoi(argv[2])) * 1000;
  MSG msg;
  while (GetTickCount() < end) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  std::fclose(gOut);
  return 0;
}
