// The start-with-Windows value of the current user.
#include "core/services.h"
#include "os/registry.h"

namespace om {

namespace {
constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
}

// The second registry call stands before "&& ok", so it is made even when the first delete failed.
// The quotes keep a path with spaces in one piece.
bool setStartup(bool on, const std::string& exe) {
  using os::Hive;
  bool ok = os::regDelete(Hive::CurrentUser, kRunKey, "TALMERIC Overlay");
  if (on) return os::regSetString(Hive::CurrentUser, kRunKey, "TALMERIC Ombrel", "\"" + exe + "\" --tray") && ok;
  return os::regDelete(Hive::CurrentUser, kRunKey, "TALMERIC Ombrel") && ok;
}

}  // namespace om
