// The UI thread's frame loop, apart from the platform: the periodic-step
// table, what one frame's steps share, and the loop's start, frame and exit.
// ui() (ui.cpp) drives it with the real clock; tests drive it with a fake one.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/store.h"
#include "core/ui.h"
#include "os/window.h"

namespace om {

using UiClock = std::chrono::steady_clock;

// Steps that run on their own interval, measured against the frame's one
// clock reading.
enum class Step { Monitors, GameContext, Presence, KeepRunning, SfxKeepAlive, Voice, Topmost, Count };

// Each step runs when strictly more than its interval has passed since its own
// last run. A step that never ran is due at once, so every step runs in the
// first frame.
struct Periodic {
  struct Row {
    UiClock::duration every{};
    bool ran = false;
    UiClock::time_point last{};
  };
  std::array<Row, size_t(Step::Count)> rows;
  Periodic();
  // True (and the step's last run set to now) when the step is due.
  bool due(Step s, UiClock::time_point now);
  // Makes the step due in the next frame.
  void rerun(Step s);
};

// The eight overlay windows, bottom to top in their topmost order: dim, lens,
// crosshair, badge, toast, HUD info, keys, notes.
struct Overlays {
  os::Window cross = nullptr, scope = nullptr, dim = nullptr, mic = nullptr, toast = nullptr, hud = nullptr,
             keys = nullptr, notes = nullptr;
};

// What the steps of one frame share. The hooks of frame_hooks.h get it.
struct Frame {
  UiClock::time_point now;  // the frame's one clock reading
  Snapshot cfg;             // read at the start of the frame
  Snapshot drawCfg;         // read again just before composing
  Monitor mon;              // the monitor of the settings key `monitor`, else the primary
  Overlays* wins = nullptr;
  Periodic* steps = nullptr;
  bool fast = false;  // set by the composition while the lens or the fire animation runs
  bool keysNew = true;  // a key may answer otherwise than in the last frame (os::keyFrame)

  bool due(Step s) { return steps->due(s, now); }
  void rerun(Step s) { steps->rerun(s); }
};

// The UI thread's own state between frames.
struct UiLoop {
  std::function<UiClock::time_point()> clock = [] { return UiClock::now(); };
  // Picks between a waiting tray command (true) and the closed quit signal.
  std::function<bool()> pickTray;
  Overlays wins;
  Periodic steps;
  Frame frame;
  std::vector<Monitor> mons;  // the last monitor list, primary first
  os::FrameTimer timer;       // what ui() waits on between frames
  unsigned shown = 0;         // the overlays shown at the end of the last frame (raiseOverlays' bits)
  bool started = false;
};

// Makes the windows, the tray and the frame timer, publishes the monitors.
void uiStart(UiLoop& u);
// Runs one frame. False when the loop is to end (quit taken); otherwise
// waitMs is how long to wait before the next frame (4 or 8 ms).
bool uiFrame(UiLoop& u, int& waitMs);
// Leaves: the lens's mouse speed, the brightness boost, the tray icon, the frame timer.
void uiExit(UiLoop& u);

// The monitors, primary first and never empty.
std::vector<Monitor> monitors();

// The queues as the UI thread sees them: at most one item each, never waiting.
std::optional<int> takeTrayCmd();
std::optional<std::string> takeAction();
bool quitClosed();
bool trayWaiting();
// Forgets every queued item and reopens the quit signal (tests only).
void resetUiQueues();

}  // namespace om
