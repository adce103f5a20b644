// The game-context step of the UI thread: the one place that asks Windows for
// the foreground window. It publishes the foreground program's lower-case file
// name in uiState.fgExe for the play tracker and the status poll.
#include <chrono>

#include "base/lower.h"
#include "core/frame_hooks.h"
#include "core/paths.h"
#include "os/process.h"
#include "os/winmsg.h"

namespace om {

namespace {

// The program's name is asked for again when the foreground process changes,
// and at least this often: a process id can pass to a new program once its
// own has ended.
constexpr auto kNameKept = std::chrono::seconds(5);

struct KnownForeground {
  unsigned pid = 0;
  std::string exe;
  UiClock::time_point at;
  bool known = false;
};

}  // namespace

void gameContextStep(Frame& f) {
  static KnownForeground k;  // UI thread only
  uintptr_t wnd = os::foregroundWindow();
  unsigned pid = os::foregroundPid();
  if (!k.known || pid != k.pid || f.now < k.at || f.now - k.at >= kNameKept) {
    k.exe = pid ? lowerText(baseName(os::processImagePath(pid))) : "";
    k.pid = pid, k.at = f.now, k.known = true;
  }
  UiState& u = uiState();
  std::lock_guard<std::mutex> l(u.mu);
  u.fgExe = k.exe;
  u.fgWnd = wnd;
}

}  // namespace om
