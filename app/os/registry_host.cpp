#include "os/fake_host.h"
#include "os/registry.h"

namespace om::os {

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
  fakeos::state().reg[path(hive, key, name)] = "dword:" + std::to_string(value);
  return true;
}

bool regDelete(Hive hive, const std::string& key, const std::string& name) {
  if (fakeos::failing("regDelete")) return false;
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  fakeos::state().reg.erase(path(hive, key, name));
  return true;
}

std::optional<std::string> regGetString(Hive hive, const std::string& key, const std::string& name) {
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  auto it = fakeos::state().reg.find(path(hive, key, name));
  if (it == fakeos::state().reg.end()) return std::nullopt;
  if (it->second.rfind("dword:", 0) == 0) return it->second.substr(6);
  if (it->second.empty() || it->second.size() * 2 + 2 > 65536) return std::nullopt;
  return it->second.substr(0, it->second.find('\0'));
}

std::optional<uint32_t> regGetDword(Hive hive, const std::string& key, const std::string& name) {
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  auto it = fakeos::state().reg.find(path(hive, key, name));
  if (it == fakeos::state().reg.end() || it->second.rfind("dword:", 0) != 0) return std::nullopt;
  return uint32_t(std::stoul(it->second.substr(6)));
}

std::vector<std::string> regSubkeys(Hive hive, const std::string& key) {
  // Subkeys are the keys of stored values with one more path part.
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  std::string prefix = path(hive, key, "");
  std::vector<std::string> names;
  for (auto it = fakeos::state().reg.lower_bound(prefix); it != fakeos::state().reg.end(); ++it) {
    if (it->first.compare(0, prefix.size(), prefix) != 0) break;
    size_t slash = it->first.find('\\', prefix.size());
    if (slash == std::string::npos) continue;
    std::string sub = it->first.substr(prefix.size(), slash - prefix.size());
    if (names.empty() || names.back() != sub) names.push_back(sub);
    if (names.size() >= 5000) break;
  }
  return names;
}

}  // namespace om::os
