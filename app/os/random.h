// Cryptographic random bytes from the operating system.
#pragma once

#include <cstddef>

namespace om::os {

// Fills buf with n random bytes; false when the system source failed (the
// buffer must then not be used).
bool randomBytes(void* buf, size_t n);

}  // namespace om::os
