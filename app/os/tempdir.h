// The system's temporary folder, and removing a folder only when it is empty.
#pragma once

#include <string>

namespace om::os {

// The temporary folder as the system reports it, without a trailing separator.
std::string tempDir();
// Removes a folder when it is empty (never anything in it); false otherwise.
bool removeEmptyDir(const std::string& path);

}  // namespace om::os
