// Files replaced whole: the new bytes go to a temporary name beside the file
// and are renamed over it, so a reader never sees half a file and a failed
// write leaves the old one as it was.
#pragma once

#include <string>
#include <string_view>

namespace om {

// Writes bytes as the whole file through a temporary file (removed again on
// failure); owner-only (0600) when asked. False when the file was not replaced.
bool replaceFile(const std::string& path, std::string_view bytes, bool ownerOnly);

}  // namespace om
