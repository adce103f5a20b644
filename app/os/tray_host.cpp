// Fake tray: the icon's state, its menus and balloons live in the fake
// desktop; tests send mouse messages through tests/fakeos.h.
#include "os/fake_host.h"
#include "os/tray.h"

namespace om::os {

using fakeos::state;

namespace {
// Kept at file level because the two thunks below are plain functions and have no other way to
// reach the caller's handlers.
TrayHandlers gHandlers;
// The event comes in as an int in the order of TrayMouse: 0 is LeftUp, 2 is RightUp.
void mouseThunk(int m) {
  if (gHandlers.mouse) gHandlers.mouse(TrayMouse(m));
}
void commandThunk(int id) {
  if (gHandlers.command) gHandlers.command(id);
}
}  // namespace

bool trayCreate(const TrayHandlers& h, Icon, const std::string& tip) {
  gHandlers = h;
  std::lock_guard<std::mutex> l(state().mu);
  auto& d = state().desk;
  d.trayMouse = mouseThunk;
  d.trayCommand = commandThunk;
  if (fakeos::State& s = state(); s.failing.count("trayCreate")) return false;
  d.trayIcon = true;
  d.trayAdds++;
  d.trayTip = tip;
  return true;
}

void trayRemove() {
  std::lock_guard<std::mutex> l(state().mu);
  auto& d = state().desk;
  // Only an icon that is there counts as removed, so a second call leaves trayRemoves as it was.
  if (!d.trayIcon) return;
  d.trayIcon = false;
  d.trayRemoves++;
}

void trayBalloon(const std::string& title, const std::string& text) {
  std::lock_guard<std::mutex> l(state().mu);
  auto& d = state().desk;
  if (d.trayIcon) d.balloons.push_back({title.substr(0, 63), text.substr(0, 255)});
}

int trayMenu(const std::vector<MenuItem>& items) {
  std::lock_guard<std::mutex> l(state().mu);
  auto& d = state().desk;
  d.lastMenu.clear();
  // One entry per item, in order: items {1, "Open"} and {0, ""} are recorded as "Open" and "-".
  for (auto& it : items) d.lastMenu.push_back(it.id ? it.text : "-");
  return d.menuChoice;
}

Icon iconFromBGRA(const uint8_t* px, int n) {
  if (!px || n <= 0) return nullptr;
  std::lock_guard<std::mutex> l(state().mu);
  return reinterpret_cast<Icon>(intptr_t(++state().desk.iconsMade));
}

Icon resourceIcon() {
  std::lock_guard<std::mutex> l(state().mu);
  // The non-null marker -1 cannot be mistaken for the small counting handles of iconFromBGRA.
  return state().desk.resourceIcon ? reinterpret_cast<Icon>(intptr_t(-1)) : nullptr;
}

}  // namespace om::os
