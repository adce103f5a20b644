// The tray icon of the program: its menu, the commands it sends to the UI
// thread, the balloon, and the program icon.
#pragma once

#include <string>
#include <vector>

#include "os/tray.h"

namespace om {

// Makes the tray window and icon (on the UI thread, which then receives its
// messages). False when the icon could not be added.
bool newTray();
// Removes the icon: the UI thread on its way out, the update installer just
// before the process ends.
void removeTrayIcon();
// A balloon on the icon (the update installer's restart notice).
void trayBalloon(const std::string& title, const std::string& text);

// The right-click menu; item 2 follows the crosshair's `show`.
std::vector<os::MenuItem> trayMenuItems(bool crosshairShown);
// The tray window's mouse messages and menu commands, turned into tray commands.
void onTrayMouse(os::TrayMouse m);
void onTrayCommand(int id);

// The drawn 32 x 32 program icon.
os::Icon appIcon();
// The icon resource at the small-icon size, else the drawn icon.
os::Icon logoIcon();

}  // namespace om
