// Performance switches: the power plan (also while a game is in front), the
// 1 ms timer, Game Mode, mouse acceleration, the state read-out and the
// temporary folder's clean-up. `setTimer` is declared in core/services.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/json.h"

namespace om {

inline constexpr const char* kPlanBalanced = "381b4222-f694-41f0-9685-ff5bb260df2e";
inline constexpr const char* kPlanHigh = "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c";
inline constexpr const char* kPlanUltimate = "e9a42b02-d5df-448d-aa00-03f14749eb61";
// Our own copy of the Ultimate Performance template, made once under this
// GUID, so it is found again in any display language.
inline constexpr const char* kPlanUltimateCopy = "5d7a3e1c-9b4f-4c2e-8a61-0f3b7c9d2e84";
inline constexpr const char* kPlanFailed = "Windows didn't switch the power plan.";

// The first GUID (8-4-4-4-12 hex digits) in a text, lower-cased; "" when none.
std::string firstGuid(std::string_view text);

std::string activePlan();
// The whole output of "powercfg /list", lower-cased.
std::string planList();
std::string planName(const std::string& guid);
// The friendly name of a plan in a plan list.
std::string planNameIn(const std::string& list, const std::string& guid);
// "" on success (also for an unknown name), else kPlanFailed.
std::string setPlan(const std::string& name);

// The play plan: a game came in front (saves the active plan once, then
// switches to `plan` on a task of its own) or left (restores the saved one).
void gamePlanStart(const std::string& plan);
void gamePlanEnd();
// At exit: a plan still saved for a game is put back (waited for).
void restoreGamePlan();

void setGameMode(bool on);
void setMouseAccel(bool on);
bool timerHeld();

// The state object for the performance pane.
nlohmann::json perfState();
// MiB in the temporary folder (measured at most once a minute).
int64_t tempSize();
struct TempClean {
  int64_t mib = 0;
  int64_t files = 0;
};
TempClean cleanTemp();
// Whether a folder may be cleaned: the system's own temporary folder.
bool cleanableTemp(const std::string& dir);

}  // namespace om
