// The host build hashes with the program's own portable SHA-256.
#include "base/sha2.h"
#include "os/hash.h"

namespace om::os {

Digest sha256(std::string_view bytes) {
  Sha256 h;
  h.add(bytes);
  return h.finish();
}

}  // namespace om::os
