/*
 * Lists program names from a system snapshot, and gets the name for one id from its full image
 * path.
 */
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>

#include "os/process.h"
#include "os/procs_win.h"
#include "os/proclist.h"
#include "os/wide_win.h"

namespace om::os {

using win::u8;

std::string exeOfPid(uint32_t pid) {
  std::string full = processImagePath(pid);
  // Without a backslash find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is
  // returned, "" included.
  return full.substr(full.find_last_of('\\') + 1);
}

std::optional<std::vector<std::string>> runningExes() {
  auto snap = WINPROC(CreateToolhelp32Snapshot);
  auto first = WINPROC(Process32FirstW);
  auto next = WINPROC(Process32NextW);
  auto close = WINPROC(CloseHandle);
  if (!snap || !first || !next || !close) return std::nullopt;
  HANDLE h = snap(TH32CS_SNAPPROCESS, 0);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  std::vector<std::string> names;
  PROCESSENTRY32W e{};
  // Process32FirstW fails unless the structure's size is set beforehand.
  e.dwSize = sizeof e;
  for (BOOL more = first(h, &e); more; more = next(h, &e)) {
    std::wstring_view w(e.szExeFile, wcsnlen(e.szExeFile, MAX_PATH));
    if (w.empty()) continue;
    std::string n = u8(w);
    // Several processes of one program, such as svchost.exe, give one entry at the place of the
    // first.
    if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(std::move(n));
  }
  close(h);
  return names;
}

}  // namespace om::os
