// Registry values under HKEY_CURRENT_USER (and read-only HKEY_LOCAL_MACHINE).
#pragma once

#include <cstdint>
#include <functional>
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
// A text value of at most 65,536 bytes (a longer one is absent), up to its first zero.
std::optional<std::string> regGetString(Hive hive, const std::string& key, const std::string& name);
std::optional<uint32_t> regGetDword(Hive hive, const std::string& key, const std::string& name);
// A value as text: a text value as it is, a DWORD as its decimal text.
std::optional<std::string> regGetText(Hive hive, const std::string& key, const std::string& name);
// The names of a key's subkeys in enumeration order, at most `max` (none when
// the key cannot be opened for reading), up to the first one that cannot be read.
std::vector<std::string> regSubkeys(Hive hive, const std::string& key, size_t max);
// The enumeration behind regSubkeys: `nameAt` gives the name at an index from
// 0 up, false at the end or on a failure. It stops at the first false, so an
// error that repeats at every index ends the enumeration at once.
std::vector<std::string> subkeysUpTo(size_t max, const std::function<bool(uint32_t index, std::string& name)>& nameAt);

}  // namespace om::os
