// Stand-in frame loop until the UI thread lands: waits for the quit signal.
#include "core/ui.h"

#include <condition_variable>
#include <deque>

namespace om {

namespace {
std::mutex gMu;
std::condition_variable gCv;
bool gQuit = false;
std::deque<std::string> gActions;
std::deque<int> gTray;
}  // namespace

UiState& uiState() {
  static UiState s;
  return s;
}

void flash(const std::string& text, uint32_t col) {
  UiState& s = uiState();
  std::lock_guard<std::mutex> l(s.mu);
  s.toast = {text, col, std::chrono::steady_clock::now()};
}

bool sendAction(const std::string& action) {
  std::lock_guard<std::mutex> l(gMu);
  if (gActions.size() >= 8) return false;
  gActions.push_back(action);
  return true;
}

bool sendTrayCmd(int cmd) {
  std::lock_guard<std::mutex> l(gMu);
  if (gTray.size() >= 8) return false;
  gTray.push_back(cmd);
  return true;
}

void ui() {
  std::unique_lock<std::mutex> l(gMu);
  gCv.wait(l, [] { return gQuit; });
}

void closeQuitSignal() {
  std::lock_guard<std::mutex> l(gMu);
  gQuit = true;
  gCv.notify_all();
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

}  // namespace om
