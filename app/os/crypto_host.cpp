// Host stand-ins: a reversible transform in place of DPAPI (bound to nothing,
// only for tests), the kernel's random source.
#include <cstdio>

#include "os/crypto.h"
#include "os/fake_host.h"

namespace om::os {

static const char kTag[] = "fakeprotect:";

std::optional<std::string> protect(const std::string& data, bool unprotect) {
  if (data.empty() || fakeos::failing("protect")) return std::nullopt;
  std::string tag = kTag;
  if (!unprotect) {
    std::string out = tag;
    for (char c : data) out += char(c ^ 0x5a);
    return out;
  }
  if (data.compare(0, tag.size(), tag) != 0) return std::nullopt;
  std::string out;
  for (size_t i = tag.size(); i < data.size(); i++) out += char(data[i] ^ 0x5a);
  if (out.empty()) return std::nullopt;
  return out;
}

bool randomBytes(void* buf, size_t n) {
  if (fakeos::failing("randomBytes")) return false;
  FILE* f = std::fopen("/dev/urandom", "rb");
  if (!f) return false;
  bool ok = std::fread(buf, 1, n, f) == n;
  std::fclose(f);
  return ok;
}

}  // namespace om::os
