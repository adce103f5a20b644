/*
 * Answers icon requests from the fake's table, under its lock.
 */
#include "os/fake_host.h"
#include "os/icon.h"

namespace om::os {

bool exeIconBGRA(const std::string& path, int size, std::vector<uint8_t>& bgra) {
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  auto it = fakeos::state().icons.find(path);
  // Sizes are not scaled: a 32 x 32 request needs exactly 4096 stored bytes.
  if (it == fakeos::state().icons.end() || it->second.size() != size_t(size) * size_t(size) * 4) return false;
  bgra = it->second;
  return true;
}

}  // namespace om::os
