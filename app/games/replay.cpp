/*
 * Switches Windows' background recording, finds the clip files it leaves, and reports and uploads
 * them. One mutex-guarded ClipState joins the parts: scanClips builds a fresh list and index
 * outside the lock and swaps them in, while clipList and clipByID hand out copies. afterClip
 * belongs right after saveClip: it rescans until a new clip has stopped growing, claims it, counts
 * it for the play tracker and, if the settings ask for it, passes it to uploadClip. Share links
 * are stored by path, which lets them outlive the next scan.
 */
#include "games/replay.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <thread>

#include "base/lower.h"
#include "core/services.h"
#include "core/startup.h"
#include "core/store.h"
#include "core/ui.h"
#include "games/library.h"
#include "games/play.h"
#include "games/scanners.h"
#include "games/walk.h"
#include "os/chord.h"
#include "os/filein.h"
#include "os/files.h"
#include "os/http.h"
#include "os/localtime.h"
#include "os/registry.h"
#include "server/site.h"

namespace om {

std::function<void(int)> gClipSleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
std::function<int64_t()> gClipNow = [] {
  return int64_t(std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count());
};
int gUploadTimeoutMs = 1800 * 1000;

namespace {

constexpr const char* kDvr = "Software\\Microsoft\\Windows\\CurrentVersion\\GameDVR";
constexpr const char* kStore = "System\\GameConfigStore";
constexpr uint32_t kCyan = 0x00E5FF, kGreen = 0x00FF66, kAmber = 0xFFB347;
constexpr size_t kListed = 60;
constexpr uint64_t kMaxUpload = 524288000;

// mu guards every field. A scan replaces list, index and idOf together, while links and claimed
// last as long as the process. mu is not held while files are walked or a clip is sent.
struct ClipState {
  std::mutex mu;
  std::vector<Clip> list;                   // newest first, at most 60
  std::unordered_map<std::string, Clip> index;  // id -> clip, every clip of the last scan
  std::map<std::string, std::string> links; // clip path -> share link
  std::string uploading;                    // id of the clip being uploaded
  std::set<std::string> claimed;            // clip paths a clip task has reported
  std::unordered_map<std::string, std::string> idOf;  // clip path -> id, every clip of the last scan
};
ClipState& cs() {
  static ClipState s;
  return s;
}

std::mutex gFailMu;  // leaf: the last failure message
std::string gFail;

void setFail(const std::string& m) {
  std::lock_guard<std::mutex> l(gFailMu);
  gFail = m;
}

// A value that exists but is not 1 counts as off; missingIsOn decides only when there is none.
bool dword1(const char* key, const char* name, bool missingIsOn) {
  auto v = os::regGetDword(os::Hive::CurrentUser, key, name);
  return v ? *v == 1 : missingIsOn;
}

// "%USERPROFILE%" from the environment, every other "%" dropped, and "$NAME"
// or "${NAME}" from the environment.
std::string expandFolder(const std::string& raw) {
  std::string s = raw;
  const std::string up = "%USERPROFILE%";
  for (size_t at; (at = s.find(up)) != std::string::npos;) s.replace(at, up.size(), os::envVar("USERPROFILE"));
  s.erase(std::remove(s.begin(), s.end(), '%'), s.end());
  std::string out;
  auto nameChar = [](char c) { return std::isalnum(uint8_t(c)) || c == '_'; };
  for (size_t i = 0; i < s.size(); i++) {
    if (s[i] != '$') {
      out += s[i];
      continue;
    }
    size_t j = i + 1;
    std::string name;
    if (j < s.size() && s[j] == '{') {
      size_t e = s.find('}', j);
      if (e == std::string::npos) {
        // An unclosed "${" is no variable: the "$" is kept and the rest is copied as plain text.
        out += s[i];
        continue;
      }
      name = s.substr(j + 1, e - j - 1);
      // In "${A}\x" this moves i to the "}", so the loop goes on with the backslash.
      i = e;
    } else {
      while (j < s.size() && nameChar(s[j])) name += s[j++];
      // j is one past the name and the loop adds one itself. A "$" with no name after it is
      // dropped.
      i = j - 1;
    }
    out += name.empty() ? "" : os::envVar(name.c_str());
  }
  return out;
}

bool isMp4(const std::string& name) {
  return name.size() >= 4 && lowerText(name.substr(name.size() - 4)) == ".mp4";
}

}  // namespace

// The two capture values must be present and 1; only GameDVR_Enabled may be missing.
bool replayEnabled() {
  return dword1(kDvr, "AppCaptureEnabled", false) && dword1(kDvr, "HistoricalCaptureEnabled", false) &&
         dword1(kStore, "GameDVR_Enabled", true);
}

void setReplayEnabled(bool on) {
  uint32_t v = on ? 1 : 0;
  os::regSetDword(os::Hive::CurrentUser, kDvr, "AppCaptureEnabled", v);
  os::regSetDword(os::Hive::CurrentUser, kDvr, "HistoricalCaptureEnabled", v);
  os::regSetDword(os::Hive::CurrentUser, kStore, "GameDVR_Enabled", v);
}

void replayEnsure() { setReplayEnabled(true); }

std::string clipFail() {
  std::lock_guard<std::mutex> l(gFailMu);
  return gFail;
}

// Falls back to "Videos" in the user's profile when the registry value is missing, expands to
// nothing or is not an existing folder. The fallback itself is not checked, so callers may get a
// folder that does not exist.
std::string videosDir() {
  auto raw = os::regGetString(os::Hive::CurrentUser,
                              "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders", "My Video");
  std::string d = raw ? expandFolder(*raw) : "";
  if (d.empty() || !os::isDir(d)) d = os::joinPath(os::envVar("USERPROFILE"), "Videos");
  return d;
}

std::string capturesDir() { return os::joinPath(videosDir(), "Captures"); }

void scanClips(bool watch) {
  std::vector<std::string> roots = {capturesDir()};
  if (watch) roots.push_back(videosDir());
  // 30 calendar days back in local time (a day of a clock change is 23 or 25 hours).
  int64_t now = gClipNow();
  os::LocalTime back = os::localTime(now);
  // The day can fall below 1, as 10 - 30 = -20; unixOfLocal has to resolve that, and when it gives
  // no time, 30 times 86400 seconds are used.
  back.day -= 30;
  int64_t cutoff = os::unixOfLocal(back).value_or(now - 30 * 86400);
  // A path's id (a hash of it) is taken from the last scan when it was there:
  // its entry moves over whole.
  std::unordered_map<std::string, std::string> known, idOf;
  std::unordered_map<std::string, Clip> index;
  {
    std::lock_guard<std::mutex> l(cs().mu);
    // Taking the old ids out keeps the lock short. A second scan running meanwhile finds the map
    // empty and only has to hash the paths again.
    known.swap(cs().idOf);
    index.reserve(cs().index.size());
  }
  idOf.reserve(known.size());
  // Pointers to elements of an unordered_map stay valid when it grows, so found can point into
  // index while index is still being filled.
  std::vector<const Clip*> found;
  found.reserve(known.size());
  for (const std::string& root : roots)
    walkFiles(root, 1, [&](const std::string& path, const os::DirEntry& e, int) {
      if (e.dir || e.reparse || !isMp4(e.name)) return true;
      auto mt = e.mtimeOK ? std::optional<int64_t>(e.mtime) : os::fileMTime(path);
      if (!mt || *mt < cutoff) return true;
      auto at = idOf.end();
      if (auto was = known.find(path); was != known.end()) {
        // The entry leaves known here, so when the second root reaches the same path again it goes
        // to the other branch, where try_emplace finds it and skips it.
        at = idOf.insert(known.extract(was)).position;
      } else {
        auto [i, fresh] = idOf.try_emplace(path);
        if (!fresh) return true;  // the same file reached again
        i->second = gid(path);
        at = i;
      }
      auto [it, fresh] = index.try_emplace(at->second);
      if (!fresh) return true;  // another path with the same id
      it->second = {at->second, e.name, int64_t(e.sizeOK ? e.size : 0), *mt, "", path};
      found.push_back(&it->second);
      return true;
    });
  // The newest 60, newest first.
  size_t n = std::min(found.size(), kListed);
  std::partial_sort(found.begin(), found.begin() + n, found.end(),
                    [](const Clip* a, const Clip* b) { return a->At > b->At; });
  std::vector<Clip> list;
  list.reserve(n);
  for (size_t i = 0; i < n; i++) list.push_back(*found[i]);
  ClipState& s = cs();
  {
    std::lock_guard<std::mutex> l(s.mu);
    // Links are filled in under the same lock as the swap, so a link stored while the folders were
    // walked is not lost. Only the list gets them here; clipByID looks them up itself for clips
    // from the index.
    for (Clip& c : list) {
      auto it = s.links.find(c.path);
      if (it != s.links.end()) c.Up = it->second;
    }
    s.list.swap(list);
    s.index.swap(index);
    s.idOf.swap(idOf);
  }
  // The previous list and index are let go outside the lock.
}

// Finds clips beyond the listed 60 too, since the index holds the whole last scan. The result is a
// copy and stays usable when a later scan replaces the index.
std::optional<Clip> clipByID(const std::string& id) {
  ClipState& s = cs();
  std::lock_guard<std::mutex> l(s.mu);
  auto it = s.index.find(id);
  if (it == s.index.end()) return std::nullopt;
  Clip c = it->second;
  auto ln = s.links.find(c.path);
  if (ln != s.links.end()) c.Up = ln->second;
  return c;
}

std::pair<std::vector<Clip>, std::string> clipList() {
  ClipState& s = cs();
  std::lock_guard<std::mutex> l(s.mu);
  return {s.list, s.uploading};
}

// This only presses the keys; whether a file comes out is for afterClip to find.
void saveClip() { os::pressChord({0x5B, 0x12, 0x47}); }

// Blocks for a minute or more when no clip comes (40 waits of 1.5 s, plus 2 s for each size
// check), so it needs a thread of its own.
void afterClip() {
  int64_t start = gClipNow();
  setFail("");
  flash("Saving the last moments\xE2\x80\xA6", kCyan);
  // A clip another task (an earlier chord) already reported is not this
  // task's: it keeps waiting for its own and, when only that one came, ends
  // without a word.
  bool sawTaken = false;
  for (int poll = 0; poll < 40; poll++) {
    gClipSleep(1500);
    scanClips(snapshot()->replay.watch);
    std::optional<Clip> c;
    {
      ClipState& s = cs();
      std::lock_guard<std::mutex> l(s.mu);
      // Two seconds of slack for file times: with start at 1000, a clip dated 999 or later counts
      // as new. Only the newest clip is looked at.
      if (!s.list.empty() && s.list.front().At > start - 2) {
        if (s.claimed.count(s.list.front().path)) sawTaken = true;
        else c = s.list.front();
      }
    }
    if (!c) continue;
    // An equal size 2 s apart is taken as the sign that recording has finished. A file that still
    // grows, or whose size cannot be read, waits for the next poll.
    auto before = os::fileSize(c->path);
    gClipSleep(2000);
    auto after = os::fileSize(c->path);
    if (!before || !after || *before != *after) continue;
    {
      ClipState& s = cs();
      std::lock_guard<std::mutex> l(s.mu);
      // The check above was made before the 2 s wait, so two tasks can hold the same clip by now.
      // The insert decides: only the one that adds the path reports it.
      if (!s.claimed.insert(c->path).second) {
        sawTaken = true;
        continue;
      }
    }
    flash("Clip saved", kGreen);
    playClip();
    if (snapshot()->replay.upload) {
      c->Size = int64_t(*after);
      auto [link, err] = uploadClip(*c);
      if (!err.empty()) flash("Clip upload: " + err, kAmber);
      else flash("Clip uploaded to TALMERIC", kGreen);
    }
    return;
  }
  if (sawTaken) return;
  std::string msg = kClipNoneMsg;
  // Checked only after the wait has failed, so the message can say whether recording was off.
  // Turning it on helps the next try, not this one.
  if (!replayEnabled()) {
    setReplayEnabled(true);
    msg = kClipOffMsg;
  }
  setFail(msg);
  flash(msg, kAmber);
}

// Runs on the caller's thread until the transfer ends. The account and site are checked before the
// upload slot is taken, so those refusals leave it untouched.
std::pair<std::string, std::string> uploadClip(const Clip& c) {
  std::string token = siteToken();
  if (token.empty()) return {"", "Link your account first."};
  std::string site = snapshot()->site;
  // The account token goes to the maker's own service and nowhere else.
  if (!trustedSite(site)) return {"", "Uploads go only to the TALMERIC site."};
  ClipState& s = cs();
  {
    std::lock_guard<std::mutex> l(s.mu);
    // One upload at a time. The clip's id marks the slot as taken, so it must not be empty.
    if (!s.uploading.empty()) return {"", "Another clip is uploading."};
    s.uploading = c.ID;
  }
  // Frees the slot on every return below. The success branch holds the same mutex in an inner
  // scope, which ends before this destructor locks it; a lock held at function level after this
  // point would deadlock.
  struct Clear {
    ClipState& s;
    ~Clear() {
      std::lock_guard<std::mutex> l(s.mu);
      s.uploading.clear();
    }
  } clear{s};
  std::unique_ptr<os::FileIn, void (*)(os::FileIn*)> f(os::fileInOpen(c.path), os::fileInClose);
  if (!f) return {"", "Couldn't open the clip."};
  uint64_t size = os::fileInSize(f.get());
  // The limit is 500 times 1024 times 1024 bytes, and a file of exactly that size still passes.
  if (size > kMaxUpload) return {"", "That clip is bigger than 500 MB."};

  os::HttpRequest req;
  req.method = "POST";
  req.url = site + "/api/app/upload?folder=Ombrel%20clips&name=" + urlq(c.Name);
  req.headers = {{"Content-Type", "video/mp4"},
                 {"Authorization", "Bearer " + token},
                 {"User-Agent", std::string("TALMERIC-Ombrel/") + appVersion}};
  req.hasBody = true;
  req.bodySize = size;
  uint64_t at = 0;
  // Feeds the file piece by piece, so it is never in memory whole: 100 bytes with room for 64 go
  // out as 64, then 36, then 0. A failed read also returns 0 and ends the body early.
  req.bodySource = [&](char* out, size_t room) -> size_t {
    size_t n = size_t(std::min<uint64_t>(room, size - at));
    if (n == 0 || !os::fileInRead(f.get(), at, out, n)) return 0;
    at += n;
    return n;
  };
  req.timeoutMs = gUploadTimeoutMs;
  req.maxBody = 64 * 1024;
  os::HttpReply rep = os::httpDo(req);
  if (!rep.replied) return {"", "Couldn't reach the site."};
  Json j;
  std::string url, err;
  // The first non-empty string wins for each key. A body that is not a JSON object leaves both
  // texts empty.
  if (parseJson(rep.body, j) && j.is_object())
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (!it.value().is_string()) continue;
      if (keyFoldEq(it.key(), "url") && url.empty()) url = it.value().get<std::string>();
      if (keyFoldEq(it.key(), "error") && err.empty()) err = it.value().get<std::string>();
    }
  // A 200 without a link still counts as a failure.
  if (rep.status == 200 && !url.empty()) {
    std::lock_guard<std::mutex> l(s.mu);
    // The map serves later scans and clipByID; the loop below puts the link into the current list,
    // so it shows without a new scan.
    s.links[c.path] = url;
    for (Clip& x : s.list)
      if (x.path == c.path) x.Up = url;
    return {url, ""};
  }
  return {"", err.empty() ? "The upload didn't work." : err};
}

}  // namespace om
