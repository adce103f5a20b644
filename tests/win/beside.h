// A file in the folder of the running test program.
#pragma once

#include <windows.h>

#include <string>

inline std::wstring beside(const wchar_t* name) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring p = self;
  return p.substr(0, p.find_last_of(L"\\/") + 1) + name;
}
