/*
 * Reads, writes and deletes registry values and lists subkeys through the wide Windows calls. Both
 * setters go through setValue, which opens or creates the key, writes and closes it again. Texts
 * holding a zero character are refused before any registry call, because Windows would stop at the
 * zero and act on another key, name or value. regGetText builds on the two typed getters, and
 * regSubkeys hands the stepping to subkeysUpTo.
 */
#include <windows.h>

#include "os/procs_win.h"
#include "os/registry.h"
#include "os/wide_win.h"

namespace om::os {

using win::hasZero;
using win::u16;
using win::u8;

static HKEY root(Hive h) { return h == Hive::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE; }

// Opens the key with only the right to set values, creating it if absent. The size is in bytes,
// and the data must match the given type.
static bool setValue(Hive hive, const std::string& key, const std::string& name, DWORD type, const void* data,
                     DWORD size) {
  auto create = WINPROC(RegCreateKeyExW);
  auto set = WINPROC(RegSetValueExW);
  auto close = WINPROC(RegCloseKey);
  if (!create || !set || !close || hasZero(key) || hasZero(name)) return false;
  HKEY k;
  if (create(root(hive), u16(key).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr) != ERROR_SUCCESS)
    return false;
  bool ok = set(k, u16(name).c_str(), 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
  close(k);
  return ok;
}

bool regSetString(Hive hive, const std::string& key, const std::string& name, const std::string& value) {
  if (hasZero(value)) return false;
  std::wstring w = u16(value);
  // The size of a REG_SZ counts bytes and includes the ending zero: "ab" is (2 + 1) * 2 = 6 bytes.
  return setValue(hive, key, name, REG_SZ, w.c_str(), DWORD((w.size() + 1) * sizeof(wchar_t)));
}

bool regSetDword(Hive hive, const std::string& key, const std::string& name, uint32_t value) {
  DWORD v = value;
  return setValue(hive, key, name, REG_DWORD, &v, sizeof v);
}

bool regDelete(Hive hive, const std::string& key, const std::string& name) {
  auto del = WINPROC(RegDeleteValueW);
  auto close = WINPROC(RegCloseKey);
  if (!del || !close || hasZero(key) || hasZero(name)) return false;
  HKEY k;
  LONG r = RegOpenKeyExW(root(hive), u16(key).c_str(), 0, KEY_SET_VALUE, &k);
  // Without the key the value cannot exist either, so there is nothing left to delete.
  if (r == ERROR_FILE_NOT_FOUND) return true;
  if (r != ERROR_SUCCESS) return false;
  r = del(k, u16(name).c_str());
  close(k);
  return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND;
}

std::optional<std::string> regGetString(Hive hive, const std::string& key, const std::string& name) {
  constexpr DWORD kMaxBytes = 65536;
  if (hasZero(key) || hasZero(name)) return std::nullopt;
  DWORD type = 0, size = 0;
  std::wstring wk = u16(key), wn = u16(name);
  // Expandable texts are accepted too but returned as stored, so %TEMP% stays %TEMP%.
  const DWORD flags = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
  // This first call has no buffer and only measures; a missing value, another type or an oversized
  // text ends here.
  if (RegGetValueW(root(hive), wk.c_str(), wn.c_str(), flags, &type, nullptr, &size) != ERROR_SUCCESS ||
      size < 1 || size > kMaxBytes)
    return std::nullopt;
  // One character more than measured: 10 bytes give 10 / 2 + 1 = 6 characters, so the second call
  // is offered 12 bytes. If the value has outgrown that meanwhile, the call fails and the value is
  // reported as absent.
  std::wstring buf(size / sizeof(wchar_t) + 1, L'\0');
  size = DWORD(buf.size() * sizeof(wchar_t));
  if (RegGetValueW(root(hive), wk.c_str(), wn.c_str(), flags, &type, buf.data(), &size) != ERROR_SUCCESS)
    return std::nullopt;
  // Drops the ending zero and the spare room behind it.
  buf.resize(wcsnlen(buf.c_str(), buf.size()));
  return u8(buf);
}

std::optional<uint32_t> regGetDword(Hive hive, const std::string& key, const std::string& name) {
  DWORD v = 0, size = sizeof v;
  if (hasZero(key) || hasZero(name)) return std::nullopt;
  if (RegGetValueW(root(hive), u16(key).c_str(), u16(name).c_str(), RRF_RT_REG_DWORD, nullptr, &v, &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  return v;
}

}  // namespace om::os

namespace om::os {

std::optional<std::string> regGetText(Hive hive, const std::string& key, const std::string& name) {
  // The text getter refuses a DWORD by its type, so such a value falls through to the second
  // getter; other types give nothing.
  if (auto s = regGetString(hive, key, name)) return s;
  if (auto d = regGetDword(hive, key, name)) return std::to_string(*d);
  return std::nullopt;
}

std::vector<std::string> regSubkeys(Hive hive, const std::string& key, size_t max) {
  HKEY k;
  std::wstring wk = u16(key);
  if (hasZero(key) || RegOpenKeyExW(root(hive), wk.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return {};
  wchar_t name[256];  // key names are at most 255 characters
  auto out = subkeysUpTo(max, [&](uint32_t i, std::string& sub) {
    // Set anew for each index, because the call replaces the capacity with the length of the name
    // it returned.
    DWORD len = 256;
    if (RegEnumKeyExW(k, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return false;
    sub = u8(std::wstring_view(name, len));
    return true;
  });
  // The lambda uses the key handle, so it may be closed only after the enumeration has returned.
  RegCloseKey(k);
  return out;
}

}  // namespace om::os
