#include <windows.h>

#include "os/tempdir.h"
#include "os/wide_win.h"

namespace om::os {

std::string tempDir() {
  wchar_t buf[MAX_PATH + 2];
  DWORD n = GetTempPathW(MAX_PATH + 1, buf);
  if (n == 0 || n > MAX_PATH + 1) return "";
  std::wstring w(buf, n);
  while (w.size() > 3 && (w.back() == L'\\' || w.back() == L'/')) w.pop_back();
  return win::u8(w);
}

bool removeEmptyDir(const std::string& path) {
  std::wstring w = win::u16(path);
  // RemoveDirectoryW removes only an empty folder (or the link itself).
  return !w.empty() && RemoveDirectoryW(w.c_str());
}

}  // namespace om::os
