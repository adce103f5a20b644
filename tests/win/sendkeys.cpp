// A small Windows helper for the system tests: presses keys the way a user
// would, through SendInput.
//   sendkeys VK [VK...]   all keys down in order, a short hold, then up in reverse
//   sendkeys click X Y    moves the mouse to screen pixel (X, Y) and clicks the left button
//   sendkeys drag X Y DX  holds the left button at (X, Y) and moves DX pixels to the right in steps
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

// The mouse to screen pixel (x, y), with the button flags given.
static bool mouse(int x, int y, DWORD buttons) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  in.mi.dx = LONG((x * 65536LL + sw / 2) / sw);
  in.mi.dy = LONG((y * 65536LL + sh / 2) / sh);
  in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | buttons;
  bool ok = SendInput(1, &in, sizeof in) == 1;
  Sleep(60);
  return ok;
}

int wmain(int argc, wchar_t** argv) {
  std::wstring what = argc > 1 ? argv[1] : L"";
  if (what == L"click" && argc > 3) {
    int x = _wtoi(argv[2]), y = _wtoi(argv[3]);
    bool ok = mouse(x, y, 0) && mouse(x, y, MOUSEEVENTF_LEFTDOWN) && mouse(x, y, MOUSEEVENTF_LEFTUP);
    return ok ? 0 : 1;
  }
  if (what == L"drag" && argc > 4) {
    int x = _wtoi(argv[2]), y = _wtoi(argv[3]), dx = _wtoi(argv[4]);
    bool ok = mouse(x, y, 0) && mouse(x, y, MOUSEEVENTF_LEFTDOWN);
    for (int i = 1; i <= 5; i++) ok &= mouse(x + dx * i / 5, y, 0);
    ok &= mouse(x + dx, y, MOUSEEVENTF_LEFTUP);
    return ok ? 0 : 1;
  }
  std::vector<WORD> vks;
  for (int i = 1; i < argc; i++) vks.push_back(WORD(_wtoi(argv[i])));
  if (vks.empty()) return 2;
  auto send = [](WORD vk, bool up) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return SendInput(1, &in, sizeof in) == 1;
  };
  bool ok = true;
  for (WORD vk : vks) ok &= send(vk, false);
  Sleep(300);
  for (size_t i = vks.size(); i-- > 0;) ok &= send(vks[i], true);
  return ok ? 0 : 1;
}
