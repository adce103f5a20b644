// The UI thread: the overlay windows, the tray window and the frame loop, and
// the four ways other threads reach it: `uiState`, `flash`, `actionQueue` and
// `trayCmds`, and the quit signal.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/config.h"

namespace om {

struct Monitor {
  int X = 0, Y = 0, W = 0, H = 0;
  bool Primary = false;
};

struct Toast {
  std::string text;
  uint32_t col = 0;  // 0xRRGGBB
  std::chrono::steady_clock::time_point at{};
};

// The record shared with the UI thread. Every read and write of a field takes
// `mu`; status functions called while it is held never block on I/O.
struct UiState {
  std::mutex mu;
  std::string fgExe;       // lower-case program file name of the foreground window
  uintptr_t fgWnd = 0;     // the foreground window handle of the last game-context step
  bool bright = false;     // brightness boost on
  bool zoomWanted = false; // lens wanted by its key (UI thread only)
  bool panic = false;      // everything hidden
  std::string profileExe;  // fgExe when it has a games entry that is not off
  std::string notice;      // one-shot notice for the panel; the status route clears it
  std::vector<Monitor> monitors;
  std::chrono::system_clock::time_point hudStart{};
  std::string dispManual;  // display profile chosen by key or panel test
  std::string panelTab;    // the panel's open tab (shorter than 20 bytes)
  std::chrono::steady_clock::time_point tabTime{};
  std::shared_ptr<const DispProf> dispPreview;  // unsaved profile under test
  Toast toast;
  bool cursorReapply = false;
};

UiState& uiState();

// Shows a toast of text in a 0xRRGGBB colour for 1.8 s; any thread; the newest
// replaces the older. Never call it while holding a lock a status function takes.
void flash(const std::string& text, uint32_t col);

// Queues an action text for the UI thread; dropped when 8 are waiting.
bool sendAction(const std::string& action);
// Queues a tray command (1 panel, 2 crosshair, 3 updates, 9 quit); dropped when 8 are waiting.
bool sendTrayCmd(int cmd);

// Runs the UI thread on the calling thread until the user quits.
void ui();
// Ends the UI thread's loop (closed at most once; later calls do nothing).
void closeQuitSignal();
// Sets the one-shot notice shown by the panel (under the UI state lock).
void setNotice(const std::string& text);
// Sets the HUD session timer's origin to now.
void setHudStartNow();

}  // namespace om

OM_FIELDS(om::Monitor, OM_F(X), OM_F(Y), OM_F(W), OM_F(H), OM_F(Primary))
