// The game-context step of the UI thread: the one place that asks Windows for
// the foreground window. It publishes the foreground program's lower-case file
// name in uiState.fgExe for the play tracker and the status poll.
#include "base/lower.h"
#include "core/frame_hooks.h"
#include "core/paths.h"
#include "os/process.h"
#include "os/winmsg.h"

namespace om {

void gameContextStep(Frame&) {
  uintptr_t wnd = os::foregroundWindow();
  unsigned pid = os::foregroundPid();
  std::string exe = pid ? lowerText(baseName(os::processImagePath(pid))) : "";
  UiState& u = uiState();
  std::lock_guard<std::mutex> l(u.mu);
  u.fgExe = std::move(exe);
  u.fgWnd = wnd;
}

}  // namespace om
