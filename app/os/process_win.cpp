/*
 * Starts programs, holds the named instance mutex, and looks up or changes other processes by id.
 * Except for the calls made directly, such as CreateProcessW, procedures are bound through WINPROC
 * and tested for null, so a missing one becomes that function's own failure value. Handles opened
 * here are closed before the function returns; the mutex handle is the exception and stays in
 * gMutex until closeInstanceMutex.
 */
#include <windows.h>
#include <shellapi.h>

#include "os/procs_win.h"
#include "os/process.h"
#include "os/wide_win.h"

namespace om::os {

using win::u16;
using win::u8;

std::vector<std::string> commandArgs(int, char**) {
  // The UTF-16 command line, so names outside the ANSI code page survive.
  std::vector<std::string> r;
  int n = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &n);
  if (!argv) return r;
  // Index 0 is the program's own name, so a start as app.exe -x "a b" gives two entries, -x and a
  // b.
  for (int i = 1; i < n; i++) r.push_back(u8(argv[i]));
  if (auto freeLocal = WINPROC(LocalFree)) freeLocal(argv);
  return r;
}

bool startProgram(const std::string& path, const std::vector<std::string>& args, bool hiddenStart) {
  // Windows texts end at a zero byte: a text holding one would start
  // something other than what was checked.
  if (path.find('\0') != std::string::npos) return false;
  for (const auto& a : args)
    if (a.find('\0') != std::string::npos) return false;
  // The started program reads its own name from the first item of the command line, so the path is
  // quoted and put before the arguments.
  std::string cmd = quoteArg(path);
  for (const auto& a : args) cmd += " " + quoteArg(a);
  // CreateProcessW may write into the command line it is given, so it gets a writable buffer of
  // its own.
  std::wstring wcmd = u16(cmd);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  if (hiddenStart) {
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
  }
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(u16(path).c_str(), wcmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return false;
  // Closing both handles does not end the program; it only gives up the means to wait for it.
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

static HANDLE gMutex = nullptr;

MutexResult createInstanceMutex(const std::string& name) {
  auto create = WINPROC(CreateMutexW);
  if (!create) return MutexResult::Failed;
  // Cleared first, so that an ERROR_ALREADY_EXISTS left by an earlier call cannot be taken for
  // this one's answer.
  SetLastError(0);
  HANDLE h = create(nullptr, FALSE, u16(name).c_str());
  DWORD err = GetLastError();
  if (!h) return MutexResult::Failed;
  // A mutex that already existed also yields a valid handle, so it is kept for closeInstanceMutex
  // in both cases.
  gMutex = h;
  return err == ERROR_ALREADY_EXISTS ? MutexResult::AlreadyExists : MutexResult::Created;
}

void closeInstanceMutex() {
  if (gMutex) {
    if (auto close = WINPROC(CloseHandle)) close(gMutex);
    gMutex = nullptr;
  }
}

void lockThread() {}  // Windows threads are native threads already.

}  // namespace om::os

namespace om::os {

// The older call is the fallback when the newer one is missing or refuses the value.
void setDpiAwareness() {
  auto ctx = WINPROC(SetProcessDpiAwarenessContext);
  if (ctx && ctx(reinterpret_cast<DPI_AWARENESS_CONTEXT>(intptr_t(-4)))) return;
  if (auto old = WINPROC(SetProcessDPIAware)) old();
}

}  // namespace om::os

namespace om::os {

std::string processImagePath(unsigned pid) {
  auto open = WINPROC(OpenProcess);
  auto query = WINPROC(QueryFullProcessImageNameW);
  auto close = WINPROC(CloseHandle);
  if (!open || !query || !close) return "";
  HANDLE h = open(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
  if (!h) return "";
  wchar_t buf[1024];
  // Goes in as the buffer's capacity and comes back as the length without the ending zero; a path
  // that does not fit makes the query fail and gives "".
  DWORD n = 1024;
  std::string r;
  if (query(h, 0, buf, &n)) r = u8(std::wstring_view(buf, n));
  close(h);
  return r;
}

unsigned foregroundPid() {
  auto fg = WINPROC(GetForegroundWindow);
  auto owner = WINPROC(GetWindowThreadProcessId);
  if (!fg || !owner) return 0;
  HWND w = fg();
  DWORD pid = 0;
  // Without a foreground window pid keeps its 0, the same result as for a missing procedure.
  if (w) owner(w, &pid);
  return unsigned(pid);
}

bool raisePriority(unsigned pid) {
  auto open = WINPROC(OpenProcess);
  auto set = WINPROC(SetPriorityClass);
  auto close = WINPROC(CloseHandle);
  if (!open || !set || !close) return false;
  HANDLE h = open(PROCESS_SET_INFORMATION, FALSE, DWORD(pid));
  if (!h) return false;
  bool ok = set(h, HIGH_PRIORITY_CLASS);
  close(h);
  return ok;
}

}  // namespace om::os

