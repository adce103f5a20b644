/*
 * Holds a list of game windows and posts them activation messages while another window is in
 * front. Windows enter by hand through toggleKeep, or through keepRunningStep, which gives
 * keepTick the front window and the programs marked to be kept in the settings. The list is
 * guarded by gKeepMu, and keepList removes closed windows before it copies it.
 */
#include "games/keep.h"
#include "games/nongame.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "base/lower.h"
#include "core/frame_hooks.h"
#include "core/services.h"
#include "core/ui.h"
#include "os/foreground.h"
#include "os/proclist.h"
#include "os/winmsg.h"

namespace om {

namespace {

std::mutex gKeepMu;
std::vector<KeptWindow> gKept;  // in the order they were added; a handle at most once

std::string exeOfWindow(uintptr_t h) {
  uint32_t pid = os::windowPid(h);
  return pid ? lowerText(os::exeOfPid(pid)) : "";
}

}  // namespace

bool nonGameExe(std::string_view exe) { return nonGameExes.count(std::string(exe)) > 0; }

// ok stays false for no window, one of our own, an unknown program or a known non-game. Otherwise
// the list has changed, and on tells whether the window is now kept.
KeepToggle toggleKeepOf(uintptr_t wnd) {
  KeepToggle r;
  if (!wnd) return r;
  uint32_t pid = os::windowPid(wnd);
  if (pid == os::ownPid()) return r;
  r.exe = pid ? lowerText(os::exeOfPid(pid)) : "";
  if (r.exe.empty() || nonGameExe(r.exe)) return r;
  r.ok = true;
  std::lock_guard<std::mutex> l(gKeepMu);
  auto it = std::find_if(gKept.begin(), gKept.end(), [&](const KeptWindow& k) { return k.hwnd == wnd; });
  if (it != gKept.end()) {
    gKept.erase(it);
  } else {
    gKept.push_back({wnd, r.exe});
    r.on = true;
  }
  return r;
}

KeepToggle toggleKeep() {
  uintptr_t wnd;
  {
    UiState& u = uiState();
    // Released before toggleKeepOf runs, so the UI lock is not held while gKeepMu is taken.
    std::lock_guard<std::mutex> l(u.mu);
    wnd = u.fgWnd;
  }
  return toggleKeepOf(wnd);
}

std::vector<KeptWindow> keepList() {
  std::lock_guard<std::mutex> l(gKeepMu);
  std::erase_if(gKept, [](const KeptWindow& k) { return !os::windowExists(k.hwnd); });
  return gKept;
}

// Drops each window of the program. One still listed in the settings comes back when keepTick next
// sees it in front.
void unkeep(const std::string& exe) {
  std::lock_guard<std::mutex> l(gKeepMu);
  std::erase_if(gKept, [&](const KeptWindow& k) { return k.exe == exe; });
}

void keepTick(uintptr_t fg, const std::vector<std::string>& names) {
  if (fg && !names.empty()) {
    std::string exe = exeOfWindow(fg);
    // exe is lower case, so the names must be too or they will not match.
    if (!exe.empty() && std::find(names.begin(), names.end(), exe) != names.end()) {
      std::lock_guard<std::mutex> l(gKeepMu);
      bool there = std::any_of(gKept.begin(), gKept.end(), [&](const KeptWindow& k) { return k.hwnd == fg; });
      if (!there) gKept.push_back({fg, exe});
    }
  }
  // Iterates over a copy, so gKeepMu is free while the messages are posted.
  for (const KeptWindow& k : keepList()) {
    if (k.hwnd == fg) continue;
    // In all three messages a wParam of 1 means "active".
    os::postMessageTo(k.hwnd, 0x1C, 1, 0);  // WM_ACTIVATEAPP
    os::postMessageTo(k.hwnd, 0x86, 1, 0);  // WM_NCACTIVATE
    os::postMessageTo(k.hwnd, 0x06, 1, 0);  // WM_ACTIVATE
  }
}

void keepRunningStep(Frame& f) {
  std::vector<std::string> names;
  for (const auto& [exe, g] : f.cfg->games)
    if (g.keep && !g.off) names.push_back(exe);
  uintptr_t fg;
  {
    UiState& u = uiState();
    std::lock_guard<std::mutex> l(u.mu);
    fg = u.fgWnd;
  }
  keepTick(fg, names);
}

}  // namespace om
