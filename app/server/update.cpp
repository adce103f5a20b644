/*
 * Finds, checks and installs new versions of the program. updater calls checkUpdate in a loop;
 * that stores the service's offer in the shared UpdState, verifies its signature and, when
 * allowed, calls installUpdate on the same thread. installUpdate copies the offer, checks it
 * again, downloads to a file beside the program, swaps the files by renaming and starts the new
 * copy. updatePublic reports the progress from UpdState, whose mutex is held just for copying
 * fields, not during requests or file work. cleanOldExe removes the file that a swap leaves
 * behind.
 */
#include "server/update.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/crosshair.h"
#include "base/ed25519.h"
#include "core/frame_hooks.h"
#include "core/services.h"
#include "base/sha2.h"
#include "core/startup.h"
#include "core/store.h"
#include "core/tray.h"
#include "os/fileout.h"
#include "os/files.h"
#include "os/http.h"
#include "os/process.h"
#include "server/site.h"
#include "base/weburl.h"

namespace om {

extern const uint8_t kReleaseKey[32];

// Empty means the path of the running program (see exePath).
std::string gUpdateExe;
std::function<bool(const std::string&, const std::string&)> gUpdateRename = os::renamePath;
// _Exit runs no destructors or exit handlers, so threads still at work don't meet destroyed
// objects. Whatever must be saved or restored has to be done before this call.
std::function<void()> gUpdateExit = [] { std::_Exit(0); };
int gUpdateRestartMs = 800;
int gCleanRetryMs = 300;

namespace updwire {
struct Latest {
  std::string version, sha256, notes, url, discord, sig;
  long long size = 0;
};
}  // namespace updwire
}  // namespace om

OM_FIELDS(om::updwire::Latest, OM_F(version), OM_F(sha256), OM_F(notes), OM_F(url), OM_F(discord), OM_F(sig),
          OM_F(size))

