// The notification-area icon: its hidden window (class "TMX_Tray"), its menu,
// its balloon, and program icon handles. Everything but `trayBalloon` and
// `trayRemove` runs on the thread that made the tray, which receives its
// messages in its own pump.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace om::os {

using Icon = void*;

enum class TrayMouse { LeftUp, LeftDouble, RightUp, Other };

struct MenuItem {
  int id = 0;  // 0 = a separator
  std::string text;
};

// Called on the tray's thread for each mouse message on the icon, and for a
// menu command (1..9) sent to the tray window.
struct TrayHandlers {
  void (*mouse)(TrayMouse) = nullptr;
  void (*command)(int id) = nullptr;
};

// Makes the tray window and adds the icon with its tip. The icon is added
// again whenever the taskbar is re-created (Explorer restarted). False when
// the window could not be made or the icon not added.
bool trayCreate(const TrayHandlers& h, Icon icon, const std::string& tip);
// Removes the icon (any thread); nothing when there is none.
void trayRemove();
// Shows a balloon on the icon (any thread); title cut to 63 and text to 255 UTF-16 units.
void trayBalloon(const std::string& title, const std::string& text);
// Shows a popup menu at the mouse cursor; the chosen id, or 0 when dismissed.
int trayMenu(const std::vector<MenuItem>& items);

// An icon made from n x n premultiplied BGRA pixels; nullptr on failure.
Icon iconFromBGRA(const uint8_t* px, int n);
// The program's icon resource 1 at the small-icon size; nullptr when missing.
Icon resourceIcon();

}  // namespace om::os
