/*
 * Converts in two passes: the first call measures, the second fills a string of exactly that size.
 */
#include "os/wide_win.h"

#include <windows.h>

namespace om::os::win {

std::wstring u16(std::string_view s) { return hasZero(s) ? std::wstring() : u16Counted(s); }

std::wstring u16Counted(std::string_view s) {
  // The system call rejects a length of 0, so empty text returns early. Malformed bytes become
  // replacement characters, not an error.
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
  std::wstring w(size_t(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), w.data(), n);
  return w;
}

std::string u8(std::wstring_view w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

}  // namespace om::os::win
