/*
 * Translates clicks and menu choices on the tray icon into command numbers and queues them with
 * sendTrayCmd; nothing is carried out here, and a command is lost when that queue is full.
 */
#include "core/tray.h"

#include "core/appicon.h"
#include "core/store.h"
#include "core/ui.h"

namespace om {

std::vector<os::MenuItem> trayMenuItems(bool crosshairShown) {
  return {{1, "Open TALMERIC Ombrel"},
          {2, crosshairShown ? "Hide crosshair" : "Show crosshair"},
          {3, "Check for updates"},
          {0, ""},
          {9, "Quit"}};
}

void onTrayMouse(os::TrayMouse m) {
  switch (m) {
    case os::TrayMouse::LeftUp:
    case os::TrayMouse::LeftDouble:
      sendTrayCmd(1);
      break;
    case os::TrayMouse::RightUp: {
      // Read at the moment of the click, so that the wording of item 2 fits the current settings.
      bool shown = snapshot()->show;
      int id = os::trayMenu(trayMenuItems(shown));
      // Id 0 belongs to the menu's empty row and is no command, so it is not queued.
      if (id != 0) sendTrayCmd(id);
      break;
    }
    case os::TrayMouse::Other:
      break;
  }
}

void onTrayCommand(int id) {
  // The menu's own ids only; anything else sent to the window is ignored.
  if (id == 1 || id == 2 || id == 3 || id == 9) sendTrayCmd(id);
}

bool newTray() { return os::trayCreate({onTrayMouse, onTrayCommand}, logoIcon(), "TALMERIC Ombrel"); }

void removeTrayIcon() { os::trayRemove(); }

void trayBalloon(const std::string& title, const std::string& text) { os::trayBalloon(title, text); }

os::Icon appIcon() {
  std::vector<uint8_t> px = appIconBGRA();
  return os::iconFromBGRA(px.data(), kAppIconSide);
}

os::Icon logoIcon() {
  if (os::Icon i = os::resourceIcon()) return i;
  return appIcon();
}

}  // namespace om
