// A bounded folder walk that never enters a junction or link.
#pragma once

#include <functional>
#include <string>

#include "os/files.h"

namespace om {

// Calls `each`(full path, entry, depth) for the entries of `root` in name
// order (depth 0), walking into a sub-folder right after its own call while
// its depth is below maxDepth. Answering false ends the walk of the folder
// that holds the entry (the entry itself is not entered). Reparse points are
// never entered. Folders that cannot be listed are passed over.
void walkFiles(const std::string& root, int maxDepth,
               const std::function<bool(const std::string&, const os::DirEntry&, int)>& each);

}  // namespace om
