// The shell: opening addresses, documents and programs; message boxes.
#pragma once

#include <string>

namespace om::os {

// Opens a target with the shell's "open" verb, with optional arguments and
// working folder. True when the shell accepted it; false for a text holding a
// zero byte.
bool shellOpen(const std::string& target, const std::string& args = "", const std::string& dir = "");

// A modal message box with an OK button.
void messageBox(const std::string& text, const std::string& title);

}  // namespace om::os
