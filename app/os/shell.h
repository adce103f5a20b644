// The shell: opening addresses, documents and programs; message boxes.
#pragma once

#include <string>
#include <vector>

namespace om::os {

// Opens a target with the shell's "open" verb, with optional arguments and
// working folder. True when the shell accepted it; false for a text holding a
// zero byte.
bool shellOpen(const std::string& target, const std::string& args = "", const std::string& dir = "");

// Starts a program elevated (the "runas" verb: Windows asks the user) with a
// hidden window and no working folder. True when the shell accepted it.
bool shellRunAs(const std::string& file, const std::string& args);

// The Open dialog, owned by the window in front: `filter` is pairs of label
// and pattern each ended by a NUL, the whole ended by a second NUL. The chosen
// full path, "" when cancelled. Blocks the calling thread while it is shown.
std::string openFileDialog(const std::string& filter, const std::string& title);

// Starts a program by its full path with the shell's "runas" verb (Windows
// asks the user for elevation), arguments quoted by the Windows rules, no
// working folder and a hidden window, then waits up to waitMs for it to end.
enum class ElevatedRun { Ended, Refused, StillRunning };
ElevatedRun runElevated(const std::string& path, const std::vector<std::string>& args, int waitMs);

// A modal message box with an OK button.
void messageBox(const std::string& text, const std::string& title);

}  // namespace om::os
