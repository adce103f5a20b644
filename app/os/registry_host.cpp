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
