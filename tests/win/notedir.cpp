// A stand-in program for the system tests: writes the folder it was started
// in and its command line to "notedir.log" beside itself, then ends.
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int, wchar_t**) {
  wchar_t self[MAX_PATH], dir[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (!n || n >= MAX_PATH || !GetCurrentDirectoryW(MAX_PATH, dir)) return 1;
  std::wstring log(self);
  log = log.substr(0, log.find_last_of(L'\\') + 1) + L"notedir.log";
  FILE* f = _wfopen(log.c_str(), L"a");
  if (!f) return 1;
  std::fwprintf(f, L"%ls\n%ls\n", dir, GetCommandLineW());
  std::fclose(f);
  return 0;
}
