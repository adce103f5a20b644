// The icon pack store: one JSON file per pack in the data folder's "packs".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace om {

// The largest pack file the store reads back.
inline constexpr size_t kPackFileBytes = 30u << 20;

// 12 characters, each 0-9 or a-f.
bool okPackId(std::string_view id);
// The store's folder (created owner-only on every call).
std::string packsDir();

}  // namespace om
