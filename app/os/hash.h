// SHA-256 (the platform's own on Windows).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace om::os {

using Digest = std::array<uint8_t, 32>;

// The SHA-256 digest of the bytes.
Digest sha256(std::string_view bytes);

}  // namespace om::os
