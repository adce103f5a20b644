#include <windows.h>
#include <wincrypt.h>

#include "os/crypto.h"
#include "os/procs_win.h"

namespace om::os {

std::optional<std::string> protect(std::string_view data, bool unprotect) {
  if (data.empty()) return std::nullopt;
  DATA_BLOB in{DWORD(data.size()), reinterpret_cast<BYTE*>(const_cast<char*>(data.data()))};
  DATA_BLOB out{};
  BOOL ok = FALSE;
  if (unprotect) {
    auto fn = WINPROC(CryptUnprotectData);
    if (fn) ok = fn(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
  } else {
    auto fn = WINPROC(CryptProtectData);
    if (fn) ok = fn(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
  }
  if (!ok) return std::nullopt;
  std::string r(reinterpret_cast<const char*>(out.pbData), out.cbData);
  if (auto freeMem = WINPROC(LocalFree)) freeMem(out.pbData);
  if (r.empty()) return std::nullopt;
  return r;
}

}  // namespace om::os
