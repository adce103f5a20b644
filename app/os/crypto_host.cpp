// The host build's stand-in for DPAPI: a marked, scrambled form that is never
// the clear text, and that only this fake can read back.
#include "os/crypto.h"
#include "os/fake_host.h"

namespace om::os {

namespace {
constexpr std::string_view kMark = "FAKE-DPAPI:";
}

std::optional<std::string> protect(std::string_view data, bool unprotect) {
  if (data.empty() || fakeos::failing("protect")) return std::nullopt;
  std::string r;
  if (unprotect) {
    if (data.substr(0, kMark.size()) != kMark) return std::nullopt;
    data.remove_prefix(kMark.size());
  } else {
    r = kMark;
  }
  for (char c : data) r += char(c ^ 0x5a);
  if (r.empty()) return std::nullopt;
  return r;
}

}  // namespace om::os
