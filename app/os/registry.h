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
// A text value up to its first zero (environment references are not
// expanded); a REG_DWORD value as its decimal text. Nothing when the value is
// missing, empty of data or larger than 65,536 bytes.
std::optional<std::string> regGetString(Hive hive, const std::string& key, const std::string& name);
std::optional<uint32_t> regGetDword(Hive hive, const std::string& key, const std::string& name);

// The names of a key's subkeys in index order, at most 5000; stops at the
// first index that cannot be read. Empty when the key is missing.
std::vector<std::string> regSubkeys(Hive hive, const std::string& key);

}  // namespace om::os
