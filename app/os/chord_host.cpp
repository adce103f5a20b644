/*
 * Records chords in a mutex-guarded list instead of pressing keys, so `pressChord` on one thread
 * can be checked through `pressed` on another.
 */
#include <mutex>

#include "os/chord.h"
#include "os/chord_host.h"

namespace om::fakechord {
namespace {
std::mutex gMu;
std::vector<std::vector<uint8_t>> gPressed;
}  // namespace
std::vector<std::vector<uint8_t>> pressed() {
  std::lock_guard<std::mutex> l(gMu);
  // The copy is finished before the lock is let go.
  return gPressed;
}
void record(const std::vector<uint8_t>& vks) {
  std::lock_guard<std::mutex> l(gMu);
  gPressed.push_back(vks);
}
}  // namespace om::fakechord

namespace om::os {
void pressChord(const std::vector<uint8_t>& vks) { fakechord::record(vks); }
}  // namespace om::os
