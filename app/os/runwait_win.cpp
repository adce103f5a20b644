/*
 * Runs a program hidden and waits for its exit code, and creates randomly named temporary folders.
 */
#include <windows.h>

#include "os/crypto.h"
#include "os/process.h"
#include "os/runwait.h"
#include "os/wide_win.h"

namespace om::os {

using win::u16;
using win::u8;

int runWait(const std::string& path, const std::vector<std::string>& args) {
  if (path.find('\0') != std::string::npos) return -1;
  std::string cmd = quoteArg(path);
  for (const auto& a : args) {
    if (a.find('\0') != std::string::npos) return -1;
    cmd += " " + quoteArg(a);
  }
  std::wstring wcmd = u16(cmd);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(u16(path).c_str(), wcmd.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                      &si, &pi))
    return -1;
  // The thread handle is not needed; the process handle must stay open for the wait and the exit
  // code.
  CloseHandle(pi.hThread);
  // There is no time limit, so the calling thread is blocked for as long as the program runs.
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 1;
  if (!GetExitCodeProcess(pi.hProcess, &code)) code = 1;
  CloseHandle(pi.hProcess);
  return int(code);
}

std::string makeTempDir(const std::string& prefix, std::string& err) {
  wchar_t buf[MAX_PATH + 1];
  DWORD n = GetTempPathW(MAX_PATH + 1, buf);
  // When the buffer is too small the call returns the size it needs, so a result above MAX_PATH
  // means buf holds no usable path.
  if (n == 0 || n > MAX_PATH) {
    err = "Windows has no temporary folder.";
    return "";
  }
  std::string base = u8(std::wstring_view(buf, n));
  for (int tries = 0; tries < 16; tries++) {
    unsigned char r[8];
    if (!randomBytes(r, sizeof r)) break;
    std::string name = prefix;
    // Each byte becomes two hex digits, 0xa7 giving a7, so the suffix has 16 characters.
    for (unsigned char c : r) name += "0123456789abcdef"[c >> 4], name += "0123456789abcdef"[c & 15];
    std::string path = base + name;
    if (CreateDirectoryW(u16(path).c_str(), nullptr)) return path;
    // Only a name already taken is worth another random suffix; any other error would repeat, so
    // the loop ends.
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  err = "Couldn't make a temporary folder.";
  return "";
}

}  // namespace om::os
