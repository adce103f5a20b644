/*
 * Runs a console program from the system folder with its output sent into a pipe, and returns the
 * exit code and the decoded text. One loop alternates between emptying the pipe and waiting
 * briefly for the process, because a child blocks once the pipe is full. When time runs out the
 * process is ended and its partial output dropped.
 */
#include <windows.h>

#include <chrono>

#include "os/files.h"
#include "os/process.h"
#include "os/systool.h"
#include "os/wide_win.h"

namespace om::os {

namespace {

constexpr size_t kMaxOut = 1u << 20;

// Console programs write in the console's code page, or the OEM one when
// they have no console (as here): decode from that, never as UTF-8.
std::string fromConsole(const std::string& raw) {
  if (raw.empty()) return raw;
  UINT cp = GetConsoleOutputCP();
  if (cp == 0) cp = GetOEMCP();
  // The first call only counts the UTF-16 units needed and the second fills them in. If the bytes
  // cannot be converted, they are returned as they came.
  int n = MultiByteToWideChar(cp, 0, raw.data(), int(raw.size()), nullptr, 0);
  if (n <= 0) return raw;
  std::wstring w(size_t(n), L'\0');
  MultiByteToWideChar(cp, 0, raw.data(), int(raw.size()), w.data(), n);
  return win::u8(w);
}

void drain(HANDLE rd, std::string& out) {
  DWORD avail = 0;
  // Peeking first matters because ReadFile on an empty pipe would block, and the time limit would
  // no longer be checked.
  while (PeekNamedPipe(rd, nullptr, 0, nullptr, &avail, nullptr) && avail > 0) {
    char buf[4096];
    DWORD got = 0;
    if (!ReadFile(rd, buf, sizeof buf, &got, nullptr) || got == 0) return;
    // Bytes past the limit are still read but thrown away, so a talkative program can go on and
    // finish.
    if (out.size() < kMaxOut) out.append(buf, std::min<size_t>(got, kMaxOut - out.size()));
  }
}

}  // namespace

ToolRun runSystemTool(const std::string& name, const std::vector<std::string>& args, int timeoutMs) {
  ToolRun r;
  // A separator or colon could lead the joined path out of the system folder, so only a bare file
  // name is accepted.
  if (win::hasZero(name) || name.find_first_of("\\/:") != std::string::npos) return r;
  for (const auto& a : args)
    if (win::hasZero(a)) return r;
  std::string path = joinPath(systemDir(), name);
  std::string cmd = quoteArg(path);
  for (const auto& a : args) cmd += " " + quoteArg(a);

  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE rd = nullptr, wr = nullptr;
  if (!CreatePipe(&rd, &wr, &sa, 0)) return r;
  // The pipe was made inheritable for the child's write end; the read end stays with this process.
  SetHandleInformation(rd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
  si.wShowWindow = SW_HIDE;
  si.hStdOutput = wr;
  si.hStdError = wr;
  si.hStdInput = nullptr;
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into its command line, so it needs a buffer of its own.
  std::wstring wcmd = win::u16(cmd);
  BOOL ok = CreateProcessW(win::u16(path).c_str(), wcmd.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                           nullptr, &si, &pi);
  // The child has its own copy. Keeping this one would hold the pipe open after the child ended.
  CloseHandle(wr);
  if (!ok) {
    CloseHandle(rd);
    return r;
  }
  CloseHandle(pi.hThread);
  std::string raw;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool done = false;
  while (!done) {
    drain(rd, raw);
    done = WaitForSingleObject(pi.hProcess, 20) == WAIT_OBJECT_0;
    // Checked after each 20 ms wait, so a limit of 50 ms ends the loop after about 60.
    if (!done && std::chrono::steady_clock::now() >= end) break;
  }
  if (done) {
    // Picks up what was written between the last drain and the exit.
    drain(rd, raw);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    r.ran = true;
    r.code = code;
    r.out = fromConsole(raw);
  } else {
    TerminateProcess(pi.hProcess, 1);
  }
  CloseHandle(pi.hProcess);
  CloseHandle(rd);
  return r;
}

}  // namespace om::os
