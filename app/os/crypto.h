// Data protection for secrets kept at rest (Windows DPAPI, current user).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace om::os {

// Protects data for the current user, or (unprotect) recovers protected
// data. Nothing for empty input, a failure or an empty result.
std::optional<std::string> protect(std::string_view data, bool unprotect);

}  // namespace om::os
