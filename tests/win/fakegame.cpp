// A stand-in game for the system tests: one borderless window "Fake Game" that
// covers the primary screen in one colour (#203040), takes the front when it
// starts and whenever it is asked, and logs the activation messages it gets
// (one line each: "activate N", "ncactivate N" or
// "activateapp N").
//   fakegame [LOG]     runs the game; LOG defaults to "fakegame.log" beside the program
//   fakegame --front   asks the running game to take the front, then ends
//   fakegame --quit    asks the running game to end
#include <windows.h>

#include <cstdio>
#include <string>

static const wchar_t kClass[] = L"OmbrelFakeGame";
static const UINT kFront = WM_APP + 1;
static FILE* gLog = nullptr;

static void logLine(const char* what, WPARAM w) {
  if (!gLog) return;
  std::fprintf(gLog, "%s %u\n", what, static_cast<unsigned>(LOWORD(w)));
  std::fflush(gLog);
}

static void takeFront(HWND w) {
  ShowWindow(w, SW_SHOWNORMAL);
  BringWindowToTop(w);
  SetForegroundWindow(w);
  SetActiveWindow(w);
}

static LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_ACTIVATE:
      logLine("activate", wp);
      break;
    case WM_ACTIVATEAPP:
      logLine("activateapp", wp);
      break;
    case WM_NCACTIVATE:
      logLine("ncactivate", wp);
      break;
    case kFront:
      takeFront(w);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(w, m, wp, lp);
}

int wmain(int argc, wchar_t** argv) {
  std::wstring arg = argc > 1 ? argv[1] : L"";
  if (arg == L"--front" || arg == L"--quit") {
    HWND w = FindWindowW(kClass, nullptr);
    if (!w) return 1;
    if (arg == L"--quit") return PostMessageW(w, WM_CLOSE, 0, 0) ? 0 : 1;
    PostMessageW(w, kFront, 0, 0);
    return 0;
  }
  std::wstring log = arg;
  if (log.empty()) {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    log = self;
    log = log.substr(0, log.find_last_of(L"\\/") + 1) + L"fakegame.log";
  }
  gLog = _wfopen(log.c_str(), L"a");

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kClass;
  wc.hbrBackground = CreateSolidBrush(RGB(0x20, 0x30, 0x40));
  RegisterClassExW(&wc);
  HWND w = CreateWindowExW(0, kClass, L"Fake Game", WS_POPUP, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                           GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, wc.hInstance, nullptr);
  if (!w) return 1;
  takeFront(w);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  if (gLog) std::fclose(gLog);
  return 0;
}
