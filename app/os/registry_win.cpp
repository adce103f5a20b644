#include <windows.h>

#include <algorithm>
#include <cstring>

#include "os/procs_win.h"
#include "os/registry.h"
#include "os/wide_win.h"

namespace om::os {

using win::u16;
using win::u8;

static HKEY root(Hive h) { return h == Hive::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE; }

static bool setValue(Hive hive, const std::string& key, const std::string& name, DWORD type, const void* data,
                     DWORD size) {
  auto create = WINPROC(RegCreateKeyExW);
  auto set = WINPROC(RegSetValueExW);
  auto close = WINPROC(RegCloseKey);
  if (!create || !set || !close) return false;
  HKEY k;
  if (create(root(hive), u16(key).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr) != ERROR_SUCCESS)
    return false;
  bool ok = set(k, u16(name).c_str(), 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
  close(k);
  return ok;
}

bool regSetString(Hive hive, const std::string& key, const std::string& name, const std::string& value) {
  std::wstring w = u16(value);
  return setValue(hive, key, name, REG_SZ, w.c_str(), DWORD((w.size() + 1) * sizeof(wchar_t)));
}

bool regSetDword(Hive hive, const std::string& key, const std::string& name, uint32_t value) {
  DWORD v = value;
  return setValue(hive, key, name, REG_DWORD, &v, sizeof v);
}

bool regDelete(Hive hive, const std::string& key, const std::string& name) {
  auto del = WINPROC(RegDeleteValueW);
  auto close = WINPROC(RegCloseKey);
  if (!del || !close) return false;
  HKEY k;
  LONG r = RegOpenKeyExW(root(hive), u16(key).c_str(), 0, KEY_SET_VALUE, &k);
  if (r == ERROR_FILE_NOT_FOUND) return true;
  if (r != ERROR_SUCCESS) return false;
  r = del(k, u16(name).c_str());
  close(k);
  return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND;
}

std::optional<std::string> regGetString(Hive hive, const std::string& key, const std::string& name) {
  HKEY k;
  if (RegOpenKeyExW(root(hive), u16(key).c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return std::nullopt;
  std::wstring wn = u16(name);
  DWORD type = 0, size = 0;
  std::optional<std::string> out;
  if (RegQueryValueExW(k, wn.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS && size >= 1 &&
      size <= 65536) {
    std::wstring buf(size / 2 + 1, L'\0');
    DWORD got = size;
    if (RegQueryValueExW(k, wn.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &got) == ERROR_SUCCESS) {
      if (type == REG_DWORD && got >= 4) {
        DWORD v;
        std::memcpy(&v, buf.data(), 4);
        out = std::to_string(v);
      } else {
        buf.resize(wcsnlen(buf.c_str(), std::min<size_t>(buf.size(), got / 2 + 1)));
        out = u8(buf);
      }
    }
  }
  RegCloseKey(k);
  return out;
}

std::vector<std::string> regSubkeys(Hive hive, const std::string& key) {
  std::vector<std::string> names;
  HKEY k;
  if (RegOpenKeyExW(root(hive), u16(key).c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return names;
  wchar_t buf[256];
  for (DWORD i = 0; i < 5000; i++) {
    DWORD n = 256;
    if (RegEnumKeyExW(k, i, buf, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.push_back(u8(std::wstring_view(buf, n)));
  }
  RegCloseKey(k);
  return names;
}

std::optional<uint32_t> regGetDword(Hive hive, const std::string& key, const std::string& name) {
  DWORD v = 0, size = sizeof v;
  if (RegGetValueW(root(hive), u16(key).c_str(), u16(name).c_str(), RRF_RT_REG_DWORD, nullptr, &v, &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  return v;
}

}  // namespace om::os
