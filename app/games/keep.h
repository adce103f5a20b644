// Keep running: kept game windows are told they are still the active one
// (about every 0.3 s, while another window is in front). toggleKeep, keepList
// and unkeep are declared in core/services.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace om {

// The program file names (lower case) that are never games.
bool nonGameExe(std::string_view exe);

// Toggles keeping one window (see KeepToggle in core/services.h).
struct KeepToggle;
KeepToggle toggleKeepOf(uintptr_t wnd);

// The periodic step: keeps the window in front when its program is in
// `names`, then posts the activation messages to every other kept window.
void keepTick(uintptr_t fg, const std::vector<std::string>& names);

}  // namespace om
