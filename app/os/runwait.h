// Programs of Windows run to their end (an archive unpacked by the system's
// own tar), and fresh temporary folders for their output.
#pragma once

#include <string>
#include <vector>

namespace om::os {

// Starts a program by its full path with the given arguments (quoted by the
// Windows rules), without a window, and waits for it. Its exit code, or -1
// when it could not be started.
int runWait(const std::string& path, const std::vector<std::string>& args);

// A new empty folder in the system's temporary folder, named prefix plus a
// unique suffix. "" (and the reason in err) on failure.
std::string makeTempDir(const std::string& prefix, std::string& err);

}  // namespace om::os
