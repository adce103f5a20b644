/*
 * Gives tests a clean start in one settings folder per process, emptied on each call before the
 * config is loaded, and steps the UI loop on a hand-moved clock.
 */
#include "core/ui_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/frame.h"
#include "core/store.h"
#include "fakeos.h"

namespace om::test {

void freshUi() {
  static std::string dir = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "ombrel-ui-XXXXXX").string();
    std::string d = mkdtemp(tmpl.data());
    setenv("XDG_CONFIG_HOME", d.c_str(), 1);
    return d;
  }();
  // Other tests point APPDATA elsewhere; it wins over XDG_CONFIG_HOME.
  setenv("APPDATA", dir.c_str(), 1);
  std::filesystem::remove_all(std::filesystem::path(dir) / "TALMERIC Ombrel");
  fakeos::reset();
  resetUiQueues();
  loadConfig();
}

FrameLoop::FrameLoop() {
  // The clock reads this object's own t, so the loop is tied to its address.
  u.clock = [this] { return t; };
  u.pickTray = [] { return true; };
  uiStart(u);
}

void FrameLoop::frame(std::set<int> keys, UiClock::duration step) {
  fakeos::desk([&](fakeos::Desktop& d) { d.keysDown = keys; });
  t += step;
  // A failed ASSERT leaves only frame(); the calling test runs on.
  ASSERT_TRUE(uiFrame(u, waitMs));
}

}  // namespace om::test
