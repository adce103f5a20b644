// The UI thread: the overlay windows, the tray window and the frame loop.
#pragma once

#include <string>

namespace om {

// Runs the UI thread on the calling thread until the user quits.
void ui();
// Ends the UI thread's loop (closed at most once; later calls do nothing).
void closeQuitSignal();
// Sets the one-shot notice shown by the panel (under the UI state lock).
void setNotice(const std::string& text);
// Sets the HUD session timer's origin to now.
void setHudStartNow();

}  // namespace om
