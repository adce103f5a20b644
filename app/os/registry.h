// Registry values under HKEY_CURRENT_USER (and read-only HKEY_LOCAL_MACHINE).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
// A value as text: a text value as it is, a DWORD as its decimal text.
std::optional<std::string> regGetText(Hive hive, const std::string& key, const std::string& name);
// The names of a key's subkeys in enumeration order, at most `max` (none when
// the key cannot be opened for reading).
std::vector<std::string> regSubkeys(Hive hive, const std::string& key, size_t max);

}  // namespace om::os
