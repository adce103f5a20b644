/*
 * Collects names by rising index; the limit is tested first, so a max of 0 never calls nameAt.
 */
#include "os/registry.h"

namespace om::os {

std::vector<std::string> subkeysUpTo(size_t max, const std::function<bool(uint32_t, std::string&)>& nameAt) {
  std::vector<std::string> out;
  std::string name;
  for (uint32_t i = 0; out.size() < max && nameAt(i, name); i++) out.push_back(name);
  return out;
}

}  // namespace om::os
