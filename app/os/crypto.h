// Protection of secrets for the current user, and random bytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace om::os {

// Protects bytes for the current user (or, with unprotect, reverses it);
// nothing for empty input or on failure.
std::optional<std::string> protect(const std::string& data, bool unprotect);

// Fills buf with n bytes from the system's secure generator; false on failure.
bool randomBytes(void* buf, size_t n);

}  // namespace om::os
