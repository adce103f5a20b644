/*
 * Protects data with DPAPI and draws random bytes from the system generator, finding the
 * procedures at run time and reporting a missing one as failure.
 */
#include <windows.h>
#include <wincrypt.h>

#include "os/crypto.h"
#include "os/procs_win.h"

namespace om::os {

std::optional<std::string> protect(const std::string& data, bool unprotect) {
  if (data.empty()) return std::nullopt;
  auto prot = WINPROC(CryptProtectData);
  auto unprot = WINPROC(CryptUnprotectData);
  auto localFree = WINPROC(LocalFree);
  if (!prot || !unprot || !localFree) return std::nullopt;
  // The structure wants a non-const pointer, but the call only reads its input.
  DATA_BLOB in{DWORD(data.size()), reinterpret_cast<BYTE*>(const_cast<char*>(data.data()))};
  DATA_BLOB out{};
  BOOL ok = unprotect ? unprot(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)
                      : prot(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
  if (!ok) return std::nullopt;
  // Copied first, since the system allocated the output and LocalFree ends its life.
  std::string r(reinterpret_cast<const char*>(out.pbData), out.cbData);
  if (out.pbData) localFree(out.pbData);
  if (r.empty()) return std::nullopt;
  return r;
}

bool randomBytes(void* buf, size_t n) {
  using GenRandom = LONG(WINAPI*)(void*, PUCHAR, ULONG, ULONG);
  static auto gen = reinterpret_cast<GenRandom>(win::systemProc(L"bcrypt.dll", "BCryptGenRandom"));
  constexpr ULONG kSystemPreferredRng = 0x2;
  // The length parameter has 32 bits, so a larger request is refused rather than cut short.
  if (!gen || n > 0xffffffffu) return false;
  return gen(nullptr, static_cast<PUCHAR>(buf), ULONG(n), kSystemPreferredRng) == 0;
}

}  // namespace om::os
