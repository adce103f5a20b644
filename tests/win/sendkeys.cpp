// A small Windows helper for the system tests: presses keys the way a user
// would, through SendInput.
//   sendkeys VK [VK...]   all keys down in order, a short hold, then up in reverse
#include <windows.h>

#include <cstdlib>
#include <vector>

int wmain(int argc, wchar_t** argv) {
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
