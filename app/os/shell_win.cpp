/*
 * Hands requests to the Windows shell and common dialogs, turning UTF-8 texts into UTF-16 on the
 * way in and a picked path back on the way out. System functions are looked up when a call is
 * made, and a missing one makes that call fail or do nothing. The two plain launches report only
 * whether the shell accepted them, while runElevated keeps the process handle so that it can wait
 * for the end.
 */
#include <windows.h>
#include <shellapi.h>

#include "os/procs_win.h"
#include "os/shell.h"
#include "os/wide_win.h"

namespace om::os {

using win::u16;

bool shellOpen(const std::string& target, const std::string& args, const std::string& dir) {
  auto exec = WINPROC(ShellExecuteW);
  if (!exec) return false;
  // Windows texts end at a zero byte: a text holding one would run or open
  // something other than what was checked.
  if (target.find('\0') != std::string::npos || args.find('\0') != std::string::npos ||
      dir.find('\0') != std::string::npos)
    return false;
  std::wstring t = u16(target), a = u16(args), d = u16(dir);
  HINSTANCE r = exec(nullptr, L"open", t.c_str(), args.empty() ? nullptr : a.c_str(), dir.empty() ? nullptr : d.c_str(),
                     SW_SHOWNORMAL);
  // The HINSTANCE is no real handle: ShellExecuteW returns a number above 32 on success and an
  // error code otherwise, so 2 (file not found) gives false.
  return reinterpret_cast<INT_PTR>(r) > 32;
}

bool shellRunAs(const std::string& file, const std::string& args) {
  auto exec = WINPROC(ShellExecuteW);
  if (!exec || file.find('\0') != std::string::npos || args.find('\0') != std::string::npos) return false;
  std::wstring f = u16(file), a = u16(args);
  HINSTANCE r = exec(nullptr, L"runas", f.c_str(), args.empty() ? nullptr : a.c_str(), nullptr, SW_HIDE);
  return reinterpret_cast<INT_PTR>(r) > 32;
}

void messageBox(const std::string& text, const std::string& title) {
  if (auto box = WINPROC(MessageBoxW))
    box(nullptr, u16(text).c_str(), u16(title).c_str(), MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
}

}  // namespace om::os

#include <commdlg.h>

namespace om::os {

std::string openFileDialog(const std::string& filter, const std::string& title) {
  auto open = WINPROC(GetOpenFileNameW);
  auto front = WINPROC(GetForegroundWindow);
  if (!open) return "";
  std::wstring f = win::u16Counted(filter), t = u16(title);  // the filter's NULs are kept
  // The filter is a list of zero-terminated strings closed by an extra zero. This one ends the
  // last string and the terminator of c_str() closes the list.
  f.push_back(L'\0');
  // Zeroed because the dialog also reads this buffer: an empty first text means no file name is
  // filled in beforehand.
  wchar_t file[1024] = {};
  OPENFILENAMEW o{};
  o.lStructSize = sizeof o;
  o.hwndOwner = front ? front() : nullptr;
  o.lpstrFilter = f.c_str();
  o.lpstrFile = file;
  o.nMaxFile = 1024;
  o.lpstrTitle = t.c_str();
  // OFN_NOCHANGEDIR keeps the user's browsing from moving the process's current folder, which
  // relative paths depend on.
  o.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  if (!open(&o)) return "";
  return win::u8(std::wstring_view(file, wcsnlen(file, 1024)));
}

}  // namespace om::os

#include "os/process.h"

namespace om::os {

ElevatedRun runElevated(const std::string& path, const std::vector<std::string>& args, int waitMs) {
  auto exec = reinterpret_cast<BOOL(WINAPI*)(SHELLEXECUTEINFOW*)>(win::systemProc(L"shell32.dll", "ShellExecuteExW"));
  if (!exec || win::hasZero(path)) return ElevatedRun::Refused;
  std::string line;
  for (const auto& a : args) {
    if (win::hasZero(a)) return ElevatedRun::Refused;
    line += (line.empty() ? "" : " ") + quoteArg(a);
  }
  std::wstring file = u16(path), params = u16(line);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // NOCLOSEPROCESS asks for the process handle, which must then be closed here. NOASYNC makes the
  // call finish the launch before it returns, so it does not rely on this thread pumping messages
  // afterwards.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
  info.lpVerb = L"runas";
  info.lpFile = file.c_str();
  info.lpParameters = line.empty() ? nullptr : params.c_str();
  info.nShow = SW_HIDE;
  if (!exec(&info)) return ElevatedRun::Refused;
  if (!info.hProcess) return ElevatedRun::Ended;  // started through another process: nothing to wait on
  // A negative wait becomes 0, a single look without waiting; cast directly, -1 would be INFINITE.
  DWORD r = WaitForSingleObject(info.hProcess, DWORD(waitMs < 0 ? 0 : waitMs));
  // Closing the handle does not end the program, so one reported as StillRunning carries on.
  CloseHandle(info.hProcess);
  return r == WAIT_OBJECT_0 ? ElevatedRun::Ended : ElevatedRun::StillRunning;
}

}  // namespace om::os