namespace om {

namespace {

constexpr size_t kMaxDownload = 157286400;
constexpr const char* kDamaged = "The download was damaged, so it wasn't installed. It'll try again later.";
constexpr const char* kCantReplace = "Couldn't replace the app file.";
constexpr const char* kNewest = "You have the newest version.";
constexpr const char* kUnverified = "The update couldn't be verified, so it wasn't installed.";

// latest, sha256, url and sig describe one offer. They are written under one lock and copied under
// one lock, so an install can't mix two offers.
struct UpdState {
  std::mutex mu;
  std::string latest, notes, status, message, discord, sha256, url, sig;
  long long size = 0;
};
UpdState& upd() {
  static UpdState s;
  return s;
}

// Held for a whole install, so two callers can't write the same files.
std::mutex gInstallSlot;

std::mutex gKeysMu;
std::vector<std::array<uint8_t, 32>>& testKeys() {
  static std::vector<std::array<uint8_t, 32>> k;
  return k;
}

// Lower case only, and an empty string passes, so callers check the length as well.
bool isHex(std::string_view s) {
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

bool signedByRelease(const std::string& version, const std::string& sha, const std::string& sigHex) {
  // Two digits make one byte, so 128 digits fill the 64 bytes: "0a" gives 10. The digits are
  // checked first because stoi throws on text it can't read.
  if (sigHex.size() != 128 || !isHex(sigHex)) return false;
  uint8_t sig[64];
  for (int i = 0; i < 64; i++) sig[i] = uint8_t(std::stoi(sigHex.substr(2 * i, 2), nullptr, 16));
  std::string msg = updateMessage(version, sha);
  if (ed25519Verify(kReleaseKey, msg, sig)) return true;
  std::lock_guard<std::mutex> l(gKeysMu);
  for (const auto& k : testKeys())
    if (ed25519Verify(k.data(), msg, sig)) return true;
  return false;
}

const std::string& exePath() { return gUpdateExe.empty() ? selfExe() : gUpdateExe; }

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Puts the previous program file back at the program path. Renaming can fail
// for a moment (a scanner holding the file); a copy is the last resort, so
// the program file is never lost.
bool putBack(const std::string& old, const std::string& exe) {
  // Five tries with 200 ms after each failure, so about a second passes before the copy.
  for (int i = 0; i < 5; i++) {
    if (gUpdateRename(old, exe)) return true;
    sleepMs(200);
  }
  std::string bytes;
  return os::readFile(old, bytes) && os::writeFile(exe, bytes, false);
}

}  // namespace

// These exact bytes are what is signed. Version and hash stand in one message, so a signature for
// one version does not fit another; a changed line break would make verification fail.
std::string updateMessage(const std::string& version, const std::string& sha256) {
  return "TALMERIC-Ombrel-update\n" + version + "\n" + sha256 + "\n";
}

void trustUpdateKeyForTests(const uint8_t pub[32]) {
  std::array<uint8_t, 32> k;
  std::memcpy(k.data(), pub, 32);
  std::lock_guard<std::mutex> l(gKeysMu);
  testKeys().push_back(k);
}

Json updatePublic() {
  UpdState& u = upd();
  Json j = Json::object();
  std::lock_guard<std::mutex> l(u.mu);
  j["current"] = appVersion;
  j["latest"] = u.latest;
  j["message"] = u.message;
  j["notes"] = u.notes;
  j["status"] = u.status;
  return j;
}

// Takes the lock itself, and std::mutex is not recursive: never call it while holding the mutex of
// UpdState.
void updSet(const std::string& status, const std::string& message) {
  UpdState& u = upd();
  std::lock_guard<std::mutex> l(u.mu);
  u.status = status;
  u.message = message;
}

std::string discordID() {
  UpdState& u = upd();
  std::lock_guard<std::mutex> l(u.mu);
  return u.discord;
}

// Gives the parts as numbers, so "1.10" becomes {1, 10} and ranks above "1.9". A part that is
// empty or not all digits counts as 0. Zeros at the end are dropped, which makes "1.2.0" equal to
// "1.2".
std::vector<uint32_t> verNum(std::string_view v) {
  std::vector<uint32_t> parts;
  while (true) {
    size_t dot = v.find('.');
    std::string_view p = v.substr(0, dot);
    uint32_t n = 0;
    bool num = !p.empty();
    for (char c : p)
      if (c < '0' || c > '9') num = false;
    // Stops at 999999999 instead of wrapping: a tenth digit can no longer be multiplied in.
    if (num)
      for (char c : p) n = n > 99999999 ? 999999999 : n * 10 + uint32_t(c - '0');
    parts.push_back(n);
    if (dot == std::string_view::npos) break;
    v.remove_prefix(dot + 1);
  }
  while (!parts.empty() && parts.back() == 0) parts.pop_back();
  return parts;
}

void checkUpdate(bool forced) {
  updSet("checking", "");
  SiteReply r = siteDo("GET", "/api/app/latest");
  updwire::Latest l;
  Json j;
  bool parsed = r.status == 200 && parseJson(r.body, j) && j.is_object();
  if (parsed) {
    JsonReadErr err;
    readJson(j, l, err);
  }
  if (!parsed || l.version.empty()) {
    updSet("error", "Couldn't check for updates right now.");
    return;
  }
  {
    UpdState& u = upd();
    std::lock_guard<std::mutex> lk(u.mu);
    u.latest = l.version;
    u.notes = l.notes;
    // Lower case is what isHex accepts and what hexLower gives for the later comparison.
    u.sha256 = lowerAscii(l.sha256);
    u.url = l.url;
    u.size = l.size;
    u.sig = lowerAscii(l.sig);
    // Only 1 to 24 digits replace the stored value; anything else leaves the earlier one.
    bool digits = !l.discord.empty() && l.discord.size() <= 24;
    for (char c : l.discord)
      if (c < '0' || c > '9') digits = false;
    if (digits) u.discord = l.discord;
  }
  if (!(verNum(appVersion) < verNum(l.version))) {
    updSet("current", kNewest);
    return;
  }
  // An offer the release key did not sign can never be installed: say so
  // rather than offer an install that would refuse it on every try.
  if (!signedByRelease(l.version, lowerAscii(l.sha256), lowerAscii(l.sig))) {
    updSet("error", kUnverified);
    return;
  }
  updSet("ready", "Version " + l.version + " is ready.");
  if (snapshot()->autoUpdate || forced) installUpdate();
}

void installUpdate() {
  // A second caller returns at once rather than waiting to install the same offer again.
  std::unique_lock<std::mutex> slot(gInstallSlot, std::try_to_lock);
  if (!slot.owns_lock()) return;
  std::string url, sha, latest, sig;
  {
    UpdState& u = upd();
    std::lock_guard<std::mutex> l(u.mu);
    url = u.url, sha = u.sha256, latest = u.latest, sig = u.sig;
  }
  std::string site = snapshot()->site;
  // Only the service's own address may serve the program file, and only a
  // file the release key signed for this version is ever written.
  if (!trustedSite(site)) return;
  auto from = parseWebUrl(url);
  // Scheme, host and port must all match those of the site.
  if (!from || from->origin() != parseWebUrl(site)->origin()) return;
  if (sha.size() != 64 || !isHex(sha)) return;
  if (!signedByRelease(latest, sha, sig)) return;
  if (!(verNum(appVersion) < verNum(latest))) return;

  const std::string exe = exePath();
  std::string self;
  // The file on disk may already be the new one, for example when an earlier swap worked but the
  // restart did not. Then nothing is downloaded.
  if (os::readFile(exe, self) && sha256Hex(self) == sha) {
    updSet("current", kNewest);
    return;
  }
  // Gives back the memory of the whole program file before the download.
  self.clear();
  self.shrink_to_fit();

  updSet("downloading", "Downloading version " + latest + "…");
  // Both names are in the program's own folder, so the swap needs only renames.
  const std::string fresh = exe + ".new", old = exe + ".old";
  os::FileOut* out = nullptr;
  bool createFailed = false, writeFailed = false;
  Sha256 digest;
  os::HttpRequest req;
  req.url = url;
  req.timeoutMs = 600000;
  req.maxBody = kMaxDownload;
  req.headers.push_back({"User-Agent", std::string("TALMERIC-Ombrel/") + appVersion});
  // The file is created only for a 200, so the body of an error answer is not saved.
  req.onStatus = [&](int status) {
    if (status != 200) return false;
    out = os::fileOutCreate(fresh);
    if (!out) createFailed = true;
    return out != nullptr;
  };
  // Hashes the bytes as they pass, so the download needn't be read back.
  req.sink = [&](const char* p, size_t n) {
    digest.add(p, n);
    if (!os::fileOutWrite(out, p, n)) writeFailed = true;
    return !writeFailed;
  };
  os::HttpReply rep = os::httpDo(req);
  if (createFailed) {
    updSet("error", "Couldn't save the update next to the app. Move the app to a folder you own (like Documents).");
    return;
  }
  if (!rep.replied || rep.status != 200 || !out) {
    if (out) os::fileOutClose(out), os::removeFile(fresh);
    updSet("error", "The download didn't work. It'll try again later.");
    return;
  }
  // The result counts, because a write error may show only at closing.
  bool closed = os::fileOutClose(out);
  if (writeFailed || !closed || rep.broken || rep.cut || hexLower(digest.finish()) != sha) {
    os::removeFile(fresh);
    updSet("error", kDamaged);
    return;
  }

  // Clears the name for the rename below; a file from an earlier update may still be there.
  os::removeFile(old);
  // Windows lets the file of a running program be renamed but not overwritten, so the old one
  // steps aside first.
  if (!gUpdateRename(exe, old)) {
    os::removeFile(fresh);
    updSet("error", kCantReplace);
    return;
  }
  // Between the two renames no file stands at the program path, so a failure here must put the old
  // one back.
  if (!gUpdateRename(fresh, exe)) {
    putBack(old, exe);
    updSet("error", kCantReplace);
    return;
  }
  updSet("restarting", "Installed. Restarting…");
  trayBalloon("TALMERIC Ombrel", "Updated to version " + latest + ". Restarting…");
  sleepMs(gUpdateRestartMs);
  savePlay();  // the new copy reads the play time at its start
  if (!os::startProgram(exe, {"--updated", "--tray"}, false)) return;
  // Ramps, matrix and vibrance go back before the new copy starts reading
  // each display's initial ramp; the boost ends with them.
  displayRestore();
  removeTrayIcon();
  gUpdateExit();
}

// The earlier process may still be ending and holding its file, so removal is tried ten times,
// over about 3 s with the default wait.
void cleanOldExe() {
  const std::string old = exePath() + ".old";
  for (int i = 0; i < 10; i++) {
    if (!os::isFile(old) || os::removeFile(old)) return;
    sleepMs(gCleanRetryMs);
  }
}

void checkLinkedAccount() {
  if (siteToken().empty()) return;
  // A 401 to a call that went out without the token (a `site` that may not
  // receive it) says nothing about the token.
  SiteReply r = siteDo("GET", "/api/app/me");
  // Only a 401 forgets the account; a 502 from a lost connection keeps it.
  if (r.status == 401 && r.tokenSent) setToken("", "");
}

// Never returns, so it needs a thread of its own. The three hours count from the end of one check
// to the start of the next.
void updater() {
  sleepMs(4000);
  checkLinkedAccount();
  for (;;) {
    checkUpdate(false);
    std::this_thread::sleep_for(std::chrono::hours(3));
  }
}

}  // namespace om
