/*
 * Lists a community's packages, works out which ones an install needs, and downloads and unpacks
 * each into the game's folders. tsInstall drives the chain: tsList gives the packages, tsOrder
 * puts dependencies first, then tsDownload and tsExtract run once per package. Errors travel as
 * sentences in the returned string, where empty means success. Two pieces of state are shared
 * between threads, each under its own mutex: the list cache and the install slot. tsInstall only
 * updates the slot's message, so its caller must claim the slot before and release it after.
 */
#include "mods/thunder.h"

#include <chrono>
#include <map>
#include <set>

#include "base/lower.h"
#include "core/paths.h"
#include "core/startup.h"
#include "core/store.h"
#include "mods/bepinex.h"
#include "mods/zip.h"
#include "os/fileout.h"
#include "os/files.h"
#include "os/http.h"
#include "server/site.h"
#include "base/weburl.h"

namespace om {

struct TSListReply {
  std::vector<TSMod> items;
  std::string error;
};

}  // namespace om

OM_FIELDS(om::TSListReply, OM_F(items), OM_F(error))

namespace om {

int gDownloadTimeoutMs = 180000;

namespace {

constexpr const char* kNoList = "Couldn't get the mod list.";
constexpr const char* kNoDownload = "Couldn't download that mod.";
constexpr const char* kTooBig = "That mod is too big.";
constexpr const char* kNoWrite = "Windows wouldn't let Ombrel write into the game folder (close the game first).";
constexpr auto kCacheAge = std::chrono::minutes(30);

// `at` comes from the steady clock, so a change of the system time neither expires a list nor
// prolongs it.
struct TsHit {
  std::chrono::steady_clock::time_point at;
  std::vector<TSMod> items;
};

std::mutex gCacheMu;
std::map<std::string, TsHit> gCache;

bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// "owner-lib-1.2.3" -> "owner-lib"; anything else unchanged.
std::string depKey(const std::string& dep) {
  // For "owner-lib-1.2.3" the last dash is at 9 and v is "1.2.3", with dots at 1 and 3 and digits
  // in all three parts, so "owner-lib" comes back. "owner-lib-1.2" has no second dot and is
  // returned whole.
  size_t dash = dep.rfind('-');
  if (dash == std::string::npos) return dep;
  std::string_view v = std::string_view(dep).substr(dash + 1);
  size_t a = v.find('.'), b = a == std::string_view::npos ? a : v.find('.', a + 1);
  if (b == std::string_view::npos || v.find('.', b + 1) != std::string_view::npos) return dep;
  if (!allDigits(v.substr(0, a)) || !allDigits(v.substr(a + 1, b - a - 1)) || !allDigits(v.substr(b + 1))) return dep;
  return dep.substr(0, dash);
}

// A prefix test: rfind from position 0 can match only at the start, so names with a suffix after
// "BepInExPack" count too.
bool isLoaderPack(const TSMod& m) { return m.name.rfind("BepInExPack", 0) == 0; }

// Only `s` is lowered, so `p` must be given in lower case.
bool startsNoCase(std::string_view s, std::string_view p) {
  return s.size() >= p.size() && lowerText(s.substr(0, p.size())) == p;
}

// The target of an archive entry inside the game folder, "" to skip it.
std::string targetOf(const std::string& name, bool loader, const std::string& prefix, const std::string& folder) {
  // With the prefix "BepInExPack/", "BepInExPack/a.dll" lands in the game folder as "a.dll", while
  // "icon.png" outside the prefix is skipped.
  if (loader) {
    if (name.compare(0, prefix.size(), prefix) != 0) return "";
    return name.substr(prefix.size());
  }
  if (startsNoCase(name, "bepinex/")) return name;
  for (const char* top : {"plugins/", "patchers/", "core/"}) {
    std::string_view t(top);
    // The package folder is put in between, so "plugins/A.dll" of owner-lib becomes
    // "BepInEx/plugins/owner-lib/A.dll" and packages with equal file names don't overwrite each
    // other.
    if (startsNoCase(name, t)) return "BepInEx/" + std::string(t) + folder + "/" + name.substr(t.size());
  }
  if (startsNoCase(name, "config/")) return "BepInEx/" + name;
  return "BepInEx/plugins/" + folder + "/" + name;
}

void walk(const std::map<std::string, const TSMod*>& index, const std::string& dep, int depth,
          std::set<std::string>& seen, std::vector<const TSMod*>& order, std::string& err) {
  if (!err.empty()) return;
  std::string key = depKey(dep);
  if (seen.count(key) || depth >= 11) return;
  // Marked before its dependencies are walked, so packages that need each other end the recursion
  // instead of looping.
  seen.insert(key);
  auto it = index.find(key);
  if (it == index.end()) {
    err = "Couldn't find " + key + " (a mod it needs).";
    return;
  }
  for (const auto& d : it->second->deps) walk(index, d, depth + 1, seen, order, err);
  // Pushed after the loop over its dependencies, which is what puts them first in the order.
  if (err.empty()) order.push_back(it->second);
}

}  // namespace

InstallBusy& installBusy() {
  static InstallBusy b;
  return b;
}

void installProgress(const std::string& msg) {
  InstallBusy& b = installBusy();
  std::lock_guard<std::mutex> l(b.mu);
  b.msg = msg;
}

bool installClaim(const std::string& msg) {
  InstallBusy& b = installBusy();
  std::lock_guard<std::mutex> l(b.mu);
  // Test and set happen under one lock, so two requests can't both take the slot.
  if (b.busy) return false;
  b.busy = true;
  b.msg = msg;
  return true;
}

// Nothing checks who holds the slot: only a caller whose installClaim answered true may call this,
// or it would free another install's slot.
void installRelease() {
  InstallBusy& b = installBusy();
  std::lock_guard<std::mutex> l(b.mu);
  b.busy = false;
  b.msg.clear();
}

std::pair<bool, std::string> installNow() {
  InstallBusy& b = installBusy();
  std::lock_guard<std::mutex> l(b.mu);
  return {b.busy, b.msg};
}

void tsForget() {
  std::lock_guard<std::mutex> l(gCacheMu);
  gCache.clear();
}

std::pair<std::vector<TSMod>, std::string> tsList(const std::string& community) {
  auto now = std::chrono::steady_clock::now();
  {
    std::lock_guard<std::mutex> l(gCacheMu);
    auto it = gCache.find(community);
    if (it != gCache.end() && now - it->second.at < kCacheAge) return {it->second.items, ""};
  }
  // The lock is not held during the request, so a slow site doesn't block other readers. Two
  // callers may fetch the same list at once; the later store wins.
  SiteReply r = siteDo("GET", "/api/app/mods?c=" + queryEscape(community));
  TSListReply rep;
  // Decoded before the status is looked at, because a failed reply may carry its own error
  // sentence.
  bool decoded = fromJson(r.body, rep);
  if (r.status != 200) return {{}, rep.error.empty() ? kNoList : rep.error};
  // A reply that does not decode is a failure, never an empty list kept for 30 minutes.
  if (!decoded) return {{}, kNoList};
  std::lock_guard<std::mutex> l(gCacheMu);
  // Only a good reply gets here, so failures are retried on the next call. The cache takes its
  // copy before the items are moved out below.
  gCache[community] = {now, rep.items};
  return {std::move(rep.items), ""};
}

std::pair<std::string, std::string> tsDownload(const std::string& url) {
  os::HttpRequest req;
  req.url = snapshot()->site + "/api/app/mods/dl?u=" + queryEscape(url);
  req.headers.push_back({"User-Agent", std::string("TALMERIC-Ombrel/") + appVersion});
  req.timeoutMs = gDownloadTimeoutMs;
  req.maxBody = kTsMaxDownload;
  os::HttpReply rep = os::httpDo(req);
  if (rep.badRequest || !rep.replied) return {"", "Couldn't reach the site. Check your internet."};
  // A body over the limit is refused, never installed cut.
  if (rep.status != 200 || rep.cut || rep.broken || rep.body.size() < 4 || rep.body.compare(0, 2, "PK") != 0)
    return {"", kNoDownload};
  return {std::move(rep.body), ""};
}

// The returned pointers point into `list`, which must outlive them and stay unchanged. If two
// packages share a full name, the first is used.
std::pair<std::vector<const TSMod*>, std::string> tsOrder(const std::vector<TSMod>& list, const std::string& key) {
  std::map<std::string, const TSMod*> index;
  for (const auto& m : list) index.emplace(m.full, &m);
  std::set<std::string> seen;
  std::vector<const TSMod*> order;
  std::string err;
  walk(index, key, 0, seen, order, err);
  // A half-built order is dropped, so a missing dependency stops the install before any download.
  if (!err.empty()) order.clear();
  return {order, err};
}

// The number counts packages unpacked by this call. On an error it tells how many were finished
// before it, and those stay installed.
std::pair<int, std::string> tsInstall(const ModGame& row, const std::string& key) {
  std::string dir = modGameDir(row);
  if (dir.empty() || !os::isDir(dir)) return {0, "Ombrel can't find this game installed (Steam)."};
  auto [list, err] = tsList(row.ts);
  if (!err.empty()) return {0, err};
  auto [order, missing] = tsOrder(list, key);
  if (!missing.empty()) return {0, missing};
  int n = 0;
  for (const TSMod* m : order) {
    // A loader that is already there is neither downloaded again nor counted.
    if (isLoaderPack(*m) && os::isDir(bepDir(dir, "core"))) continue;
    installProgress("Downloading " + m->name + "\u2026");
    auto [bytes, derr] = tsDownload(m->url);
    if (!derr.empty()) return {n, derr};
    std::string xerr = tsExtract(dir, bytes, *m);
    if (!xerr.empty()) return {n, xerr};
    n++;
  }
  return {n, ""};
}

std::string tsExtract(const std::string& gameDir, std::string_view archive, const TSMod& pkg) {
  Zip z;
  if (!zipOpen(archive, z).empty()) return kZipBroken;
  // Sizes are checked as declared, before anything is inflated or written;
  // the reader never hands out more than an entry declares.
  if (zipTotal(z) > kTsMaxTotal) return kTooBig;
  // This also catches a total that wrapped round 64 bits: 200000 entries of at most 400 MiB stay
  // under 2^47, so a wrap needs an entry over this limit.
  for (const auto& e : z.entries)
    if (!e.dir && e.usize > kTsMaxEntry) return kTooBig;

  // Archives may use either slash; the folder tests in targetOf know only "/".
  auto slashed = [](std::string s) {
    for (char& c : s)
      if (c == '\\') c = '/';
    return s;
  };
  bool loader = isLoaderPack(pkg);
  std::string prefix;
  if (loader)
    for (const auto& e : z.entries) {
      // The first entry holding "bepinex/core/" fixes the prefix: "BepInExPack/BepInEx/core/x.dll"
      // gives "BepInExPack/". Without a match it stays empty and entries keep their names under
      // the game folder.
      std::string n = slashed(e.name);
      size_t at = lowerText(n).find("bepinex/core/");
      if (at != std::string::npos) {
        prefix = n.substr(0, at);
        break;
      }
    }
  std::string folder = pkg.full;
  for (char& c : folder)
    if (c == '/') c = '-';

  for (const auto& e : z.entries) {
    if (e.dir) continue;
    std::string target = targetOf(slashed(e.name), loader, prefix, folder);
    if (target.empty()) continue;
    std::string path = safeJoin(gameDir, target);
    if (path.empty()) continue;
    bool script = false;
    for (const char* ext : {".bat", ".cmd", ".ps1", ".vbs", ".lnk"}) script |= endsWithNoCase(path, ext);
    if (script) continue;
    // Tested on the target rather than the entry name, so "config/" entries moved under BepInEx
    // and those of a loader pack are covered too.
    if (startsNoCase(target, "bepinex/config/") && os::isFile(path)) continue;  // the user's settings stay
    os::makeDirs(dirName(path), false);
    // A file of an earlier version is replaced by a new one rather than cut
    // and rewritten in place (much slower on file systems that flush a
    // truncated file's data first).
    os::removeFile(path);
    os::FileOut* out = os::fileOutCreate(path);
    if (!out) return kNoWrite;
    bool wrote = true;
    // zipRead answers kZipBroken both for bad data and for a sink that stops it, so `wrote`
    // records which of the two happened and picks the message below.
    std::string rerr = zipRead(z, e, [&](const char* p, size_t n) { return wrote = os::fileOutWrite(out, p, n); });
    bool closed = os::fileOutClose(out);
    if (!rerr.empty() || !wrote || !closed) {
      os::removeFile(path);  // never leave a cut or damaged file behind
      return wrote && closed ? rerr : kNoWrite;
    }
  }
  return "";
}

// Clears the package's folder under plugins and patchers; files it placed in BepInEx/config stay.
// The answer is "" even when neither folder was there.
std::string tsRemove(const ModGame& row, const std::string& folder) {
  std::string dir = modGameDir(row);
  if (dir.empty() || !plainName(folder)) return "not found";
  for (const char* sub : {"plugins", "patchers"}) {
    std::string p = safeJoin(bepDir(dir, sub), folder);
    if (!p.empty()) os::removeTree(p);
  }
  return "";
}

}  // namespace om
