// Whether a path is a junction, symbolic link or other reparse point, for
// readers of other programs' folders that must never be led outside them.
#pragma once

#include <string>

namespace om::os {

// True when the path itself (not what it points to) is a reparse point.
bool isReparse(const std::string& path);

}  // namespace om::os
