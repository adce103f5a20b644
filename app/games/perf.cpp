/*
 * Switches power plans by running powercfg and reading its text output, sets the timer, Game Mode
 * and mouse acceleration, and measures and empties the temporary folder. While a game is in front,
 * the earlier plan waits in gSavedPlan; starting and ending a game queue their switches by ticket,
 * so they take effect in the order asked. setPlan itself does not queue. The measured temp size is
 * cached under its own lock, and cleanTemp voids it.
 */
#include "games/perf.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "base/lower.h"
#include "core/services.h"
#include "games/walk.h"
#include "os/files.h"
#include "os/registry.h"
#include "os/systool.h"
#include "os/tempdir.h"
#include "os/tuning.h"

namespace om {

namespace {

constexpr int kToolMs = 15000;
constexpr const char* kGameBar = "Software\\Microsoft\\GameBar";

// Remembers the last state asked for, so setTimer passes on changes only.
std::atomic<bool> gTimer{false};

std::mutex gPlanMu;      // the plan saved while a game is in front
std::string gSavedPlan;

// The play plan's switches run on tasks of their own, one after the other in
// the order they were asked for, so a restore never lands before the switch
// it undoes.
std::mutex gTurnMu;
std::condition_variable gTurnCv;
// The next ticket to hand out and the ticket now allowed to run, both guarded by gTurnMu.
uint64_t gNextTurn = 0, gServing = 0;

uint64_t takeTurn() {
  std::lock_guard<std::mutex> l(gTurnMu);
  return gNextTurn++;
}

// Every ticket taken must be run here, since gServing moves on by one only after the work ends; a
// ticket left unused would block the later ones for good.
void runTurn(uint64_t turn, const std::function<void()>& work) {
  std::unique_lock<std::mutex> l(gTurnMu);
  gTurnCv.wait(l, [&] { return gServing == turn; });
  // The work runs unlocked, so others can take tickets while powercfg is busy.
  l.unlock();
  work();
  l.lock();
  gServing++;
  // Each waiter waits for a different number, so all are woken and the right one goes on.
  gTurnCv.notify_all();
}

void inTurn(std::function<void()> work) {
  // The ticket is taken on the caller's thread. Taken inside the new thread, the order would
  // depend on which thread starts first.
  uint64_t t = takeTurn();
  std::thread([t, work = std::move(work)] { runTurn(t, work); }).detach();
}

std::mutex gTempMu;      // the temp-size cache
bool gTempKnown = false;
std::string gTempOf;  // the folder measured
int64_t gTempMiB = 0;
std::chrono::steady_clock::time_point gTempAt;

os::ToolRun powercfg(const std::vector<std::string>& args) { return os::runSystemTool("powercfg.exe", args, kToolMs); }

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The lines are views into t, which must outlive them. A trailing newline yields one more, empty
// line, and a carriage return stays at the line's end.
std::vector<std::string_view> linesOf(std::string_view t) {
  std::vector<std::string_view> r;
  size_t at = 0;
  while (at <= t.size()) {
    size_t e = t.find('\n', at);
    if (e == std::string_view::npos) e = t.size();
    r.push_back(t.substr(at, e - at));
    at = e + 1;
  }
  return r;
}

bool activate(const std::string& guid) {
  os::ToolRun r = powercfg({"/setactive", guid});
  return r.ran && r.code == 0;
}

// The plan to activate for "ultimate": the template when it is listed, else
// our own copy, else an older copy named in English (the last one listed),
// else a new copy made under our fixed GUID.
std::string ultimateGuid(const std::string& list) {
  // These searches rely on the list being lower-cased, as planList returns it, because the GUID
  // constants are lower case.
  if (list.find(kPlanUltimate) != std::string::npos) return kPlanUltimate;
  if (list.find(kPlanUltimateCopy) != std::string::npos) return kPlanUltimateCopy;
  std::string last;
  for (std::string_view line : linesOf(list))
    if (line.find("ultimate") != std::string_view::npos) {
      std::string g = firstGuid(line);
      if (!g.empty()) last = g;
    }
  if (!last.empty()) return last;
  os::ToolRun made = powercfg({"-duplicatescheme", kPlanUltimate, kPlanUltimateCopy});
  // If the output holds no GUID, the template's own GUID is tried, and activate then decides
  // whether that worked.
  std::string g = made.ran ? firstGuid(made.out) : "";
  return g.empty() ? kPlanUltimate : g;
}

std::string planKind(const std::string& active, const std::string& name) {
  if (active == kPlanBalanced) return "balanced";
  if (active == kPlanHigh) return "high";
  if (active == kPlanUltimate || active == kPlanUltimateCopy) return "ultimate";
  // A copy under some other GUID is recognised by its name alone.
  return lowerText(name).find("ultimate") != std::string::npos ? "ultimate" : "other";
}

}  // namespace

std::string firstGuid(std::string_view t) {
  static constexpr int kGroups[] = {8, 4, 4, 4, 12};
  // Tries each start position. A GUID takes 32 digits and 4 dashes, 36 characters, and the bound
  // keeps every read inside the text.
  for (size_t i = 0; i + 36 <= t.size(); i++) {
    size_t p = i;
    bool ok = true;
    for (int g = 0; g < 5 && ok; g++) {
      for (int k = 0; k < kGroups[g] && ok; k++) ok = isHex(t[p++]);
      if (ok && g < 4) ok = t[p++] == '-';
    }
    if (ok) return lowerText(t.substr(i, 36));
  }
  return "";
}

std::string activePlan() {
  os::ToolRun r = powercfg({"/getactivescheme"});
  return r.ran ? firstGuid(r.out) : "";
}

std::string planList() {
  os::ToolRun r = powercfg({"/list"});
  return r.ran ? lowerText(r.out) : "";
}

std::string planName(const std::string& guid) { return planNameIn(planList(), guid); }

std::string planNameIn(const std::string& list, const std::string& guid) {
  if (guid.empty()) return "";
  for (std::string_view line : linesOf(list)) {
    // Only the line is lowered here, so guid must already be lower case, as firstGuid returns it.
    if (lowerText(line).find(guid) == std::string::npos) continue;
    // First "(" to last ")", so a name with brackets of its own stays whole: "(My (fast) plan)"
    // gives "My (fast) plan".
    size_t a = line.find('('), b = line.rfind(')');
    if (a == std::string_view::npos || b == std::string_view::npos || b < a) return "";
    return std::string(line.substr(a + 1, b - a - 1));
  }
  return "";
}

std::string setPlan(const std::string& name) {
  if (name != "balanced" && name != "high" && name != "ultimate") return "";
  std::string list = planList();
  std::string guid = kPlanBalanced;
  if (name == "ultimate") {
    guid = ultimateGuid(list);
  } else if (name == "high") {
    guid = kPlanHigh;
    if (list.find(kPlanHigh) == std::string::npos) powercfg({"-duplicatescheme", kPlanHigh});
  }
  return activate(guid) ? "" : kPlanFailed;
}

void gamePlanStart(const std::string& plan) {
  {
    std::lock_guard<std::mutex> l(gPlanMu);
    // Going from one game to another without an end between keeps the first saved plan, not the
    // play plan. If the active plan could not be read, the next start tries again.
    if (gSavedPlan.empty()) gSavedPlan = activePlan();
  }
  inTurn([plan] { setPlan(plan); });
}

void gamePlanEnd() {
  std::string g;
  {
    std::lock_guard<std::mutex> l(gPlanMu);
    // Taking the plan out under the lock means it is restored once; a second end finds nothing to
    // do.
    g.swap(gSavedPlan);
  }
  if (!g.empty()) inTurn([g] { activate(g); });
}

void restoreGamePlan() {
  std::string g;
  {
    std::lock_guard<std::mutex> l(gPlanMu);
    g.swap(gSavedPlan);
  }
  // After any switch still on its way.
  runTurn(takeTurn(), [&] {
    // The turn is taken even with nothing saved, so the call still waits for the queued switches
    // before it.
    if (!g.empty()) activate(g);
  });
}

void setTimer(bool on) {
  // The exchange compares and stores in one step, so repeating the same request does not reach
  // os::timerPeriod again.
  if (gTimer.exchange(on) != on) os::timerPeriod(on);
}

bool timerHeld() { return gTimer.load(); }

void setGameMode(bool on) {
  os::regSetDword(os::Hive::CurrentUser, kGameBar, "AutoGameModeEnabled", on ? 1 : 0);
  os::regSetDword(os::Hive::CurrentUser, kGameBar, "AllowAutoGameMode", on ? 1 : 0);
}

void setMouseAccel(bool on) { os::setMouseAccel(on); }

nlohmann::json perfState() {
  std::string active = activePlan();
  std::string name = planNameIn(planList(), active);
  auto gm = os::regGetDword(os::Hive::CurrentUser, kGameBar, "AutoGameModeEnabled");
  auto hw = os::regGetDword(os::Hive::LocalMachine, "SYSTEM\\CurrentControlSet\\Control\\GraphicsDrivers", "HwSchMode");
  os::MemNow m = os::memNow();
  SysNow s = sysAsk();
  nlohmann::json j;
  j["plan"] = planKind(active, name);
  j["planName"] = name;
  // A missing registry value counts as on, whereas the hags field below reads a missing value as
  // off.
  j["gameMode"] = !gm || *gm != 0;
  j["accel"] = os::mouseAccel();
  j["hags"] = hw && *hw == 2;
  j["mem"] = m.load;
  j["memGB"] = double(m.total) / double(uint64_t(1) << 30);
  j["timer"] = timerHeld();
  j["cpu"] = s.cpu;
  j["gpu"] = s.gpu;
  j["sysOK"] = s.valid;
  j["temp"] = tempSize();
  return j;
}

int64_t tempSize() {
  // Held during the whole walk, so a second caller waits and then gets the fresh result instead of
  // walking too.
  std::lock_guard<std::mutex> l(gTempMu);
  auto now = std::chrono::steady_clock::now();
  std::string dir = os::tempDir();
  // The cached figure also lapses when the temporary folder itself has changed.
  if (gTempKnown && dir == gTempOf && now - gTempAt < std::chrono::seconds(60)) return gTempMiB;
  uint64_t bytes = 0;
  walkFiles(dir, 64, [&](const std::string&, const os::DirEntry& e, int) {
    if (!e.dir && e.sizeOK) bytes += e.size;
    return true;
  });
  // The shift rounds down: 1,572,864 bytes, one and a half MiB, gives 1.
  gTempMiB = int64_t(bytes >> 20);
  gTempAt = now;
  gTempOf = dir;
  gTempKnown = true;
  return gTempMiB;
}

bool cleanableTemp(const std::string& dir) {
  // Short paths are refused outright: "C:\Temp" has 7 characters.
  if (dir.size() < 8) return false;
  size_t cut = dir.find_last_of("\\/");
  std::string last = lowerText(cut == std::string::npos ? dir : dir.substr(cut + 1));
  // A path ending in a separator has an empty last part and is refused here.
  if (last != "temp") return false;
  std::string low = lowerText(dir);
  for (const std::string& never : {os::envVar("USERPROFILE"), os::windowsDir(), os::systemDir()})
    if (!never.empty() && low == lowerText(never)) return false;
  // The folder itself must be a real folder, not a link to somewhere else.
  std::string parent = cut == std::string::npos ? "" : dir.substr(0, cut);
  if (parent.empty() || parent.back() == ':') return false;
  // The folder's own entry, with its link flag, is read from the parent's listing. If the parent
  // cannot be listed, the answer is no.
  std::vector<os::DirEntry> in;
  if (!os::listDir(parent, in)) return false;
  for (const auto& e : in)
    if (lowerText(e.name) == last) return e.dir && !e.reparse;
  return false;
}

TempClean cleanTemp() {
  TempClean r;
  std::string dir = os::tempDir();
  if (!cleanableTemp(dir)) return r;
  // Files changed within the last 24 hours stay.
  int64_t cutoff = int64_t(std::time(nullptr)) - 24 * 3600;
  std::vector<std::string> folders;
  uint64_t freed = 0;
  walkFiles(dir, 64, [&](const std::string& path, const os::DirEntry& e, int) {
    if (e.reparse) return false;  // that entry and the rest of its folder stay
    if (e.dir) {
      // Folders are only noted here, as they can go only once their files are gone.
      folders.push_back(path);
      return true;
    }
    // When the listing has no time, the file itself is asked; a file whose time stays unknown is
    // kept.
    auto mt = e.mtimeOK ? std::optional<int64_t>(e.mtime) : os::fileMTime(path);
    if (mt && *mt < cutoff && os::removeFile(path)) {
      freed += e.sizeOK ? e.size : 0;
      r.files++;
    }
    return true;
  });
  // Backwards, so that folders found later go first: a parent can be empty only after its
  // subfolders are removed.
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) os::removeEmptyDir(*it);
  {
    std::lock_guard<std::mutex> l(gTempMu);
    gTempKnown = false;
  }
  // Bytes are summed before the shift, so many files under 1 MiB still add up.
  r.mib = int64_t(freed >> 20);
  return r;
}

}  // namespace om
