// Registry values under HKEY_CURRENT_USER (and read-only HKEY_LOCAL_MACHINE).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace om::os {

enum class Hive { CurrentUser, LocalMachine };

// Writes a text value (REG_SZ), creating the key when needed.
bool regSetString(Hive hive, const std::string& key, const std::string& name, const std::string& value);
// Writes a 32-bit value (REG_DWORD), creating the key when needed.
bool regSetDword(Hive hive, const std::string& key, const std::string& name, uint32_t value);
// Deletes a value; true also when it did not exist.
bool regDelete(Hive hive, const std::string& key, const std::string& name);
std::optional<std::string> regGetString(Hive hive, const std::string& key, const std::string& name);
std::optional<uint32_t> regGetDword(Hive hive, const std::string& key, const std::string& name);

}  // namespace om::os
