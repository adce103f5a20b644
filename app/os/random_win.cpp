/*
 * Fills the buffer from the system's preferred generator, in pieces because the length parameter
 * is a 32-bit ULONG while size_t may be wider.
 */
#include <windows.h>
#include <bcrypt.h>

#include "os/random.h"

namespace om::os {

bool randomBytes(void* buf, size_t n) {
  auto* p = static_cast<unsigned char*>(buf);
  while (n > 0) {
    ULONG chunk = n > 0x10000000 ? 0x10000000 : ULONG(n);
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, p, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) return false;
    p += chunk;
    n -= chunk;
  }
  return true;
}

}  // namespace om::os
