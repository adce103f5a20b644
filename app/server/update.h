// The self-updater: the update state shown to the page, the checks, the
// version comparison, the install with its file swap and restart, and the
// removal of the file a swap leaves behind.
//
// An update is installed only when the service's reply carries a signature
// (`sig`, 128 hexadecimal digits) made by the release key over
// "TALMERIC-Ombrel-update\n" + version + "\n" + sha256 + "\n", checked against
// the public key built into the program, and the download's SHA-256 equals
// that signed digest; updates come only from the built-in service (or a
// loopback address, for tests).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace om {

// {"current","latest","message","notes","status"} under the update lock.
Json updatePublic();
// Replaces status and message.
void updSet(const std::string& status, const std::string& message);
// The Discord application id from the last check that gave a valid one.
std::string discordID();

// A version text as numbers part by part ("1.10" > "1.9", "2.0" > "1.8.3");
// a part that is not a number counts 0 and trailing zero parts are dropped,
// so the results compare with < and ==.
std::vector<uint32_t> verNum(std::string_view version);

// One check; forced for the panel and the tray, not for the worker.
void checkUpdate(bool forced);
// One install attempt (a second one at the same time returns at once).
void installUpdate();
// Removes the ".old" program file a swap left behind.
void cleanOldExe();
// Forgets the linked account when the service rejects the token it was sent.
void checkLinkedAccount();
// The background worker; never returns.
void updater();

// The message the release key signs for a version and its SHA-256.
std::string updateMessage(const std::string& version, const std::string& sha256);

// ---- test hooks ----------------------------------------------------------
// Trusts one more public key (tests sign with a key of their own).
void trustUpdateKeyForTests(const uint8_t pub[32]);
// The program file the updater replaces (default: selfExe()).
extern std::string gUpdateExe;
// Renames files during the swap (default: os::renamePath).
extern std::function<bool(const std::string&, const std::string&)> gUpdateRename;
// Ends the process after the restarted copy started (default: exit code 0 at once).
extern std::function<void()> gUpdateExit;
// Milliseconds waited before the restart and between clean-up attempts.
extern int gUpdateRestartMs, gCleanRetryMs;

}  // namespace om
