#include "core/ui.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace om {

namespace {
std::mutex gMu;
std::condition_variable gCv;
bool gQuit = false;
std::string gNotice;
std::chrono::system_clock::time_point gHudStart;
}  // namespace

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
  std::lock_guard<std::mutex> l(gMu);
  gNotice = text;
}

void setHudStartNow() {
  std::lock_guard<std::mutex> l(gMu);
  gHudStart = std::chrono::system_clock::now();
}

}  // namespace om
