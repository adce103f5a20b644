/*
 * Keeps a fake registry in one map from full path to text, guarded by the state's mutex. Both
 * value types share that map: a DWORD is stored as its decimal text behind the mark "dword:", and
 * the getters tell the types apart by that mark. Keys have no entries of their own, so regSubkeys
 * derives them from the paths of the values.
 */
#include "os/fake_host.h"
#include "os/registry.h"

namespace om::os {

// The map key for a value: CurrentUser, Software\App and Run give HKCU\Software\App\Run.
static std::string path(Hive h, const std::string& key, const std::string& name) {
  return std::string(h == Hive::CurrentUser ? "HKCU\\" : "HKLM\\") + key + "\\" + name;
}

bool regSetString(Hive hive, const std::string& key, const std::string& name, const std::string& value) {
  if (fakeos::failing("regSet")) return false;
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  fakeos::state().reg[path(hive, key, name)] = value;
  return true;
}

bool regSetDword(Hive hive, const std::string& key, const std::string& name, uint32_t value) {
  if (fakeos::failing("regSet")) return false;
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  // The value 5 is stored as dword:5; regGetDword and regGetText skip those six mark characters to
  // get the 5 back.
  fakeos::state().reg[path(hive, key, name)] = "dword:" + std::to_string(value);
  return true;
}

bool regDelete(Hive hive, const std::string& key, const std::string& name) {
  if (fakeos::failing("regDelete")) return false;
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  // Erasing an absent entry does nothing, so a missing value also counts as deleted.
  fakeos::state().reg.erase(path(hive, key, name));
  return true;
}

std::optional<std::string> regGetString(Hive hive, const std::string& key, const std::string& name) {
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  auto it = fakeos::state().reg.find(path(hive, key, name));
  // A DWORD is absent for this getter, as a value of another type; regGetText is the one that
  // accepts both.
  if (it == fakeos::state().reg.end() || it->second.rfind("dword:", 0) == 0) return std::nullopt;
  return it->second;
}

std::optional<uint32_t> regGetDword(Hive hive, const std::string& key, const std::string& name) {
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  auto it = fakeos::state().reg.find(path(hive, key, name));
  if (it == fakeos::state().reg.end() || it->second.rfind("dword:", 0) != 0) return std::nullopt;
  return uint32_t(std::stoul(it->second.substr(6)));
}

}  // namespace om::os

namespace om::os {

std::optional<std::string> regGetText(Hive hive, const std::string& key, const std::string& name) {
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  auto it = fakeos::state().reg.find(path(hive, key, name));
  if (it == fakeos::state().reg.end()) return std::nullopt;
  if (it->second.rfind("dword:", 0) == 0) return it->second.substr(6);
  return it->second;
}

// A subkey exists in the fake while some value lives under it. A test makes
// the name at index i unreadable with the failing call "regSubkeys:" + i.
std::vector<std::string> regSubkeys(Hive hive, const std::string& key, size_t max) {
  std::vector<std::string> all;
  std::string prefix = path(hive, key, "");
  {
    std::lock_guard<std::mutex> l(fakeos::state().mu);
    auto& reg = fakeos::state().reg;
    // The map is sorted, so the paths with this prefix stand together: the scan starts at the
    // first and stops at the first that differs.
    for (auto it = reg.lower_bound(prefix); it != reg.end(); ++it) {
      if (it->first.compare(0, prefix.size(), prefix) != 0) break;
      size_t cut = it->first.find('\\', prefix.size());
      if (cut == std::string::npos) continue;  // a value of the key itself
      std::string sub = it->first.substr(prefix.size(), cut - prefix.size());
      // Paths through one subkey are neighbours, so comparing with the last name is enough to
      // avoid duplicates. Under the prefix, A\x, A\B\y and C\z give A and C.
      if (all.empty() || all.back() != sub) all.push_back(sub);
    }
  }
  // The lock is released by now and the lambda works on the local list. With three subkeys and
  // index 1 made to fail, only the first is returned.
  return subkeysUpTo(max, [&](uint32_t i, std::string& sub) {
    if (i >= all.size() || fakeos::failing(("regSubkeys:" + std::to_string(i)).c_str())) return false;
    sub = all[i];
    return true;
  });
}

}  // namespace om::os
