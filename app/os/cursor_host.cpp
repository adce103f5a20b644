/*
 * Keeps cursors as records in the shared fake state, so a test can see what was made, installed,
 * freed and reset.
 */
#include "os/cursor.h"
#include "os/fake_host.h"

namespace om::os {

// A cursor handle is its index in the fake's list + 1.
Cursor makeCursor(const std::vector<uint8_t>& rgba, int w, int h, int hotX, int hotY) {
  // failing() locks the same non-recursive mutex, so it has to run before the lock below is taken.
  if (fakeos::failing("makeCursor") || w <= 0 || h <= 0 || rgba.size() != size_t(w) * size_t(h) * 4) return nullptr;
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  auto& list = fakeos::state().disp.cursors;
  list.push_back({w, h, hotX, hotY, rgba});
  return reinterpret_cast<Cursor>(uintptr_t(list.size()));
}

bool setSystemCursor(Cursor c, int id) {
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  auto& d = fakeos::state().disp;
  if (!c) return false;
  if (d.refuseIds.count(id)) {
    // A refused handle counts as freed here, so the caller must not pass it to freeCursor as well.
    d.cursorsFreed++;
    return false;
  }
  d.installed[id] = int(reinterpret_cast<uintptr_t>(c));
  return true;
}

void freeCursor(Cursor c) {
  if (!c) return;
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  // Only the count changes; erasing the record would shift the handles of later cursors.
  fakeos::state().disp.cursorsFreed++;
}

bool resetSystemCursors() {
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  auto& d = fakeos::state().disp;
  d.cursorResets++;
  if (d.resetFails) return false;
  d.installed.clear();
  return true;
}

}  // namespace om::os
