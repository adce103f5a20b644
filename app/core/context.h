// The game context of the UI thread: which program is in front, whether it
// has per-game settings, and what follows from that (display profile, cursor
// rule, priority boost, timer, power plan while playing, program-path
// learning, the Discord presence's game and activity).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/ui.h"

namespace om {

// Panel tab id -> the activity shown while the panel is in front.
extern const std::map<std::string, std::string> tabPhrases;

// The name of a full-screen program that is not a known non-game: its window
// title (or program name without ".exe"), at most 60 bytes of whole
// characters; "" when the window covers no monitor.
std::string fullscreenGame(uintptr_t hwnd, const std::string& exe, const std::vector<Monitor>& mons);

// The calls the step makes outside the UI thread's own state; tests put fakes in.
struct ContextServices {
  // a task off the UI thread, not waited for (the presence step: one worker, a
  // newer task replaces one that has not started)
  std::function<void(std::function<void()>)> runTask;
  std::function<void(unsigned pid, const std::string& exe)> learn;  // queued to one worker
  std::function<void(unsigned pid)> boost;
  std::function<bool(const std::optional<DispProf>&)> setDisplay;
  std::function<void(bool)> setTimer;
  // the power plan while a game is in front: switch (saving the plan in
  // effect once), put the saved one back, and the same at quit (waited for)
  std::function<void(const std::string&)> planStart;
  std::function<void()> planEnd;
  std::function<void()> planRestore;
  std::function<void(const CursorCfg&)> applyCursor;
  std::function<void()> resetCursors;
  std::function<void(const std::string& game, const std::string& phrase, const Config& cfg)> presence;
  std::function<std::vector<Monitor>()> monitors;
};
ContextServices& contextServices();

// The foreground window of the last game-context step (0 for none).
uintptr_t contextWindow();
// Puts back a power plan the step switched for a game (at quit; waits for it).
void restorePlayPlan();
// Starts the step's state afresh (tests).
void resetContext();

}  // namespace om
