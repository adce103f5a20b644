/*
 * Tests the path's attributes; the failure value has all bits set, so it must be excluded first.
 */
#include <windows.h>

#include "os/reparse.h"
#include "os/wide_win.h"

namespace om::os {

bool isReparse(const std::string& path) {
  DWORD a = GetFileAttributesW(win::u16(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace om::os
