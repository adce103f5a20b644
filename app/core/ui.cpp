/*
 * Holds the shared state and the two bounded queues through which other threads reach the UI
 * thread. Senders append under gQMu and return without waiting for the command to run; the take
 * functions hand out the oldest entry, or nothing when the queue is empty. The state record has
 * its own lock, so queue traffic does not hold up access to the state.
 */
#include "core/ui.h"

#include <deque>
#include <optional>

#include "core/frame.h"

namespace om {

// Built on first use, which the language makes thread-safe. The reference comes back unlocked:
// callers take `mu` themselves.
UiState& uiState() {
  static UiState s;
  return s;
}

void flash(const std::string& text, uint32_t col) {
  UiState& s = uiState();
  std::lock_guard<std::mutex> l(s.mu);
  s.toast = {text, col, std::chrono::steady_clock::now()};
}

void setNotice(const std::string& text) {
  UiState& s = uiState();
  std::lock_guard<std::mutex> l(s.mu);
  s.notice = text;
}

void setHudStartNow() {
  UiState& s = uiState();
  std::lock_guard<std::mutex> l(s.mu);
  s.hudStart = std::chrono::system_clock::now();
}

// ---- the queues ------------------------------------------------------------

namespace {
// Counts for each queue separately. A full queue refuses the new entry and keeps the older ones.
constexpr size_t kQueueRoom = 8;

std::mutex gQMu;
std::deque<std::string> gActions;
std::deque<int> gTray;
// Stays true once set, until resetUiQueues clears it.
bool gQuit = false;
}  // namespace

bool sendAction(const std::string& action) {
  std::lock_guard<std::mutex> l(gQMu);
  if (gActions.size() >= kQueueRoom) return false;
  gActions.push_back(action);
  return true;
}

bool sendTrayCmd(int cmd) {
  std::lock_guard<std::mutex> l(gQMu);
  if (gTray.size() >= kQueueRoom) return false;
  gTray.push_back(cmd);
  return true;
}

void closeQuitSignal() {
  std::lock_guard<std::mutex> l(gQMu);
  gQuit = true;
}

bool quitClosed() {
  std::lock_guard<std::mutex> l(gQMu);
  return gQuit;
}

std::optional<int> takeTrayCmd() {
  std::lock_guard<std::mutex> l(gQMu);
  if (gTray.empty()) return std::nullopt;
  int c = gTray.front();
  gTray.pop_front();
  return c;
}

std::optional<std::string> takeAction() {
  std::lock_guard<std::mutex> l(gQMu);
  if (gActions.empty()) return std::nullopt;
  std::string a = std::move(gActions.front());
  gActions.pop_front();
  return a;
}

bool trayWaiting() {
  std::lock_guard<std::mutex> l(gQMu);
  return !gTray.empty();
}

void resetUiQueues() {
  std::lock_guard<std::mutex> l(gQMu);
  gActions.clear();
  gTray.clear();
  gQuit = false;
}

}  // namespace om
