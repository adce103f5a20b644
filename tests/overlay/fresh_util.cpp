/*
 * Resets the fake platform twice, the second time to wipe calls recorded by resetCursors, and
 * loads settings from a temporary APPDATA folder.
 */
#include <cstdlib>

#include "core/services.h"
#include "core/store.h"
#include "fakeos.h"
#include "overlay/display.h"
#include "overlay/fresh.h"
#include "tempfiles.h"

namespace om::test {

void freshDisplay() {
  setenv("APPDATA", testfs::tempDir("display").c_str(), 1);
  fakeos::reset();
  resetDisplayForTests();
  resetCursors();
  setGameCursorNormal(false);
  fakeos::reset();
  loadConfig();
}

}  // namespace om::test
